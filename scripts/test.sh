#!/bin/sh
# Builds Quillby and runs every test, twice: a plain build with warnings as errors, and a
# build with AddressSanitizer and UndefinedBehaviorSanitizer. Each test starts its own
# virtual X server (and window manager where it needs one); your display is never used.
# Builds and tests run JOBS at a time, by default as many as there are CPUs.
# Usage: [JOBS=N] test.sh
set -eu
cd "$(dirname "$0")/.."
jobs=$(scripts/jobs.sh)
scripts/setup.sh test
unset DISPLAY

cmake -S . -B build -DQUILLBY_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure

cmake -S . -B build-sanitize -DQUILLBY_WERROR=ON -DQUILLBY_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=Debug -DQUILLBY_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize -j "$jobs" --output-on-failure
