#!/usr/bin/env python3
"""Checks that the messages the guide quotes are what the compiler and the toolkit print today.

Usage: quoted_messages_test.py ARGUMENTS-OF-blocks.py GUIDE.md
Each case below names a ```text block of the guide by its first line, makes the program that
the guide says prints it, runs it as the guide says and compares what it printed, whole, with
the block. The programs are the guide's own blocks, found by their window's title, or the
small sources below."""

import os
import re
import subprocess
import sys

import blocks

# A click callback that returns void, and a key callback that takes a char: as the guide's
# readers write them, line for line, since the messages quote their lines and columns.
WRONG_CLICK_CALLBACK = """#include <quillby.h>

SimpleWindow win("Dots", 10.0, 6.0, Position(2.0, 2.0));

void DrawDot(const Position& where) {
    win.RenderEllipse(where - Position(0.2, 0.2), where + Position(0.2, 0.2), Red, true);
}

int ApiMain() {
    win.Open();
    win.SetMouseClickCallback(DrawDot);
    return 0;
}
"""

WRONG_KEY_CALLBACK = """#include <quillby.h>

SimpleWindow win("Keys", 10.0, 6.0, Position(2.0, 2.0));

int Pressed(char key) {
    return key == 'q';
}

int ApiMain() {
    win.Open();
    win.SetKeyCallback(Pressed);
    return 0;
}
"""

# (the block's first line, the program, how it is run, the stream it writes, its status).
# A program is ("guide", window title) or ("source", name, text); a run is "compile" (the
# compiler's messages), "no display", "absent display" (DISPLAY names no server), "no font"
# (a server without 9x15) or "server".
CASES = [
    ("wrongcb.cpp: In function ‘int ApiMain()’:", ("source", "wrongcb", WRONG_CLICK_CALLBACK),
     "compile", "stderr", 1),
    ("keycb.cpp: In function ‘int ApiMain()’:", ("source", "keycb", WRONG_KEY_CALLBACK),
     "compile", "stderr", 1),
    ("ERROR opening display []", ("guide", "Hello"), "no display", "stderr", 1),
    ("ERROR opening display [:77]", ("guide", "Hello"), "absent display", "stderr", 1),
    ("Unable to load the desired font: 9x15", ("guide", "Hello"), "no font", "stdout", 1),
    ("Quillby hint: RenderRectangle on window \"Forgotten\", which was never opened, draws "
     "nothing: call its Open() first.", ("guide", "Forgotten"), "server", "stderr", 0),
]

QUOTED_DISPLAY = ":77"


def text_blocks(path):
    """Each ```text block of the page, as its text."""
    found, current = [], None
    with open(path) as page:
        for line in page:
            if current is None:
                if line.strip() == "```text":
                    current = []
            elif line.strip() == "```":
                found.append("".join(current))
                current = None
            else:
                current.append(line)
    return found


def guide_program(guide, title):
    """The one program block of the guide whose window has this title."""
    pattern = re.compile(r'SimpleWindow \w+\("' + re.escape(title) + '"')
    matches = [text for _, text in blocks.program_blocks(guide) if pattern.search(text)]
    if len(matches) != 1:
        sys.exit(f"{guide}: {len(matches)} program blocks with a window titled {title!r}")
    return matches[0]


def absent_display():
    """A display number that no server on this machine has."""
    number = int(QUOTED_DISPLAY[1:])
    while os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
        number += 1
    return f":{number}"


def run_case(case, guide, options, compiler, libraries):
    """What the case's program printed on its stream, as the guide would quote it, and its
    status; or None and a reason when the program could not be made."""
    _, program, how, stream, _ = case
    if program[0] == "guide":
        name, source_text = program[1].lower(), guide_program(guide, program[1])
    else:
        name, source_text = program[1], program[2]
    folder = os.path.join(options.workdir, "quoted", name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".cpp"), "w") as out:
        out.write(source_text)

    if how == "compile":
        plain = [compiler[0], "-std=c++17"] + ["-I" + include for include in options.includes]
        result = subprocess.run(plain + ["-c", name + ".cpp", "-o", name + ".o"], cwd=folder,
                                capture_output=True, text=True, timeout=120)
        printed = result.stderr
        for include in options.includes:
            printed = printed.replace(os.path.dirname(os.path.abspath(include)) + "/", "…/")
        return printed, result.returncode

    built = subprocess.run(compiler + [name + ".cpp", "-o", name] + libraries, cwd=folder,
                           timeout=120)
    if built.returncode != 0:
        return None, f"{name}.cpp does not compile"
    command = ["./" + name]
    environment = dict(os.environ)
    environment.pop("DISPLAY", None)
    shown = None
    if how == "absent display":
        shown = absent_display()
        environment["DISPLAY"] = shown
    elif how in ("no font", "server"):
        fonts = ["--without-font", "9x15"] if how == "no font" else []
        command = [sys.executable, options.xrun, "--timeout", "30"] + fonts + ["--"] + command
    try:
        result = subprocess.run(command, cwd=folder, env=environment, capture_output=True,
                                text=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None, f"{name} did not end within 60 s"
    printed = result.stdout if stream == "stdout" else result.stderr
    if shown is not None:
        printed = printed.replace(f"[{shown}]", f"[{QUOTED_DISPLAY}]")
    return printed, result.returncode


def main():
    options, compiler, libraries = blocks.command_line(sys.argv[1:])
    guide = options.markdown
    quoted = text_blocks(guide)
    failures = 0
    for case in CASES:
        first_line, status = case[0], case[4]
        block = [text for text in quoted if text.split("\n", 1)[0] == first_line]
        if len(block) != 1:
            print(f"{guide}: {len(block)} text blocks begin with {first_line!r}")
            failures += 1
            continue
        printed, ended = run_case(case, guide, options, compiler, libraries)
        if printed is None:
            print(f"{first_line!r}: {ended}")
            failures += 1
        elif printed != block[0] or ended != status:
            print(f"{first_line!r}: the guide quotes, ending with status {status},\n{block[0]}"
                  f"but the program printed on {case[3]}, ending with status {ended},\n{printed}")
            failures += 1
        else:
            print(f"{first_line!r}: as quoted, status {status}")
    print(f"{guide}: {len(CASES)} quoted messages, {failures} not as printed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
