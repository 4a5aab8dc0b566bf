"""Container mode's confinement, for root where no namespace can be made: each run as a user of
its own (one uid and gid a slot, no supplementary groups), its limits, no_new_privs, Landlock
where the kernel has it (the system read-only, writes only to the run's own folders) and a
seccomp filter (no network but local sockets, no tracing, no new namespaces). It is applied
in the child between fork and exec, by prepare()'s function; kill_user ends every process a
run's user left."""

import contextlib
import os
import resource
import signal
import socket
import stat
import time
from dataclasses import dataclass
from typing import Callable, Iterator, Sequence

from . import kernel, landlock, seccomp
from .processes import oom_score

UID_BASE = 60000
# 60000 to 63999: above the accounts of people (up to 59999 on Debian), below nobody
# (65534); the trial of container mode refuses the range where an account uses it.
SLOTS = 4000
SYSTEM = ("/usr", "/etc", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/proc",
          "/tmp/.X11-unix")
DEVICES = ("/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom")


class ConfineError(Exception):
    """The confinement cannot be applied; the message says which part and why."""


@dataclass(frozen=True)
class Plan:
    """What one run's processes get: their user, their limits (0 for no address-space or
    process limit) and the folders they may read (and run programs from) and write."""

    uid: int
    gid: int
    cpu_seconds: int
    address_bytes: int
    processes: int
    file_bytes: int
    readable: tuple[str, ...]
    writable: tuple[str, ...]
    landlock_abi: int


def ids(slot: int) -> int:
    """The uid, and gid, of a slot: a run's folders go to it with staging.hand_over."""
    if not 0 <= slot < SLOTS:
        raise ConfineError(f"slot {slot} is outside 0 to {SLOTS - 1}")
    return UID_BASE + slot


def plan(slot: int, *, cpu_seconds: int, address_bytes: int, processes: int, file_bytes: int,
         readable: tuple[str, ...], writable: tuple[str, ...]) -> Plan:
    """The plan of a run in a slot: the system and `readable` to read, `writable` to write."""
    uid = ids(slot)
    return Plan(uid, uid, cpu_seconds, address_bytes, processes, file_bytes,
                SYSTEM + readable, writable, landlock.version())


def _lower(limit: int, soft: int, hard: int) -> None:
    """Sets the limit, never above the one already there: a container's root may lack the
    capability to raise it."""
    current = resource.getrlimit(limit)[1]
    if current != resource.RLIM_INFINITY:
        soft, hard = min(soft, current), min(hard, current)
    resource.setrlimit(limit, (soft, hard))


def _set_limits(plan: Plan) -> None:
    _lower(resource.RLIMIT_CPU, plan.cpu_seconds, plan.cpu_seconds + 1)
    _lower(resource.RLIMIT_FSIZE, plan.file_bytes, plan.file_bytes)
    _lower(resource.RLIMIT_CORE, 0, 0)
    if plan.address_bytes:
        _lower(resource.RLIMIT_AS, plan.address_bytes, plan.address_bytes)
    if plan.processes:
        # Counted for the run's own user, which nothing else uses.
        _lower(resource.RLIMIT_NPROC, plan.processes, plan.processes)


def become(uid: int) -> None:
    """Takes the slot's user and group, with no supplementary groups, for good."""
    os.setgroups([])
    os.setresgid(uid, uid, uid)
    os.setresuid(uid, uid, uid)


def _landlock(plan: Plan) -> None:
    rules = [landlock.Beneath(path, landlock.READ) for path in plan.readable]
    rules += [landlock.Beneath(path, landlock.DEVICE) for path in DEVICES]
    rules += [landlock.Beneath(path, landlock.EVERYTHING) for path in plan.writable]
    landlock.restrict(rules, plan.landlock_abi)


def prepare(plan: Plan, then: Callable[[], None] | None = None) -> Callable[[], None]:
    """The function to call in the child between fork and exec (a preexec_fn); `then` runs
    once the child is confined: the kernel forgets a parent-death signal when the user
    changes, so processes.die_with_parent goes there. The filter is assembled here, in the
    parent; the child only makes system calls. ConfineError from here when no filter can
    be made for this processor; from the function when a step is refused (the child should
    then report it and end)."""
    try:
        program = seccomp.for_this_machine(seccomp.container_rules())
    except seccomp.Unsupported as problem:
        raise ConfineError(str(problem))

    def confine() -> None:
        steps: list[tuple[str, Callable[[], None]]] = [
            ("set the run's limits", lambda: _set_limits(plan)),
            (f"switch to user {plan.uid}", lambda: become(plan.uid)),
            ("set no_new_privs", kernel.no_new_privileges),
            ("apply Landlock", lambda: _landlock(plan) if plan.landlock_abi else None),
            ("apply the seccomp filter", lambda: seccomp.install(program))]
        _worst_first()
        for what, step in steps:
            try:
                step()
            except (OSError, ValueError) as problem:
                why = problem.strerror if isinstance(problem, OSError) else str(problem)
                raise ConfineError(f"cannot {what}: {why}")
        if then is not None:
            then()

    return confine


