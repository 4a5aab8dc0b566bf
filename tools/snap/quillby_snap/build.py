"""A student's build for `grade`: the .cpp files of a bounded copy of the student's folder,
compiled with quillby-config's flags in the sandbox (the build's own binds on the one policy),
as nobody, with a cleared environment, within bounds on the compiler's time, memory,
processes, files and output; the program then has the copy's files beside it."""

import glob
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
from collections.abc import Callable, Sequence

from . import sandbox, staging
from .children import Children, run_logged
from .control_groups import ControlGroups
from .limits import MIB, size
from .names import one_line
from .steps import UsageError

COMPILE_SECONDS = 120
COMPILE_BYTES = 2048 * MIB
COMPILE_FILE_BYTES = 256 * MIB
COMPILE_PROCESSES = 32
LOG_BYTES = 64 * 1024  # of the compiler's output, kept in compile.log
Flags = tuple[list[str], list[str]]  # the compiler's, the linker's

# Runs in the build's sandbox with python3 -I -S -c: caps the processes (counted in the
# sandbox's own user namespace, so the build's alone) where no control group does, runs the
# compiler, and writes the program it made in the sandbox's bounded /tmp to the descriptor.
BUILDER = r"""
import os, resource, shutil, subprocess, sys
processes, descriptor = int(sys.argv[1]), int(sys.argv[2])
if processes:
    resource.setrlimit(resource.RLIMIT_NPROC, (processes, processes))
try:
    code = subprocess.call(sys.argv[4:])
except OSError as problem:
    print("cannot run the compiler %s: %s" % (sys.argv[4], problem.strerror), file=sys.stderr)
    sys.exit(127)
if code == 0:
    with open("/tmp/program", "rb") as built, os.fdopen(descriptor, "wb") as out:
        shutil.copyfileobj(built, out)
sys.exit(code if code >= 0 else 128 - code)
"""


def quillby_config() -> str:
    """quillby-config beside this tool once installed, else on the PATH."""
    here = os.path.dirname(os.path.realpath(sys.argv[0]))
    beside = os.path.join(here, "quillby-config")
    if os.path.isfile(beside) and os.access(beside, os.X_OK):
        return beside
    found = shutil.which("quillby-config")
    if found is None:
        raise UsageError("quillby-config is not installed beside quillby-snap or on the PATH")
    return found


def build_flags(config: str) -> Flags:
    """The compiler's and the linker's options for a program that includes <quillby.h>."""
    flags = []
    for option in ("--cflags", "--libs"):
        try:
            result = subprocess.run([config, option], capture_output=True, text=True,
                                    timeout=30)
        except (OSError, subprocess.TimeoutExpired) as problem:
            raise UsageError(f"cannot run {config}: {problem}")
        if result.returncode != 0:
            raise UsageError(f"{config} {option} failed: {result.stderr.strip()}")
        flags.append(shlex.split(result.stdout))
    return flags[0], flags[1]


def compiler_limits() -> None:
    """In the compiler's process before exec: bounds on its CPU time, memory and files, so
    that a source built to exhaust the machine cannot; never above a bound already set."""
    for limit, value in ((resource.RLIMIT_CPU, COMPILE_SECONDS),
                         (resource.RLIMIT_AS, COMPILE_BYTES),
                         (resource.RLIMIT_FSIZE, COMPILE_FILE_BYTES), (resource.RLIMIT_CORE, 0)):
        hard = resource.getrlimit(limit)[1]
        value = value if hard == resource.RLIM_INFINITY else min(value, hard)
        resource.setrlimit(limit, (value, value))


def stage_quillby(flags: Sequence[str], folder: str, tag: str) -> list[str]:
    """The flags with every folder outside the system that they name (Quillby's headers and
    library, installed under a home folder, say) copied into the staging folder, which the
    build's sandbox shows instead: only Quillby's own files of a library folder go."""
    staged = []
    for number, flag in enumerate(flags):
        kind, named = flag[:2], flag[2:]
        if kind not in ("-I", "-L") or not os.path.isdir(named) or \
                named.startswith(tuple(f + "/" for f in sandbox.SYSTEM)):
            staged.append(flag)
            continue
        copy = os.path.join(folder, f"{tag}{number}")
        if kind == "-I":
            shutil.copytree(named, copy, symlinks=False)
        else:
            os.mkdir(copy)
            for library in glob.glob(os.path.join(named, "libquillby*")):
                shutil.copy(library, copy)
        staged.append(kind + "/quillby/" + os.path.basename(copy))
    return staged


def environment() -> dict[str, str]:
    """The sandboxed build's environment, cleared as the run's is: none of the grader's own
    variables reach the compiler, nor what a source makes of it."""
    return {"PATH": sandbox.PATH, "HOME": "/tmp", "TMPDIR": "/tmp",
            "LANG": os.environ.get("LANG", "C.UTF-8")}


def first_error(log: str) -> str:
    """The compiler's (or the linker's) first error line, else its first line."""
    lines = [line for line in log.splitlines() if line.strip()]
    for line in lines:
        if re.search(r"\berror\b|undefined reference|multiple definition", line):
            return line.strip()
    return lines[0].strip() if lines else "the compiler failed without a message"


