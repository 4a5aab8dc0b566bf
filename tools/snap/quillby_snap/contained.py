"""A run in container mode, where no namespace can be made: the program runs as a slot's user
of its own, confined between fork and exec, straight under the tool, which is then its
supervisor. Its files are staged as for the sandbox, in a folder the tool keeps: the program
gets its copy, its cookie, its home and /tmp and the files it writes (the drawing log, the
recording), never a name in the folder itself, so the tool reads back only files it made."""

import contextlib
import os
from collections.abc import Callable

from . import confine, launch as launching, recording, sandbox, staging
from .launch import Launch, Staged
from .limits import MIB

HANDED = ("program", "home", "tmp", "Xauthority", "drawing.jsonl", recording.RECORDING)


class Contained:
    """One run's slot, held from staging until the run's user has nothing left running."""

    def __init__(self, launch: Launch) -> None:
        self.launch = launch
        self.hold = contextlib.ExitStack()
        # The first free slot: the runs of one grade, and of other tools here, hold others.
        self.uid = confine.ids(self.hold.enter_context(confine.claimed_slot()))
        self.folder = ""

    def stage(self) -> Staged:
        """Stages the files, each the program may write handed to the run's user."""
        staged = launching.stage(self.launch)
        folder = self.folder = staged.folder
        for name in ("home", "tmp"):
            os.mkdir(os.path.join(folder, name), 0o700)
        if self.launch.sound:
            recording.prepare(folder, os.path.join(folder, recording.RECORDING))
            os.chmod(os.path.join(folder, recording.CONFIGURATION), 0o644)
        for name in HANDED:
            path = os.path.join(folder, name)
            if os.path.isdir(path):
                staging.hand_over(path, self.uid)
            elif os.path.lexists(path):
                os.chown(path, self.uid, self.uid, follow_symlinks=False)
        # The run's user passes through, never lists or changes the folder or the one above.
        os.chmod(folder, 0o711)
        os.chmod(self.launch.workdir, 0o711)
        return staged

    def preparation(self, report: int, then: Callable[[], None]) -> Callable[[], None]:
        """The function for the child between fork and exec: the control groups joined as
        root, then the confinement, then `then`. Why a step was refused goes to the report
        first, as the exception that follows loses its message. ConfineError when no
        seccomp filter can be made here."""
        confined = self.confinement(then)

        def prepare() -> None:
            self.launch.groups.join()
            try:
                confined()
            except confine.ConfineError as problem:
                os.write(report, str(problem).encode()[:1000])
                raise

        return prepare

    def confinement(self, then: Callable[[], None]) -> Callable[[], None]:
        limits, groups, folder = self.launch.limits, self.launch.groups, self.folder
        writable = [os.path.join(folder, name) for name in ("home", "tmp")]
        writable += [os.path.join(folder, name) for name in ("drawing.jsonl", recording.RECORDING)
                     if os.path.exists(os.path.join(folder, name))]
        plan = confine.plan(self.uid - confine.UID_BASE,
                            cpu_seconds=max(1, int(limits.cpu + 0.999)),
                            address_bytes=0 if groups.memory else limits.memory * MIB,
                            processes=0 if groups.pids else limits.processes,
                            file_bytes=limits.file_size * MIB, readable=(folder,),
                            writable=tuple(writable))
        return confine.prepare(plan, then=then)

    def command(self) -> tuple[list[str], str]:
        """The program's command line, from its staged copy, and its working folder."""
        copy = os.path.join(self.folder, "program")
        name = os.path.basename(self.launch.command[0])
        return [os.path.join(copy, name)] + list(self.launch.command[1:]), copy

    def environment(self) -> dict[str, str]:
        """The cleared environment the sandbox gives, with the staged files' own paths."""
        launch, folder = self.launch, self.folder
        variables = {"DISPLAY": launch.display, "XAUTHORITY": os.path.join(folder, "Xauthority"),
                     "HOME": os.path.join(folder, "home"), "TMPDIR": os.path.join(folder, "tmp"),
                     "PATH": sandbox.PATH, "LANG": os.environ.get("LANG", "C.UTF-8")}
        variables.update({name: os.environ[name] for name in launching.PASSED
                          if name in os.environ})
        variables.update(launch.variables)
        if launch.trace:
            variables["QUILLBY_TRACE"] = os.path.join(folder, "drawing.jsonl")
        if launch.sound:
            variables["ALSA_CONFIG_PATH"] = os.path.join(folder, recording.CONFIGURATION)
        return variables

    def running(self) -> int:
        return len(confine.processes_of(self.uid))

    def end(self) -> bool:
        """Ends every process of the run's user, then frees the slot; False when some would
        not end."""
        ended = confine.kill_user(self.uid)
        self.hold.close()
        return ended


def refusal(report: int) -> str:
    """What the preparation wrote to the report before it failed; "" for nothing."""
    os.set_blocking(report, False)
    try:
        return os.read(report, 1000).decode(errors="replace")
    except OSError:
        return ""
