"""What a compile's standard error comes to: its first error (or, when it built, its first
warning), shown with its explanation; nothing for a clean build."""

from dataclasses import dataclass
import re
from typing import Callable, List, Optional, Sequence, Tuple

from . import reading
from .match import Explanation, explain
from .model import Diagnostic, LinkError, Point, Record
from .render import Painter, clean, diagnostic_lines, more_line, record_lines
from .sources import Sources

LINKED = re.compile(r"(?:undefined reference to|multiple definition of) [^;]*|cannot find .*")


@dataclass(frozen=True)
class Report:
    """The first error or warning: the text to show (empty when there was none), where it
    is, the message as g++ or the linker wrote it, the explanation ("" when the table has
    none) and its row's key."""

    text: str = ""
    place: Optional[Point] = None
    message: str = ""
    hint: str = ""
    key: str = ""
    kind: str = ""
    extra: Tuple[str, ...] = ()

    def line(self) -> str:
        """All of it on one line, without the source: "hello.cpp:6:15: error: expected ‘;’
        before ‘win’ — Each statement …"; empty when there was nothing to report."""
        if not self.message:
            return ""
        place = f"{self.place.file}:{self.place.line}:{self.place.column}: " \
            if self.place else ""
        said = place + (f"{self.kind}: {self.message}" if self.kind else _linked(self.message))
        explained = " ".join([self.hint] + [line.strip() for line in self.extra])
        return clean(f"{said} — {explained}" if self.hint else said)


def _linked(message: str) -> str:
    """What a linker's line says, without the object's offsets and temporary files:
    "multiple definition of `main'" of "X.cpp:(.text+0xf9): multiple definition of `main';
    /tmp/ccX.o:…: first defined here"."""
    found = LINKED.search(message)
    return found.group(0) if found else message


def report(output: str, sources: Sources, colour: bool = False,
           as_text: Optional[Callable[[], str]] = None) -> Report:
    """The report of a compile that wrote output on its standard error. as_text, if given,
    compiles again with g++'s text diagnostics, for where a template's error began when the
    error lies in the library's headers."""
    records = reading.read(output)
    errors = [index for index, record in enumerate(records) if _is_error(record)]
    warnings = [index for index, record in enumerate(records) if isinstance(record, Diagnostic)
                and record.kind == "warning" and index not in errors]
    if errors:
        index = errors[0]
    elif warnings:
        index = warnings[0]
    else:
        return Report()
    record, notes = _with_notes(records, index)
    explanation = explain(record, sources)
    origin = None
    where = record.where if isinstance(record, Diagnostic) else None
    if where is not None and not sources.is_own(where.file) and as_text is not None:
        origin = reading.required_from_here(as_text(), sources.is_own)
    paint = Painter(colour)
    lines = record_lines(record, notes, explanation, sources, paint, origin)
    lines += more_line(len(errors), len(warnings), paint)
    place = where if where is not None and sources.is_own(where.file) else origin
    return Report("\n".join(lines) + "\n", place or explanation.place, record.message,
                  explanation.hint, explanation.row.key if explanation.row else "",
                  record.kind if isinstance(record, Diagnostic) else "", explanation.extra)


def full_text(output: str, sources: Sources) -> str:
    """All that the compile wrote, with each of g++'s JSON diagnostics written out as g++
    writes it as text, its notes and nested messages after it, without colour."""
    paint = Painter(False)
    written = []
    for piece in reading.pieces(output):
        if isinstance(piece, str):
            written.append(clean(piece))
            continue
        for diagnostic in piece:
            written += _all_lines(diagnostic, sources, paint)
    return "".join(line + "\n" for line in written)


def _all_lines(diagnostic: Diagnostic, sources: Sources, paint: Painter) -> List[str]:
    lines = diagnostic_lines(diagnostic, sources, paint)
    for child in diagnostic.children:
        lines += _all_lines(child, sources, paint)
    return lines


def _is_error(record: Record) -> bool:
    return isinstance(record, LinkError) or record.is_error or _twin(record) is not None


def _twin(record: Diagnostic) -> Optional[Diagnostic]:
    """The error a warning carries with its own message, as g++ reports a text left open:
    'warning: missing terminating " character', then the same as an error."""
    for child in record.children:
        if child.is_error and child.message == record.message:
            return child
    return None


def _with_notes(records: List[Record], index: int) -> Tuple[Record, Sequence[Diagnostic]]:
    """The record, and its notes: its own and the ones that follow it on their own."""
    record = records[index]
    if isinstance(record, LinkError):
        return record, ()
    record = _twin(record) or record
    notes = list(record.children)
    for following in records[index + 1:]:
        if not isinstance(following, Diagnostic) or following.kind != "note":
            break
        notes.append(following)
    return record, notes
