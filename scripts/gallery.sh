#!/bin/sh
# Makes docs/gallery/*.png, the gallery's pictures of the examples: builds them, runs each on
# a private virtual X server, photographs its window and closes it as a window manager would.
# Usage: gallery.sh [OUTPUT_DIR]
set -eu
cd "$(dirname "$0")/.."
output=${1:-docs/gallery}
scripts/setup.sh
cmake -S . -B build-gallery -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-gallery -j 6 --target quillby-shot \
    example-shapes example-dots example-clock example-bounce example-paint example-quiz \
    example-retained example-catch >/dev/null
mkdir -p "$output"
unset DISPLAY

# Each line: the example's name, then its window's title.
status=0
while read -r name title; do
    program="build-gallery/examples/example-$name"
    python3 tests/xrun.py --timeout 30 -- sh -c '
        "$1" & app=$!
        if ! "$2" --title "$3" --output "$4" --close; then
            kill "$app" 2>/dev/null
            exit 1
        fi
        wait "$app"' sh "$program" build-gallery/tests/quillby-shot "$title" \
        "$output/$name.png" || { echo "gallery: $name failed" >&2; status=1; continue; }
    echo "$output/$name.png"
done <<'LIST'
shapes Shapes
dots Dots
clock Clock
bounce Bounce
paint Paint
quiz Quiz
retained Retained graphics
catch Catch the square
LIST
exit "$status"
