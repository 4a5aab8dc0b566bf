#!/bin/sh
# Measures `quillby-snap grade` on a class of 300 against the same work done by hand
# (bench/grade.py), with Quillby built in Release and installed in a scratch prefix.
# Usage: grade.sh [ROUNDS] [STUDENTS]
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh bench
unset DISPLAY
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake -S . -B build-bench-grade -DCMAKE_BUILD_TYPE=Release -DQUILLBY_TESTS=OFF \
    -DQUILLBY_BENCHMARKS=OFF >/dev/null
cmake --build build-bench-grade -j 6 >/dev/null
cmake --install build-bench-grade --prefix "$scratch/prefix" >/dev/null
/usr/bin/python3 bench/grade.py "$scratch/prefix" "${1:-3}" ${2:+"$2"}
