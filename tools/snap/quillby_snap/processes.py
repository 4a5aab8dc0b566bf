"""The tool's children: bound to the tool's life, and stopped with everything they started."""

import ctypes
import os
import signal
import subprocess
from collections.abc import Callable
from typing import Protocol

PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)


def die_with_parent(parent: "int | None" = None) -> None:
    """In a child before exec: SIGKILL once the tool is gone, even when it is SIGKILLed. With
    the parent's pid, a child whose parent died before the call ends at once."""
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    if parent is not None and os.getppid() != parent:
        os._exit(1)


class Process(Protocol):
    """What the tool waits for and stops: a started command, or a run forked for grade."""

    pid: int

    def poll(self) -> "int | None": ...

    def wait(self, timeout: "float | None" = None) -> int: ...


def oom_score(adjustment: int) -> None:
    """Sets how soon the kernel ends this process when memory runs out, from -1000 (last) to
    1000 (first); left as it is where that is not allowed (lowering it needs
    CAP_SYS_RESOURCE)."""
    try:
        with open("/proc/self/oom_score_adj", "w") as score:
            score.write(str(adjustment))
    except OSError:
        pass


def last_to_be_killed() -> None:
    """In a server's child before exec: the process the kernel ends last when a run's memory
    runs out, so that the program (which asks the server for its memory) goes first."""
    oom_score(-1000)


def stop(process: "Process | None", grace: float = 3.0,
         wait: "Callable[[], object] | None" = None) -> None:
    """Ends a process started in a session of its own, and everything in that session:
    SIGTERM first, with up to grace seconds to end (a server then removes its socket and
    lock), unless grace is 0; then SIGKILL. Then waits for it, with wait where the caller
    reaps it itself (for its resource usage)."""
    if process is None:
        return
    if grace and process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=grace)
        except (subprocess.TimeoutExpired, ProcessLookupError):
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    (wait or process.wait)()


def left_by_gone_tools(folder: str) -> list[str]:
    """The entries of folder that a tool named for itself (quillby-snap-PID-...) and whose
    process is gone: what a tool killed before its clean-up left behind."""
    try:
        names = [name for name in os.listdir(folder) if name.startswith("quillby-snap-")]
    except OSError:
        return []
    pids = [(name, name.split("-")[2]) for name in names]
    return [os.path.join(folder, name) for name, pid in pids
            if pid.isdigit() and not os.path.exists(f"/proc/{pid}")]
