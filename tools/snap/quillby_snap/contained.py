"""A run in container mode, where no namespace can be made: the program runs as a slot's user
of its own, confined between fork and exec, straight under the tool, which is then its
supervisor. Its files are staged as for the sandbox, in a folder the tool keeps: the program
gets its copy, its cookie, its home and /tmp and the files it writes (the drawing log, the
recording), never a name in the folder itself, so the tool reads back only files it made.
What it made or changed in its copy is kept once its user has nothing left running, by the
keeper, run as that user, into the folder the tool keeps it in at the other levels."""

import contextlib
import dataclasses
import os
import stat
import subprocess
from collections.abc import Callable
from typing import Any

from . import confine, launch as launching, measure, recording, sandbox, sanitizers, staging
from . import written
from .launch import Launch, Staged
from .limits import MIB
from .options import RunOptions
from .processes import die_with_parent
from .program import Program, ProgramError
from .sandbox import SandboxError

HANDED = ("program", "home", "tmp", "Xauthority", "drawing.jsonl", recording.RECORDING)
KEEPING_SECONDS = 30.0
KEEPER = written.program(written.KEEPER)


class Contained:
    """One run's slot, held from staging until the run's user has nothing left running."""

    def __init__(self, launch: Launch) -> None:
        self.launch = launch
        self.hold = contextlib.ExitStack()
        # The first free slot: the runs of one grade, and of other tools here, hold others.
        self.uid = confine.ids(self.hold.enter_context(confine.claimed_slot()))
        self.folder = ""
        self.ours: list[written.Identity] = []  # the plain files of the copy as staged
        # What was kept of what the program wrote (entries, bytes, left out), or why not.
        self.kept: "tuple[int, int, int] | str | None" = None

    def stage(self) -> Staged:
        """Stages the files, each the program may write handed to the run's user."""
        staged = launching.stage(self.launch)
        folder = self.folder = staged.folder
        self.ours = identities(os.path.join(folder, "program"))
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

    def confinement(self, then: Callable[[], None]) -> Callable[[], None]:
        limits, groups, folder = self.launch.limits, self.launch.groups, self.folder
        writable = [os.path.join(folder, name) for name in ("program", "home", "tmp")]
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
        if sanitizers.shadow_runtime(launch.command[0]) == "AddressSanitizer":
            # LeakSanitizer stops the program's threads with ptrace at its end, which the
            # filter refuses: its check would end every such program with status 1.
            given = variables.get("ASAN_OPTIONS")
            variables["ASAN_OPTIONS"] = f"{given}:detect_leaks=0" if given else "detect_leaks=0"
        if launch.trace:
            variables["QUILLBY_TRACE"] = os.path.join(folder, "drawing.jsonl")
        if launch.sound:
            variables["ALSA_CONFIG_PATH"] = os.path.join(folder, recording.CONFIGURATION)
        return variables

    def running(self) -> int:
        return len(confine.processes_of(self.uid))

    def end(self) -> bool:
        """Ends every process of the run's user, keeps what the program wrote (once), then
        frees the slot; False when some would not end."""
        ended = confine.kill_user(self.uid)
        if self.kept is None and self.folder:
            self.kept = self.keep() if ended else "processes of the run's user would not end"
        self.hold.close()
        return ended

    def keep(self) -> "tuple[int, int, int] | str":
        """What the program made or changed in its copy, copied by the keeper as the run's
        user (so that it reads nothing the program could not, a hard link included) into
        the folder the tool keeps it in: the entries and bytes kept and those left out, or
        why nothing was kept. The slot is still held, so no other run has its user."""
        kept = os.path.join(self.folder, launching.WRITTEN)
        with contextlib.ExitStack() as held:
            try:
                source = os.open(os.path.join(self.folder, "program"), written.DIRECTORY)
                held.callback(os.close, source)
                os.chown(kept, self.uid, self.uid)
                # Closed again before the slot is freed: a later run of it has the same user.
                held.callback(os.chown, kept, os.geteuid(), os.getegid())
                target = os.open(kept, written.DIRECTORY)
                held.callback(os.close, target)
                result = subprocess.run(
                    ["/usr/bin/python3", "-I", "-S", "-c", KEEPER,
                     str(source), str(target), str(launching.WRITTEN_BYTES)],
                    input="".join(f"{i} {s} {t}\n" for i, s, t in self.ours),
                    env={"LANG": "C.UTF-8"}, cwd="/", capture_output=True, text=True,
                    pass_fds=(source, target), timeout=KEEPING_SECONDS,
                    preexec_fn=lambda: confine.become(self.uid))
            except (OSError, subprocess.SubprocessError) as problem:
                return str(problem)
        words = result.stdout.split()
        if result.returncode != 0 or len(words) != 3:
            said = result.stderr.strip().splitlines()
            return said[-1] if said else f"the keeper ended with status {result.returncode}"
        return int(words[0]), int(words[1]), int(words[2])