def as_file(name: str) -> str:
    """A source's name as the compiler driver takes it for a file, never an option or a file
    of options (-B.cpp, @flags.cpp): those are given as ./name, which the compiler's
    messages then show; other names as they are."""
    return f"./{name}" if name.startswith(("-", "@")) else name


def compile_log(kept: bytes, dropped: int, passed_over: Sequence[str]) -> bytes:
    """compile.log: what was left out of the build, then the compiler's output as kept."""
    notes = f"quillby-snap: left out: {'; '.join(passed_over)}\n" if passed_over else ""
    cut = f"\n… ({size(dropped)} more of the compiler's output, not kept)\n" if dropped else ""
    return notes.encode() + kept + cut.encode()


def build(home: str, run: str, flags: Flags, sandboxed: bool, children: Children,
          student: str) -> "str | None":
    """Builds the .cpp files of the student's folder home into run/build/program, with a copy
    of the folder's files beside it (a program reads its data from its working folder): None
    when built, else why not. The compiler sees only a bounded copy of the folder, and in
    the sandbox writes to a bounded /tmp of its own."""
    os.makedirs(os.path.join(run, "build"))
    with staging.temporary_folder("build") as folder:
        sources = os.path.join(folder, "sources")
        submission = staging.copy_submission(home, sources, children.stopping.is_set)
        passed_over = "; left out: " + "; ".join(submission.passed_over) \
            if submission.passed_over else ""
        if not submission.sources:
            return f"not built: no .cpp file in {student}{passed_over}"
        if children.stopping.is_set():
            return "not built: the grade was interrupted"
        staging.make_folder(os.path.join(folder, "quillby"))
        program = os.path.join(run, "build", "program")
        descriptor = os.open(program, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW,
                             0o755)
        groups = ControlGroups(COMPILE_BYTES, COMPILE_PROCESSES + 3)
        try:
            command, prepare, cwd, variables = compile_command(
                flags, folder, sources, [as_file(name) for name in submission.sources],
                sandboxed, groups, descriptor, program)
            try:
                code, kept, dropped = run_logged(command, COMPILE_SECONDS, children, LOG_BYTES,
                                                 prepare, cwd=cwd, env=variables,
                                                 pass_fds=(descriptor,))
            except (OSError, subprocess.SubprocessError) as problem:
                code, kept, dropped = 1, f"cannot run the compiler: {problem}".encode(), 0
            out_of_memory = groups.memory_exceeded()
        finally:
            os.close(descriptor)
            groups.close()
        with open(os.path.join(run, "compile.log"), "wb") as log:
            log.write(compile_log(kept, dropped, submission.passed_over))
        if code == 0 and os.path.getsize(program) > 0:
            shutil.copytree(sources, os.path.join(run, "build"), symlinks=True,
                            dirs_exist_ok=True,
                            ignore=lambda place, names: ["program"] if place == sources else [])
            return None
    os.unlink(program)
    if children.stopping.is_set():
        return "not built: the grade was interrupted"
    if code is None:
        return f"not built: the compiler took more than {COMPILE_SECONDS} s"
    if out_of_memory:
        return f"not built: the compiler ran out of memory ({size(COMPILE_BYTES)})"
    return "not built: " + one_line(first_error(kept.decode("utf-8", "replace")))


def compile_command(flags: Flags, folder: str, sources: str, names: Sequence[str],
                    sandboxed: bool, groups: ControlGroups, descriptor: int, program: str
                    ) -> tuple[list[str], Callable[[], None], str, dict[str, str]]:
    """The compiler's command line, what its process does before exec, its working folder
    and its environment. In the sandbox it sees the system, the copies of Quillby's folders
    and of the student's folder (read-only) and a bounded /tmp, and writes the program to the
    descriptor; without one, it builds in the copy with the grader's own rights."""
    compiler = shlex.split(os.environ.get("CXX", "c++"))
    cflags, libraries = flags
    if not sandboxed:
        def plain() -> None:
            groups.join()
            compiler_limits()
        return (compiler + ["-std=c++17"] + cflags + list(names) + ["-o", program] + libraries,
                plain, sources, dict(os.environ))
    staged = [stage_quillby(part, os.path.join(folder, "quillby"), tag) for part, tag in
              ((cflags, "include"), (libraries, "lib"))]

    def unprivileged() -> None:
        groups.join()  # as root, before the user it may not write as
        sandbox.become_unprivileged()
        compiler_limits()

    binds = ["--ro-bind", os.path.join(folder, "quillby"), "/quillby",
             "--ro-bind", sources, "/build"]
    processes = 0 if groups.pids else COMPILE_PROCESSES
    command = sandbox.bubblewrap(binds, "/build") + [
        "/usr/bin/python3", "-I", "-S", "-c", BUILDER, str(processes), str(descriptor), "--"]
    command += compiler + ["-std=c++17"] + staged[0] + list(names) + ["-o", "/tmp/program"]
    return command + staged[1], unprivileged, "/", environment()
