"""quillby-explain [--all] [--] COMPILER [ARGUMENTS ...]: runs the compile and shows its first
error, with g++'s fix-it and an explanation; --all shows all that the compiler wrote, as it
wrote it. Then, but for --all, a hint for each string the program compares with == or !=
that no key is named but is near a key's name. The exit status is always the compiler's."""

import os
import signal
import subprocess
import sys
from typing import List, Optional, Sequence, TextIO

from .keyhints import key_hints
from .reading import without_diagnostics
from .report import report
from .sources import Sources, command_sources

USAGE = "usage: quillby-explain [--all] [--] COMPILER [ARGUMENTS ...]\n"
JSON = "-fdiagnostics-format=json"
# A probe's bound: a compiler that answers an empty file more slowly is not waited for.
PROBE_SECONDS = 30


def main(arguments: Sequence[str]) -> int:
    words = list(arguments)
    show_all = False
    while words and words[0].startswith("-"):
        option = words.pop(0)
        if option == "--":
            break
        if option == "--all":
            show_all = True
        elif option in ("--help", "-h"):
            sys.stdout.write(USAGE)
            return 0
        else:
            sys.stderr.write(USAGE)
            return 2
    if not words:
        sys.stderr.write(USAGE)
        return 2
    if show_all:
        return run_plainly(words)
    return run_explained(words, sys.stderr)


def wants_colour(stream: TextIO) -> bool:
    """Colour on a terminal, unless NO_COLOR is set (to anything but empty) or the terminal
    is a dumb one."""
    if os.environ.get("NO_COLOR") or os.environ.get("TERM") == "dumb":
        return False
    try:
        return stream.isatty()
    except ValueError:
        return False


def takes_json(compiler: str) -> bool:
    """Whether the compiler writes its diagnostics as JSON (g++ 9 and later do)."""
    try:
        probe = subprocess.run([compiler, JSON, "-fsyntax-only", "-x", "c++", os.devnull],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=PROBE_SECONDS)
    except (OSError, subprocess.TimeoutExpired):
        return False
    return probe.returncode == 0


def run_plainly(command: List[str]) -> int:
    """The compile, with all its output as it comes; without colour where NO_COLOR asks."""
    if os.environ.get("NO_COLOR") and takes_json(command[0]):
        command = command[:1] + ["-fdiagnostics-color=never"] + command[1:]
    try:
        os.execvp(command[0], command)
    except OSError as error:
        sys.stderr.write(f"quillby-explain: cannot run {command[0]}: {error.strerror}\n")
    return 127


def run_explained(command: List[str], stream: TextIO) -> int:
    json = takes_json(command[0])
    status, output = _compile(command[:1] + [JSON] + command[1:] if json else command)
    if status is None:
        stream.write(f"quillby-explain: cannot run {command[0]}: {output}\n")
        return 127
    sources = Sources(command_sources(command[1:]))

    def as_text() -> str:
        return _compile(command + ["-fdiagnostics-format=text",
                                   "-fdiagnostics-color=never"])[1] if json else output

    try:
        shown = report(output, sources, wants_colour(stream), as_text).text
    except Exception:  # The compiler's own words, rather than none, whatever goes wrong here.
        shown = output
    if not shown:
        shown = without_diagnostics(output) if status == 0 or output.strip() != "[]" else ""
        shown = shown if shown.strip() else ""
    stream.write(shown)
    try:
        stream.write(key_hints(sources))
    except Exception:  # A hint is never worth more than the compile's own outcome.
        pass
    stream.flush()
    return status


def _compile(command: List[str]) -> "tuple[Optional[int], str]":
    """The compile's exit status (128 and the signal for a death by one) and its standard
    error; None and the reason when it cannot be run. Standard output passes through."""
    try:
        process = subprocess.Popen(command, stderr=subprocess.PIPE)
    except OSError as error:
        return None, error.strerror or str(error)

    # Told to stop, the compile stops too, rather than running on without anyone to read it.
    def forward(number: int, _: object) -> None:
        process.send_signal(number)

    stops = (signal.SIGTERM, signal.SIGHUP)
    previous = {number: signal.signal(number, forward) for number in stops}
    try:
        _, error_bytes = process.communicate()
    except KeyboardInterrupt:  # The terminal's interrupt reached the compiler too.
        process.wait()
        return 128 + signal.SIGINT, ""
    finally:
        for number, handler in previous.items():
            signal.signal(number, handler)
    status = process.returncode
    return (128 - status if status < 0 else status), error_bytes.decode("utf-8", "replace")
