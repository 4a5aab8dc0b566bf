"""What a run's program used and which limits stopped it, read once it is gone from the
kernel's and the control groups' accounts (never from the program's own word), and how it was
isolated."""

import dataclasses
import os
import signal
from typing import Any

from .control_groups import ControlGroups
from .limits import Limits, size
from .program import Program
from .watch import Drain

NAMESPACES = ["user", "pid", "network", "ipc", "uts", "mount"]


@dataclasses.dataclass(frozen=True)
class Measurement:
    measured: dict[str, Any]  # snap.json's "measured"
    stopped: tuple[str, ...]  # the limits met, each in a phrase
    limit_ended: bool  # a limit ended the program, so its end by a signal is no crash
    notes: tuple[str, ...]  # what was cut that did not stop the program
    unsound: "str | None"  # what of the machine failed the run


def measure(program: Program, groups: ControlGroups, drain: Drain, limits: Limits,
            watchdog_reason: "str | None", killed: bool) -> Measurement:
    code = program.returncode
    total = groups.cpu_seconds()
    measured: dict[str, Any] = {
        "cpu seconds": round(program.cpu if total is None else total, 3),
        "peak memory bytes": groups.peak_memory(),
        "largest process bytes": program.largest,
        "peak processes": groups.peak_processes(),
        "forks refused": groups.forks_refused(),
        "left running at the end": program.left,
        "killed at the end": program.killed_count,
        "written entries kept": program.written[0],
        "written bytes kept": program.written[1],
        "written entries left out": program.written[2]}
    stopped = [watchdog_reason] if watchdog_reason else []
    # A limit that ends the program with a signal: that end is no crash.
    limit_ended = bool(watchdog_reason)
    ran_out = groups.out_of_memory()
    unsound = None
    if ran_out == "run":
        # Whichever process the kernel ended, the program or the server it filled, the run
        # ended at the limit.
        stopped.append(f"memory limit {limits.memory} MiB exceeded")
        limit_ended = True
    elif ran_out == "machine":
        unsound = (f"the machine ran out of memory and its kernel ended a process of the run, "
                   f"which was within its own limit of {limits.memory} MiB: the tool's "
                   f"failure, not the program's; run it again")
    if code == -signal.SIGXCPU or (code == -signal.SIGKILL and not killed
                                   and program.cpu >= limits.cpu):
        stopped.append(f"CPU limit {limits.cpu:g} s exceeded")
        limit_ended = True
    if code == -signal.SIGXFSZ:
        stopped.append(f"file size limit {limits.file_size} MiB exceeded")
        limit_ended = True
    refused = measured["forks refused"]
    if refused:
        stopped.append(f"fork refused {refused} times (limit {limits.processes})")
    # Output past the limit is only counted, and what is left out of the program's writing
    # only not kept: neither stops the program.
    notes = []
    for name in ("stdout", "stderr"):
        kept, dropped = len(drain.kept[name]), drain.dropped(name)
        measured[f"{name} bytes kept"] = kept
        measured[f"{name} bytes dropped"] = dropped
        measured[f"{name} lines"] = drain.lines(name)
        if dropped:
            notes.append(f"output limit: kept {size(kept)} of {size(kept + dropped)} on "
                         f"{name}")
    if program.written[2]:
        notes.append(f"{program.written[2]} of the files the program wrote were not kept "
                     f"(kept {program.written[0]}, {size(program.written[1])})")
    return Measurement(measured, tuple(stopped), limit_ended, tuple(notes), unsound)


def isolation(program: Program, groups: ControlGroups) -> dict[str, Any]:
    if not program.sandboxed:
        return {"sandbox": None, "uid": os.geteuid()}
    left_bytes, left_entries = program.copy_left_out
    return {"sandbox": "bubblewrap", "namespaces": NAMESPACES, "uid": program.uid,
            "memory": "control group" if groups.memory else
                      "address space of each process (RLIMIT_AS)",
            "processes": "control group" if groups.pids else
                         "processes of the user (RLIMIT_NPROC)",
            "folder copy left out": {"bytes": left_bytes, "entries": left_entries},
            "folder holds your home, program copied alone": program.holds_home}
