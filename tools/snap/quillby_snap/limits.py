"""What a run may use, and what enforces it: the limits and their options, a control group
for the run's memory and processes where one is writable, the drain that keeps a bounded part
of the program's output, and the watchdog that ends a run which overstays."""

import os
import selectors
import threading
import time

MIB = 1024 * 1024

# option: attribute, unit, default (None for --wall: the steps' own bounds, see wall_bound).
OPTIONS = {
    "--wall": ("wall", "SECONDS", None),
    "--cpu": ("cpu", "SECONDS", 10.0),
    "--memory": ("memory", "MIB", 512),
    "--processes": ("processes", "N", 32),
    "--output": ("output", "MIB", 1),
    "--file-size": ("file_size", "MIB", 16),
}


class Limits:
    """The limits of a run, as the options set them."""

    def __init__(self):
        for attribute, _, default in OPTIONS.values():
            setattr(self, attribute, default)

    def as_record(self, wall):
        return {"wall seconds": wall, "cpu seconds": self.cpu, "memory bytes": self.memory * MIB,
                "processes": self.processes, "output bytes": self.output * MIB,
                "file bytes": self.file_size * MIB}


def wall_bound(steps, timeout, settle):
    """The hard cap of a run: every step's waits, sleeps and recordings, the settling, the
    closing and ten seconds to spare."""
    total = settle / 1000 + 2 * timeout + 10
    for step in steps:
        total += 3 * timeout + getattr(step, "milliseconds", 0) / 1000
    return total


def size(count):
    """Bytes as the summary says them: 1 MiB, 2048 MiB, 300 KiB, 12 bytes."""
    if count >= MIB and count % MIB == 0 or count >= 10 * MIB:
        return f"{count / MIB:.0f} MiB"
    if count >= 1024:
        return f"{count / 1024:.0f} KiB"
    return f"{count} bytes"


def read_number(path, key=None):
    """A number from a control group's file: the whole file, or the line KEY N. None when it
    cannot be read."""
    try:
        with open(path) as file:
            text = file.read()
    except OSError:
        return None
    try:
        if key is None:
            return int(text.split()[0])
        for line in text.splitlines():
            words = line.split()
            if len(words) == 2 and words[0] == key:
                return int(words[1])
    except (ValueError, IndexError):
        pass
    return None


