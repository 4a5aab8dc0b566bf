#!/usr/bin/env python3
"""The sound benchmark's runner; run.sh starts it after the build.

sounds.py run BIN ROUNDS RESULTS: times starting a 0.2 s WAV sound already read, with PlaySound
from a toolkit callback and with SDL_mixer's Mix_PlayChannel, ROUNDS times in alternation, each
program on a virtual X server of its own and both through ALSA's null device, and writes the
figures to RESULTS (JSON).
sounds.py report RESULTS DOC: writes the table and its goal between the sound markers of DOC.
"""

import json
import os
import sys
import tempfile

import pictures

ROW = "starting a 0.2 s WAV sound"
PLAYERS = (
    ("Quillby PlaySound, from a callback", "bench_sound_quillby"),
    ("SDL_mixer Mix_PlayChannel", "bench_sound_sdl"),
)
GOAL = 1.0


def run(binaries, rounds, path):
    # Both play into ALSA's null device, which takes what it is given as a sound card would,
    # and never reaches the loudspeakers; SDL is told to use ALSA too.
    with tempfile.TemporaryDirectory(prefix="quillby-bench-sound-") as folder:
        configuration = os.path.join(folder, "asound.conf")
        with open(configuration, "w") as output:
            output.write("pcm.!default { type null }\n")
        os.environ.update(ALSA_CONFIG_PATH=configuration, SDL_AUDIODRIVER="alsa")
        pictures.write_rounds("sounds", PLAYERS, binaries, rounds, pictures.calls_per_second,
                              path)


def report(path, doc):
    with open(path) as source:
        results = json.load(source)
    start, end = "<!-- sound figures -->", "<!-- end of sound figures -->"
    labels = [label for label, _ in PLAYERS]
    quillby, sdl = (results.get(label, []) for label in labels)
    over_sdl = pictures.ratio(quillby, sdl)
    body = ["", pictures.rounds_line(len(quillby)), "",
            "| thousand starts a second | " + " | ".join(labels) + " | Quillby ÷ SDL_mixer |",
            "|---|" + "---|" * (len(labels) + 1),
            f"| {ROW} | " + " | ".join(pictures.cell(results.get(label, [])) for label in labels)
            + f" | {'–' if over_sdl is None else f'{over_sdl:.2f}'} |", "",
            "| goal | measured | target | met |", "|---|---|---|---|"]
    if over_sdl is not None:
        body.append(pictures.goal_row(f"{ROW} from a callback ÷ SDL_mixer's `Mix_PlayChannel`",
                                      over_sdl, GOAL))
    body.append("")
    pictures.write_between(doc, start, end, body)


if __name__ == "__main__":
    {"run": run, "report": report}[sys.argv[1]](*sys.argv[2:])
