"""Landlock, where the kernel has it: a ruleset that handles every file right (and TCP) this
ABI knows and allows only what the rules name beneath the given folders; once restricted, a
process and everything it starts keep to it."""

import ctypes
import os
import struct
from dataclasses import dataclass

from . import kernel

CREATE_RULESET, ADD_RULE, RESTRICT_SELF = 444, 445, 446  # the same on every processor
CREATE_RULESET_VERSION = 1
RULE_PATH_BENEATH = 1

EXECUTE, WRITE_FILE, READ_FILE, READ_DIR = 1 << 0, 1 << 1, 1 << 2, 1 << 3
REMOVE_DIR, REMOVE_FILE, MAKE_CHAR, MAKE_DIR = 1 << 4, 1 << 5, 1 << 6, 1 << 7
MAKE_REG, MAKE_SOCK, MAKE_FIFO, MAKE_BLOCK, MAKE_SYM = 1 << 8, 1 << 9, 1 << 10, 1 << 11, 1 << 12
REFER, TRUNCATE, IOCTL_DEV = 1 << 13, 1 << 14, 1 << 15
# The rights a rule on a file (not a folder) may carry.
FILE_RIGHTS = EXECUTE | WRITE_FILE | READ_FILE | TRUNCATE | IOCTL_DEV

READ = EXECUTE | READ_FILE | READ_DIR
# Reading and writing devices such as /dev/null, but making or removing nothing.
DEVICE = READ_FILE | WRITE_FILE | TRUNCATE | IOCTL_DEV
EVERYTHING = (1 << 16) - 1


def file_rights(abi: int) -> int:
    """The file rights an ABI version knows: 13 in version 1, then REFER, TRUNCATE and
    IOCTL_DEV in versions 2, 3 and 5."""
    rights = (1 << 13) - 1
    for version, right in ((2, REFER), (3, TRUNCATE), (5, IOCTL_DEV)):
        if abi >= version:
            rights |= right
    return rights


def version() -> int:
    """The kernel's Landlock ABI version; 0 where it has none (not built in, not enabled at
    boot, or refused by a seccomp filter)."""
    try:
        return kernel.syscall(CREATE_RULESET, 0, 0, CREATE_RULESET_VERSION, what="landlock")
    except OSError:
        return 0


@dataclass(frozen=True)
class Beneath:
    """Rights allowed beneath a path (a folder and all below it, or one file)."""

    path: str
    rights: int


def restrict(rules: list[Beneath], abi: int) -> None:
    """Restricts this process: only what the rules allow, of the rights this ABI handles;
    from ABI 4 on no TCP port can be bound or connected to either. A path that does not
    exist is left out. Needs no_new_privs first. OSError when the kernel refuses."""
    handled = file_rights(abi)
    if abi >= 4:
        attribute = struct.pack("=QQ", handled, 0b11)  # TCP bind and connect, none allowed
    else:
        attribute = struct.pack("=Q", handled)
    buffer = ctypes.create_string_buffer(attribute, len(attribute))
    ruleset = kernel.syscall(CREATE_RULESET, ctypes.addressof(buffer), len(attribute), 0,
                             what="landlock ruleset")
    try:
        for rule in rules:
            try:
                opened = os.open(rule.path, os.O_PATH | os.O_CLOEXEC)
            except FileNotFoundError:
                continue
            try:
                rights = rule.rights & handled
                if not os.path.isdir(rule.path):
                    rights &= FILE_RIGHTS
                beneath = ctypes.create_string_buffer(struct.pack("=Qi", rights, opened), 12)
                kernel.syscall(ADD_RULE, ruleset, RULE_PATH_BENEATH, ctypes.addressof(beneath),
                               0, what=f"landlock rule for {rule.path}")
            finally:
                os.close(opened)
        kernel.syscall(RESTRICT_SELF, ruleset, 0, what="landlock")
    finally:
        os.close(ruleset)
