"""The program's sandbox: bubblewrap's namespaces (user, PID, network, IPC, UTS and mount)
around it, the system read-only, a read-only copy of its own folder, a private /tmp and home,
its own X socket and cookie and nothing else of the machine. A small supervisor inside sets
the per-process limits, starts the program and reports its end to the tool."""

import os
import shutil
import signal
import stat
import subprocess
import sys
import threading
import time

from .limits import MIB
from .xserver import die_with_parent

BWRAP = "/usr/bin/bwrap"
SYSTEM = ("/usr", "/etc")
SYSTEM_LINKS = ("/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32")
FOLDER = "/program"
HOME = "/home/student"
AUTHORITY = "/run/quillby/Xauthority"
TRACE = "/run/quillby/drawing.jsonl"
PATH = "/usr/local/bin:/usr/bin:/bin"
PASSED = ("LANG", "QUILLBY_HINTS")
TMPFS_BYTES = 64 * MIB
SHM_BYTES = 16 * MIB
COPY_BYTES = 16 * MIB
COPY_ENTRIES = 4096
UNPRIVILEGED = 65534  # nobody

# Runs inside with python3 -I -S -c: sets the limits, starts the program in a child, waits
# for it and writes to the status descriptor "started", then "exit N LEFT CPU" or "signal N
# LEFT CPU": LEFT the processes still running, which the namespace's end then kills, CPU the
# seconds the program and the processes it waited for used.
SUPERVISOR = r"""
import os, resource, sys
report = int(sys.argv[1])
cpu, address, processes, files = (int(word) for word in sys.argv[2:6])
command = sys.argv[8:]
os.set_inheritable(report, False)
# Closed by a successful exec; what comes through it is why the exec failed.
failed, failing = os.pipe()
pid = os.fork()
if pid == 0:
    os.close(failed)
    try:
        resource.setrlimit(resource.RLIMIT_CPU, (cpu, cpu + 1))
        resource.setrlimit(resource.RLIMIT_FSIZE, (files, files))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if address:
            resource.setrlimit(resource.RLIMIT_AS, (address, address))
        if processes:
            resource.setrlimit(resource.RLIMIT_NPROC, (processes, processes))
        try:
            with open("/proc/self/oom_score_adj", "w") as score:
                score.write("1000")
        except OSError:
            pass
        os.execv(command[0], command)
    except BaseException as problem:
        os.write(failing, str(getattr(problem, "strerror", None) or problem).encode())
    os._exit(127)
os.close(failing)
why = os.read(failed, 1000)
os.write(report, b"cannot " + why + b"\n" if why else b"started\n")
while True:
    try:
        _, status = os.waitpid(pid, 0)
        break
    except InterruptedError:
        pass
def running(pid):
    try:
        with open("/proc/%s/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False

mine = {1, os.getpid()}
left = 0
if sys.argv[6] == "count":
    left = sum(1 for name in os.listdir("/proc")
               if name.isdigit() and int(name) not in mine and running(name))
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = usage.ru_utime + usage.ru_stime
if os.WIFSIGNALED(status):
    os.write(report, ("signal %d %d %.3f\n" % (os.WTERMSIG(status), left, cpu)).encode())
else:
    os.write(report, ("exit %d %d %.3f\n" % (os.WEXITSTATUS(status), left, cpu)).encode())
"""


class SandboxError(Exception):
    """The sandbox cannot run here."""


class ProgramError(Exception):
    """The program cannot be started (not found, not executable, folder too large)."""


def bubblewrap_missing():
    """Why bubblewrap cannot be used, or None."""
    if not os.access(BWRAP, os.X_OK):
        return f"bubblewrap is not installed ({BWRAP}; Debian: apt-get install bubblewrap)"
    return None


