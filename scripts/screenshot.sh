#!/bin/sh
# Makes docs/greeting.png, the README's picture of the greeting sample, on a virtual X server.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target sample2A quillby-shot -j "$(nproc)" >/dev/null
unset DISPLAY
python3 tests/xrun.py --timeout 60 -- scripts/shoot-sample.sh build docs/greeting.png
