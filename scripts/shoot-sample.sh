#!/bin/sh
# Runs the greeting sample on a virtual X server of its own with quillby-snap, photographs
# its window into the given PNG file, closes the window as a window manager would and
# reports how the sample ended (its output is kept in BUILD_DIR/greeting-run).
# Usage: shoot-sample.sh BUILD_DIR OUTPUT.png
set -eu
build=$1
output=$2
exec "$(dirname "$0")/../tools/snap/quillby-snap" --out "$build/greeting-run" \
    shot "Hello Quillby" "$output" close "Hello Quillby" exit 0 -- "$build/sample2A"
