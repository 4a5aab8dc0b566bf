"""The bounded walk that copies a folder into another, both open descriptors: folders and plain
files in the order of their names, never through a link, within a count of entries, bytes
and depth. Copying in, links are copied as links; copying out, only the plain files that are
not among those copied in (made or changed since), and no folder left empty.

Plain Python on the standard library alone, as its own text runs too: the supervisor starts
with it inside the sandbox (python3 -I -S -c), and in container mode the keeper, run as the
run's user once that user has nothing left running, keeps what the program wrote with it."""

import os
import stat

ENTRIES, DEPTH = 4096, 32
DIRECTORY = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW
PLAIN = os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK
# A plain file copied in, known by what it is: (inode, size, modification time).
Identity = tuple[int, int, int]


def identity(status: os.stat_result) -> Identity:
    return status.st_ino, status.st_size, status.st_mtime_ns


class Room:
    """What a copy may still take, what it left out, and what it copied in."""

    def __init__(self, entries: int, size: int, ours: "set[Identity] | None" = None) -> None:
        self.entries, self.bytes, self.left_out = entries, size, 0
        self.ours: set[Identity] = set() if ours is None else ours


def copy(source: int, target: int, out: bool, room: Room, depth: int = 0) -> None:
    """Copies below source into target. Of a folder, as many names as may be kept are read,
    and the rest counted: a folder of a million empty files costs no more than their count."""
    listed: list[str] = []
    with os.scandir(source) as entries:
        for entry in entries:
            if len(listed) < ENTRIES:
                listed.append(entry.name)
            else:
                room.left_out += 1
    for name in sorted(listed):
        try:
            copy_entry(name, os.stat(name, dir_fd=source, follow_symlinks=False), source,
                       target, out, room, depth)
        except OSError:
            room.left_out += 1


def copy_entry(name: str, status: os.stat_result, source: int, target: int, out: bool,
               room: Room, depth: int) -> None:
    mode = status.st_mode
    plain = stat.S_ISREG(mode) and not (out and identity(status) in room.ours)
    if not (stat.S_ISDIR(mode) or plain or stat.S_ISLNK(mode) and not out):
        return
    if room.entries <= 0 or depth >= DEPTH or plain and status.st_size > room.bytes:
        room.left_out += 1
        return
    room.entries -= 1
    if stat.S_ISLNK(mode):
        os.symlink(os.readlink(name, dir_fd=source), name, dir_fd=target)
    elif stat.S_ISDIR(mode):
        os.mkdir(name, 0o755, dir_fd=target)
        before = room.entries
        inner = os.open(name, DIRECTORY, dir_fd=source)
        try:
            outer = os.open(name, DIRECTORY, dir_fd=target)
            try:
                copy(inner, outer, out, room, depth + 1)
            finally:
                os.close(outer)
        finally:
            os.close(inner)
        if out and room.entries == before:
            os.rmdir(name, dir_fd=target)
            room.entries += 1
    else:
        copy_file(name, mode, source, target, out, room)


def copy_file(name: str, mode: int, source: int, target: int, out: bool, room: Room) -> None:
    given = os.open(name, PLAIN, dir_fd=source)
    try:
        if not stat.S_ISREG(os.fstat(given).st_mode):
            raise OSError(f"{name!r} is not a plain file")
        made = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW,
                       0o755 if mode & 0o111 and not out else 0o644, dir_fd=target)
        try:
            while room.bytes > 0:
                chunk = os.read(given, min(room.bytes, 1 << 20))
                if not chunk:
                    break
                os.write(made, chunk)
                room.bytes -= len(chunk)
            room.ours.add(identity(os.fstat(made)))
        finally:
            os.close(made)
    finally:
        os.close(given)


def keep(source: int, target: int, size: int, ours: set[Identity]) -> tuple[int, int, int]:
    """Copies out what was made or changed below source: the entries and bytes kept, and the
    entries left out."""
    room = Room(ENTRIES, size, ours)
    copy(source, target, True, room)
    return ENTRIES - room.entries, size - room.bytes, room.left_out


# The keeper's own arguments: SOURCE TARGET BYTES, the descriptors and what may be kept; on
# its standard input the identities copied in, one "INODE SIZE TIME" a line; it prints
# "ENTRIES BYTES LEFT".
KEEPER = """
import sys
known = {tuple(int(word) for word in line.split()) for line in sys.stdin if line.strip()}
print("%d %d %d" % keep(*(int(word) for word in sys.argv[1:4]), known))
"""


def program(body: str) -> str:
    """This module's text and then body, as one program for python3 -I -S -c."""
    with open(__file__, encoding="utf-8") as file:
        return file.read() + body
