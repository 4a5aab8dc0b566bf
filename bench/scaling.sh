#!/bin/sh
# Runs the scaling benchmark (bench/scaling.cpp) on private virtual X servers: DrawBitMap's
# cost per call at 2,000 and at 32,000 calls, with the events left queued, a 1 ms timer's
# ticks with 2 and with 2,000 windows open, and the CPU time a tick of Every timers costs with
# 1 and with 1,000 of them running. Each goal is a ratio between the two counts, measured in
# the same run. Usage: bench/scaling.sh [build directory with bench_scaling]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
program=$build/bench/bench_scaling
[ -x "$program" ] || cmake --build "$build" --target bench_scaling >/dev/null
run() {
    BENCH_CASE=$1 BENCH_COUNT=$2 python3 tests/xrun.py --timeout 120 -- "$program" | grep "^$1 "
}
small_bitmap=$(run bitmap 2000)
large_bitmap=$(run bitmap 32000)
few_windows=$(run timer 2)
many_windows=$(run timer 2000)
# A tick costs tens of microseconds, most of it the loop's wake, which the machine's load moves
# about: five rounds in alternation, and the median of their ratios.
ratios=""
for round in 1 2 3 4 5; do
    one_timer=$(run every 1)
    many_timers=$(run every 1000)
    ratios="$ratios $(echo "$one_timer $many_timers" | awk '{ print $7 / $3 }')"
done
tick_ratio=$(echo $ratios | tr ' ' '\n' | sort -g | sed -n 3p)
echo "case count figure queued"
printf '%s\n%s\n%s\n%s\n%s\n%s\n' "$small_bitmap" "$large_bitmap" "$few_windows" \
    "$many_windows" "$one_timer" "$many_timers"
# Goals: a DrawBitMap call costs at 32,000 calls at most 1.5 times what it costs at 2,000, and
# leaves nothing queued; 2,000 open windows keep at least half the ticks of 2; a tick costs
# with 1,000 Every timers no more than with one (at most 1.1 times, for the machine's noise).
echo "$small_bitmap $large_bitmap $few_windows $many_windows $tick_ratio" | awk '{
    cost = $7 / $3; ticks = $15 / $11; tick = $17
    printf "DrawBitMap: %.2f times the cost per call at 32,000 calls (goal: at most 1.5), %d and %d events left queued (goal: 0)\n", cost, $4, $8
    printf "timer: %.2f of the ticks with 2,000 windows (goal: at least 0.5)\n", ticks
    printf "Every: %.2f times the CPU time a tick costs with 1,000 timers, the median of five rounds (goal: at most 1.1)\n", tick
    exit !(cost <= 1.5 && $4 == 0 && $8 == 0 && ticks >= 0.5 && tick <= 1.1)
}'
