#!/usr/bin/env python3
"""The sandbox's cost: quillby-snap photographs the greeting ROUNDS times in the sandbox and
as many times without it (--no-sandbox, the tool's way before the sandbox), in alternation,
and prints the medians and the difference, which is to stay at most 0.3 s; and the cost of
recording what the program drew as its server received it (--drawn, as grade --expect
does), in the sandbox, which is to stay at most 0.1 s.

snap_sandbox.py SAMPLE [ROUNDS]"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

SNAP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "snap",
                    "quillby-snap")
GOAL = 0.3
RECORDING_GOAL = 0.1


def one_run(sample, folder, options):
    started = time.monotonic()
    result = subprocess.run([SNAP, *options, "--out", folder, "shot", "Hello Quillby",
                             os.path.join(folder, "greeting.png"), "--", sample],
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        sys.exit(f"the run failed: {result.stdout}{result.stderr}")
    return time.monotonic() - started


def main():
    sample = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    times = {"sandboxed": [], "--no-sandbox": [], "--drawn": []}
    with tempfile.TemporaryDirectory(prefix="quillby-bench-") as scratch:
        # The greeting in a folder of its own, as a student's program is.
        folder = os.path.join(scratch, "student")
        os.mkdir(folder)
        program = os.path.join(folder, "greeting")
        with open(sample, "rb") as source, open(program, "wb") as copy:
            copy.write(source.read())
        os.chmod(program, 0o755)
        for _ in range(rounds):
            times["sandboxed"].append(one_run(program, os.path.join(scratch, "a"), []))
            times["--no-sandbox"].append(one_run(program, os.path.join(scratch, "b"),
                                                 ["--no-sandbox"]))
            times["--drawn"].append(one_run(program, os.path.join(scratch, "c"), [
                "--drawn", os.path.join(scratch, "drawn.jsonl")]))
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, values in times.items():
        print(f"{name:>13}: median {medians[name]:.3f} s "
              f"(from {min(values):.3f} to {max(values):.3f} s, {rounds} runs)")
    cost = medians["sandboxed"] - medians["--no-sandbox"]
    print(f"the sandbox costs {cost:+.3f} s a run; goal at most {GOAL} s: "
          f"{'met' if cost <= GOAL else 'missed'}")
    recording = medians["--drawn"] - medians["sandboxed"]
    print(f"recording the drawing costs {recording:+.3f} s a run; goal at most "
          f"{RECORDING_GOAL} s: {'met' if recording <= RECORDING_GOAL else 'missed'}")
    return 0 if cost <= GOAL and recording <= RECORDING_GOAL else 1


if __name__ == "__main__":
    sys.exit(main())
