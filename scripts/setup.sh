#!/bin/sh
# Installs the Debian packages that one of Quillby's commands needs, if any are missing: with
# apt-get as root, through sudo otherwise. Usage: setup.sh [--list] [run|test|bench] [PACKAGE...]
#   run    building and running a program, headless too (scripts/run-sample.sh)
#   test   run's set and what the tests need on top of it (scripts/test.sh)
#   bench  test's set and the peers the benchmarks measure against (bench/run.sh)
# Packages named after the set are installed too. Each set is listed once: the run set in
# scripts/run-packages, which the Debian package reads as well, the others here; --list prints
# a set's packages instead of installing them.
set -eu
list=false
if [ "${1:-}" = --list ]; then
    list=true
    shift
fi

# The first word of each line of run-packages, without its comments.
run_packages=$(awk '{ sub(/#.*/, "") } NF { print $1 }' "$(dirname "$0")/run-packages")
# The tests: XTest input, GoogleTest, window managers, X-Resource counts, memcheck, the
# fuzzers' clang, the API reference's doxygen, the package's check in a fresh Debian root,
# the schemas the grades are checked with, mypy, which checks the Python tools' types, and the
# YAML reader that the recipes' tests read the workflow and the Kubernetes job with.
test_packages="libxtst-dev libgtest-dev openbox metacity icewm libxres-dev valgrind clang-14
libclang-rt-14-dev doxygen debootstrap lintian python3-jsonschema python3-lxml mypy python3-yaml"
# The benchmarks' peers (FLTK 1.3, SDL2 and SDL2_mixer, tkinter), the chart, and what grading a
# class by hand takes (xdotool, and xwd from x11-apps).
bench_packages="libfltk1.3-dev libsdl2-dev libsdl2-mixer-dev python3-tk python3-matplotlib xdotool x11-apps"

set_name=${1:-test}
case $set_name in
run) packages=$run_packages ;;
test) packages="$run_packages $test_packages" ;;
bench) packages="$run_packages $test_packages $bench_packages" ;;
*)
    echo "usage: setup.sh [--list] [run|test|bench] [PACKAGE...]" >&2
    exit 2
    ;;
esac
[ $# -gt 0 ] && shift
packages="$packages $*"
if $list; then
    echo $packages
    exit 0
fi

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
