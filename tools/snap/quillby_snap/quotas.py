"""The platform's own bounds (the memory, CPU and processes its control groups give the tool,
version 2 or 1, and the machine's memory and CPUs) and the build's and runs' limits fitted to
them, so that a small container is never asked for more than it has."""

import dataclasses
import math
import os
from dataclasses import dataclass

MIB = 1 << 20
CGROUPS = "/sys/fs/cgroup"
# Version 1 writes "no limit" as the largest page-aligned number; anything this large is none.
UNBOUNDED = 1 << 62
# What the tool itself takes beside the builds and runs: the grading process, and for each
# job its run's tool process, X server and window manager.
TOOL_BYTES, JOB_BYTES = 64 * MIB, 96 * MIB
TOOL_PROCESSES, JOB_PROCESSES = 16, 16
# Below these a build of a small program (the compiler alone takes some 80 MiB) or a run
# cannot work.
LEAST_BYTES, LEAST_PROCESSES = 128 * MIB, 4
# A job builds its next student while its last one runs only where its share holds the run at
# its limit and a build of at least this much beside it.
OVERLAP_BUILD_BYTES = 512 * MIB


@dataclass(frozen=True)
class Platform:
    memory_bytes: int | None  # None: no bound
    cpus: float  # what the CPU quota gives, at most the CPUs the tool may run on
    processes: int | None  # None: no bound


@dataclass(frozen=True)
class Wanted:
    """The limits as the table and the options set them, and the jobs asked for."""

    run_memory_bytes: int
    build_memory_bytes: int
    run_processes: int
    build_processes: int
    jobs: int


@dataclass(frozen=True)
class Fitted:
    run_memory_bytes: int
    build_memory_bytes: int
    run_processes: int
    build_processes: int
    jobs: int
    # By how much wall-clock bounds stretch (never the CPU-time limits): with fewer CPUs
    # than jobs, each job gets that much less CPU a second.
    wall_factor: float
    notes: tuple[str, ...]  # one sentence for each limit lowered, for the console and files
    # Each job builds one student while it runs another: jobs builds and jobs runs at once.
    overlap: bool = False


class Unfit(Exception):
    """The platform cannot hold even one build or run; the message says what to change."""


def memory_value(text: str) -> int | None:
    """memory.max or memory.limit_in_bytes: bytes, or None for "max" and version 1's none."""
    word = text.strip()
    if word == "max" or not word.isdigit() or int(word) >= UNBOUNDED:
        return None
    return int(word)


def cpu_value(text: str) -> float | None:
    """cpu.max ("QUOTA PERIOD", QUOTA "max" for none) as CPUs, or None."""
    words = text.split()
    if len(words) != 2 or not words[0].isdigit() or not words[1].isdigit() or \
            int(words[1]) == 0:
        return None
    return int(words[0]) / int(words[1])


def _read(path: str) -> str | None:
    try:
        with open(path) as file:
            return file.read()
    except OSError:
        return None


def _lowest(values: list[int | None]) -> int | None:
    bounds = [value for value in values if value is not None]
    return min(bounds) if bounds else None


def hierarchies(own: str, root: str = CGROUPS) -> list[str]:
    """The folders of the tool's control groups, given /proc/self/cgroup's text: for each
    hierarchy, its own group and every one above it. A group of a path the container does
    not show (its own group mounted as the root) is read at the root."""
    folders = []
    for line in own.splitlines():
        parts = line.split(":", 2)
        if len(parts) != 3:
            continue
        _, controllers, path = parts
        if controllers:
            names = [controllers] + controllers.split(",")
            mounts = [os.path.join(root, name) for name in names]
        else:
            mounts = [folder for folder in (root, os.path.join(root, "unified"))
                      if os.path.exists(os.path.join(folder, "cgroup.controllers"))]
        for mount in mounts:
            if not os.path.isdir(mount):
                continue
            folder = os.path.normpath(mount + path)
            if not os.path.isdir(folder):
                folder = mount
            while True:
                folders.append(folder)
                if folder == mount:
                    break
                folder = os.path.dirname(folder)
            break
    return folders


def read(root: str = CGROUPS, own_path: str = "/proc/self/cgroup") -> Platform:
    """The bounds of the control groups the tool is in, and of the machine."""
    folders = hierarchies(_read(own_path) or "", root)
    memory: list[int | None] = []
    cpus: list[float] = [float(len(os.sched_getaffinity(0)))]
    processes: list[int | None] = []
    for folder in folders:
        for name in ("memory.max", "memory.limit_in_bytes"):
            text = _read(os.path.join(folder, name))
            memory.append(memory_value(text) if text else None)
        text = _read(os.path.join(folder, "cpu.max"))
        quota, period = (_read(os.path.join(folder, f"cpu.cfs_{n}_us")) for n in ("quota", "period"))
        if text is None and quota and period and quota.strip() != "-1":
            text = f"{quota.strip()} {period.strip()}"
        share = cpu_value(text) if text else None
        if share is not None:
            cpus.append(share)
        text = _read(os.path.join(folder, "pids.max"))
        processes.append(memory_value(text) if text else None)
    for line in (_read("/proc/meminfo") or "").splitlines():
        words = line.split()
        if words[:1] == ["MemTotal:"] and len(words) >= 2 and words[1].isdigit():
            memory.append(int(words[1]) * 1024)
    return Platform(_lowest(memory), max(0.01, min(cpus)), _lowest(processes))