def _worst_first() -> None:
    """The run's processes are the first the kernel ends when the container's memory runs
    out; raising the score needs no privilege."""
    oom_score(1000)


@dataclass(frozen=True)
class Closed:
    """A folder whose other users' rights were taken off, and its mode before and after."""

    path: str
    device: int
    inode: int
    before: int
    after: int


FOLDER = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW


def close_to_others(paths: Sequence[str]) -> list[Closed]:
    """Takes every right of other users off the folders (the class, the reference, the
    results; through a link, to the folder the teacher named), so that no run's user reaches
    them, with Landlock or without; returns those it changed, for give_back."""
    changed = []
    for path in dict.fromkeys(os.path.realpath(path) for path in paths):
        try:
            descriptor = os.open(path, FOLDER)
        except NotADirectoryError:
            continue
        try:
            status = os.fstat(descriptor)
            before = stat.S_IMODE(status.st_mode)
            if before & 0o007:
                os.fchmod(descriptor, before & ~0o007)
                changed.append(Closed(path, status.st_dev, status.st_ino, before,
                                      before & ~0o007))
        finally:
            os.close(descriptor)
    return changed


def give_back(closed: Sequence[Closed]) -> None:
    """Gives each folder back the mode close_to_others took it from, where it still has the
    one it was given: what the teacher changed since stays, and nothing is widened."""
    for folder in reversed(closed):
        try:
            descriptor = os.open(folder.path, FOLDER)
        except OSError:
            continue
        try:
            status = os.fstat(descriptor)
            if (status.st_dev, status.st_ino, stat.S_IMODE(status.st_mode)) == \
                    (folder.device, folder.inode, folder.after):
                os.fchmod(descriptor, folder.before)
        finally:
            os.close(descriptor)


@contextlib.contextmanager
def closed_to_others(paths: Sequence[str], ending: Sequence[int]) -> Iterator[list[Closed]]:
    """The folders closed to others while the block runs, and given back on every way out;
    the signals in ending, which end the tool, wait while folders are closed or given back,
    so that none is changed without its record."""
    closed: list[Closed] = []
    try:
        with _held(ending):
            for path in paths:
                closed += close_to_others([path])
        yield closed
    finally:
        with _held(ending):
            give_back(closed)


@contextlib.contextmanager
def _held(signals: Sequence[int]) -> Iterator[None]:
    before = signal.pthread_sigmask(signal.SIG_BLOCK, signals)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, before)


def processes_of(uid: int) -> list[int]:
    """The processes whose real user is uid, zombies left out."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/status") as status:
                fields = dict(line.split(":", 1) for line in status if ":" in line)
        except OSError:
            continue
        if int(fields.get("Uid", "-1").split()[0]) == uid and \
                not fields.get("State", "").strip().startswith("Z"):
            found.append(int(name))
    return found


def kill_user(uid: int, timeout: float = 5.0) -> bool:
    """Ends every process of the user, fork bombs included: a child becomes that user and
    sends SIGKILL to every process it may signal, at once, until none is left. False when
    some are still there after the timeout."""
    deadline = time.monotonic() + timeout
    while processes_of(uid):
        if time.monotonic() > deadline:
            return False
        child = os.fork()
        if child == 0:
            try:
                os.setresuid(uid, uid, uid)
                os.kill(-1, signal.SIGKILL)
            finally:
                os._exit(0)
        os.waitpid(child, 0)
        time.sleep(0.01)
    return True


@contextlib.contextmanager
def claimed_slot(first: int = 0) -> Iterator[int]:
    """A slot no other run on this machine holds, from `first` up, held while the block
    runs; whatever a former run of the slot left is ended first. The hold is an abstract
    socket's name, which a chroot shares with the machine and the kernel frees with the
    process that held it."""
    for slot in range(first, SLOTS):
        hold = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            hold.bind(f"\0quillby-snap-slot-{ids(slot)}")
        except OSError:
            hold.close()
            continue
        try:
            if not kill_user(ids(slot)):
                raise ConfineError(f"the processes of user {ids(slot)} do not end")
            yield slot
            return
        finally:
            hold.close()
    raise ConfineError(f"all {SLOTS} slots are taken")
