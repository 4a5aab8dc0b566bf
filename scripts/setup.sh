#!/bin/sh
# Installs the Debian packages that building, running and testing Quillby need, if any are
# missing: with apt-get as root, through sudo otherwise. Packages named as arguments are
# installed too.
set -eu

packages="g++ cmake make pkg-config python3 libx11-dev libx11-xcb-dev libxtst-dev libgtest-dev
xvfb xfonts-base openbox metacity icewm libxres-dev valgrind clang-14 libclang-rt-14-dev
python3-xlib python3-pil doxygen $*"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" = 0 ]; then
    run=""
elif command -v sudo >/dev/null 2>&1; then
    run="sudo"
else
    echo "Quillby needs these Debian packages:$missing" >&2
    echo "Install them as root (apt-get install$missing) and run this again." >&2
    exit 1
fi
$run env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$run env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