def _share(total: int | None, tool: int, job: int, jobs: int) -> int | None:
    return None if total is None else (total - tool - jobs * job) // jobs


def _plural(count: int, word: str) -> str:
    return f"{count} {word}{'' if count == 1 else 's'}"


def fit(wanted: Wanted, platform: Platform) -> Fitted:
    """The limits and jobs that the platform can hold: no more jobs than whole CPUs (one at
    least), then fewer while a job's share of memory or processes is below what a build or
    run needs; each limit at most its job's share. Unfit when even one job does not fit."""
    jobs = max(1, min(wanted.jobs, math.floor(platform.cpus)))
    reasons = [f"the platform has {platform.cpus:g} CPUs"] if jobs < wanted.jobs else []
    bounds = [(platform.memory_bytes, TOOL_BYTES, JOB_BYTES, LEAST_BYTES, MIB, " MiB"),
              (platform.processes, TOOL_PROCESSES, JOB_PROCESSES, LEAST_PROCESSES, 1,
               " processes")]
    for total, tool, job, least, unit, units in bounds:
        share = _share(total, tool, job, jobs)
        if jobs > 1 and share is not None and share < least:
            while jobs > 1 and (_share(total, tool, job, jobs) or 0) < least:
                jobs -= 1
            reasons.append(f"a job's share of the platform's {(total or 0) // unit}{units} "
                           f"would be too small")
    memory = _share(platform.memory_bytes, TOOL_BYTES, JOB_BYTES, jobs)
    processes = _share(platform.processes, TOOL_PROCESSES, JOB_PROCESSES, jobs)
    if memory is not None and memory < LEAST_BYTES:
        raise Unfit(f"the platform's {(platform.memory_bytes or 0) // MIB} MiB of memory leave "
                    f"{max(0, memory) // MIB} MiB for a build or a run, less than the "
                    f"{LEAST_BYTES // MIB} MiB one needs: give it more memory")
    if processes is not None and processes < LEAST_PROCESSES:
        raise Unfit(f"the platform's {platform.processes} processes leave {max(0, processes)} "
                    f"for a build or a run, less than the {LEAST_PROCESSES} one needs: "
                    f"raise its pids limit")
    notes = [f"{_plural(jobs, 'job')} at once, not {wanted.jobs}: {'; '.join(reasons)}"
             ] if jobs < wanted.jobs else []
    fitted = {}
    for name, value, share, total, unit, units in (
            ("run memory", wanted.run_memory_bytes, memory, platform.memory_bytes, MIB, " MiB"),
            ("build memory", wanted.build_memory_bytes, memory, platform.memory_bytes, MIB,
             " MiB"),
            ("run processes", wanted.run_processes, processes, platform.processes, 1, ""),
            ("build processes", wanted.build_processes, processes, platform.processes, 1, "")):
        share = share if share is None else share // unit * unit
        fitted[name] = value if share is None else min(value, share)
        if fitted[name] < value:
            notes.append(f"{name} {value // unit}{units} lowered to {fitted[name] // unit}"
                         f"{units}: the platform's {(total or 0) // unit}"
                         f"{units or ' processes'} shared by {_plural(jobs, 'job')}")
    return Fitted(fitted["run memory"], fitted["build memory"], fitted["run processes"],
                  fitted["build processes"], jobs, max(1.0, jobs / platform.cpus),
                  tuple(notes))


def overlapped(wanted: Wanted, fitted: Fitted, platform: Platform) -> Fitted:
    """The fitted limits with each job building one student while it runs another, where a
    job's share holds both: the run keeps its limit, the build takes the rest of the share (at
    most its own limit, at least OVERLAP_BUILD_BYTES). Where it does not, fitted as it is."""
    memory = _share(platform.memory_bytes, TOOL_BYTES, JOB_BYTES, fitted.jobs)
    processes = _share(platform.processes, TOOL_PROCESSES, JOB_PROCESSES, fitted.jobs)
    build = fitted.build_memory_bytes if memory is None else min(
        fitted.build_memory_bytes, (memory - fitted.run_memory_bytes) // MIB * MIB)
    if build < OVERLAP_BUILD_BYTES or (processes is not None and processes <
                                       fitted.run_processes + fitted.build_processes):
        return fitted
    notes = fitted.notes
    if build < fitted.build_memory_bytes:
        notes = tuple(note for note in notes if not note.startswith("build memory ")) + (
            f"build memory {wanted.build_memory_bytes // MIB} MiB lowered to {build // MIB} MiB: "
            f"the platform's {(platform.memory_bytes or 0) // MIB} MiB shared by "
            f"{_plural(fitted.jobs, 'job')}, each building one student while it runs another",)
    return dataclasses.replace(fitted, build_memory_bytes=build, notes=notes, overlap=True)
