"""What a sandbox is shown of a folder: a copy bounded in bytes, entries and time, made
without following a link out of the folder or blocking on a file that is not plain; and the
temporary folders such copies are staged in, removed on every way out."""

import contextlib
import dataclasses
import os
import shutil
import stat
import tempfile
import time
from collections.abc import Callable, Iterator, Sequence

from .limits import MIB, size
from .names import shown

COPY_BYTES = 16 * MIB
COPY_ENTRIES = 4096
COPY_SECONDS = 30.0
# Whether a copy keeps a link, given its place in the folder and what it names.
Links = Callable[[str, str], bool]


@dataclasses.dataclass
class Budget:
    """What a copy may still take, and what it left out."""

    bytes: int = COPY_BYTES
    entries: int = COPY_ENTRIES
    deadline: float = dataclasses.field(default_factory=lambda: time.monotonic() + COPY_SECONDS)
    stopping: Callable[[], bool] = lambda: False
    left_bytes: int = 0
    left_entries: int = 0

    def over(self) -> bool:
        return time.monotonic() > self.deadline or self.stopping()


@dataclasses.dataclass(frozen=True)
class Submission:
    """A student's folder as staged for the build: the .cpp files copied, and why the others
    were not."""

    sources: tuple[str, ...]
    passed_over: tuple[str, ...]


def any_link(place: str, target: str) -> bool:
    return True


def link_inside(place: str, target: str) -> bool:
    """Whether a link at place (relative to the folder) names something inside the folder."""
    if os.path.isabs(target):
        return False
    named = os.path.normpath(os.path.join(os.path.dirname(place), target))
    return named != ".." and not named.startswith("../")


def copy_folder(source: str, target: str, program: str, skip: Sequence[str],
                program_only: bool = False) -> tuple[int, int]:
    """Copies the program's folder: the program itself (through a symbolic link too, since
    the teacher named it), then, unless program_only, the rest breadth first, symbolic links
    as links, up to COPY_BYTES and COPY_ENTRIES, leaving out the folders in skip, anything
    that is not a plain file, folder or link, and whatever is mounted from another file
    system (a /proc mounted below the folder would never end). Returns how many bytes and
    entries were left out."""
    make_folder(target)
    name = os.path.basename(program)
    shutil.copyfile(program, os.path.join(target, name))
    os.chmod(os.path.join(target, name), 0o755)
    budget = Budget()
    if not program_only:
        copy_contents(source, target, budget, any_link, leave={name},
                      skip={os.path.realpath(folder) for folder in skip})
    return budget.left_bytes, budget.left_entries


def copy_submission(source: str, target: str, stopping: Callable[[], bool]) -> Submission:
    """Copies a student's folder for the build: first the .cpp files directly in it that are
    plain files, within the budget, then the rest; links only where they name something
    inside the folder. A .cpp that is a link or not a plain file is never built."""
    make_folder(target)
    budget = Budget(stopping=stopping)
    sources, passed_over = [], []
    for entry in listing(source):
        if not entry.name.endswith(".cpp") or entry.name.startswith("."):
            continue
        status = entry.stat(follow_symlinks=False)
        if stat.S_ISLNK(status.st_mode):
            passed_over.append(f"{shown(entry.name)} is a link")
        elif not stat.S_ISREG(status.st_mode):
            passed_over.append(f"{shown(entry.name)} is not a plain file")
        elif status.st_size > budget.bytes:
            passed_over.append(f"{shown(entry.name)} is larger than {size(COPY_BYTES)}")
        elif budget.entries <= 0:
            passed_over.append(f"{shown(entry.name)} is past the first {COPY_ENTRIES} files")
        elif copy_entry(entry, os.path.join(target, entry.name), status, budget):
            budget.entries -= 1
            sources.append(entry.name)
        else:
            passed_over.append(f"{shown(entry.name)} could not be copied in time")
    copy_contents(source, target, budget, link_inside, leave=set(sources), skip=set())
    return Submission(tuple(sources), tuple(passed_over))


def listing(folder: str) -> list[os.DirEntry[str]]:
    with os.scandir(folder) as entries:
        return sorted(entries, key=lambda entry: entry.name)


