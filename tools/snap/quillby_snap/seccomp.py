"""A seccomp filter assembled by hand: a classic BPF program over the system call's number and
one of its arguments, for the processor the tool runs on. A call of another ABI (32-bit
calls, x32) ends the process: their numbers are not the ones the rules name."""

import ctypes
import struct
import sys
from dataclasses import dataclass

from . import kernel

PR_SET_SECCOMP = 22
SECCOMP_MODE_FILTER = 2
RET_KILL_PROCESS = 0x80000000
RET_ERRNO = 0x00050000
RET_ALLOW = 0x7FFF0000
EPERM, ENOSYS = 1, 38
AF_UNIX = 1
# Every namespace flag that clone takes; CLONE_NEWTIME shares its bit with the exit signal
# there, and is refused through unshare and clone3 instead.
NAMESPACE_FLAGS = 0x00020000 | 0x02000000 | 0x04000000 | 0x08000000 | 0x10000000 | \
    0x20000000 | 0x40000000

# BPF opcodes: load a word of seccomp_data, compare, test bits, return.
LOAD, JUMP_EQUAL, JUMP_AT_LEAST, JUMP_BITS, RETURN = 0x20, 0x15, 0x35, 0x45, 0x06
NUMBER_AT, ARCHITECTURE_AT, ARGUMENTS_AT = 0, 4, 16


@dataclass(frozen=True)
class Architecture:
    audit: int  # AUDIT_ARCH_*, as seccomp_data.arch gives it
    calls: dict[str, int]
    foreign_from: int | None = None  # numbers from here on belong to another ABI (x32)


ARCHITECTURES = {
    "x86_64": Architecture(0xC000003E, {
        "socket": 41, "socketpair": 53, "clone": 56, "ptrace": 101, "unshare": 272,
        "setns": 308, "process_vm_readv": 310, "process_vm_writev": 311,
        "io_uring_setup": 425, "clone3": 435}, foreign_from=0x40000000),
    "aarch64": Architecture(0xC00000B7, {
        "unshare": 97, "ptrace": 117, "socket": 198, "socketpair": 199, "clone": 220,
        "setns": 268, "process_vm_readv": 270, "process_vm_writev": 271,
        "io_uring_setup": 425, "clone3": 435}),
}


class Unsupported(Exception):
    """No filter can be made for this processor."""


@dataclass(frozen=True)
class Rule:
    """Refuses a system call with `errno`: every call, or only those whose argument number
    `argument` has a bit of `mask` set, or (with `unless`) is anything but that value."""

    call: str
    errno: int = EPERM
    argument: int | None = None
    mask: int = 0
    unless: int | None = None


def refused(*calls: str, errno: int = EPERM) -> list[Rule]:
    return [Rule(call, errno) for call in calls]


def container_rules() -> list[Rule]:
    """No network but local sockets, no tracing of other processes, no new namespaces.
    io_uring is refused as well, since its requests make sockets without the socket call;
    clone3 says "not implemented", as Docker's profile does, so that the C library falls
    back to clone, whose flags a filter can see."""
    return [Rule("socket", argument=0, unless=AF_UNIX),
            Rule("socketpair", argument=0, unless=AF_UNIX),
            *refused("ptrace", "process_vm_readv", "process_vm_writev", "unshare", "setns",
                     "io_uring_setup"),
            Rule("clone", argument=0, mask=NAMESPACE_FLAGS),
            Rule("clone3", ENOSYS)]


def instruction(code: int, k: int, true: int = 0, false: int = 0) -> bytes:
    return struct.pack("=HBBI", code, true, false, k & 0xFFFFFFFF)


def argument_at(index: int) -> int:
    """Where the low 32 bits of an argument lie in seccomp_data."""
    return ARGUMENTS_AT + 8 * index + (4 if sys.byteorder == "big" else 0)


def assemble(rules: list[Rule], architecture: Architecture) -> bytes:
    """The filter's BPF program. Each rule is a block that starts and ends with the call's
    number in the accumulator; a call no rule refuses is allowed."""
    code = [instruction(LOAD, ARCHITECTURE_AT),
            instruction(JUMP_EQUAL, architecture.audit, 1, 0),
            instruction(RETURN, RET_KILL_PROCESS),
            instruction(LOAD, NUMBER_AT)]
    if architecture.foreign_from is not None:
        code += [instruction(JUMP_AT_LEAST, architecture.foreign_from, 0, 1),
                 instruction(RETURN, RET_KILL_PROCESS)]
    for rule in rules:
        number = architecture.calls.get(rule.call)
        if number is None:
            raise Unsupported(f"the filter knows no system call {rule.call} on this processor")
        refusal = instruction(RETURN, RET_ERRNO | rule.errno)
        if rule.argument is None:
            code += [instruction(JUMP_EQUAL, number, 0, 1), refusal]
            continue
        if rule.unless is not None:
            test = instruction(JUMP_EQUAL, rule.unless, 1, 0)
        else:
            test = instruction(JUMP_BITS, rule.mask, 0, 1)
        code += [instruction(JUMP_EQUAL, number, 0, 4),
                 instruction(LOAD, argument_at(rule.argument)), test, refusal,
                 instruction(LOAD, NUMBER_AT)]
    code.append(instruction(RETURN, RET_ALLOW))
    return b"".join(code)


def for_this_machine(rules: list[Rule]) -> bytes:
    """The program for the running processor; Unsupported when the filter does not know it."""
    architecture = ARCHITECTURES.get(kernel.machine())
    if architecture is None:
        known = " and ".join(sorted(ARCHITECTURES))
        raise Unsupported(f"no seccomp filter for this processor ({kernel.machine()}); "
                          f"the filter knows {known}")
    return assemble(rules, architecture)


class _Program(ctypes.Structure):
    _fields_ = [("length", ctypes.c_ushort), ("filter", ctypes.c_void_p)]


def install(program: bytes) -> None:
    """Applies the filter to this process and all it starts. Needs no_new_privs first, or
    CAP_SYS_ADMIN (as Docker's runtime has when it installs its own)."""
    code = ctypes.create_string_buffer(program, len(program))
    header = _Program(len(program) // 8, ctypes.addressof(code))
    kernel.prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, ctypes.addressof(header),
                 what="seccomp filter")
