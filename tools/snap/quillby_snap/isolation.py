"""Which isolation works here, found by trying each for real, best first: bubblewrap's full
sandbox; the same without a fresh /proc, where only that is refused (a masked /proc, as in
Docker); container mode, for root where no namespace can be made; no isolation only when
asked. Where none works, the choice says why and what to change."""

import os
import pwd
import socket
import subprocess
from dataclasses import dataclass
from typing import Callable

from . import confine, kernel, landlock, sandbox

TRUE = "/usr/bin/true"
NOBODY = sandbox.UNPRIVILEGED
TRIAL_SECONDS = 10.0


@dataclass(frozen=True)
class Level:
    number: int
    name: str  # stable: snap.json, the console and the result files name a level by it
    sentence: str


FULL = Level(1, "full", "each run in bubblewrap's user, PID, network, IPC, UTS and mount "
                        "namespaces, with a /proc of its own")
SHARED_PROC = Level(2, "shared-proc", "each run in bubblewrap's namespaces as in the full "
                                      "sandbox, but with this machine's /proc read-only in "
                                      "place of a fresh one, which the kernel refuses here")
CONTAINER = Level(3, "container", "no namespaces: each run as a user of its own, with its "
                                  "limits, no_new_privs, a seccomp filter and, where the "
                                  "kernel has it, Landlock")
NONE = Level(4, "none", "no isolation, as --no-sandbox asked: the program may do all that "
                        "the tool may")
LEVELS = (FULL, SHARED_PROC, CONTAINER, NONE)


@dataclass(frozen=True)
class Trial:
    level: Level
    refused: str | None  # why the level does not work here; None when it does


@dataclass(frozen=True)
class Choice:
    level: Level | None  # None: nothing can isolate here
    trials: tuple[Trial, ...]
    advice: str  # what to change for a better level; "" when the best one works

    def refusal(self) -> str | None:
        """Why nothing can isolate, and what to change; None when a level was chosen."""
        if self.level is not None:
            return None
        tried = "; ".join(f"{t.level.name} ({t.level.number}): {t.refused}" for t in self.trials)
        return f"no isolation level works here: {tried}. {self.advice}"

    def record(self) -> dict[str, object]:
        """For snap.json and the result files; container mode also says whether Landlock
        holds its runs (the kernel's ABI version, 0 where it has none)."""
        record: dict[str, object] = {
            "level": self.level.name if self.level else None,
            "level number": self.level.number if self.level else None,
            "level sentence": self.level.sentence if self.level else None,
            "refused": {t.level.name: t.refused for t in self.trials if t.refused}}
        if self.level == CONTAINER:
            record["landlock"] = landlock.version()
        return record


def trial_arguments(fresh_proc: bool) -> list[str]:
    """The sandbox's own policy running true; without a fresh /proc, the machine's is bound
    read-only in its place."""
    arguments = sandbox.bubblewrap([], "/")
    if not fresh_proc:
        at = arguments.index("--proc")
        arguments[at:at + 2] = ["--ro-bind", "/proc", "/proc"]
    return arguments + [TRUE]


def try_bubblewrap(fresh_proc: bool,
                   arguments: Callable[[bool], list[str]] = trial_arguments) -> str | None:
    """None when bubblewrap runs true here, as the sandbox's processes run, else its reason."""
    missing = sandbox.bubblewrap_missing()
    if missing:
        return missing
    try:
        result = subprocess.run(arguments(fresh_proc), stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=TRIAL_SECONDS,
                                preexec_fn=sandbox.become_unprivileged)
    except subprocess.TimeoutExpired:
        return f"bubblewrap did not end within {TRIAL_SECONDS:g} s"
    except (OSError, subprocess.SubprocessError) as problem:
        return f"bubblewrap cannot be started: {problem}"
    if result.returncode == 0:
        return None
    said = result.stderr.decode(errors="replace").strip().splitlines()
    return said[0] if said else f"bubblewrap ended with status {result.returncode}"


def maps(uid_map: str, first: int, count: int) -> bool:
    """Whether every id from first to first + count - 1 is mapped, by the lines of a
    /proc/PID/uid_map (or gid_map): INSIDE OUTSIDE COUNT."""
    wanted = first
    ranges = sorted((int(w[0]), int(w[2])) for w in
                    (line.split() for line in uid_map.splitlines()) if len(w) == 3)
    for inside, length in ranges:
        if inside <= wanted < inside + length:
            wanted = inside + length
    return wanted >= first + count


def try_container(slots: int) -> str | None:
    """None when a child can take container mode's confinement here and run true in it."""
    if os.geteuid() != 0:
        return f"container mode needs root, to run each program as a user of its own " \
               f"(the tool runs as uid {os.geteuid()})"
    last = confine.UID_BASE + slots - 1
    span = f"{confine.UID_BASE}" if slots == 1 else f"from {confine.UID_BASE} to {last}"
    for kind in ("uid", "gid"):
        with open(f"/proc/self/{kind}_map") as file:
            if not maps(file.read(), confine.UID_BASE, slots):
                return f"this user namespace maps no {kind} {span}, for the runs' users"
    taken = [entry.pw_name for entry in pwd.getpwall()
             if confine.UID_BASE <= entry.pw_uid <= last]
    if taken:
        return f"accounts use the runs' uids ({span}): {', '.join(taken[:3])}"
    try:
        with confine.claimed_slot(slots - 1) as slot:
            plan = confine.plan(slot, cpu_seconds=5, address_bytes=0, processes=0,
                                file_bytes=1 << 20, readable=(), writable=())
            return _in_child(confine.prepare(plan))
    except confine.ConfineError as problem:
        return str(problem)


