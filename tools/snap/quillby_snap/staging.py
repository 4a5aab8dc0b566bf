"""What a sandbox is shown of a folder: a bounded copy, made without following a link out of
it or blocking on a file that is not plain, handed to the unprivileged user."""

import os
import shutil
import stat
from collections.abc import Sequence

from .limits import MIB

COPY_BYTES = 16 * MIB
COPY_ENTRIES = 4096


def copy_folder(source: str, target: str, program: str, skip: Sequence[str],
                program_only: bool = False) -> tuple[int, int]:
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
    skipped = {os.path.realpath(folder) for folder in skip}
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
                    if os.path.realpath(entry.path) in skipped:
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
    return left_out[0], left_out[1]


def copy_plain_file(path: str, destination: str, size: int) -> int:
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


def hand_over(path: str, uid: int) -> None:
    """Gives the staged files to the unprivileged user the program runs as."""
    for folder, folders, files in os.walk(path):
        os.chown(folder, uid, uid)
        for name in folders + files:
            os.chown(os.path.join(folder, name), uid, uid, follow_symlinks=False)
