#!/bin/sh
# Builds the benchmarks and prints their figures: the event loop's CPU time and timer
# lateness beside a spinning loop, and the drawing primitives' speed beside raw Xlib. Each
# run has a virtual X server of its own; your display is never used.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
unset DISPLAY
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLBY_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" \
    --target bench_loop bench_loop_spin bench_draw bench_draw_raw >/dev/null
bin=build-bench/bench
measure() {
    python3 tests/xrun.py -- python3 bench/measure.py "$@"
}

echo "$(date +%F), $(nproc) CPUs:$(grep -m 1 'model name' /proc/cpuinfo | cut -d : -f 2)"
python3 bench/measure.py heading loop
measure loop "idle window" 0 "$bin/bench_loop" "$bin/bench_loop_spin"
measure loop "100 ms timer" 100 "$bin/bench_loop" "$bin/bench_loop_spin"
echo
python3 bench/measure.py heading draw
measure draw 5 "$bin/bench_draw" "$bin/bench_draw_raw"
