"""The few kernel calls that Python's standard library lacks (prctl, unshare and raw system
calls), through the C library, each raising OSError with the kernel's errno. Pointers are
passed as addresses (ctypes.addressof), so that every argument is a plain integer."""

import ctypes
import os
import platform

_libc = ctypes.CDLL(None, use_errno=True)
_libc.syscall.restype = ctypes.c_long
_libc.prctl.restype = ctypes.c_int
_libc.unshare.argtypes = [ctypes.c_int]

PR_SET_NO_NEW_PRIVS = 38
CLONE_NEWUSER = 0x10000000


def machine() -> str:
    """The processor architecture as the kernel names it: x86_64, aarch64, ..."""
    return platform.machine()


def checked(result: int, what: str) -> int:
    """The call's result, or OSError naming what failed when it is -1."""
    if result == -1:
        number = ctypes.get_errno()
        raise OSError(number, f"{what}: {os.strerror(number)}")
    return result


def syscall(number: int, *arguments: int, what: str) -> int:
    """A raw system call with up to six integer arguments."""
    return checked(_libc.syscall(ctypes.c_long(number),
                                 *(ctypes.c_ulong(a & (1 << 64) - 1) for a in arguments)), what)


def prctl(option: int, *arguments: int, what: str) -> int:
    words = [ctypes.c_ulong(a) for a in (list(arguments) + [0, 0, 0, 0])[:4]]
    return checked(_libc.prctl(ctypes.c_int(option), *words), what)


def no_new_privileges() -> None:
    """From here on no exec can gain privileges (set-user-ID files, file capabilities)."""
    prctl(PR_SET_NO_NEW_PRIVS, 1, what="no_new_privs")


def unshare(flags: int) -> None:
    checked(_libc.unshare(flags), "unshare")
