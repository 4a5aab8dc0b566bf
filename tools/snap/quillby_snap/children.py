"""The children of a grade (compilers and runs): each in a session of its own, bounded in time
and in what is kept of its output, and all ended at once when the grade is interrupted."""

import contextlib
import os
import selectors
import signal
import subprocess
import threading
import time
from collections.abc import Callable, Iterator, Sequence
from typing import Any

from .processes import Process, stop


class Children:
    """The children running now. stop() ends them all (SIGTERM: a run then stops its program
    and writes its verdict; a compiler's sandbox goes with it) and refuses any new one."""

    def __init__(self) -> None:
        self.stopping = threading.Event()
        self._running: set[Process] = set()
        self._lock = threading.Lock()

    @contextlib.contextmanager
    def kept(self, process: Process) -> Iterator[None]:
        with self._lock:
            self._running.add(process)
            if self.stopping.is_set():
                self._end(process)
        try:
            yield
        finally:
            with self._lock:
                self._running.discard(process)

    def stop(self) -> None:
        with self._lock:
            self.stopping.set()
            for process in self._running:
                self._end(process)

    @staticmethod
    def _end(process: Process) -> None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except (ProcessLookupError, PermissionError):
            # A child just forked may not lead its session yet: then it alone is ended.
            try:
                os.kill(process.pid, signal.SIGTERM)
            except (ProcessLookupError, PermissionError):
                pass


def start(command: Sequence[str], prepare: "Callable[[], None] | None",
          **keywords: Any) -> "subprocess.Popen[bytes]":
    return subprocess.Popen(command, start_new_session=True, preexec_fn=prepare, **keywords)


GRACE = 10.0  # for a run to stop its program, write its verdict and remove its folders


def wait_bounded(process: Process, seconds: float, children: Children) -> "int | None":
    """Waits for the process; stops all of it after the seconds, or when the caller is
    interrupted: SIGTERM first, with GRACE seconds to end, then SIGKILL. The return code, or
    None when it was stopped for taking too long."""
    with children.kept(process):
        try:
            return process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None
        finally:
            stop(process, grace=GRACE)


def run_logged(command: Sequence[str], seconds: float, children: Children, keep: int,
               prepare: "Callable[[], None] | None" = None,
               **keywords: Any) -> "tuple[int | None, bytes, int]":
    """Runs the command with its standard output and error on one pipe, of which the first
    keep bytes are kept and the rest counted; stops all of it after the seconds. The return
    code (None when it took too long), what was kept and how many bytes were not."""
    read_end, write_end = os.pipe()
    try:
        process = start(command, prepare, stdin=subprocess.DEVNULL, stdout=write_end,
                        stderr=write_end, **keywords)
    finally:
        os.close(write_end)
    kept, dropped = bytearray(), 0
    deadline = time.monotonic() + seconds
    with children.kept(process), selectors.DefaultSelector() as selector:
        selector.register(read_end, selectors.EVENT_READ)
        try:
            while time.monotonic() < deadline:
                if not selector.select(min(1.0, deadline - time.monotonic())):
                    continue
                chunk = os.read(read_end, 65536)
                if not chunk:
                    # The pipe is closed; the command may still be ending.
                    process.wait(max(0.0, deadline - time.monotonic()))
                    return process.returncode, bytes(kept), dropped
                room = max(0, keep - len(kept))
                kept += chunk[:room]
                dropped += len(chunk) - min(room, len(chunk))
            return None, bytes(kept), dropped
        except subprocess.TimeoutExpired:
            return None, bytes(kept), dropped
        finally:
            os.close(read_end)
            stop(process, grace=0)
