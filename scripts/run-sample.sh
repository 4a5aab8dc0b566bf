#!/bin/sh
# Builds and runs the greeting sample: on your display when DISPLAY is set; otherwise on a
# virtual X server, leaving a screenshot in greeting.png and then closing the window as a
# window manager would.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target sample2A quillby-shot -j "$(nproc)" >/dev/null

if [ -n "${DISPLAY:-}" ]; then
    exec build/sample2A
fi
python3 tests/xrun.py --timeout 60 -- scripts/shoot-sample.sh build greeting.png
echo "Screenshot of the greeting: $(pwd)/greeting.png"
