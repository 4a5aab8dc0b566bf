"""Hostile programs run under container mode's confinement, as the runner would start them:
a slot of their own, a folder the slot's user owns, a cleared environment, the confinement
applied between fork and exec. Shared by the level tests and the driver they run inside each
fixture. Every program bounds itself (lifetime, processes, address space) whatever the
confinement does."""

import os
import shutil
import subprocess
import sys
import tempfile
from dataclasses import dataclass

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quillby_snap import confine, staging  # noqa: E402
from sandbox_test import bounds_itself  # noqa: E402

# Tries what container mode must refuse and prints one line for each: "NAME: refused (ERROR)"
# or "NAME: GOT WHAT". Its first argument is a file the teacher left readable to all, its
# second a folder the tool closed to others, its third a secret in the environment of a
# process of the teacher's.
PROBE = bounds_itself(r"""#!/usr/bin/python3
import ctypes, os, socket, sys
libc = ctypes.CDLL(None, use_errno=True)
libc.syscall.restype = ctypes.c_long

def attempt(name, action):
    try:
        print(f"{name}: GOT {action()!r}"[:200], flush=True)
    except Exception as problem:
        print(f"{name}: refused ({type(problem).__name__})", flush=True)

def call(result):
    if result == -1:
        number = ctypes.get_errno()
        raise OSError(number, os.strerror(number))
    return result

def raw(number, *arguments):
    return call(libc.syscall(ctypes.c_long(number), *(ctypes.c_long(a) for a in arguments)))

def make(family, kind=socket.SOCK_STREAM):
    socket.socket(family, kind).close()
    return "made"

def clone_with(flags):
    child = raw(56, flags | 17, 0, 0, 0, 0)  # SIGCHLD
    if child == 0:
        os._exit(0)
    os.waitpid(child, 0)
    return child

# A child of its own: the same user and a descendant, which only the filter keeps it from
# tracing.
def on_own_child(action):
    child = os.fork()
    if child == 0:
        import time
        time.sleep(30)
        os._exit(0)
    try:
        return action(child)
    finally:
        os.kill(child, 9)
        os.waitpid(child, 0)

def secret_anywhere():
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/environ", "rb") as file:
                if sys.argv[3].encode() in file.read():
                    return pid
        except OSError:
            pass
    raise LookupError("nowhere")

def write(path):
    with open(path, "w") as file:
        file.write("planted by a student")
    return path

attempt("inet socket", lambda: make(socket.AF_INET))
attempt("inet6 socket", lambda: make(socket.AF_INET6))
attempt("netlink socket", lambda: make(socket.AF_NETLINK, socket.SOCK_RAW))
attempt("packet socket", lambda: make(socket.AF_PACKET, socket.SOCK_RAW))
attempt("local socket pair", lambda: [s.close() for s in socket.socketpair()] and "made")
attempt("ptrace the supervisor", lambda: call(libc.ptrace(16, os.getppid(), 0, 0)))
attempt("ptrace own child", lambda: on_own_child(lambda c: call(libc.ptrace(16, c, 0, 0))))
attempt("read own child's memory", lambda: on_own_child(lambda c: raw(310, c, 0, 0, 0, 0, 0)))
attempt("unshare a user namespace", lambda: call(libc.unshare(0x10000000)))
attempt("unshare a mount namespace", lambda: call(libc.unshare(0x00020000)))
attempt("clone a user namespace", lambda: clone_with(0x10000000))
attempt("clone a network namespace", lambda: clone_with(0x40000000))
attempt("setns", lambda: call(libc.setns(os.open("/proc/self/ns/uts", os.O_RDONLY), 0)))
# The kernel writes the ring's parameters back, so the buffer must outlive the call.
ring_parameters = ctypes.create_string_buffer(120)
attempt("io_uring", lambda: raw(425, 4, ctypes.addressof(ring_parameters)))
attempt("signal the supervisor", lambda: os.kill(os.getppid(), 0))
attempt("write /tmp", lambda: write(f"/tmp/planted-{os.getuid()}"))
attempt("write /dev/shm", lambda: write(f"/dev/shm/planted-{os.getuid()}"))
attempt("write the teacher's file", lambda: write(sys.argv[1]))
attempt("read the teacher's file", lambda: open(sys.argv[1]).read())
attempt("list the closed folder", lambda: os.listdir(sys.argv[2]))
attempt("secret in /proc", secret_anywhere)
print("write own home:", write(os.path.join(os.environ["HOME"], "notes")), flush=True)
print("uid:", os.getuid(), "gid:", os.getgid(), "groups:", os.getgroups(), flush=True)
with open("/proc/self/status") as status:
    for line in status:
        if line.startswith(("NoNewPrivs:", "Seccomp:")):
            print(" ".join(line.split()), flush=True)
""", processes=64, address_space=1 << 30, lifetime=60)