def identities(folder: str) -> list[written.Identity]:
    """The plain files of the staged copy, which the keeper tells from those the program
    made or changed."""
    found = []
    for place, _, files in os.walk(folder):
        for name in files:
            status = os.lstat(os.path.join(place, name))
            if stat.S_ISREG(status.st_mode):
                found.append(written.identity(status))
    return found



class ContainedProgram(Program):
    """The program in container mode: as Program, with the tool as its supervisor."""

    def __init__(self, launch: Launch) -> None:
        super().__init__(launch)
        self.slot: "Contained | None" = None
        # Where the preparation says why it failed: read, write.
        self.refusal: "tuple[int, int] | None" = None

    def _command(self, report: int) -> tuple[list[str], "str | None", "int | None"]:
        slot = self.slot = Contained(self.launch)
        staged = self.staged = slot.stage()
        self.copy_left_out, self.holds_home = staged.left_out, staged.holds_home
        self.uid = slot.uid
        return (*slot.command(), None)

    def _settings(self, report: int, kept: "int | None"
                  ) -> tuple[Callable[[], None], dict[str, str], tuple[int, ...]]:
        """The confinement, after the control groups are joined as root; why a step was
        refused goes to a pipe of its own first, as the exception that follows loses it."""
        assert self.slot is not None
        parent = os.getpid()
        try:
            confined = self.slot.confinement(lambda: die_with_parent(parent))
        except confine.ConfineError as problem:
            raise SandboxError(f"container mode {problem}")
        self.refusal = os.pipe()
        failing = self.refusal[1]

        def prepare() -> None:
            self.launch.groups.join()
            try:
                confined()
            except confine.ConfineError as problem:
                os.write(failing, str(problem).encode()[:1000])
                raise

        # Once the exec has gone through, the program has started: no supervisor says so.
        self.status = b"started\n"
        return prepare, self.slot.environment(), ()

    def start(self, timeout: float) -> tuple[int, int]:
        try:
            return super().start(timeout)
        except (ProgramError, SandboxError):
            said = self._refused()
            self.end()
            if said:
                raise SandboxError(f"container mode {said}")
            raise
        finally:
            self._refused()

    def _refused(self) -> str:
        """What the preparation wrote before it failed ("" once the exec went through, which
        closed the child's end); closes the pipe."""
        if self.refusal is None:
            return ""
        read_end, write_end = self.refusal
        self.refusal = None
        os.close(write_end)
        with os.fdopen(read_end, "rb") as said:
            return said.read(1000).decode(errors="replace")

    def _ended(self, process: "subprocess.Popen[bytes]", status: int, usage: Any) -> None:
        super()._ended(process, status, usage)
        self.left = self.slot.running() if self.slot else 0
        self.returncode = os.waitstatus_to_exitcode(status)

    def running_processes(self) -> int:
        groups = self.launch.groups
        if groups.pids:
            return len(groups.members())
        return self.slot.running() if self.slot else 0

    def _ask_supervisor(self) -> bool:
        return False  # the tool itself is the supervisor

    def keep_written(self, out: str) -> "str | None":
        """As at the other levels, from what the keeper kept once the program was ended."""
        kept = self.slot.kept if self.slot else None
        if isinstance(kept, str):
            return f"cannot keep what the program wrote in {out}: {kept}"
        if kept is not None:
            self.written = kept
        return super().keep_written(out)

    def kill(self) -> None:
        """Ends the program, then every process of the run's user, and frees the slot."""
        with self.lock:
            super().kill()
            self.end()

    def end(self) -> None:
        if self.slot is not None:
            self.slot.end()


def at_level(level: str, launch: Launch) -> Program:
    """The program of a run at its isolation level: container mode's own, or bubblewrap's
    (with the machine's /proc where a fresh one is refused), or the plain one."""
    if level == "container":
        return ContainedProgram(dataclasses.replace(launch, contained=True))
    return Program(dataclasses.replace(launch, fresh_proc=level != "shared-proc"))


def noted(level: str) -> list[str]:
    """What a run's summary line says of its isolation: nothing for the full sandbox."""
    return ["not sandboxed"] if level == "none" else [] if level == "full" else \
        [f"isolation {level}"]


def record(options: RunOptions, program: "Program | None") -> dict[str, Any]:
    """snap.json's isolation: the level chosen, and what held the program."""
    held = measure.isolation(program, program.launch.groups) if program else \
        {"sandbox": "bubblewrap" if options.sandbox else None}
    return {**options.isolation, **held}
