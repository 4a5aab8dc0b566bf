"""How the program is started: what its sandbox is shown (a copy of its folder, its X socket
and cookie, its drawing log, its sound device's configuration and recording), the command line
that starts the supervisor around it, the environment it sees, and what is kept of what it
wrote."""

import contextlib
import dataclasses
import os
import shutil
import sys
from collections.abc import Mapping, Sequence

from . import recording, sandbox, staging, written
from .control_groups import ControlGroups
from .limits import MIB, Limits
from .supervisor import SUPERVISOR
from .xserver import socket_path

FOLDER = "/program"  # the working folder: in memory, bounded, the folder's copy in it
SOURCE = "/run/quillby/folder"  # the folder's copy, read-only, that the supervisor copies in
WRITTEN = "written"  # in the run's folder: what the program wrote in its working folder
WRITTEN_BYTES = 64 * MIB  # what it may write there beyond the copy, and what is kept
PAGE = 4096  # what an entry of the copy takes in memory at least
AUTHORITY = "/run/quillby/Xauthority"
TRACE = "/run/quillby/drawing.jsonl"
SOUND_CONFIGURATION = "/run/quillby/asound.conf"
SOUND = "/run/quillby/sound.wav"
PASSED = ("LANG", "QUILLBY_HINTS")


@dataclasses.dataclass(frozen=True)
class Staged:
    """The files staged for the sandbox, and what the copy of the folder left out."""

    folder: str
    left_out: tuple[int, int]
    holds_home: bool
    size: int  # what the copy takes in memory, each entry a page at least

    @property
    def written(self) -> str:
        """The folder the supervisor keeps what the program wrote in."""
        return os.path.join(self.folder, WRITTEN)


@dataclasses.dataclass(frozen=True)
class Launch:
    """What the program is started with."""

    command: Sequence[str]
    display: str
    authority: str
    limits: Limits
    groups: ControlGroups
    sandboxed: bool
    variables: Mapping[str, str]
    workdir: str
    skip: Sequence[str]
    trace: "str | None"
    # Where what the program played goes once it is gone (the run folder's sound.wav).
    sound: "str | None" = None
    # False where the kernel refuses a fresh /proc: the machine's is shown read-only.
    fresh_proc: bool = True
    # Container mode: no namespaces, the program confined as a user of its own.
    contained: bool = False


def stage(launch: Launch) -> Staged:
    """The files the sandbox sees besides the system: the folder's copy and the cookie."""
    folder = os.path.join(launch.workdir, "sandbox")
    os.mkdir(folder, 0o700)
    program = launch.command[0]
    home_folder = os.path.dirname(os.path.abspath(program))
    # A folder that holds your home is not shown, and a system folder is there anyway: the
    # program alone is copied.
    home = os.path.realpath(os.path.expanduser("~"))
    real = os.path.realpath(home_folder)
    holds_home = os.path.commonpath([home, real]) == real
    left_out = staging.copy_folder(home_folder, os.path.join(folder, "program"), program,
                                   list(launch.skip) + [launch.workdir],
                                   holds_home or sandbox.system_folder(home_folder))
    shutil.copyfile(launch.authority, os.path.join(folder, "Xauthority"))
    if launch.trace:
        open(os.path.join(folder, "drawing.jsonl"), "w").close()
    if launch.sound:
        recording.prepare(folder, SOUND)
    os.mkdir(os.path.join(folder, WRITTEN), 0o700)
    size = 0
    for place, folders, files in os.walk(os.path.join(folder, "program")):
        size += PAGE * (1 + len(folders) + len(files))
        size += sum(os.lstat(os.path.join(place, name)).st_size for name in files)
    return Staged(folder, left_out, holds_home, size)


def keep_written(staged: Staged, out: str) -> None:
    """Moves what the supervisor kept of the program's writing (plain files and folders, as
    bounded as it made them) into the run's folder; nothing when it kept nothing."""
    source, kept = staged.written, os.path.join(out, WRITTEN)
    # What an earlier run in the same folder kept is not this one's.
    if os.path.isdir(kept) and not os.path.islink(kept):
        shutil.rmtree(kept)
    if not os.listdir(source):
        return
    os.mkdir(kept, 0o755)
    with contextlib.ExitStack() as held:
        given = os.open(source, written.DIRECTORY)
        held.callback(os.close, given)
        target = os.open(kept, written.DIRECTORY)
        held.callback(os.close, target)
        written.keep(given, target, WRITTEN_BYTES, set())


