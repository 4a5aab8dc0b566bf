#!/usr/bin/env python3
"""Grading a class against grading its programs one at a time: 30 greetings of one step
(a shot) each, built and graded by `quillby-snap grade` with its default jobs, against the
slowest of the same programs graded alone, compilation included both ways. The goal: the
class in at most 1.5 x the slowest single run + 2 s.

Usage: grade.py PREFIX ROUNDS   (PREFIX: an installed Quillby, as grade.sh makes it)
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

STUDENTS = 30
GREETING = """\
#include <quillby.h>

SimpleWindow HelloWindow("Hello Quillby", 10.0, 4.0, Position(15.0, 6.0));

int ApiMain() {
    HelloWindow.Open();
    HelloWindow.RenderText(Position(3.0, 2.0), Position(7.0, 3.0), "namaste student %d",
                           Black, White);
    return 0;
}
"""


def grade(snap, folder, class_folder, out):
    started = time.monotonic()
    result = subprocess.run([snap, "grade", class_folder, "--steps", "steps", "--out", out],
                            cwd=folder, capture_output=True, text=True, timeout=600)
    seconds = time.monotonic() - started
    if result.returncode != 0 or result.stdout.count(" 1 step met;") != \
            len(os.listdir(os.path.join(folder, class_folder))):
        sys.exit(f"grading {class_folder} failed:\n{result.stdout}{result.stderr}")
    return seconds


def main():
    prefix, rounds = sys.argv[1], int(sys.argv[2])
    snap = os.path.join(prefix, "bin", "quillby-snap")
    folder = tempfile.mkdtemp(prefix="bench-grade-")
    try:
        with open(os.path.join(folder, "steps"), "w") as file:
            file.write('shot "Hello Quillby" window.png\n')
        for number in range(STUDENTS):
            for class_folder in ("class", f"alone{number}"):
                student = os.path.join(folder, class_folder, f"student{number:02}")
                os.makedirs(student)
                with open(os.path.join(student, "greeting.cpp"), "w") as file:
                    file.write(GREETING % number)
        classes, slowest = [], []
        for _ in range(rounds):
            alone = [grade(snap, folder, f"alone{n}", f"out-alone{n}") for n in range(STUDENTS)]
            slowest.append(max(alone))
            classes.append(grade(snap, folder, "class", "out-class"))
        whole, single = statistics.median(classes), statistics.median(slowest)
        goal = 1.5 * single + 2
        print(f"{STUDENTS} programs, {rounds} rounds, {os.cpu_count()} CPUs")
        print(f"the class, graded at once:      {whole:6.2f} s (rounds: "
              f"{', '.join(f'{s:.2f}' for s in classes)})")
        print(f"the slowest program, alone:     {single:6.2f} s (rounds: "
              f"{', '.join(f'{s:.2f}' for s in slowest)})")
        print(f"goal, 1.5 x slowest + 2 s:      {goal:6.2f} s: "
              f"{'met' if whole <= goal else 'NOT MET'} (ratio {whole / single:.2f})")
        return 0 if whole <= goal else 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
