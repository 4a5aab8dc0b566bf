#!/usr/bin/env python3
"""The runner of the benchmarks of drawing as the peers draw; run.sh starts it after the build.

peers.py run BIN ROUNDS RESULTS: times, from a toolkit callback, a rectangle in one of the
eight and in an Rgb colour, sized text without its block, and a 64 x 64 sprite turned by 30
degrees; FLTK drawing the same text at the same size; and raw XRender compositing the same
turned sprite on the window and its copy. ROUNDS times in alternation, each program on a
virtual X server of its own; the figures go to RESULTS (JSON).
peers.py report RESULTS DOC: writes the table and its goals between the peers' markers of DOC.
"""

import json
import sys

import pictures

EIGHT = "RenderRectangle (one of the eight)"
RGB = "RenderRectangle (Rgb colour)"
TEXT = "RenderText (0.5 cm, no block)"
TURNED = "DrawPictureRotated (64 x 64 sprite, 30 degrees)"
PROGRAMS = ("bench_peers_quillby", "bench_peers_fltk", "bench_peers_raw")
# Each goal: what it measures, the row and program measured, the row and program it is set
# against, and the least ratio. "The same rate" allows the rounds' own noise.
GOALS = (
    ("an Rgb colour ÷ one of the eight, both from a callback", RGB, "bench_peers_quillby",
     EIGHT, "bench_peers_quillby", 0.95),
    ("sized text from a callback ÷ FLTK's same text and size", TEXT, "bench_peers_quillby",
     TEXT, "bench_peers_fltk", 1.0),
    ("a turned sprite from a callback ÷ raw XRender's same transform, window and copy", TURNED,
     "bench_peers_quillby", TURNED, "bench_peers_raw", 0.8),
)


def figures(program):
    """Each row the program prints, with its calls a second."""
    rows = {}
    for line in pictures.output_of(program).splitlines():
        name, _, value = line.rpartition(" ")
        if name:
            rows[name] = float(value)
    return rows


def run(binaries, rounds, path):
    entries = [(program, program) for program in PROGRAMS]
    pictures.write_rounds("peers", entries, binaries, rounds, figures, path)


def report(path, doc):
    with open(path) as source:
        results = json.load(source)
    start, end = "<!-- peers figures -->", "<!-- end of peers figures -->"

    def values(program, row):
        return [round_[row] for round_ in results.get(program, []) if row in round_]

    rounds = len(results.get(PROGRAMS[0], []))
    body = ["", pictures.rounds_line(rounds), "",
            "| thousand calls a second | Quillby, from a callback | FLTK, window only "
            "| raw XRender, window and copy |", "|---|---|---|---|"]
    for row in (EIGHT, RGB, TEXT, TURNED):
        body.append(f"| `{row}` | " + " | ".join(pictures.cell(values(program, row))
                                                for program in PROGRAMS) + " |")
    body += ["", "| goal | measured | target | met |", "|---|---|---|---|"]
    for described, row, program, base_row, base_program, least in GOALS:
        measured = pictures.ratio(values(program, row), values(base_program, base_row))
        if measured is not None:
            body.append(pictures.goal_row(described, measured, least))
    body.append("")
    pictures.write_between(doc, start, end, body)


if __name__ == "__main__":
    {"run": run, "report": report}[sys.argv[1]](*sys.argv[2:])
