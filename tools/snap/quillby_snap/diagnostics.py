"""What a student's compiler said, as grade keeps it: the verdict's line and the explanation
of the first error (as quillby-config --compile explains it), and compile.log, bounded."""

import dataclasses
import functools
import json
import re
from collections.abc import Callable, Sequence

from quillby_explain.cli import JSON, takes_json
from quillby_explain.keyhints import key_hints
from quillby_explain.report import full_text, report
from quillby_explain.sources import Sources

from .limits import size
from .names import one_line

# What is kept of the output in compile.log, of the diagnostics explained and written out,
# and of the explanation for the verdict.
KEPT_BYTES = 64 * 1024
MOST_ERRORS = 100
SUMMARY_CHARACTERS = 1000
EXPLAINED_CHARACTERS = 8000


@dataclasses.dataclass(frozen=True)
class NotBuilt:
    """Why a student's program was not built: the verdict's line ("not built: …") and, where
    the compiler said why, its first error with the line, the caret and the explanation."""

    summary: str
    explained: str = ""


@functools.lru_cache(maxsize=None)
def diagnostics_format(compiler: str) -> tuple[str, ...]:
    """The option that has the compiler write its diagnostics as JSON, if it takes it."""
    return (JSON,) if takes_json(compiler) else ()


def fewer(text: str) -> tuple[str, int]:
    """The compiler's output with each of g++'s JSON lines of diagnostics cut to the first
    MOST_ERRORS (the first is the one explained), so that a source of a thousand errors costs
    no more to explain and write out than one of a hundred; and how many were cut."""
    lines, cut = text.split("\n"), 0
    for number, line in enumerate(lines):
        if not line.startswith("["):
            continue
        try:
            diagnostics = json.loads(line)
        except ValueError:
            continue
        if isinstance(diagnostics, list) and len(diagnostics) > MOST_ERRORS:
            cut += len(diagnostics) - MOST_ERRORS
            lines[number] = json.dumps(diagnostics[:MOST_ERRORS])
    return "\n".join(lines), cut


def first_error(log: str) -> str:
    """The compiler's (or the linker's) first error line, else its first line."""
    lines = [line for line in log.splitlines() if line.strip()]
    for line in lines:
        if re.search(r"\berror\b|undefined reference|multiple definition", line):
            return line.strip()
    return lines[0].strip() if lines else "the compiler failed without a message"


def write_log(path: str, text: str, dropped: int, cut: int,
              passed_over: Sequence[str]) -> None:
    """compile.log: what was left out of the build, then the compiler's output as text, up
    to KEPT_BYTES, saying how much more there was (dropped bytes and cut diagnostics)."""
    notes = f"quillby-snap: left out: {'; '.join(passed_over)}\n" if passed_over else ""
    written = text.encode("utf-8", "replace")
    more = [size(len(written) - KEPT_BYTES + dropped)] if \
        len(written) - KEPT_BYTES + dropped > 0 else []
    more += [f"{cut} diagnostics"] if cut else []
    with open(path, "wb") as log:
        log.write(notes.encode() + written[:KEPT_BYTES])
        if more:
            log.write(f"\n… ({' and '.join(more)} more of the compiler's output, not "
                      f"kept)\n".encode())


def explained(text: str, own: Sources, as_text: Callable[[], str]) -> tuple[NotBuilt, str]:
    """The compile's first error as the verdict tells it, explained from the student's own
    files only (as_text compiles again, for where a template's error in the library began),
    and the log's text: the explanation and, written out as text, all the compiler said."""
    shown = report(text, own, as_text=as_text)
    said = shown.line() or first_error(text)
    return (NotBuilt(one_line(f"not built: {said}", SUMMARY_CHARACTERS),
                     shown.text[:EXPLAINED_CHARACTERS]),
            shown.text + ("\n" if shown.text else "") + full_text(text, own))


def add_key_hints(log: str, own: Sources) -> None:
    """The log's last lines: the hints for key names that no key has, as quillby-config
    --compile gives them after the compiler's messages."""
    hints = key_hints(own)
    if hints:
        with open(log, "a", encoding="utf-8") as out:
            out.write(hints)
