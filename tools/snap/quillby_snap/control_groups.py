"""Control groups for one run: its memory, processes and CPU time, counted and bounded by the
kernel where the tool may write below its own group."""

import os
import time

from .processes import last_to_be_killed, left_by_gone_tools

def read_number(path: str, key: "str | None" = None) -> "int | None":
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

    def __init__(self, memory_bytes: int, processes: int) -> None:
        self.memory: "str | None" = None
        self.pids: "str | None" = None
        self.cpuacct: "str | None" = None
        name = f"quillby-snap-{os.getpid()}-{time.monotonic_ns()}"
        for controller, files in (("memory", ("memory.limit_in_bytes", "memory.max")),
                                  ("pids", ("pids.max",)), ("cpuacct", ("cgroup.procs",))):
            folder = self._make(controller, name, files)
            setattr(self, controller, folder)
        if self.memory:
            self._limit_memory(memory_bytes)
        if self.pids:
            self._write(self.pids, "pids.max", str(processes))

    def _own(self, controller: str) -> "str | None":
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

    def _make(self, controller: str, name: str, files: tuple[str, ...]) -> "str | None":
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
    def _sweep(own: str) -> None:
        """Removes the empty groups of tools that were killed before they could."""
        for folder in left_by_gone_tools(own):
            try:
                os.rmdir(folder)
            except OSError:
                pass

    def _write(self, folder: str, name: str, text: str) -> bool:
        try:
            with open(os.path.join(folder, name), "w") as file:
                file.write(text)
            return True
        except OSError:
            return False

    def _limit_memory(self, limit: int) -> None:
        if self.memory is None:
            return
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

    def join(self, memory_only: bool = False) -> None:
        """In a child before exec: into both groups, or the memory group only."""
        for folder in (self.memory, None if memory_only else self.pids,
                       None if memory_only else self.cpuacct):
            if folder:
                with open(os.path.join(folder, "cgroup.procs"), "w") as file:
                    file.write("0")

    def join_as_server(self) -> None:
        """In the child of the run's X server or window manager before exec: into the memory
        group, as the process the kernel ends last when the group runs out: the program
        (which asks the server for its memory) goes first."""
        try:
            self.join(memory_only=True)
        except OSError:
            pass  # the server is then not counted; the program still is
        last_to_be_killed()

    def adopt(self, pid: int) -> None:
        """Moves a server grade lends to the run into the memory group, where what the run
        asks of it from now on is counted; give_back moves it out again before the end."""
        if self.memory:
            self._write(self.memory, "cgroup.procs", str(pid))

    def give_back(self, pid: int) -> None:
        own = self._own("memory") if self.memory else None
        if own:
            self._write(own, "cgroup.procs", str(pid))

    def peak_memory(self) -> "int | None":
        if not self.memory:
            return None
        for name in ("memory.max_usage_in_bytes", "memory.peak"):
            value = read_number(os.path.join(self.memory, name))
            if value is not None:
                return value
        return None

    def out_of_memory(self) -> "str | None":
        """Whether the kernel ended a process of the group for want of memory: "run" when the
        group had reached its own limit, "machine" when it had not (the machine, or a group
        above, ran out); None when it ended none. Version 1 counts the times the limit was
        reached (failcnt), version 2 the out-of-memory events of the group itself ("oom");
        both count the kills of either kind ("oom_kill")."""
        if not self.memory:
            return None
        killed = any(read_number(os.path.join(self.memory, name), "oom_kill")
                     for name in ("memory.oom_control", "memory.events"))
        if not killed:
            return None
        reached = [read_number(os.path.join(self.memory, "memory.events"), "oom")]
        reached += [read_number(os.path.join(self.memory, name))
                    for name in ("memory.failcnt", "memory.memsw.failcnt")]
        return "run" if any(reached) else "machine"

    def memory_exceeded(self) -> bool:
        """Whether the kernel ended a process of the group for want of memory, for whichever
        reason."""
        return self.out_of_memory() is not None

    def cpu_seconds(self) -> "float | None":
        """CPU time of every process that was in the group, or None."""
        if not self.cpuacct:
            return None
        used = read_number(os.path.join(self.cpuacct, "cpuacct.usage"))
        return None if used is None else used / 1e9

    def forks_refused(self) -> "int | None":
        if not self.pids:
            return None
        return read_number(os.path.join(self.pids, "pids.events"), "max")

    def peak_processes(self) -> "int | None":
        return read_number(os.path.join(self.pids, "pids.peak")) if self.pids else None

    def members(self) -> list[int]:
        """The processes in the pids group now."""
        if not self.pids:
            return []
        try:
            with open(os.path.join(self.pids, "cgroup.procs")) as file:
                return [int(word) for word in file.read().split()]
        except (OSError, ValueError):
            return []

    def close(self) -> None:
        for attribute in ("memory", "pids", "cpuacct"):
            folder: "str | None" = getattr(self, attribute)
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