def copy_folder(source, target, program, skip, program_only=False):
    """Copies the program's folder: the program itself (through a symbolic link too, since
    the teacher named it), then, unless program_only, the rest breadth first, symbolic links
    as links, up to COPY_BYTES and COPY_ENTRIES, leaving out the folders in skip, anything
    that is not a plain file, folder or link, and whatever is mounted from another file
    system (a /proc mounted below the folder would never end). Returns how many bytes and
    entries were left out."""
    os.mkdir(target)
    name = os.path.basename(program)
    shutil.copyfile(program, os.path.join(target, name))
    os.chmod(os.path.join(target, name), 0o755)
    budget, entries = COPY_BYTES, COPY_ENTRIES
    left_out = [0, 0]
    queue = [] if program_only else [("", source)]
    skip = {os.path.realpath(folder) for folder in skip}
    device = os.stat(source).st_dev
    while queue:
        relative, folder = queue.pop(0)
        try:
            listing = sorted(os.scandir(folder), key=lambda entry: entry.name)
        except OSError:
            continue
        for entry in listing:
            inside = os.path.join(relative, entry.name)
            if inside == name:
                continue
            destination = os.path.join(target, inside)
            try:
                status = entry.stat(follow_symlinks=False)
                if status.st_dev != device:
                    left_out[1] += 1
                    continue
                if entries <= 0 or (stat.S_ISREG(status.st_mode) and status.st_size > budget):
                    left_out[0] += status.st_size if stat.S_ISREG(status.st_mode) else 0
                    left_out[1] += 1
                    continue
                if stat.S_ISLNK(status.st_mode):
                    os.symlink(os.readlink(entry.path), destination)
                elif stat.S_ISDIR(status.st_mode):
                    if os.path.realpath(entry.path) in skip:
                        continue
                    os.mkdir(destination)
                    queue.append((inside, entry.path))
                elif stat.S_ISREG(status.st_mode):
                    budget -= copy_plain_file(entry.path, destination, status.st_size)
                    os.chmod(destination, 0o755 if status.st_mode & 0o111 else 0o644)
                else:
                    continue
                entries -= 1
            except OSError:
                left_out[1] += 1
    return tuple(left_out)


def copy_plain_file(path, destination, size):
    """Copies at most size bytes of a plain file, never blocking on it or following a link;
    returns how many were copied."""
    source = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW)
    try:
        if not stat.S_ISREG(os.fstat(source).st_mode):
            raise OSError(f"{path} is not a plain file")
        copied = 0
        with open(destination, "wb") as target:
            while copied < size:
                chunk = os.read(source, min(1 << 20, size - copied))
                if not chunk:
                    break
                target.write(chunk)
                copied += len(chunk)
        return copied
    finally:
        os.close(source)


def hand_over(path, uid):
    """Gives the staged files to the unprivileged user the program runs as."""
    for folder, folders, files in os.walk(path):
        os.chown(folder, uid, uid)
        for name in folders + files:
            os.chown(os.path.join(folder, name), uid, uid, follow_symlinks=False)


