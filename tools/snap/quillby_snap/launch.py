"""How the program is started: what its sandbox is shown (a copy of its folder, its X socket
and cookie, its drawing log, its sound device's configuration and recording), the command line
that starts the supervisor around it, and the environment it sees."""

import dataclasses
import os
import shutil
import sys
from collections.abc import Mapping, Sequence

from . import recording, sandbox, staging
from .control_groups import ControlGroups
from .limits import MIB, Limits
from .supervisor import SUPERVISOR

FOLDER = "/program"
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
    return Staged(folder, left_out, holds_home)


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


def sandboxed_command(launch: Launch, staged: str, report: int) -> list[str]:
    """The run's own binds on the sandbox policy, then the supervisor and the program."""
    socket = "/tmp/.X11-unix/X" + launch.display.lstrip(":").split(".")[0]
    binds = ["--dir", "/tmp/.X11-unix", "--ro-bind", socket, socket,
             "--ro-bind", os.path.join(staged, "Xauthority"), AUTHORITY,
             "--ro-bind", os.path.join(staged, "program"), FOLDER]
    if launch.trace:
        binds += ["--bind", os.path.join(staged, "drawing.jsonl"), TRACE]
    if launch.sound:
        binds += ["--ro-bind", os.path.join(staged, recording.CONFIGURATION), SOUND_CONFIGURATION,
                  "--bind", os.path.join(staged, recording.RECORDING), SOUND]
    arguments = sandbox.bubblewrap(binds, FOLDER, launch.fresh_proc)
    arguments += ["/usr/bin/python3", "-I", "-S", "-c", SUPERVISOR, str(report)]
    arguments += limit_arguments(launch, count=True)
    name = os.path.basename(launch.command[0])
    return arguments + ["--", os.path.join(FOLDER, name)] + list(launch.command[1:])


def plain_command(launch: Launch, report: int) -> list[str]:
    """The supervisor and the program with the tool's own rights; its sound device records
    into the run's own folder."""
    if launch.sound:
        recording.prepare(launch.workdir, os.path.join(launch.workdir, recording.RECORDING))
    return ([sys.executable, "-I", "-S", "-c", SUPERVISOR, str(report)] +
            limit_arguments(launch, count=False) + ["--"] + list(launch.command))


def limit_arguments(launch: Launch, count: bool) -> list[str]:
    limits, groups = launch.limits, launch.groups
    address = 0 if groups.memory else limits.memory * MIB
    # The supervisor and bubblewrap's init are in the count too.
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
