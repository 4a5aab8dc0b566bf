"""How far a class's grading has come. On a terminal, one line rewritten in place: students
graded of all, how many failed so far and the time left, estimated from the pace so far; each
student who failed gets a line of its own above it, with every control character shown as an
escape, since a student's name and a program's titles are the students' own. Elsewhere (a pipe,
a file) a plain line a student, as it is graded."""

import os
import re
import threading
import time
from collections.abc import Callable, Mapping
from typing import TextIO

# C0 and C1 controls and DEL: what could move the cursor or recolour a teacher's terminal.
CONTROLS = re.compile("[\x00-\x1f\x7f-\x9f]")
ERASE = "\r\x1b[K"


def on_terminal(stream: TextIO, environment: Mapping[str, str] = os.environ) -> bool:
    """Whether the stream is a terminal that takes the erase-line sequence."""
    try:
        return stream.isatty() and environment.get("TERM", "") not in ("", "dumb")
    except ValueError:  # a closed stream
        return False


def shown(text: str) -> str:
    return CONTROLS.sub(lambda found: repr(found.group())[1:-1], text)


def duration(seconds: float) -> str:
    """"45 s", "2 min 5 s", "1 h 3 min": whole units, the two largest."""
    whole = max(0, round(seconds))
    if whole < 60:
        return f"{whole} s"
    if whole < 3600:
        return f"{whole // 60} min {whole % 60} s"
    return f"{whole // 3600} h {whole % 3600 // 60} min"


def width_of(stream: TextIO) -> int:
    try:
        return os.get_terminal_size(stream.fileno()).columns
    except (OSError, ValueError):
        return 80


class Progress:
    """Told of each student as grading finishes it; safe to call from the grading threads."""

    def __init__(self, total: int, stream: TextIO, terminal: bool,
                 clock: Callable[[], float] = time.monotonic,
                 width: Callable[[], int] | None = None) -> None:
        self.total, self.stream, self.terminal, self.clock = total, stream, terminal, clock
        self.width = width or (lambda: width_of(stream))
        self.started = clock()
        self.done = self.failed = 0
        self.lock = threading.Lock()
        if terminal:
            self._status()

    def line(self) -> str:
        """The status line: "quillby-snap: graded 12 of 300, 1 failed, about 40 s left"."""
        text = f"quillby-snap: graded {self.done} of {self.total}, {self.failed} failed"
        if 0 < self.done < self.total:
            elapsed = self.clock() - self.started
            text += f", about {duration(elapsed * (self.total - self.done) / self.done)} left"
        return text

    def _status(self) -> None:
        # One column short of the width, so that the line never wraps and \r finds its start.
        self.stream.write(ERASE + self.line()[:max(self.width() - 1, 1)])
        self.stream.flush()

    def graded(self, line: str, failed: bool) -> None:
        """One more student graded, with its console line; failed when not every test was."""
        with self.lock:
            self.done += 1
            self.failed += failed
            if not self.terminal:
                self.stream.write(line + "\n")
                self.stream.flush()
                return
            if failed:
                self.stream.write(ERASE + shown(line) + "\n")
            self._status()

    def close(self) -> None:
        """Takes the status line away, for the summary that follows."""
        with self.lock:
            if self.terminal:
                self.stream.write(ERASE)
                self.stream.flush()