def copy_contents(source: str, target: str, budget: Budget, links: Links, leave: set[str],
                  skip: set[str]) -> None:
    """Copies what the folder holds, breadth first, within the budget (what is left out is
    counted in it): plain files, folders and the links that links keeps; never the names in
    leave at the top, the folders in skip, or what another file system holds."""
    queue = [("", source)]
    device = os.stat(source).st_dev
    while queue:
        relative, folder = queue.pop(0)
        try:
            entries = listing(folder)
        except OSError:
            continue
        for entry in entries:
            inside = os.path.join(relative, entry.name)
            if inside in leave:
                continue
            destination = os.path.join(target, inside)
            try:
                status = entry.stat(follow_symlinks=False)
                regular = stat.S_ISREG(status.st_mode)
                if status.st_dev != device or budget.entries <= 0 or budget.over() or \
                        (regular and status.st_size > budget.bytes):
                    budget.left_bytes += status.st_size if regular else 0
                    budget.left_entries += 1
                    continue
                if stat.S_ISLNK(status.st_mode):
                    if not links(inside, os.readlink(entry.path)):
                        budget.left_entries += 1
                        continue
                    os.symlink(os.readlink(entry.path), destination)
                elif stat.S_ISDIR(status.st_mode):
                    if os.path.realpath(entry.path) in skip:
                        continue
                    make_folder(destination)
                    queue.append((inside, entry.path))
                elif not regular or not copy_entry(entry, destination, status, budget):
                    continue
                budget.entries -= 1
            except OSError:
                budget.left_entries += 1


def copy_entry(entry: os.DirEntry[str], destination: str, status: os.stat_result,
               budget: Budget) -> bool:
    """Copies a plain file within the budget, which it charges with the bytes; False when the
    time ran out first (nothing is then left of it, and it is counted as left out)."""
    copied = copy_plain_file(entry.path, destination, status.st_size, budget.over)
    if copied is None:
        budget.left_bytes += status.st_size
        budget.left_entries += 1
        return False
    budget.bytes -= copied
    os.chmod(destination, 0o755 if status.st_mode & 0o111 else 0o644)
    return True


def copy_plain_file(path: str, destination: str, size: int,
                    over: Callable[[], bool] = lambda: False) -> "int | None":
    """Copies at most size bytes of a plain file, never blocking on it or following a link;
    how many were copied, or None (and no copy) when over() said to stop first."""
    source = os.open(path, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW)
    try:
        if not stat.S_ISREG(os.fstat(source).st_mode):
            raise OSError(f"{path} is not a plain file")
        copied, stopped = 0, False
        with open(destination, "wb") as target:
            while copied < size and not stopped:
                stopped = over()
                chunk = b"" if stopped else os.read(source, min(1 << 20, size - copied))
                if not chunk:
                    break
                target.write(chunk)
                copied += len(chunk)
        if stopped:
            os.unlink(destination)
            return None
        return copied
    finally:
        os.close(source)


def make_folder(path: str) -> None:
    """A folder the unprivileged user may read, whatever the tool's umask."""
    os.mkdir(path)
    os.chmod(path, 0o755)


def hand_over(path: str, uid: int) -> None:
    """Gives the staged files to the unprivileged user the program runs as."""
    for folder, folders, files in os.walk(path):
        os.chown(folder, uid, uid)
        for name in folders + files:
            os.chown(os.path.join(folder, name), uid, uid, follow_symlinks=False)


@contextlib.contextmanager
def temporary_folder(kind: str) -> Iterator[str]:
    """A folder of the tool's own in the temporary folder, which the unprivileged user may
    pass through but not list; removed on every way out. Its name carries the tool's pid, so
    that what a killed tool left is known for its own (processes.left_by_gone_tools)."""
    folder = tempfile.mkdtemp(prefix=f"quillby-snap-{os.getpid()}-{kind}-")
    try:
        os.chmod(folder, 0o711)
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def passable(path: str) -> bool:
    """Whether every folder from / down to path lets anyone pass through it."""
    real = os.path.realpath(path)
    while True:
        try:
            if not os.stat(real).st_mode & stat.S_IXOTH:
                return False
        except OSError:
            return False
        if real == os.path.dirname(real):
            return True
        real = os.path.dirname(real)


def reachable_temporary_folder() -> None:
    """Run as root, the tool stages what a sandbox sees in the temporary folder, and
    bubblewrap, run as the unprivileged user, must reach it: where TMPDIR lies below a folder
    that user cannot pass (as `mktemp -d` makes), the system's own /tmp (or /var/tmp) is
    used instead, by this process and the runs it starts."""
    if os.geteuid() != 0 or passable(tempfile.gettempdir()):
        return
    for folder in ("/tmp", "/var/tmp"):
        if passable(folder) and os.access(folder, os.W_OK):
            tempfile.tempdir = folder
            os.environ["TMPDIR"] = folder
            return