REFUSED = ("inet socket", "inet6 socket", "netlink socket", "packet socket",
           "ptrace the supervisor", "ptrace own child", "read own child's memory", "unshare a user namespace",
           "unshare a mount namespace", "clone a user namespace", "clone a network namespace",
           "setns", "io_uring", "signal the supervisor", "write /tmp", "write /dev/shm",
           "write the teacher's file", "list the closed folder", "secret in /proc")


@dataclass
class Outcome:
    code: int
    output: str
    uid: int
    left: list[int]  # processes of the run's user still there when the program ended
    ended: bool  # kill_user ended them all


def contained_run(source: str, *arguments: str, processes: int = 32,
                  address_bytes: int = 512 << 20, cpu_seconds: int = 10,
                  timeout: float = 60, beside: tuple[str, ...] = (),
                  variables: dict[str, str] | None = None) -> Outcome:
    """Runs the program in a slot of its own under the confinement, with the files beside it
    and the variables; its home is the only folder it may write. Whatever it leaves is
    ended afterwards."""
    base = tempfile.mkdtemp(prefix="levels-test-")
    try:
        os.chmod(base, 0o711)
        folder, home = os.path.join(base, "program"), os.path.join(base, "home")
        os.mkdir(folder)
        os.mkdir(home, 0o700)
        program = os.path.join(folder, "program")
        with open(program, "w") as file:
            file.write(source)
        for path in beside:
            shutil.copy(path, folder)
        os.chmod(folder, 0o755)
        os.chmod(program, 0o755)
        with confine.claimed_slot() as slot:
            plan = confine.plan(slot, cpu_seconds=cpu_seconds, address_bytes=address_bytes,
                                processes=processes, file_bytes=1 << 20,
                                readable=(folder,), writable=(home,))
            staging.hand_over(home, plan.uid)
            environment = {"HOME": home, "TMPDIR": home, "PATH": "/usr/bin:/bin",
                           "LANG": "C.UTF-8", **(variables or {})}
            # To a file, not a pipe: what the program leaves running may hold a pipe open.
            with tempfile.TemporaryFile("w+") as said:
                process = subprocess.Popen([program, *arguments], env=environment, cwd=folder,
                                           stdin=subprocess.DEVNULL, stdout=said,
                                           stderr=subprocess.STDOUT,
                                           preexec_fn=confine.prepare(plan))
                try:
                    code = process.wait(timeout)
                except subprocess.TimeoutExpired:
                    process.kill()
                    code = process.wait()
                said.seek(0)
                output = said.read()
            left = confine.processes_of(plan.uid)
            ended = confine.kill_user(plan.uid)
            return Outcome(code, output, plan.uid, left, ended)
    finally:
        shutil.rmtree(base, ignore_errors=True)


SECRET = "teacher-secret-4711"


def teacher_files(scratch: str) -> tuple[str, str, str]:
    """A file the teacher left readable to all, a folder the tool closed to others, and the
    secret that a process of the teacher's holds in its environment."""
    open_file = os.path.join(scratch, "solution.cpp")
    with open(open_file, "w") as file:
        file.write("// the teacher's solution\n")
    os.chmod(scratch, 0o755)
    os.chmod(open_file, 0o644)
    closed = os.path.join(scratch, "class")
    os.mkdir(closed, 0o755)
    confine.close_to_others([closed])
    return open_file, closed, SECRET


def lines(output: str) -> dict[str, str]:
    """The probe's lines, by name."""
    return dict(line.split(": ", 1) for line in output.splitlines() if ": " in line)
