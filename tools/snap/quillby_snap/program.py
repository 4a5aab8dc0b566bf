"""The program started by the tool, in the sandbox or, without one, straight under the tool:
started through the supervisor, polled, and ended with everything it started."""

import os
import shutil
import signal
import subprocess
import threading
import time
from typing import Any

from . import launch as launching
from . import recording
from .launch import Launch, Staged
from .limits import MIB
from .processes import die_with_parent, stop
from .sandbox import UNPRIVILEGED, SandboxError, become_unprivileged, bubblewrap_missing


# How long the supervisor has, once asked to end the program, to keep what it wrote.
KEEPING_GRACE = 2.0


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
        # What the supervisor kept of the program's writing: entries, bytes, entries left out.
        self.written = (0, 0, 0)
        # In the sandbox the program writes its drawing log to a staged file, which
        # collect_trace copies to the log's place once the program is gone.
        self.staged: "Staged | None" = None
        # The watchdog's thread may end the program while the tool's own one polls it.
        self.lock = threading.RLock()

    # Starting.

    def _command(self, report: int) -> tuple[list[str], "str | None", "int | None"]:
        """The command line, its working folder and the descriptor of the folder where the
        supervisor keeps what the program wrote; stages the sandbox's files."""
        if not self.sandboxed:
            return launching.plain_command(self.launch, report), None, None
        staged = self.staged = launching.stage(self.launch)
        self.copy_left_out, self.holds_home = staged.left_out, staged.holds_home
        if os.geteuid() == 0:
            self.uid = UNPRIVILEGED
        launching.hand_over(self.launch, staged)
        kept = os.open(staged.written, os.O_RDONLY | os.O_DIRECTORY)
        return launching.sandboxed_command(self.launch, staged, report, kept), "/", kept

    def start(self, timeout: float) -> tuple[int, int]:
        """Starts the program; SandboxError when bubblewrap cannot run, ProgramError when the
        program cannot be started. Returns the program's output pipes."""
        if self.sandboxed:
            missing = bubblewrap_missing()
            if missing:
                raise SandboxError(missing)
        read_end, report = os.pipe()
        out_read, out_write = os.pipe()
        err_read, err_write = os.pipe()
        parent = os.getpid()
        kept: "int | None" = None

        def prepare() -> None:
            self.launch.groups.join()
            if self.sandboxed:
                become_unprivileged()
            die_with_parent(parent)

        try:
            command, cwd, kept = self._command(report)
            self.process = subprocess.Popen(command, env=launching.environment(self.launch),
                                            cwd=cwd, stdin=subprocess.DEVNULL, stdout=out_write,
                                            stderr=err_write,
                                            pass_fds=(report,) if kept is None else (report, kept),
                                            start_new_session=True, preexec_fn=prepare)
        except (OSError, subprocess.SubprocessError, SandboxError, ProgramError) as problem:
            for descriptor in (read_end, out_read, err_read):
                os.close(descriptor)
            if isinstance(problem, (OSError, subprocess.SubprocessError)):
                raise ProgramError(f"cannot start the program: {problem}")
            raise
        finally:
            for closed in (report, out_write, err_write, kept):
                if closed is not None:
                    os.close(closed)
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

    def collect_trace(self) -> None:
        trace = self.launch.trace
        if self.sandboxed and trace and self.staged:
            try:
                shutil.copyfile(os.path.join(self.staged.folder, "drawing.jsonl"), trace)
            except OSError:
                pass

    def collect_sound(self) -> None:
        """Copies what the program played to the run folder's sound.wav."""
        sound = self.launch.sound
        folder = self.staged.folder if self.staged else self.launch.workdir
        if sound and folder and (self.staged or not self.sandboxed):
            recording.collect(folder, sound, self.launch.limits.file_size * MIB)

    def keep_written(self, out: str) -> "str | None":
        """Puts what the program wrote in its working folder into out; why it could not."""
        if self.staged is None:
            return None
        try:
            launching.keep_written(self.staged, out)
        except OSError as problem:
            return f"cannot keep what the program wrote in {out}: {problem.strerror or problem}"
        return None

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
        # The kernel's word: the supervisor ends with the program's status, or 128 and the
        # signal that ended it, and bubblewrap passes that on; a signal that ended the
        # supervisor (out of the sandbox) reads the same.
        kernel = 128 - code if code < 0 else code
        for line in self.status.decode(errors="replace").splitlines():
            words = line.split()
            if len(words) == 7 and words[0] in ("exit", "signal"):
                number = int(words[1])
                if (number if words[0] == "exit" else 128 + number) != kernel:
                    break
                self.left, self.cpu = int(words[2]), max(self.cpu, float(words[3]))
                self.written = (int(words[4]), int(words[5]), int(words[6]))
                self.returncode = -number if words[0] == "signal" else number
                return
        # No word from the supervisor, or one the kernel does not bear out.
        self.returncode = 128 - kernel if kernel > 128 else kernel

    def running_processes(self) -> int:
        """The processes the program started that run now (the supervisor left out)."""
        groups = self.launch.groups
        if groups.pids:
            # Bubblewrap and the supervisor in the sandbox.
            return max(0, len(groups.members()) - (2 if self.sandboxed else 1))
        if self.process is None:
            return 0
        pid = self.process.pid
        try:
            if self.sandboxed:
                with open(f"/proc/{pid}/task/{pid}/children") as file:
                    init = int(file.read().split()[0])
                space = os.readlink(f"/proc/{init}/ns/pid")
                return max(0, sum(1 for other in os.listdir("/proc") if other.isdigit()
                                  and self._in_space(other, space)) - 1)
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
        """Ends the program and everything it started: in the sandbox the supervisor is asked
        to (it then keeps what the program wrote and reports), and the namespace goes with
        bubblewrap after a grace; without one, the program's process group, which may outlive
        it, is killed."""
        with self.lock:
            if self.process is None:
                return
            if self.poll() is not None:
                if not self.sandboxed:
                    stop(self.process, grace=0)
                return
            self.killed_count = self.running_processes()
            if self.sandboxed and self._ask_supervisor():
                deadline = time.monotonic() + KEEPING_GRACE
                while self.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.005)
            stop(self.process, grace=0, wait=self.wait)

    def _ask_supervisor(self) -> bool:
        """Sends the supervisor, bubblewrap's child, the signal that ends the program."""
        assert self.process is not None
        pid = self.process.pid
        try:
            with open(f"/proc/{pid}/task/{pid}/children") as file:
                os.kill(int(file.read().split()[0]), signal.SIGUSR1)
        except (OSError, ValueError, IndexError):
            return False
        return True