class ControlGroups:
    """A memory, a pids and a CPU-accounting control group (version 1 or 2) below the tool's
    own, made for one run where the tool may write there; None in place of one it could not
    make. join() puts the calling process in them; close() removes them once they are
    empty."""

    ROOT = "/sys/fs/cgroup"

    def __init__(self, memory_bytes, processes):
        self.memory = self.pids = self.cpuacct = None
        name = f"quillby-snap-{os.getpid()}-{time.monotonic_ns()}"
        for controller, files in (("memory", ("memory.limit_in_bytes", "memory.max")),
                                  ("pids", ("pids.max",)), ("cpuacct", ("cgroup.procs",))):
            folder = self._make(controller, name, files)
            setattr(self, controller, folder)
        self.version = {}
        if self.memory:
            self._limit_memory(memory_bytes)
        if self.pids:
            self._write(self.pids, "pids.max", str(processes))

    def _own(self, controller):
        """The folder of the tool's own group for the controller, or None."""
        try:
            with open("/proc/self/cgroup") as file:
                lines = file.read().splitlines()
        except OSError:
            return None
        for line in lines:
            _, controllers, path = line.split(":", 2)
            if controller in controllers.split(","):
                folder = os.path.join(self.ROOT, controller) + path
                return folder if os.path.isdir(folder) else None
        for line in lines:
            if line.startswith("0::"):
                folder = os.path.join(self.ROOT, "unified") if os.path.isdir(
                    os.path.join(self.ROOT, "unified")) else self.ROOT
                folder = folder + line[3:]
                try:
                    with open(os.path.join(folder, "cgroup.subtree_control")) as control:
                        if controller in control.read().split():
                            return folder
                except OSError:
                    pass
        return None

    def _make(self, controller, name, files):
        own = self._own(controller)
        if own is None:
            return None
        self._sweep(own)
        folder = os.path.join(own, name)
        try:
            os.mkdir(folder)
        except OSError:
            return None
        if not any(os.access(os.path.join(folder, f), os.W_OK) for f in files) or \
                not os.access(os.path.join(folder, "cgroup.procs"), os.W_OK):
            os.rmdir(folder)
            return None
        return folder

    @staticmethod
    def _sweep(own):
        """Removes the empty groups of tools that were killed before they could."""
        try:
            names = [n for n in os.listdir(own) if n.startswith("quillby-snap-")]
        except OSError:
            return
        for name in names:
            pid = name.split("-")[2]
            if pid.isdigit() and not os.path.exists(f"/proc/{pid}"):
                try:
                    os.rmdir(os.path.join(own, name))
                except OSError:
                    pass

    def _write(self, folder, name, text):
        try:
            with open(os.path.join(folder, name), "w") as file:
                file.write(text)
            return True
        except OSError:
            return False

    def _limit_memory(self, limit):
        if os.path.exists(os.path.join(self.memory, "memory.max")):
            ok = self._write(self.memory, "memory.max", str(limit))
            self._write(self.memory, "memory.swap.max", "0")
        else:
            ok = self._write(self.memory, "memory.limit_in_bytes", str(limit))
            # Swap counted too, where the kernel keeps that count.
            self._write(self.memory, "memory.memsw.limit_in_bytes", str(limit))
        if not ok:
            os.rmdir(self.memory)
            self.memory = None

    def join(self, memory_only=False):
        """In a child before exec: into both groups, or the memory group only."""
        for folder in (self.memory, None if memory_only else self.pids,
                       None if memory_only else self.cpuacct):
            if folder:
                with open(os.path.join(folder, "cgroup.procs"), "w") as file:
                    file.write("0")

    def join_as_server(self):
        """In the child of the run's X server or window manager before exec: into the memory
        group, as the process the kernel ends last when the group runs out: the program
        (which asks the server for its memory) goes first."""
        try:
            self.join(memory_only=True)
        except OSError:
            pass  # the server is then not counted; the program still is
        try:
            with open("/proc/self/oom_score_adj", "w") as score:
                score.write("-1000")
        except OSError:
            pass  # not allowed here (no CAP_SYS_RESOURCE)

    def peak_memory(self):
        if not self.memory:
            return None
        for name in ("memory.max_usage_in_bytes", "memory.peak"):
            value = read_number(os.path.join(self.memory, name))
            if value is not None:
                return value
        return None

    def memory_exceeded(self):
        """Whether the kernel ended a process of the group for its memory."""
        if not self.memory:
            return False
        return any(read_number(os.path.join(self.memory, name), "oom_kill")
                   for name in ("memory.oom_control", "memory.events"))

    def cpu_seconds(self):
        """CPU time of every process that was in the group, or None."""
        if not self.cpuacct:
            return None
        used = read_number(os.path.join(self.cpuacct, "cpuacct.usage"))
        return None if used is None else used / 1e9

    def forks_refused(self):
        if not self.pids:
            return None
        return read_number(os.path.join(self.pids, "pids.events"), "max")

    def peak_processes(self):
        return read_number(os.path.join(self.pids, "pids.peak")) if self.pids else None

    def members(self):
        """The processes in the pids group now."""
        if not self.pids:
            return []
        try:
            with open(os.path.join(self.pids, "cgroup.procs")) as file:
                return [int(word) for word in file.read().split()]
        except (OSError, ValueError):
            return []

    def close(self):
        for attribute in ("memory", "pids", "cpuacct"):
            folder = getattr(self, attribute)
            if folder:
                deadline = time.monotonic() + 2
                while True:
                    try:
                        os.rmdir(folder)
                        break
                    except OSError:
                        # The last processes take a moment to leave once killed.
                        if time.monotonic() > deadline:
                            break
                        time.sleep(0.01)
                setattr(self, attribute, None)


class Drain(threading.Thread):
    """Reads the program's two output pipes to their end, keeping the first `limit` bytes of
    each and counting the rest, so that a program never blocks on its output and never fills
    the disk."""

    def __init__(self, streams, limit):
        super().__init__(daemon=True)
        self.streams = dict(streams)  # name: file descriptor
        self.limit = limit
        self.kept = {name: bytearray() for name in self.streams}
        self.total = {name: 0 for name in self.streams}

    def run(self):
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
                name = key.data
                room = self.limit - len(self.kept[name])
                if room > 0:
                    self.kept[name] += chunk[:room]
                self.total[name] += len(chunk)
        selector.close()

    def finish(self, timeout):
        self.join(timeout)

    def dropped(self, name):
        return self.total[name] - len(self.kept[name])


class Watchdog(threading.Thread):
    """Ends the run, whatever the tool's own thread is doing, once the wall time is over or
    once that thread has made no progress (beat) for `stall` seconds: only an X request can
    keep it that long, and only a server held by the program makes one wait. Should that
    thread still make none for as long after the end, unblock() cuts its connection."""

    def __init__(self, wall, stall, end, unblock):
        super().__init__(daemon=True)
        self.wall = wall
        self.stall = stall
        self.end = end
        self.unblock = unblock
        self.started = time.monotonic()
        self.latest = self.started
        self.reason = None
        self.stopped = threading.Event()

    def beat(self):
        self.latest = time.monotonic()

    def run(self):
        ended = None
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

    def stop(self):
        self.stopped.set()
        if self.is_alive():
            self.join()
