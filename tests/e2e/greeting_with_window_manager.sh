#!/bin/sh
# The greeting under a window manager, driven through quillby-snap: its window shows what the
# README's picture shows, and closing it through the window manager ends the sample with
# status 0 and no output. Usage: greeting_with_window_manager.sh SNAP SAMPLE PICTURE
set -eu
snap=$1
sample=$2
picture=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$snap" --wm --out "$scratch" shot "Hello Quillby" greeting.png close "Hello Quillby" \
    exit 0 -- "$sample"
"$snap" compare "$scratch/greeting.png" "$picture"
for stream in stdout stderr; do
    if [ -s "$scratch/$stream" ]; then
        echo "the sample wrote to its $stream:" >&2
        cat "$scratch/$stream" >&2
        exit 1
    fi
done