class Program:
    """The program started by the tool, in the sandbox or, with sandboxed False, straight
    under the tool as before; like a Popen: poll(), wait(), returncode (negative for a
    signal), kill() which ends every process it started."""

    def __init__(self, command, display, authority, limits, groups, sandboxed, variables,
                 workdir, skip):
        self.command = command
        self.display = display
        self.authority = authority
        self.limits = limits
        self.groups = groups
        self.sandboxed = sandboxed
        self.variables = variables
        self.workdir = workdir
        self.skip = skip
        self.process = None
        self.report = None
        self.returncode = None
        self.left = 0
        self.killed_count = 0
        self.cpu = 0.0
        self.largest = 0
        self.status = b""
        self.uid = os.geteuid()
        self.copy_left_out = (0, 0)
        self.holds_home = False
        # Where the drawing log goes; in the sandbox the program writes a staged file, which
        # collect_trace copies there once the program is gone.
        self.trace = None
        self.staging = None
        # The watchdog's thread may end the program while the tool's own one polls it.
        self.lock = threading.RLock()

    # Starting.

    def _stage(self):
        """The files the sandbox sees besides the system: the folder's copy and the cookie."""
        staging = os.path.join(self.workdir, "sandbox")
        os.mkdir(staging, 0o700)
        program = self.command[0]
        folder = os.path.dirname(os.path.abspath(program))
        # A folder that holds your home is not shown, and a system folder is there anyway:
        # the program alone is copied.
        home = os.path.realpath(os.path.expanduser("~"))
        real = os.path.realpath(folder)
        self.holds_home = os.path.commonpath([home, real]) == real
        system = any(os.path.commonpath([real, os.path.realpath(place)]) ==
                     os.path.realpath(place) for place in SYSTEM + SYSTEM_LINKS
                     if os.path.exists(place))
        self.copy_left_out = copy_folder(folder, os.path.join(staging, "program"), program,
                                         self.skip + [self.workdir], self.holds_home or system)
        shutil.copyfile(self.authority, os.path.join(staging, "Xauthority"))
        if self.trace:
            open(os.path.join(staging, "drawing.jsonl"), "w").close()
        self.staging = staging
        if os.geteuid() == 0:
            # Never root: the program runs as nobody, with the staged files its own.
            self.uid = UNPRIVILEGED
            try:
                hand_over(staging, UNPRIVILEGED)
            except OSError as problem:
                raise SandboxError(f"cannot give the program's files to user {UNPRIVILEGED}: "
                                   f"{problem.strerror}")
            os.chmod(self.workdir, 0o711)
        return staging

    def _bwrap(self, staging, report):
        socket = "/tmp/.X11-unix/X" + self.display.lstrip(":").split(".")[0]
        arguments = [BWRAP, "--unshare-user", "--unshare-pid", "--unshare-net", "--unshare-ipc",
                     "--unshare-uts", "--unshare-cgroup-try", "--die-with-parent",
                     "--new-session", "--cap-drop", "ALL"]
        for folder in SYSTEM:
            arguments += ["--ro-bind", folder, folder]
        for link in SYSTEM_LINKS:
            if os.path.islink(link):
                arguments += ["--symlink", os.readlink(link), link]
            elif os.path.isdir(link):
                arguments += ["--ro-bind", link, link]
        arguments += ["--proc", "/proc", "--dev", "/dev",
                      "--size", str(SHM_BYTES), "--tmpfs", "/dev/shm",
                      "--size", str(TMPFS_BYTES), "--tmpfs", "/tmp",
                      "--size", str(TMPFS_BYTES), "--tmpfs", HOME,
                      "--dir", "/tmp/.X11-unix", "--ro-bind", socket, socket,
                      "--ro-bind", os.path.join(staging, "Xauthority"), AUTHORITY,
                      "--ro-bind", os.path.join(staging, "program"), FOLDER]
        if self.trace:
            arguments += ["--bind", os.path.join(staging, "drawing.jsonl"), TRACE]
        arguments += ["--chdir", FOLDER,
                      # Only the bounded /tmp, home and /dev/shm stay writable: bubblewrap's
                      # own root and /dev are in memory without a bound.
                      "--remount-ro", "/dev", "--remount-ro", "/"]
        arguments += ["/usr/bin/python3", "-I", "-S", "-c", SUPERVISOR, str(report)]
        arguments += self._limit_arguments(count=True)
        name = os.path.basename(self.command[0])
        return arguments + ["--", os.path.join(FOLDER, name)] + self.command[1:]

    def _limit_arguments(self, count):
        address = 0 if self.groups.memory else self.limits.memory * MIB
        # The supervisor and bubblewrap's init are in the count too.
        processes = 0 if self.groups.pids or not self.sandboxed else self.limits.processes + 2
        return [str(max(1, int(self.limits.cpu + 0.999))), str(address), str(processes),
                str(self.limits.file_size * MIB), "count" if count else "none"]

    def environment(self):
        if self.sandboxed:
            environment = {"DISPLAY": self.display, "XAUTHORITY": AUTHORITY, "HOME": HOME,
                           "PATH": PATH, "LANG": os.environ.get("LANG", "C.UTF-8")}
            for name in PASSED:
                if name in os.environ:
                    environment[name] = os.environ[name]
        else:
            environment = dict(os.environ, DISPLAY=self.display, XAUTHORITY=self.authority)
        environment.update(self.variables)
        if self.trace:
            environment["QUILLBY_TRACE"] = TRACE if self.sandboxed else self.trace
        return environment

    def start(self, timeout):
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

        def prepare():
            self.groups.join()
            if self.sandboxed and os.geteuid() == 0:
                os.setgroups([])
                os.setgid(UNPRIVILEGED)
                os.setuid(UNPRIVILEGED)
            die_with_parent(parent)

        try:
            if self.sandboxed:
                staging = self._stage()
                command = self._bwrap(staging, report)
                cwd = "/"
            else:
                command = [sys.executable, "-I", "-S", "-c", SUPERVISOR, str(report)]
                command += self._limit_arguments(count=False) + ["--"] + self.command
                cwd = None
            self.process = subprocess.Popen(command, env=self.environment(), cwd=cwd,
                                            stdin=subprocess.DEVNULL, stdout=out_write,
                                            stderr=err_write, pass_fds=(report,),
                                            start_new_session=True, preexec_fn=prepare)
        except (OSError, subprocess.SubprocessError, SandboxError, ProgramError) as problem:
            for descriptor in (read_end, out_read, err_read):
                os.close(descriptor)
            if isinstance(problem, (OSError, subprocess.SubprocessError)):
                raise ProgramError(f"cannot start the program: {problem}")
            raise
        finally:
            for descriptor in (report, out_write, err_write):
                os.close(descriptor)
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

    def collect_trace(self):
        if self.sandboxed and self.trace and self.staging:
            try:
                shutil.copyfile(os.path.join(self.staging, "drawing.jsonl"), self.trace)
            except OSError:
                pass

    # Running and ending.

    def _read_report(self):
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

    def poll(self):
        with self.lock:
            return self._poll()

    def _poll(self):
        if self.returncode is not None:
            return self.returncode
        if self.process is None:
            return None
        try:
            pid, status, usage = os.wait4(self.process.pid, os.WNOHANG)
        except ChildProcessError:
            pid, status, usage = self.process.pid, 0, None
        if pid == 0:
            return None
        self._ended(status, usage)
        return self.returncode

    def wait(self):
        while self.poll() is None:
            time.sleep(0.005)
        return self.returncode

    def _ended(self, status, usage):
        self.process.returncode = status  # reaped here; Popen must not wait again
        if usage is not None:
            self.cpu = usage.ru_utime + usage.ru_stime
            self.largest = usage.ru_maxrss * 1024
        self._read_report()
        os.close(self.report)
        self.report = None
        code = os.waitstatus_to_exitcode(status)
        for line in self.status.decode(errors="replace").splitlines():
            words = line.split()
            if len(words) == 4 and words[0] in ("exit", "signal"):
                number, self.left = int(words[1]), int(words[2])
                self.cpu = max(self.cpu, float(words[3]))
                self.returncode = -number if words[0] == "signal" else number
                return
        # No word from the supervisor: bubblewrap passes a signal on as 128 + its number.
        self.returncode = 128 - code if self.sandboxed and code > 128 else code

    def running_processes(self):
        """The processes the program started that run now (the supervisor left out)."""
        if self.groups.pids:
            return max(0, len(self.groups.members()) - (3 if self.sandboxed else 1))
        try:
            if self.sandboxed:
                with open(f"/proc/{self.process.pid}/task/{self.process.pid}/children") as file:
                    init = int(file.read().split()[0])
                space = os.readlink(f"/proc/{init}/ns/pid")
                return max(0, sum(1 for pid in os.listdir("/proc") if pid.isdigit()
                                  and self._in_space(pid, space)) - 2)
            group = os.getpgid(self.process.pid)
            return max(0, sum(1 for pid in os.listdir("/proc") if pid.isdigit()
                              and self._group(pid) == group) - 1)
        except (OSError, ValueError, IndexError):
            return 0

    @staticmethod
    def _in_space(pid, space):
        try:
            return os.readlink(f"/proc/{pid}/ns/pid") == space
        except OSError:
            return False

    @staticmethod
    def _group(pid):
        try:
            return os.getpgid(int(pid))
        except OSError:
            return None

    def kill(self):
        """Ends the program and everything it started: the sandbox's namespace goes with
        bubblewrap; without one, the program's process group."""
        with self.lock:
            if self.process is None:
                return
            if self.poll() is not None:
                if not self.sandboxed:
                    # What the program left in its process group goes, as before.
                    try:
                        os.killpg(self.process.pid, signal.SIGKILL)
                    except (ProcessLookupError, PermissionError):
                        pass
                return
            self.killed_count = self.running_processes()
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except (ProcessLookupError, PermissionError):
                pass
            self.wait()
