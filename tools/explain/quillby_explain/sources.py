"""The program's own source files: which files are its own, their lines, read safely (a file
named by a diagnostic may be anything, #line can name any path), and where in them a name is
defined."""

import os
import re
import stat
from dataclasses import dataclass
from typing import Iterable, Iterator, List, Optional, Tuple

from .model import Point

SYSTEM_FOLDERS = ("/usr/", "/lib/", "/opt/")
SOURCE_ENDINGS = (".cpp", ".cc", ".cxx", ".C", ".c++")
# Bounds on what is read of one file, for a diagnostic's line.
MOST_BYTES = 4 << 20
LONGEST_LINE = 4096
TAB_WIDTH = 8


@dataclass(frozen=True)
class Sources:
    """The source files named on the command line and, where only files inside one folder
    may be read (a grader's student), that folder, which the compile ran in (or in a copy of
    it): the diagnostics' relative names are relative to it."""

    files: Tuple[str, ...] = ()
    within: Optional[str] = None

    def is_own(self, path: str) -> bool:
        """Whether the file is the program's own: not the system's nor the toolkit's, and
        inside the folder where there is one."""
        if self.within is not None:
            return _inside(self._found(path), self.within)
        if path.startswith(SYSTEM_FOLDERS) or path.startswith("<"):
            return False
        return not _is_toolkit_header(path)

    def line(self, path: str, number: int) -> Optional[str]:
        """The line of the file, tabs expanded, or None when it cannot be read safely."""
        return read_line(self._found(path), number) if self.is_readable(path) else None

    def lines(self, path: str) -> Iterator[str]:
        """The file's lines, as line gives them; none when it cannot be read safely."""
        return lines(self._found(path)) if self.is_readable(path) else iter(())

    def is_readable(self, path: str) -> bool:
        return self.within is None or _inside(self._found(path), self.within)

    def _found(self, path: str) -> str:
        if self.within is None or os.path.isabs(path):
            return path
        return os.path.join(self.within, path)


def command_sources(words: Iterable[str]) -> Tuple[str, ...]:
    """The words of a compile command that name a C++ source file."""
    return tuple(word for word in words if word.endswith(SOURCE_ENDINGS)
                 and not word.startswith("-"))


def read_line(path: str, number: int) -> Optional[str]:
    """Line number (from 1) of a regular file, without its end of line, tabs expanded; None
    past the end, past the bounds, or when the file is no regular file."""
    if number < 1:
        return None
    for count, text in enumerate(lines(path), 1):
        if count == number:
            return text
    return None


def lines(path: str) -> Iterator[str]:
    """The lines of a regular file, as read_line gives them, up to the bounds: a FIFO, a
    device or a missing file has none."""
    try:
        descriptor = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
    except OSError:
        return
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            return
        with os.fdopen(os.dup(descriptor), "rb") as source:
            read = 0
            while read <= MOST_BYTES:
                raw = source.readline(LONGEST_LINE)
                read += len(raw)
                if not raw:
                    return
                text = raw.rstrip(b"\r\n").decode("utf-8", errors="replace")
                while not raw.endswith(b"\n") and raw and read <= MOST_BYTES:
                    raw = source.readline(LONGEST_LINE)
                    read += len(raw)
                yield text.expandtabs(TAB_WIDTH)
    except OSError:
        return
    finally:
        os.close(descriptor)


def definitions(sources: Sources, pattern: "re.Pattern[str]") -> List[Tuple[Point, str]]:
    """Where a function whose name the pattern matches is defined at the start of a line
    (as "int name(" with nothing but a type before it), in the command's source files."""
    found: List[Tuple[Point, str]] = []
    definition = re.compile(r"^\s*(?:[\w:<>]+[\s*&]+)+(" + pattern.pattern + r")\s*\(")
    for path in sources.files:
        for number, text in enumerate(sources.lines(path), 1):
            match = definition.match(text)
            if match:
                found.append((Point(path, number, match.start(1) + 1), match.group(1)))
    return found


def word_at(text: str, column: int) -> str:
    """The identifier at the column (from 1) or, failing that, the last one before it."""
    for match in re.finditer(r"[A-Za-z_]\w*", text):
        if match.start() < column <= match.end():
            return match.group(0)
    before = [match.group(0) for match in re.finditer(r"[A-Za-z_]\w*", text[:column - 1])]
    return before[-1] if before else ""


def _inside(path: str, folder: str) -> bool:
    real = os.path.realpath(path)
    top = os.path.realpath(folder)
    return real == top or real.startswith(top.rstrip("/") + "/")


def _is_toolkit_header(path: str) -> bool:
    """quillby.h, or a header in the quillby folder beside it."""
    folder, name = os.path.split(path)
    if name == "quillby.h":
        return True
    parent, last = os.path.split(folder)
    return last == "quillby" and os.path.isfile(os.path.join(parent, "quillby.h"))
