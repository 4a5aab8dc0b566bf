#!/bin/sh
# On the display in DISPLAY: starts the greeting sample, photographs its window into the
# given PNG file, closes the window as a window manager would and reports how the sample
# ended. Usage: shoot-sample.sh BUILD_DIR OUTPUT.png
set -eu
build=$1
output=$2
"$build/sample2A" &
sample=$!
if ! "$build/tests/quillby-shot" --title "Hello Quillby" --output "$output" --close; then
    kill "$sample" 2>/dev/null || true
    exit 1
fi
status=0
wait "$sample" || status=$?
echo "sample2A ended with status $status"
exit "$status"
