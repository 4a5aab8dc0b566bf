"""Writes a message as g++ does (place, kind, message, the source line with a caret and
g++'s fix-it beneath), and the explanation after it; in colour on a terminal."""

import re
from dataclasses import dataclass
from typing import List, Optional, Sequence, Tuple

from .match import Explanation
from .model import Diagnostic, FixIt, LinkError, Point, Record, Span
from .sources import Sources

# What g++ paints, in its own colours; RESET as g++ ends each.
COLOURS = {"error": "01;31", "fatal error": "01;31", "warning": "01;35", "note": "01;36",
           "place": "01", "caret": "01;32", "fixit": "32", "hint": "01;36", "more": "02"}
RESET = "\033[m\033[K"
# Characters that would move a terminal's cursor or change its state, shown as escapes.
CONTROL = re.compile(r"[\x00-\x08\x0b-\x1f\x7f-\x9f\u2028\u2029]")
MOST_NOTES = 3
HINT = "Quillby explains: "


@dataclass(frozen=True)
class Painter:
    """Paints text in g++'s colours, or leaves it plain."""

    colour: bool

    def __call__(self, text: str, what: str) -> str:
        return f"\033[{COLOURS[what]}m\033[K{text}{RESET}" if self.colour and text else text


def clean(text: str) -> str:
    """The text with every control character but the tab shown as an escape."""
    return CONTROL.sub(lambda found: f"\\x{ord(found.group(0)):02x}", text)


def diagnostic_lines(diagnostic: Diagnostic, sources: Sources, paint: Painter,
                     with_source: bool = True) -> List[str]:
    """The diagnostic as g++ writes it: its first line and, if wanted and readable, its
    source line with the caret and the fix-it."""
    where = diagnostic.where
    place = paint(clean(f"{where.file}:{where.line}:{where.column}:"), "place") + " " \
        if where else ""
    lines = [place + paint(clean(diagnostic.kind) + ":", _kind(diagnostic.kind)) + " "
             + clean(diagnostic.message)]
    if with_source and diagnostic.spans:
        lines += source_lines(diagnostic.spans, diagnostic.fixits, sources, paint)
    return lines


def source_lines(spans: Sequence[Span], fixits: Sequence[FixIt], sources: Sources,
                 paint: Painter) -> List[str]:
    """The first span's source line, numbered, with a caret under the span's column and a
    ~ under the rest of each span on that line, and the fix-its on that line beneath."""
    caret = spans[0].caret
    text = sources.line(caret.file, caret.line)
    if text is None:
        return []
    caret = Point(caret.file, caret.line, min(max(caret.column, 1), len(text) + 1))
    width = max(4, len(str(caret.line)))
    marks = [" "] * (max(len(text), caret.column) + 1)
    for span in spans:
        for start, finish in _stretches(span, caret):
            for column in range(start, finish + 1):
                if column - 1 < len(marks) and marks[column - 1] == " ":
                    marks[column - 1] = "~"
    marks[caret.column - 1] = "^"
    gutter = " " * (width + 1) + " | "
    lines = [f" {caret.line:>{width}} | " + clean(text),
             gutter + paint("".join(marks).rstrip(), "caret")]
    mend = [" "] * len(marks)
    for fixit in fixits:
        if fixit.start.file == caret.file and fixit.start.line == caret.line:
            start = max(fixit.start.column, 1) - 1
            mend[start:start + len(fixit.text)] = list(clean(fixit.text))
    if "".join(mend).strip():
        lines.append(gutter + paint("".join(mend).rstrip(), "fixit"))
    return lines


def record_lines(record: Record, notes: Sequence[Diagnostic], explanation: Explanation,
                 sources: Sources, paint: Painter, origin: Optional[Point] = None) -> List[str]:
    """The message, the notes worth showing, where its template was used, and the
    explanation."""
    if isinstance(record, LinkError):
        lines = [clean(line) for line in record.lines]
    else:
        lines = diagnostic_lines(record, sources, paint)
        shown = [note for note in notes if note.is_error or _is_own(note, sources)
                 or (explanation.row is not None and explanation.row.notes)]
        for note in shown[:MOST_NOTES]:
            # A note at the message's own place would show the same line again.
            again = note.where == record.where
            lines += diagnostic_lines(note, sources, paint, _is_own(note, sources) and not again)
    if origin is not None:
        lines += _place_lines(origin, "required from here", sources, paint)
    if explanation.place is not None:
        lines += _place_lines(explanation.place, explanation.place_note, sources, paint)
    if explanation.hint:
        lines.append(paint(HINT, "hint") + clean(explanation.hint))
        lines += [clean(line) for line in explanation.extra]
    return lines


def more_line(errors: int, warnings: int, paint: Painter) -> List[str]:
    """What was left out, and how to see it."""
    if errors > 1:
        text = (f"This is the first of {errors} errors; the others often follow from it. Mend "
                "it and build again, or add --all to see them all.")
    elif errors == 0 and warnings > 1:
        text = f"This is the first of {warnings} warnings. Add --all to see them all."
    else:
        return []
    return [paint(text, "more")]


def _place_lines(point: Point, note: str, sources: Sources, paint: Painter) -> List[str]:
    return diagnostic_lines(Diagnostic("note", note, (Span(point),)), sources, paint)


def _is_own(diagnostic: Diagnostic, sources: Sources) -> bool:
    where = diagnostic.where
    return where is not None and sources.is_own(where.file)


def _kind(kind: str) -> str:
    return kind if kind in COLOURS else "error"


def _stretches(span: Span, caret: Point) -> List[Tuple[int, int]]:
    """The columns of the span that lie on the caret's line."""
    start, finish = span.start or span.caret, span.finish or span.caret
    if start.file != caret.file or not start.line <= caret.line <= finish.line:
        return []
    first = start.column if start.line == caret.line else 1
    last = finish.column if finish.line == caret.line else first
    return [(first, last)]
