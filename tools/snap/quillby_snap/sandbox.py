"""The sandbox policy, one for the build and the run: bubblewrap's namespaces (user, PID,
network, IPC, UTS and mount), the system read-only, a bounded private /tmp, home and /dev/shm,
and nothing else of the machine but the binds each caller adds; the processes inside never
run as root."""

import os
from collections.abc import Sequence

from .limits import MIB

BWRAP = "/usr/bin/bwrap"
SYSTEM = ("/usr", "/etc")
SYSTEM_LINKS = ("/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32")
HOME = "/home/student"
PATH = "/usr/local/bin:/usr/bin:/bin"
TMPFS_BYTES = 64 * MIB
SHM_BYTES = 16 * MIB
UNPRIVILEGED = 65534  # nobody


class SandboxError(Exception):
    """The sandbox cannot run here."""


def bubblewrap_missing() -> "str | None":
    """Why bubblewrap cannot be used, or None."""
    if not os.access(BWRAP, os.X_OK):
        return f"bubblewrap is not installed ({BWRAP}; Debian: apt-get install bubblewrap)"
    return None


def bubblewrap(binds: Sequence[str], folder: str, fresh_proc: bool = True) -> list[str]:
    """bubblewrap's command line up to the command: the one policy, with the caller's own
    binds (and settings) and its working folder. Without a fresh /proc (which the kernel
    refuses under a masked one) the machine's is bound read-only in its place."""
    arguments = [BWRAP, "--unshare-user", "--unshare-pid", "--unshare-net", "--unshare-ipc",
                 "--unshare-uts", "--unshare-cgroup-try", "--die-with-parent",
                 "--new-session", "--cap-drop", "ALL"]
    for system in SYSTEM:
        arguments += ["--ro-bind", system, system]
    for link in SYSTEM_LINKS:
        if os.path.islink(link):
            arguments += ["--symlink", os.readlink(link), link]
        elif os.path.isdir(link):
            arguments += ["--ro-bind", link, link]
    arguments += ["--proc", "/proc"] if fresh_proc else ["--ro-bind", "/proc", "/proc"]
    arguments += ["--dev", "/dev",
                  "--size", str(SHM_BYTES), "--tmpfs", "/dev/shm",
                  "--size", str(TMPFS_BYTES), "--tmpfs", "/tmp",
                  "--size", str(TMPFS_BYTES), "--tmpfs", HOME]
    arguments += binds
    return arguments + ["--chdir", folder,
                        # Only the bounded /tmp, home and /dev/shm and the caller's writable
                        # binds stay writable: bubblewrap's own root and /dev are in memory
                        # without a bound.
                        "--remount-ro", "/dev", "--remount-ro", "/"]


def become_unprivileged() -> None:
    """In a child before exec, when the tool runs as root: never root inside, so that nothing
    inside reads or changes the grader's files; the files it must own were handed over."""
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(UNPRIVILEGED)
        os.setuid(UNPRIVILEGED)


def system_folder(path: str) -> bool:
    """Whether the path lies in a folder the sandbox shows anyway (/usr, /etc, /lib...)."""
    real = os.path.realpath(path)
    return any(os.path.commonpath([real, os.path.realpath(place)]) == os.path.realpath(place)
               for place in SYSTEM + SYSTEM_LINKS if os.path.exists(place))
