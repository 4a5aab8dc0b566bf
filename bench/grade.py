#!/usr/bin/env python3
"""A class of hundreds: 300 greetings of one step each (a shot, then closing the window), built
and graded by `quillby-snap grade` with its default jobs, every build and run in the sandbox,
against the same work done by hand: g++ with quillby-config's options, then the program on a
fresh xvfb-run, photographed with xwd and closed with xdotool. The goal: the class in at most
1.1 x (the work by hand for one student x the students / the CPUs) + 2 s.

Usage: grade.py PREFIX ROUNDS [STUDENTS]   (PREFIX: an installed Quillby, as grade.sh makes it)
"""

import csv
import os
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

STUDENTS = 300
# Students done by hand, one after another, whose mean stands for every student.
BY_HAND = 20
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
STEPS = 'shot "Hello Quillby" window.png\nclose "Hello Quillby"\n'
# What a teacher types for one student: build, then on a fresh server wait for the window,
# photograph it, close it and wait for the program to end.
BUILD = ("g++ -std=c++17 $(quillby-config --cflags) greeting.cpp -o greeting "
         "$(quillby-config --libs)")
# xdotool's own --sync looks only every half second, so the shell looks every 10 ms instead.
RUN = ("./greeting & until xdotool search --onlyvisible --name '^Hello Quillby$' >/dev/null; "
       "do sleep 0.01; done; xwd -silent -name 'Hello Quillby' -out window.xwd && "
       "xdotool search --name '^Hello Quillby$' windowclose; wait")


def cpus():
    return len(os.sched_getaffinity(0))


def stolen():
    """The machine's CPU time so far, and the part of it the virtual machine's host took
    (steal): where the host is busy, every side of the benchmark slows, unevenly."""
    with open("/proc/stat") as file:
        ticks = [int(word) for word in file.readline().split()[1:]]
    return sum(ticks[:8]), ticks[7] if len(ticks) > 7 else 0


def steal_share(before, after):
    spent = after[0] - before[0]
    return (after[1] - before[1]) / spent if spent else 0.0


def make_class(folder, students):
    for number in range(students):
        student = os.path.join(folder, "class", f"student{number:03}")
        os.makedirs(student)
        with open(os.path.join(student, "greeting.cpp"), "w") as file:
            file.write(GREETING % number)
    with open(os.path.join(folder, "steps"), "w") as file:
        file.write(STEPS)


# Tries of one student by hand: on a shared machine xvfb-run -a can now and then lose the race
# for a display number, and the shell then waits for a window that never comes.
TRIES = 3
HUNG = []  # the by-hand tries given up on, which the summary counts


def shell(command, student, environment):
    """Runs the command in a session of its own, so that a hung try ends whole (xvfb-run, its
    server and the program); None when it took too long."""
    with subprocess.Popen(["sh", "-c", command], cwd=student, env=environment,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          start_new_session=True) as process:
        try:
            said, _ = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            return None
    if process.returncode != 0:
        sys.exit(f"by hand, {command} failed:\n{said}")
    return said


def by_hand(prefix, folder, number, environment):
    """Seconds to build and run one student's program by hand."""
    student = os.path.join(folder, "class", f"student{number:03}")
    for _ in range(TRIES):
        started = time.monotonic()
        if all(shell(command, student, environment) is not None
               for command in (BUILD, f"xvfb-run -a sh -c {shlex.quote(RUN)}")):
            break
        HUNG.append(number)
    else:
        sys.exit(f"by hand, student {number} hung {TRIES} times")
    if not os.path.isfile(os.path.join(student, "window.xwd")):
        sys.exit("by hand, xwd wrote no picture")
    seconds = time.monotonic() - started
    for name in ("greeting", "window.xwd"):
        os.remove(os.path.join(student, name))
    return seconds


def grade(snap, folder, students, environment):
    started = time.monotonic()
    result = subprocess.run([snap, "grade", "class", "--steps", "steps", "--out", "out"],
                            cwd=folder, env=environment, capture_output=True, text=True,
                            timeout=1800)
    seconds = time.monotonic() - started
    with open(os.path.join(folder, "out", "grades.csv"), newline="") as file:
        statuses = [row["status"] for row in csv.DictReader(file)]
    if result.returncode != 0 or statuses != ["0"] * students:
        sys.exit(f"grading the class failed:\n{result.stdout[-4000:]}{result.stderr}")
    shutil.rmtree(os.path.join(folder, "out"))
    return seconds


def main():
    prefix, rounds = sys.argv[1], int(sys.argv[2])
    students = int(sys.argv[3]) if len(sys.argv) > 3 else STUDENTS
    snap = os.path.join(prefix, "bin", "quillby-snap")
    environment = dict(os.environ, PATH=os.path.join(prefix, "bin") + os.pathsep +
                       os.environ["PATH"])
    environment.pop("DISPLAY", None)
    folder = tempfile.mkdtemp(prefix="bench-grade-")
    try:
        make_class(folder, students)
        classes, hands, steals = [], [], []
        for _ in range(rounds):
            before = stolen()
            done = [by_hand(prefix, folder, n, environment) for n in range(BY_HAND)]
            hands.append(statistics.mean(done))
            between = stolen()
            classes.append(grade(snap, folder, students, environment))
            steals.append((steal_share(before, between), steal_share(between, stolen())))
        whole, one = statistics.median(classes), statistics.median(hands)
        by_hand_class = one * students / cpus()
        goal = 1.1 * by_hand_class + 2
        print(f"{students} programs of one step and a close, {rounds} rounds, {cpus()} CPUs")
        print(f"the class, graded:                {whole:6.2f} s (rounds: "
              f"{', '.join(f'{s:.2f}' for s in classes)}; {whole * cpus() / students:.2f} s "
              f"a student a CPU)")
        print(f"one student by hand:              {one:6.2f} s (means of {BY_HAND} in each "
              f"round: {', '.join(f'{s:.2f}' for s in hands)})")
        print("the host's steal, by hand / graded:   " + ", ".join(
            f"{hand:.0%} / {graded:.0%}" for hand, graded in steals) + " of the CPUs' time")
        if HUNG:
            print(f"by hand, tries given up on after 30 s and made again: {len(HUNG)}")
        print(f"by hand x {students} / {cpus()} CPUs:          {by_hand_class:6.2f} s")
        print(f"goal, 1.1 x by hand + 2 s:        {goal:6.2f} s: "
              f"{'met' if whole <= goal else 'NOT MET'} (ratio {whole / by_hand_class:.2f})")
        return 0 if whole <= goal else 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
