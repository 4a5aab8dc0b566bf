#!/bin/sh
# Builds the benchmarks in Release, installs the peers they are measured against from
# Debian (FLTK 1.3, SDL2 and SDL2_mixer, Python's tkinter) and what the runner needs, runs every measurement
# several times in alternation, each program on a virtual X server of its own, and writes the
# figures into docs/benchmarks.md and the chart docs/benchmarks.png. Your display is never used.
# The first run's figures are kept in bench/baseline.json, which the goals are set against.
set -eu
cd "$(dirname "$0")/.."
rounds=${BENCH_ROUNDS:-5}
scripts/setup.sh bench
unset DISPLAY
# Debian's own Python, which the packages above are for.
python=/usr/bin/python3
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLBY_TESTS=OFF >/dev/null
cmake --build build-bench -j 6 --target bench_show_quillby bench_show_raw bench_show_fltk \
    bench_show_sdl bench_draw_quillby bench_draw_raw bench_draw_fltk bench_animate bench_probe \
    bench_picture_quillby bench_picture_raw bench_picture_fltk bench_peers_quillby \
    bench_peers_raw bench_peers_fltk bench_sound_quillby bench_sound_sdl >/dev/null
"$python" bench/measure.py run build-bench/bench "$rounds" build-bench/results.json
[ -f bench/baseline.json ] || cp build-bench/results.json bench/baseline.json
"$python" bench/measure.py report build-bench/results.json bench/baseline.json \
    docs/benchmarks.md docs/benchmarks.png
"$python" bench/pictures.py run build-bench/bench "$rounds" build-bench/pictures.json
"$python" bench/pictures.py report build-bench/pictures.json docs/benchmarks.md
"$python" bench/peers.py run build-bench/bench "$rounds" build-bench/peers.json
"$python" bench/peers.py report build-bench/peers.json docs/benchmarks.md
"$python" bench/sounds.py run build-bench/bench "$rounds" build-bench/sounds.json
"$python" bench/sounds.py report build-bench/sounds.json docs/benchmarks.md
# quillby-snap's sandbox against the same tool without it, on the greeting.
cmake --build build-bench -j 6 --target sample2A >/dev/null
"$python" bench/snap_sandbox.py build-bench/sample2A "$rounds"
# What a call or a tick costs as a program does more of it; each goal a ratio of two counts.
sh bench/scaling.sh build-bench
echo "Figures written to docs/benchmarks.md and docs/benchmarks.png"
