#!/bin/sh
# Makes the gallery's pictures of the examples (docs/gallery/): builds them and runs each with
# quillby-snap on a virtual X server of its own, playing it a little as a user would, then
# photographing it (and recording the animated ones as GIFs) before closing its window.
# Usage: gallery.sh [OUTPUT_DIR]
set -eu
cd "$(dirname "$0")/.."
output=${1:-docs/gallery}
case $output in /*) ;; *) output="$(pwd)/$output" ;; esac
scripts/setup.sh test
cmake -S . -B build-gallery -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-gallery -j 6 >/dev/null
mkdir -p "$output"
unset DISPLAY
runs=$(mktemp -d)
trap 'rm -rf "$runs"' EXIT

# Each line: the example, then its steps as quillby-snap takes them. quillby-snap runs each in
# its own folder, where the build puts the files an example needs (the pairs game's pictures, the alien's
# sound).
status=0
while read -r name steps; do
    [ -n "$name" ] || continue
    echo "$steps" | tr ';' '\n' >"$runs/$name.steps"
    if tools/snap/quillby-snap --out "$output" --script "$runs/$name.steps" \
        -- "build-gallery/examples/example-$name" >"$runs/$name.summary"; then
        echo "$output/$name.png"
    else
        cat "$runs/$name.summary" >&2
        status=1
    fi
    rm -f "$output/stdout" "$output/stderr" "$output/snap.json"
done <<'LIST'
shapes wait Shapes; shot Shapes shapes.png
dots click Dots 3 2; click Dots 6 4; click Dots 9 3; click Dots 4 5; shot Dots dots.png
clock record Clock clock.gif 2500; shot Clock clock.png
bounce record Bounce bounce.gif 2000; shot Bounce bounce.png
paint click Paint 0.5 2.5; click Paint 4 3; click Paint 5 3.5; click Paint 0.5 4.5; click Paint 8 5; click Paint 9 5.5; shot Paint paint.png
quiz wait Quiz; shot Quiz quiz.png; click Quiz 6 4; shot Quiz quiz_answer.png; ok Quiz
retained click "Retained graphics" 8 4; shot "Retained graphics" retained.png
catch record "Catch the square" catch.gif 2500; shot "Catch the square" catch.png
paint_drag drag Paint 2 2 10 7; drag Paint 3 7 11 2; shot Paint paint_drag.png
arrow_game key "Arrow Game" Right Right Right Down Down; shot "Arrow Game" arrow_game.png
greetings wait Greetings; shot Greetings greetings.png
ship_game move "Ship Game" 7 1; wheel "Ship Game" -1; key "Ship Game" " "; move "Ship Game" 13 7; hold "Ship Game" Right; record "Ship Game" ship_game.gif 1500; release "Ship Game" Right; shot "Ship Game" ship_game.png
spinner wait Spinner; record Spinner spinner.gif 2000; click Spinner 6 4.9; shot Spinner spinner.png
pairs click Pairs 1.5 2; click Pairs 5 6; click Pairs 4 2; click Pairs 2 6; click Pairs 8 2; shot Pairs pairs.png
alien click "Click the alien" 5.8 4.8; shot "Click the alien" alien.png
LIST
exit "$status"
