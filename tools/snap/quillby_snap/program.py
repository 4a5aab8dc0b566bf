"""The program started by the tool, in the sandbox or, without one, straight under the tool:
started through the supervisor, polled, and ended with everything it started."""

import os
import shutil
import subprocess
import threading
import time
from typing import Any

from . import confine, recording, sanitizers
from . import launch as launching
from .contained import Contained, refusal
from .launch import Launch
from .limits import MIB
from .processes import die_with_parent, stop
from .sandbox import UNPRIVILEGED, SandboxError, become_unprivileged, bubblewrap_missing


class ProgramError(Exception):
    """The program cannot be started (not found, not executable, folder too large)."""


class Program:
    """Like a Popen: poll(), wait(), returncode (negative for a signal), kill() which ends
    every process it started."""

    def __init__(self, launch: Launch) -> None:
        self.launch = launch
        self.sandboxed = launch.sandboxed
        self.process: "subprocess.Popen[bytes] | None" = None
        self.report: "int | None" = None
        self.returncode: "int | None" = None
        self.left = 0
        self.killed_count = 0
        self.cpu = 0.0
        self.largest = 0
        self.status = b""
        self.uid = os.geteuid()
        self.copy_left_out = (0, 0)
        self.holds_home = False
        # In the sandbox the program writes its drawing log to a staged file, which
        # collect_trace copies to the log's place once the program is gone.
        self.staging: "str | None" = None
        # The watchdog's thread may end the program while the tool's own one polls it.
        self.lock = threading.RLock()
        # Container mode's slot, where the tool itself supervises the program.
        self.contained: "Contained | None" = None

    # Starting.

    def _command(self, report: int) -> tuple[list[str], "str | None"]:
        """The command line and its working folder; stages the sandbox's files."""
        if not self.sandboxed:
            return launching.plain_command(self.launch, report), None
        if self.launch.contained:
            self.contained = Contained(self.launch)
            staged = self.contained.stage()
            self.staging, self.copy_left_out = staged.folder, staged.left_out
            self.holds_home, self.uid = staged.holds_home, self.contained.uid
            return self.contained.command()
        staged = launching.stage(self.launch)
        self.staging, self.copy_left_out = staged.folder, staged.left_out
        self.holds_home = staged.holds_home
        if os.geteuid() == 0:
            self.uid = UNPRIVILEGED
        launching.hand_over(self.launch, staged)
        return launching.sandboxed_command(self.launch, staged.folder, report), "/"

    def start(self, timeout: float) -> tuple[int, int]:
        """Starts the program; SandboxError when bubblewrap cannot run, ProgramError when the
        program cannot be started. Returns the program's output pipes."""
        if self.sandboxed and not self.launch.contained:
            missing = bubblewrap_missing()
            if missing:
                raise SandboxError(missing)
        limits, groups = self.launch.limits, self.launch.groups
        refused = sanitizers.conflict(self.launch.command[0],
                                      0 if groups.memory else limits.memory * MIB)
        if refused:
            raise ProgramError(refused)
        read_end, report = os.pipe()
        out_read, out_write = os.pipe()
        err_read, err_write = os.pipe()
        parent = os.getpid()

        def prepare() -> None:
            self.launch.groups.join()
            if self.sandboxed:
                become_unprivileged()
            die_with_parent(parent)

        try:
            command, cwd = self._command(report)
            before = self.contained.preparation(report, lambda: die_with_parent(parent)) \
                if self.contained else prepare
            self.process = subprocess.Popen(command, env=self._environment(),
                                            cwd=cwd, stdin=subprocess.DEVNULL, stdout=out_write,
                                            stderr=err_write,
                                            pass_fds=() if self.contained else (report,),
                                            start_new_session=True, preexec_fn=before)
        except (OSError, subprocess.SubprocessError, SandboxError, ProgramError,
                confine.ConfineError) as problem:
            said = refusal(read_end) if self.contained else ""
            for descriptor in (read_end, out_read, err_read):
                os.close(descriptor)
            self.end_contained()
            if said or isinstance(problem, confine.ConfineError):
                raise SandboxError(f"container mode {said or problem}")
            if isinstance(problem, (OSError, subprocess.SubprocessError)):
                raise ProgramError(f"cannot start the program: {problem}")
            raise
        finally:
            for descriptor in (report, out_write, err_write):
                os.close(descriptor)
        if self.contained:
            self.status = b"started\n"  # the exec went through: the tool supervises it
        self.report = read_end
        os.set_blocking(read_end, False)
        deadline = time.monotonic() + timeout
        while b"\n" not in self.status and self.poll() is None and time.monotonic() < deadline:
            self._read_report()
            time.sleep(0.002)
        self._read_report()
        first = self.status.split(b"\n", 1)[0].decode(errors="replace")
        if first.startswith("cannot "):
            self.wait()
            raise ProgramError(f"cannot start the program: {first[7:]}")
        if first != "started":
            self.kill()
            os.close(out_read)
            os.set_blocking(err_read, False)
            try:
                said = os.read(err_read, 4096).decode(errors="replace").strip()
            except OSError:
                said = ""
            os.close(err_read)
            raise SandboxError(said.splitlines()[0] if said else "bubblewrap did not start")
        return out_read, err_read

    def _environment(self) -> dict[str, str]:
        if self.contained:
            return self.contained.environment()
        return launching.environment(self.launch)

    def end_contained(self) -> None:
        """Container mode: every process of the run's user ended, its slot freed."""
        if self.contained is not None:
            self.contained.end()

    def collect_trace(self) -> None:
        trace = self.launch.trace
        if self.sandboxed and trace and self.staging:
            try:
                shutil.copyfile(os.path.join(self.staging, "drawing.jsonl"), trace)
            except OSError:
                pass

    def collect_sound(self) -> None:
        """Copies what the program played to the run folder's sound.wav."""
        sound = self.launch.sound
        folder = self.staging if self.sandboxed else self.launch.workdir
        if sound and folder:
            recording.collect(folder, sound, self.launch.limits.file_size * MIB)

    # Running and ending.

    def _read_report(self) -> None:
        if self.report is None:
            return
        try:
            while True:
                chunk = os.read(self.report, 4096)
                if not chunk:
                    break
                self.status += chunk
        except BlockingIOError:
            pass

    def poll(self) -> "int | None":
        with self.lock:
            return self._poll()

    def _poll(self) -> "int | None":
        if self.returncode is not None:
            return self.returncode
        if self.process is None:
            return None
        usage: Any
        try:
            pid, status, usage = os.wait4(self.process.pid, os.WNOHANG)
        except ChildProcessError:
            pid, status, usage = self.process.pid, 0, None
        if pid == 0:
            return None
        self._ended(self.process, status, usage)
        return self.returncode

    def wait(self) -> int:
        while True:
            code = self.poll()
            if code is not None:
                return code
            time.sleep(0.005)

    def _ended(self, process: "subprocess.Popen[bytes]", status: int, usage: Any) -> None:
        process.returncode = status  # reaped here; Popen must not wait again
        if usage is not None:
            self.cpu = usage.ru_utime + usage.ru_stime
            self.largest = usage.ru_maxrss * 1024
        self._read_report()
        if self.report is not None:
            os.close(self.report)
        self.report = None
        code = os.waitstatus_to_exitcode(status)
        if self.contained:
            self.left = self.contained.running()
            self.returncode = code
            return
        for line in self.status.decode(errors="replace").splitlines():
            words = line.split()
            if len(words) == 4 and words[0] in ("exit", "signal"):
                number, self.left = int(words[1]), int(words[2])
                self.cpu = max(self.cpu, float(words[3]))
                self.returncode = -number if words[0] == "signal" else number
                return
        # No word from the supervisor: bubblewrap passes a signal on as 128 + its number.
        self.returncode = 128 - code if self.sandboxed and code > 128 else code

    def running_processes(self) -> int:
        """The processes the program started that run now (the supervisor left out)."""
        groups = self.launch.groups
        if self.contained:
            return len(groups.members()) if groups.pids else self.contained.running()
        if groups.pids:
            return max(0, len(groups.members()) - (3 if self.sandboxed else 1))
        if self.process is None:
            return 0
        pid = self.process.pid
        try:
            if self.sandboxed:
                with open(f"/proc/{pid}/task/{pid}/children") as file:
                    init = int(file.read().split()[0])
                space = os.readlink(f"/proc/{init}/ns/pid")
                return max(0, sum(1 for other in os.listdir("/proc") if other.isdigit()
                                  and self._in_space(other, space)) - 2)
            group = os.getpgid(pid)
            return max(0, sum(1 for other in os.listdir("/proc") if other.isdigit()
                              and self._group(other) == group) - 1)
        except (OSError, ValueError, IndexError):
            return 0

    @staticmethod
    def _in_space(pid: str, space: str) -> bool:
        try:
            return os.readlink(f"/proc/{pid}/ns/pid") == space
        except OSError:
            return False

    @staticmethod
    def _group(pid: str) -> "int | None":
        try:
            return os.getpgid(int(pid))
        except OSError:
            return None

    def kill(self) -> None:
        """Ends the program and everything it started: the sandbox's namespace goes with
        bubblewrap; without one, the program's process group, which may outlive it."""
        with self.lock:
            if self.process is None:
                return
            if self.poll() is not None:
                if not self.sandboxed:
                    stop(self.process, grace=0)
                self.end_contained()
                return
            self.killed_count = self.running_processes()
            stop(self.process, grace=0, wait=self.wait)
            self.end_contained()
