#!/usr/bin/env python3
"""Checks that the messages the guide quotes are what the compiler, the linker and the toolkit
print today.

Usage: quoted_messages_test.py ARGUMENTS-OF-blocks.py GUIDE.md
Each case below makes a program that the guide says goes wrong, builds or runs it as the guide
says, and looks for what it printed, whole, among the guide's ```text blocks, with the folders
and the toolkit's own line numbers shortened to "…" as the guide quotes them; the guide may
quote no line number of the toolkit's. The programs are the guide's own blocks, found by their
window's title, or the small sources below."""

import os
import re
import shlex
import subprocess
import sys

import blocks

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# As the guide's readers write them, line for line: the messages quote lines and columns.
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

TWO_MAINS = """#include <quillby.h>

SimpleWindow win("Hello", 10.0, 4.0, Position(2.0, 2.0));

int ApiMain() {
    win.Open();
    return 0;
}

int main() {
    return ApiMain();
}
"""

# The guide shows the callbacks; these are the programs around them.
CRASHING_TIMER = """#include <quillby.h>

#include <string>
#include <vector>

SimpleWindow win("Scores", 10.0, 4.0, Position(2.0, 2.0));
std::vector<int> scores;

int ShowBest() {
    win.RenderText(Position(5.0, 2.0), std::to_string(scores.at(3)), Black, White);
    return 0;
}

int ApiMain() {
    win.Open();
    win.SetTimerCallback(ShowBest);
    win.StartTimer(100);
    return 0;
}
"""

NULL_POINTER_TIMER = """#include <quillby.h>

SimpleWindow win("Pointer", 10.0, 4.0, Position(2.0, 2.0));
Position* target = nullptr;

int Follow() {
    win.RenderEllipse(*target, *target + Position(1.0, 1.0), Red, true);
    return 0;
}

int ApiMain() {
    win.Open();
    win.SetTimerCallback(Follow);
    win.StartTimer(100);
    return 0;
}
"""

# Ends by itself once the hint is out; the window could not be seen anyway.
FAR_AWAY = """#include <quillby.h>

SimpleWindow win("Far away", 10.0, 4.0, Position(40.0, 2.0));

int ApiMain() {
    win.Open();
    Terminate();
    return 0;
}
"""

MISSPELT_API_MAIN = """#include <quillby.h>

SimpleWindow win("Hello", 10.0, 4.0, Position(2.0, 2.0));

int Apimain() {
    win.Open();
    return 0;
}
"""

# (the program, how it is made and run, the stream it writes, its status). A program is
# (name, window title of a guide block) or (name, None, source). "compile" and "link" keep
# the compiler's or linker's messages ("link alone": without the toolkit's library); "no
# display" runs without DISPLAY, "absent display" with a DISPLAY that names no server, "no font"
# on a server without 9x15 (1024 × 768, as every server here), "server" on one, "snap" under
# quillby-snap as the guide's command line drives it. A status above 128 is a death by the
# signal 128 less, as the shell reports it.
CASES = [
    (("hello", "Hello"), "link alone", "stderr", 1),
    (("wrongcb", None, WRONG_CLICK_CALLBACK), "compile", "stderr", 1),
    (("keycb", None, WRONG_KEY_CALLBACK), "compile", "stderr", 1),
    (("twomains", None, TWO_MAINS), "link", "stderr", 1),
    (("noapimain", "No ApiMain"), "link", "stderr", 1),
    (("misspelt", None, MISSPELT_API_MAIN), "link", "stderr", 1),
    (("hello", "Hello"), "no display", "stderr", 1),
    (("hello", "Hello"), "absent display", "stderr", 1),
    (("hello", "Hello"), "no font", "stdout", 1),
    (("forgotten", "Forgotten"), "server", "stderr", 0),
    (("crash", None, CRASHING_TIMER), "server", "stderr", 128 + 6),
    (("segv", None, NULL_POINTER_TIMER), "server", "stderr", 128 + 11),
    (("inside", "Inside"), "server", "stderr", 0),
    (("far", None, FAR_AWAY), "server", "stderr", 0),
    (("sketch", "Sketch"), "snap", "stdout", 0),
]

QUOTED_DISPLAY = ":77"

# Built with the sanitizers, a program's bad pointer is reported by them, not as the guide
# quotes it.
SANITIZERS_REPORT = {"segv"}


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
    """The one C++ block of the guide whose window has this title."""
    pattern = re.compile(r'SimpleWindow \w+\("' + re.escape(title) + '"')
    matches = [text for _, text in blocks.program_blocks(guide, only_programs=False)
               if pattern.search(text)]
    if len(matches) != 1:
        sys.exit(f"{guide}: {len(matches)} C++ blocks with a window titled {title!r}")
    return matches[0]


def without_changing_names(text):
    """The linker's message with the name of the program's object, a temporary file whose name
    changes from run to run, made alike."""
    text = re.sub(r"(?:/tmp/cc\w+|\b\w+)\.o:(\w+\.cpp):", r"/tmp/cc….o:\1:", text)
    return re.sub(r"(?:/tmp/cc\w+|\b\w+)\.o: in function", r"/tmp/cc….o: in function", text)


def without_line_numbers(text):
    """The linker's message as for a library built without line information, where it gives
    offsets instead of the toolkit's lines."""
    text = re.sub(r"…/toolkit/(\w+\.cpp):(?:\d+|…):", r"\1:(.text+0x…):", text)
    return re.sub(r"(\w+\.cpp):\(\.text\+0x[0-9a-f]+\):", r"\1:(.text+0x…):", text)


