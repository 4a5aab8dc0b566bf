#!/bin/sh
# Builds and runs the greeting sample: on your display when DISPLAY is set; otherwise on a
# virtual X server, leaving a screenshot (greeting.png, or the file given) and then closing
# the window as a window manager would. It builds JOBS files at a time, by default as many as
# there are CPUs. Usage: [JOBS=N] run-sample.sh [OUTPUT.png]
set -eu
cd "$(dirname "$0")/.."
jobs=$(scripts/jobs.sh)
output=${1:-greeting.png}
case $output in /*) ;; *) output="$(pwd)/$output" ;; esac
scripts/setup.sh run
# A build folder of its own: the tests' folders have settings of their own.
cmake -S . -B build-sample -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLBY_TESTS=OFF \
    -DQUILLBY_BENCHMARKS=OFF >/dev/null
cmake --build build-sample --target sample2A -j "$jobs" >/dev/null

if [ -n "${DISPLAY:-}" ]; then
    exec build-sample/sample2A
fi
scripts/shoot-sample.sh build-sample "$output"
echo "Screenshot of the greeting: $output"
