"""What a compile reported: the compiler's diagnostics and the linker's and driver's lines."""

from dataclasses import dataclass
from typing import Optional, Tuple, Union

ERROR_KINDS = ("error", "fatal error")


@dataclass(frozen=True)
class Point:
    """A place in a file; the column counts as a terminal shows the line (tabs to 8)."""

    file: str
    line: int
    column: int


@dataclass(frozen=True)
class Span:
    """A marked stretch of source: the caret, and the range it lies in, if any."""

    caret: Point
    start: Optional[Point] = None
    finish: Optional[Point] = None


@dataclass(frozen=True)
class FixIt:
    """g++'s own suggestion: replace [start, next) with text (an insertion when empty)."""

    start: Point
    next: Point
    text: str


@dataclass(frozen=True)
class Diagnostic:
    """One of the compiler's messages, with the notes and nested messages that belong to it."""

    kind: str
    message: str
    spans: Tuple[Span, ...] = ()
    fixits: Tuple[FixIt, ...] = ()
    children: Tuple["Diagnostic", ...] = ()
    option: str = ""

    @property
    def is_error(self) -> bool:
        return self.kind in ERROR_KINDS

    @property
    def where(self) -> Optional[Point]:
        return self.spans[0].caret if self.spans else None


@dataclass(frozen=True)
class LinkError:
    """A linker or driver complaint: its lines as written (the "in function" line first,
    where there is one) and the line that says what is wrong."""

    lines: Tuple[str, ...]
    message: str
    # The object or library whose code has the undefined reference, from the "in function"
    # line: "/tmp/ccX.o", "…/libquillby.a(Connection.cpp.o)"; empty when not said.
    object: str = ""


Record = Union[Diagnostic, LinkError]
