#!/usr/bin/env python3
"""The benchmarks' runner; run.sh starts it on a private X server.

measure.py loop LABEL INTERVAL PROGRAM PEER: runs a toolkit application and its spinning peer
side by side for the same 10 s and prints a row for each: the CPU time it used and, with a
timer interval above 0, the median and maximum lateness of its timer periods in ms.

measure.py draw ROUNDS PROGRAM PEER: times each primitive ROUNDS times, in the toolkit's drawing
benchmark and then in the raw Xlib one, and prints a row for each primitive: the median calls
per second of each side and the median of the rounds' ratios. A round's two runs follow each
other, so that a change in the machine's load between rounds does not skew its ratio.

measure.py heading loop|draw: the heading of those rows.
"""

import os
import statistics
import subprocess
import sys
import time

SECONDS = 10
PRIMITIVES = ("RenderRectangle", "RenderEllipse", "RenderLine", "RenderPolygon",
              "RenderText (box)")
ROWS = {"loop": "{:<34}{:>10}{:>9}{:>13}{:>10}", "draw": "{:<34}{:>10}{:>9}{:>13}"}
HEADINGS = {
    "loop": ("Event loop, 10 s beside its peer", "CPU ms", "of 10 s", "late median", "late max"),
    "draw": ("Drawing in ApiMain", "toolkit/s", "raw/s", "toolkit/raw"),
}


def cpu_seconds(pid):
    # The scheduler's count of the time the process's one thread has run, in ns; utime and
    # stime in /proc/PID/stat say the same in 10 ms steps, too coarse for an idle loop.
    with open(f"/proc/{pid}/schedstat") as stats:
        return int(stats.read().split()[0]) / 1e9


def loop(label, interval, program, peer):
    environment = dict(os.environ, BENCH_TIMER_MS=interval)
    processes = [subprocess.Popen([command], stdout=subprocess.PIPE, text=True,
                                  env=environment) for command in (program, peer)]
    for process in processes:
        if process.stdout.readline().strip() != "ready":
            sys.exit(f"measure.py: {process.args[0]} did not start")
    before = [cpu_seconds(process.pid) for process in processes]
    time.sleep(SECONDS)
    used = [cpu_seconds(process.pid) - start for process, start in zip(processes, before)]
    for process in processes:
        process.terminate()
    for name, process, seconds in zip(("toolkit", "spinning peer"), processes, used):
        lateness = [int(line) for line in process.stdout.read().split()]
        process.wait()
        median = f"{statistics.median(lateness):g}" if lateness else "-"
        latest = f"{max(lateness)}" if lateness else "-"
        print(ROWS["loop"].format(f"{name}, {label}", f"{seconds * 1000:.1f}",
                                  f"{seconds / SECONDS:.1%}", median, latest))


def calls_per_second(program, primitive):
    environment = dict(os.environ, BENCH_PRIMITIVE=primitive)
    output = subprocess.run([program], stdout=subprocess.PIPE, text=True, check=True,
                            env=environment).stdout
    return float(output.rsplit(maxsplit=1)[1])


def draw(rounds, program, peer):
    for primitive in PRIMITIVES:
        runs = [(calls_per_second(program, primitive), calls_per_second(peer, primitive))
                for _ in range(int(rounds))]
        toolkit = statistics.median(run[0] for run in runs)
        raw = statistics.median(run[1] for run in runs)
        ratio = statistics.median(run[0] / run[1] for run in runs)
        print(ROWS["draw"].format(primitive, f"{toolkit:.0f}", f"{raw:.0f}", f"{ratio:.2f}"))


def heading(kind):
    print(ROWS[kind].format(*HEADINGS[kind]))


if __name__ == "__main__":
    {"loop": loop, "draw": draw, "heading": heading}[sys.argv[1]](*sys.argv[2:])