def hand_over(launch: Launch, staged: Staged) -> None:
    """Run by root, gives the staged files to nobody, whom the program runs as: never root."""
    if os.geteuid() != 0:
        return
    try:
        staging.hand_over(staged.folder, sandbox.UNPRIVILEGED)
    except OSError as problem:
        raise sandbox.SandboxError(f"cannot give the program's files to user "
                                   f"{sandbox.UNPRIVILEGED}: {problem.strerror}")
    os.chmod(launch.workdir, 0o711)


def sandboxed_command(launch: Launch, staged: Staged, report: int, kept: int) -> list[str]:
    """The run's own binds and settings on the sandbox policy (the supervisor as the first
    process, a working folder in memory), then the supervisor and the program."""
    socket = socket_path(launch.display)
    binds = ["--as-pid-1", "--dir", "/tmp/.X11-unix", "--ro-bind", socket, socket,
             "--ro-bind", os.path.join(staged.folder, "Xauthority"), AUTHORITY,
             "--size", str(staged.size + WRITTEN_BYTES), "--tmpfs", FOLDER,
             "--ro-bind", os.path.join(staged.folder, "program"), SOURCE]
    if launch.trace:
        binds += ["--bind", os.path.join(staged.folder, "drawing.jsonl"), TRACE]
    if launch.sound:
        binds += ["--ro-bind", os.path.join(staged.folder, recording.CONFIGURATION),
                  SOUND_CONFIGURATION,
                  "--bind", os.path.join(staged.folder, recording.RECORDING), SOUND]
    arguments = sandbox.bubblewrap(binds, FOLDER, launch.fresh_proc)
    arguments += ["/usr/bin/python3", "-I", "-S", "-c", SUPERVISOR, str(report), str(kept),
                  str(WRITTEN_BYTES)]
    arguments += limit_arguments(launch, count=True) + [SOURCE]
    name = os.path.basename(launch.command[0])
    return arguments + ["--", os.path.join(FOLDER, name)] + list(launch.command[1:])


def plain_command(launch: Launch, report: int) -> list[str]:
    """The supervisor and the program with the tool's own rights, in the tool's folder; its
    sound device records into the run's own folder."""
    if launch.sound:
        recording.prepare(launch.workdir, os.path.join(launch.workdir, recording.RECORDING))
    return ([sys.executable, "-I", "-S", "-c", SUPERVISOR, str(report), "-1", "0"] +
            limit_arguments(launch, count=False) + ["-", "--"] + list(launch.command))


def limit_arguments(launch: Launch, count: bool) -> list[str]:
    limits, groups = launch.limits, launch.groups
    address = 0 if groups.memory else limits.memory * MIB
    # The supervisor and bubblewrap are in the count too.
    processes = 0 if groups.pids or not launch.sandboxed else limits.processes + 2
    return [str(max(1, int(limits.cpu + 0.999))), str(address), str(processes),
            str(limits.file_size * MIB), "count" if count else "none"]


def environment(launch: Launch) -> dict[str, str]:
    if launch.sandboxed:
        variables = {"DISPLAY": launch.display, "XAUTHORITY": AUTHORITY, "HOME": sandbox.HOME,
                     "PATH": sandbox.PATH, "LANG": os.environ.get("LANG", "C.UTF-8")}
        for name in PASSED:
            if name in os.environ:
                variables[name] = os.environ[name]
    else:
        variables = dict(os.environ, DISPLAY=launch.display, XAUTHORITY=launch.authority)
    variables.update(launch.variables)
    if launch.trace:
        variables["QUILLBY_TRACE"] = TRACE if launch.sandboxed else launch.trace
    if launch.sound:
        variables["ALSA_CONFIG_PATH"] = (SOUND_CONFIGURATION if launch.sandboxed else
                                         os.path.join(launch.workdir, recording.CONFIGURATION))
    return variables
