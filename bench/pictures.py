#!/usr/bin/env python3
"""The picture benchmark's runner; run.sh starts it after the build.

pictures.py run BIN ROUNDS RESULTS: times DrawPicture of a 64 x 64 sprite with alpha from a
toolkit callback, a raw XRender composite of the same prepared picture on the window and its
copy, and FLTK's Fl_RGB_Image::draw of it, ROUNDS times in alternation, each program on a
virtual X server of its own, and writes the figures to RESULTS (JSON).
pictures.py report RESULTS DOC: writes the table and its goal between the picture markers of
DOC.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import xrun  # noqa: E402

SCREEN = "1024x768x24"
ROW = "DrawPicture (64 x 64 sprite)"
# The programs: label, program.
DRAWERS = (
    ("Quillby, from a callback", "bench_picture_quillby"),
    ("raw XRender, window and copy", "bench_picture_raw"),
    ("FLTK Fl_RGB_Image::draw, window only", "bench_picture_fltk"),
)
GOAL = 0.8
TIMEOUT = 30


def output_of(program):
    """What the program prints, run on a virtual X server of its own."""
    folder = tempfile.mkdtemp(prefix="quillby-bench-")
    authority = os.path.join(folder, "Xauthority")
    server, name = xrun.start_xvfb(SCREEN, 20, xrun.MISC_FONTS + ",built-ins",
                                   authority=authority)
    try:
        return subprocess.run(
            [program], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True,
            timeout=TIMEOUT, env=dict(os.environ, DISPLAY=name, XAUTHORITY=authority)).stdout
    finally:
        xrun.stop(server)
        shutil.rmtree(folder, ignore_errors=True)


def calls_per_second(program):
    return float(output_of(program).rsplit(maxsplit=1)[1])


def write_rounds(name, entries, binaries, rounds, measure, path):
    """Measures each built program of the entries (key, program) ROUNDS times in alternation,
    so that a round's programs run close together, and writes the figures by key to PATH."""
    results = {key: [] for key, _ in entries}
    for number in range(int(rounds)):
        print(f"{name}: round {number + 1} of {rounds}", flush=True)
        for key, program in entries:
            executable = os.path.join(binaries, program)
            if os.path.exists(executable):
                results[key].append(measure(executable))
    with open(path, "w") as output:
        json.dump(results, output, indent=1)


def run(binaries, rounds, path):
    write_rounds("pictures", DRAWERS, binaries, rounds, calls_per_second, path)


def cell(values):
    if not values:
        return "–"
    middle = f"{statistics.median(values) / 1000:,.1f}"
    low, high = f"{min(values) / 1000:,.1f}", f"{max(values) / 1000:,.1f}"
    return middle if low == high else f"{middle} ({low}–{high})"


def ratio(values, bases):
    """The median of the rounds' ratios: a round's programs ran close together."""
    pairs = [(value, base) for value, base in zip(values, bases) if base]
    if not pairs:
        return None
    return statistics.median(value / base for value, base in pairs)


def rounds_line(rounds):
    """The line above a figures table: the date and how many rounds its medians are of."""
    return (f"{time.strftime('%d %B %Y')}; medians of {rounds} rounds, the spread "
            "(lowest–highest) in brackets.")


def goal_row(described, measured, least):
    met = "yes" if measured >= least else "no"
    return f"| {described} | {measured:.2f} | ≥ {least} | {met} |"


def write_between(doc, start, end, lines):
    """Puts the lines between DOC's start and end markers, in place of what was there."""
    with open(doc) as source:
        text = source.read()
    before, found, after = text.partition(start)
    if not found:
        raise SystemExit(f"{doc} has no {start} marker")
    _, _, after = after.partition(end)
    with open(doc, "w") as output:
        output.write(before + "\n".join([start, *lines, end]) + after)


def report(path, doc):
    with open(path) as source:
        results = json.load(source)
    start, end = "<!-- picture figures -->", "<!-- end of picture figures -->"
    labels = [label for label, _ in DRAWERS]
    quillby, raw, fltk = (results.get(label, []) for label in labels)
    rounds = len(quillby)
    over_raw = ratio(quillby, raw)
    fltk_over_raw = ratio(fltk, raw)
    show = lambda value: "–" if value is None else f"{value:.2f}"  # noqa: E731
    body = ["", rounds_line(rounds), "",
            "| thousand calls a second | " + " | ".join(labels)
            + " | Quillby ÷ raw XRender | FLTK ÷ raw XRender |",
            "|---|" + "---|" * (len(labels) + 2),
            f"| `{ROW}` | " + " | ".join(cell(results.get(label, [])) for label in labels)
            + f" | {show(over_raw)} | {show(fltk_over_raw)} |", "",
            "| goal | measured | target | met |", "|---|---|---|---|"]
    if over_raw is not None:
        body.append(goal_row(f"`{ROW}` from a callback ÷ raw XRender, window and copy",
                             over_raw, GOAL))
    body.append("")
    write_between(doc, start, end, body)


if __name__ == "__main__":
    {"run": run, "report": report}[sys.argv[1]](*sys.argv[2:])
