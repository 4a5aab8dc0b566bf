#!/bin/sh
# A lab machine's install, tried in a fresh Debian 12 minbase root made with debootstrap:
# builds the Debian package, checks it with lintian, installs it with apt-get (which pulls its
# dependencies from Debian), compiles the README's program with pkg-config, quillby-config and
# CMake's find_package, runs each on a virtual X server with quillby-snap, then removes the
# package and checks that none of its files is left. The root is entered with bubblewrap, so
# nothing is mounted on the host and the root is deleted afterwards.
# Needs root and debootstrap; without them it says so and is skipped (status 77).
# Usage: fresh_root_test.sh SOURCE_DIR WORK_DIR
set -eu
source_dir=$(cd "$1" && pwd)
work=$2
skip() {
    echo "skipped: $*"
    exit 77
}
[ "$(id -u)" = 0 ] || skip "making a Debian root needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
command -v bwrap >/dev/null || skip "bubblewrap is not installed"

# The mirror this machine's own apt uses, so the root gets the same Debian.
mirror=$(sed -n 's/^URIs: *\([^ ]*\/debian\)\/\{0,1\} *$/\1/p' /etc/apt/sources.list.d/*.sources \
    2>/dev/null | head -n 1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { print $2; exit }' \
    /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || skip "no Debian mirror in this machine's apt sources"

# The root lives outside the build tree, where no other test looks at its files.
scratch=$(mktemp -d /var/tmp/quillby-fresh-root.XXXXXX)
root="$scratch/root"
# debootstrap mounts a /proc in the root and does not always take it away again: whatever is
# mounted below the root is unmounted first, and the removal never leaves the root's own file
# system, so nothing of the machine's is ever deleted through the root.
remove_root() {
    if [ -d "$root" ]; then
        awk -v root="$(realpath "$root")" 'index($5, root "/") == 1 { print $5 }' \
            /proc/self/mountinfo | sort -r | while read -r mounted; do
            umount -l "$mounted" || true
        done
        rm -rf --one-file-system "$root"
    fi
    rmdir "$scratch" 2>/dev/null || true
}
rm -rf --one-file-system "$work"
mkdir -p "$work"
trap remove_root EXIT
# A test run that is stopped still removes the root.
trap 'exit 1' INT TERM

cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DQUILLBY_TESTS=OFF -DQUILLBY_BENCHMARKS=OFF >/dev/null
cmake --build "$work/build" -j 4 >/dev/null
(cd "$work/build" && cpack -G DEB >/dev/null)
deb=$(ls "$work"/build/quillby_*_"$(dpkg --print-architecture)".deb)
echo "built $(basename "$deb")"
if command -v lintian >/dev/null; then
    lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
    lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "lintian reports errors" >&2; exit 1; }
    echo "lintian: no error"
fi

# debootstrap keeps the packages it fetched, so a second run downloads nothing; runs at the
# same time take turns with the cache.
cache=/var/cache/quillby-debootstrap
mkdir -p "$cache"
flock "$cache/.lock" debootstrap --variant=minbase --cache-dir="$cache" bookworm "$root" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
cp "$deb" "$root/root/"
awk '/^```cpp/ { inside = 1; next } /^```/ { if (inside) exit } inside' \
    "$source_dir/README.md" >"$root/root/hello.cpp"
grep -q ApiMain "$root/root/hello.cpp"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

# Runs a shell script inside the root, as root. The machine's own /proc is bound there:
# quillby-snap's sandbox mounts a /proc of its own, which the kernel allows only where a /proc
# is fully visible, and bubblewrap's --proc covers parts of the one it makes.
in_root() {
    bwrap --bind "$root" / --dev /dev --bind /proc /proc --perms 1777 --tmpfs /tmp --tmpfs /run \
        --setenv PATH /usr/sbin:/usr/bin:/sbin:/bin --setenv HOME /root --unsetenv DISPLAY \
        --setenv DEBIAN_FRONTEND noninteractive --chdir /root sh -euc "$1"
}

# What the sample's set of packages takes on a fresh machine, as the README tells.
sample_set=$(sh "$source_dir/scripts/setup.sh" --list run)
in_root "apt-get update -qq && apt-get install --no-install-recommends --assume-no $sample_set \
    2>/dev/null | sed -n 's/^After this operation, \(.*\) of additional disk space.*/the sample set takes \1/p'" || true
in_root 'apt-get install -y -qq ./quillby_*.deb >/tmp/install.log 2>&1 ||
    { tail -n 20 /tmp/install.log; exit 1; }
dpkg -L quillby >/root/files'
echo "installed with apt-get"

in_root '
g++ -std=c++17 hello.cpp -o hello-pkg-config $(pkg-config --cflags --libs quillby)
mkdir -p config && cp hello.cpp config/ && quillby-config --compile config/hello.cpp
mkdir -p consumer && cat >consumer/CMakeLists.txt <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(hello LANGUAGES CXX)
find_package(quillby REQUIRED)
add_executable(hello ../hello.cpp)
target_link_libraries(hello PRIVATE quillby::quillby)
CMAKE
cmake -S consumer -B consumer/build >/dev/null && cmake --build consumer/build >/dev/null
for program in ./hello-pkg-config ./config/hello ./consumer/build/hello; do
    quillby-snap --out "run-$(basename "$(dirname "$program")")" shot Hello hello.png close Hello \
        exit 0 -- "$program" >/dev/null || { echo "quillby-snap failed for $program"; exit 1; }
done'
echo "the README's program built three ways and ran under quillby-snap"

in_root 'apt-get remove -y -qq quillby >/dev/null 2>&1
left=0
while read -r path; do
    if [ -f "$path" ] || [ -L "$path" ]; then echo "left behind: $path"; left=1; fi
done </root/files
[ -d /usr/include/quillby ] && { echo "left behind: /usr/include/quillby"; left=1; }
[ -d /usr/share/doc/quillby ] && { echo "left behind: /usr/share/doc/quillby"; left=1; }
exit $left'
echo "apt-get remove left nothing of the package"
