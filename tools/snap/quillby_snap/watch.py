"""The threads that enforce a run's bounds while it goes on: the drain that keeps a bounded
part of the program's output, and the watchdog that ends a run which overstays."""

import os
import selectors
import threading
import time
from collections.abc import Callable, Iterable

class Drain(threading.Thread):
    """Reads the program's two output pipes to their end, keeping the first `limit` bytes of
    each and counting the rest, so that a program never blocks on its output and never fills
    the disk."""

    def __init__(self, streams: Iterable[tuple[str, int]], limit: int) -> None:
        super().__init__(daemon=True)
        self.streams = dict(streams)  # name: file descriptor
        self.limit = limit
        self.kept = {name: bytearray() for name in self.streams}
        self.total = {name: 0 for name in self.streams}
        self.newlines = {name: 0 for name in self.streams}
        self.last = {name: b"" for name in self.streams}

    def run(self) -> None:
        selector = selectors.DefaultSelector()
        for name, descriptor in self.streams.items():
            selector.register(descriptor, selectors.EVENT_READ, name)
        while selector.get_map():
            for key, _ in selector.select():
                try:
                    chunk = os.read(key.fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    selector.unregister(key.fd)
                    os.close(key.fd)
                    continue
                name = str(key.data)
                room = self.limit - len(self.kept[name])
                if room > 0:
                    self.kept[name] += chunk[:room]
                self.total[name] += len(chunk)
                self.newlines[name] += chunk.count(b"\n")
                self.last[name] = chunk[-1:]
        selector.close()

    def finish(self, timeout: float) -> None:
        self.join(timeout)

    def dropped(self, name: str) -> int:
        return self.total[name] - len(self.kept[name])

    def lines(self, name: str) -> int:
        """The lines the program wrote on the stream, kept or not; a last one without its
        newline counts too."""
        return self.newlines[name] + (1 if self.last[name] not in (b"", b"\n") else 0)


class Watchdog(threading.Thread):
    """Ends the run, whatever the tool's own thread is doing, once the wall time is over or
    once that thread has made no progress (beat) for `stall` seconds: only an X request can
    keep it that long, and only a server held by the program makes one wait. Should that
    thread still make none for as long after the end, unblock() cuts its connection."""

    def __init__(self, wall: float, stall: float, end: Callable[[], None],
                 unblock: Callable[[], None]) -> None:
        super().__init__(daemon=True)
        self.wall = wall
        self.stall = stall
        self.end = end
        self.unblock = unblock
        self.started = time.monotonic()
        self.latest = self.started
        self.reason: "str | None" = None
        self.stopped = threading.Event()

    def beat(self) -> None:
        self.latest = time.monotonic()

    def run(self) -> None:
        ended: "float | None" = None
        while not self.stopped.wait(0.05):
            now = time.monotonic()
            if ended is not None:
                if now - max(self.latest, ended) >= self.stall:
                    self.unblock()
                    return
                continue
            if now - self.started >= self.wall:
                self.reason = f"wall time limit {self.wall:g} s reached; killed"
            elif now - self.latest >= self.stall:
                self.reason = "held the X server; killed"
            else:
                continue
            self.end()
            ended = time.monotonic()

    def stop(self) -> None:
        self.stopped.set()
        if self.is_alive():
            self.join()