def _in_child(confined: Callable[[], None]) -> str | None:
    """Runs true in a child under the confinement, which must refuse a network socket."""
    read_end, write_end = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(read_end)
        try:
            confined()
            try:
                socket.socket(socket.AF_INET, socket.SOCK_STREAM).close()
                why = "the seccomp filter let a network socket be made"
            except PermissionError:
                os.execv(TRUE, [TRUE])
        except BaseException as problem:  # noqa: BLE001 - reported to the parent
            why = str(problem)
        os.write(write_end, why.encode()[:1000])
        os._exit(127)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as said:
        why = said.read().decode(errors="replace")
    _, status = os.waitpid(child, 0)
    if why:
        return why
    code = os.waitstatus_to_exitcode(status)
    return None if code == 0 else f"true ended with status {code} under the confinement"


def choose(no_sandbox: bool = False, slots: int = 1,
           arguments: Callable[[bool], list[str]] = trial_arguments) -> Choice:
    """The best level that works here, trying them in order (a few milliseconds each);
    `slots` runs at once in container mode. With no_sandbox, none is tried."""
    if no_sandbox:
        return Choice(NONE, (), "")
    unmapped = None
    if os.geteuid() == 0 and _run_user() is None:
        unmapped = (f"the sandbox runs programs as user {NOBODY} (nobody), whom this user "
                    f"namespace does not map")
    trials: list[Trial] = []
    attempts: list[tuple[Level, Callable[[], str | None]]] = [
        (FULL, lambda: unmapped or try_bubblewrap(True, arguments)),
        (SHARED_PROC, lambda: unmapped or try_bubblewrap(False, arguments)),
        (CONTAINER, lambda: try_container(slots))]
    for level, attempt in attempts:
        refused = attempt()
        trials.append(Trial(level, refused))
        if refused is None:
            return Choice(level, tuple(trials), "" if level == FULL else advice())
    return Choice(None, tuple(trials), advice())


def advice() -> str:
    """What would let bubblewrap make its namespaces here, from the kernel's own answers to
    a new user namespace in a child: as the runs' user, and as the tool."""
    run_uid = _run_user()
    as_run = unshare_refusal(run_uid)
    root = "" if os.geteuid() == 0 else " Or run the tool as root, for container mode."
    missing = sandbox.bubblewrap_missing()
    if missing:
        return f"For the full sandbox: {missing}." + root
    if as_run == 0:
        return ("A user namespace can be made here, but bubblewrap's mounts are refused "
                "(its message says which); a container must not mask /proc for the full "
                "sandbox (Docker: --security-opt systempaths=unconfined; Kubernetes: "
                "procMount: Unmasked)." + root)
    as_tool = as_run if run_uid is None else unshare_refusal(None)
    status = _reads("/proc/self/status") or ""
    filtered = any(line.split() == ["Seccomp:", "2"] for line in status.splitlines())
    if as_run == 28:  # ENOSPC
        text = ("user.max_user_namespaces is 0 here: raise it (sysctl -w "
                "user.max_user_namespaces=10000) where it was set.")
    elif as_run == 22:  # EINVAL
        text = "This kernel has no user namespaces (CONFIG_USER_NS)."
    elif filtered:
        text = ("A seccomp filter refuses new user namespaces, as Docker's default profile "
                "does: give the container a profile that allows unshare and clone with "
                "CLONE_NEWUSER (Docker: --security-opt seccomp=unconfined) for the full "
                "sandbox.")
    elif as_tool != 0:
        text = ("The kernel makes no user namespace inside a chroot (nor where a security "
                "module forbids them): enter the root with a container tool or bubblewrap "
                "(a mount namespace and pivot_root) instead of chroot.")
    elif _reads("/proc/sys/kernel/apparmor_restrict_unprivileged_userns") == "1":
        text = ("AppArmor refuses unprivileged user namespaces: sysctl -w "
                "kernel.apparmor_restrict_unprivileged_userns=0, or an AppArmor profile "
                "for /usr/bin/bwrap.")
    elif _reads("/proc/sys/kernel/unprivileged_userns_clone") == "0":
        text = "Unprivileged user namespaces are off: sysctl -w kernel.unprivileged_userns_clone=1."
    else:
        text = f"The kernel refuses a new user namespace ({os.strerror(as_run)})."
    return text + root


def _reads(path: str) -> str | None:
    try:
        with open(path) as file:
            return file.read().strip()
    except OSError:
        return None


def unshare_refusal(uid: int | None) -> int:
    """The kernel's errno for a new user namespace in a child (as uid, if given); 0 when it
    was made."""
    read_end, write_end = os.pipe()
    child = os.fork()
    if child == 0:
        os.close(read_end)
        number = 0
        try:
            if uid is not None:
                os.setresuid(uid, uid, uid)
            kernel.unshare(kernel.CLONE_NEWUSER)
        except OSError as problem:
            number = problem.errno or 1
        os.write(write_end, str(number).encode())
        os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as said:
        text = said.read().decode()
    os.waitpid(child, 0)
    return int(text) if text.isdigit() else 1


def _run_user() -> int | None:
    """The user bubblewrap runs as: nobody when the tool is root and nobody is mapped here,
    else the tool's own (None)."""
    if os.geteuid() != 0:
        return None
    with open("/proc/self/uid_map") as file:
        return NOBODY if maps(file.read(), NOBODY, 1) else None