# A line number (and column) in one of the toolkit's files, as a message gives it.
TOOLKIT_LINE = re.compile(r"((?:…/toolkit/\w+\.cpp)|(?:quillby(?:/\w+)?\.h)):\d+(?::\d+)?")


def as_quoted(text):
    """A compiler's or linker's message as the guide quotes it: the line numbers in the
    toolkit's files, and those of the header lines the compiler shows, as …; they move
    whenever the toolkit is edited, while the message a beginner reads stays the same. The
    program's own numbers stay."""
    lines = []
    after_header = False
    for line in text.split("\n"):
        if after_header and re.match(r"^ *\d+ \|", line):
            line = re.sub(r"^ *\d+ \|", "    … |", line)
        after_header = re.search(r"quillby(?:/\w+)?\.h:\d+:\d+: ", line) is not None
        lines.append(TOOLKIT_LINE.sub(r"\1:…", line))
    return "\n".join(lines)


def without_debug_names(text):
    """Where a library built for debugging has templates beside main, the linker names one of
    them as the function holding main's definition: made alike."""
    return re.sub(r"(libquillby\.a\(\w+\.cpp\.o\)): in function `[^']*':",
                  r"\1: in function `…':", text)


def snap_command(guide, program):
    """The guide's quillby-snap command line for the program, with the tool of this tree."""
    with open(guide) as page:
        text = page.read().replace("\\\n", " ")
    lines = [line for line in text.splitlines()
             if "quillby-snap " in line and line.endswith("-- ./" + program)]
    if len(lines) != 1:
        sys.exit(f"{guide}: {len(lines)} quillby-snap command lines for ./{program}")
    words = shlex.split(lines[0])
    return [os.path.join(ROOT, "tools", "snap", "quillby-snap")] + words[1:]


def without_times(text):
    """quillby-snap's summary with the time it took, which changes from run to run, made
    alike."""
    return re.sub(r"\(\d+\.\d+ s\)$", "(… s)", text, flags=re.MULTILINE)


def absent_display():
    """A display number that no server on this machine has."""
    number = int(QUOTED_DISPLAY[1:])
    while os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
        number += 1
    return f":{number}"


def shortened(text, options, libraries):
    """The text with the toolkit's folders in front of include/, lib/ and toolkit/ shortened
    to …, where it is built here and not installed."""
    for library in libraries:
        if library.endswith("libquillby.a"):
            text = text.replace(os.path.abspath(library), "…/lib/libquillby.a")
    for include in options.includes:
        if os.path.exists(os.path.join(include, "quillby.h")):
            text = text.replace(os.path.dirname(os.path.abspath(include)) + "/", "…/")
    return text.replace(ROOT + "/toolkit/", "…/toolkit/")


def run_case(case, guide, options, compiler, libraries):
    """What the case's program printed on its stream, and its status; or None and a reason
    when the program could not be made."""
    program, how, stream, _ = case
    name = program[0]
    source = guide_program(guide, program[1]) if program[1] else program[2]
    folder = os.path.join(options.workdir, "quoted", name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".cpp"), "w") as out:
        out.write(source)

    if how in ("compile", "link", "link alone"):
        # Compiled as the guide's reader does, so that the offsets in the program's own
        # object are the ones quoted; linked as every block is.
        plain = [compiler[0], "-std=c++17"] + ["-I" + include for include in options.includes]
        result = subprocess.run(plain + ["-c", name + ".cpp", "-o", name + ".o"], cwd=folder,
                                capture_output=True, text=True, timeout=120)
        if how != "compile" and result.returncode == 0:
            linked = libraries if how == "link" else []
            result = subprocess.run(compiler + [name + ".o", "-o", name] + linked,
                                    cwd=folder, capture_output=True, text=True, timeout=120)
        return shortened(result.stderr, options, libraries), result.returncode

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
    elif how == "snap":
        command = snap_command(guide, name)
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
    ended = result.returncode
    if how in ("no font", "server") and ended > 128 + 64:
        # xrun passes on a death by signal N as 256 - N; the shell says 128 + N.
        ended = 128 + 256 - ended
    return printed, ended


def main():
    options, compiler, libraries = blocks.command_line(sys.argv[1:])
    guide = options.markdown
    quoted = [without_debug_names(without_times(without_changing_names(text)))
              for text in text_blocks(guide)]
    failures = 0
    for text in quoted:
        found = TOOLKIT_LINE.search(text)
        if found:
            print(f"{guide}: quotes a line number of the toolkit's, {found.group(0)}: write …")
            failures += 1
    for case in CASES:
        what = f"{case[0][0]} ({case[1]})"
        if case[0][0] in SANITIZERS_REPORT and any("-fsanitize" in word for word in compiler):
            print(f"{what}: built with the sanitizers, which report it themselves; not compared")
            continue
        printed, ended = run_case(case, guide, options, compiler, libraries)
        if printed is None:
            print(f"{what}: {ended}")
            failures += 1
            continue
        printed = as_quoted(without_debug_names(without_times(without_changing_names(printed))))
        candidates = quoted
        if case[1] == "link" and "…/toolkit/" not in printed:
            print(f"{what}: the library has no line information; its lines are not compared")
            printed = without_line_numbers(printed)
            candidates = [without_line_numbers(text) for text in quoted]
        if printed not in candidates:
            print(f"{what}: printed on {case[2]}, as no text block of the guide has it:\n{printed}")
            failures += 1
        elif ended != case[3]:
            print(f"{what}: ended with status {ended}, not {case[3]}")
            failures += 1
        else:
            print(f"{what}: as quoted, status {ended}")
    print(f"{guide}: {len(CASES)} quoted messages, {failures} not as printed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
