"""A student's build for `grade`: the .cpp files of a bounded copy of the student's folder,
compiled with quillby-config's flags in the sandbox (the build's own binds on the one policy),
as nobody, with a cleared environment, within bounds on the compiler's time, memory,
processes, files and output; the program then has the copy's files beside it. A build that
fails is explained as quillby-config --compile explains it."""

import contextlib
import dataclasses
import glob
import os
import resource
import shlex
import shutil
import subprocess
import sys
from collections.abc import Callable, Sequence

from quillby_explain.cli import JSON
from quillby_explain.report import full_text
from quillby_explain.sources import Sources

from . import confine, confined_build, sandbox, staging
from .children import Children, run_logged
from .control_groups import ControlGroups
from .diagnostics import (NotBuilt, add_key_hints, diagnostics_format, explained, fewer,
                          write_log)
from .limits import MIB, size
from .steps import UsageError

COMPILE_SECONDS = 120
COMPILE_BYTES = 2048 * MIB
COMPILE_FILE_BYTES = 256 * MIB
COMPILE_PROCESSES = 32
# What is read of the compiler's output: g++'s JSON must be whole to be explained.
LOG_BYTES = 8 * MIB
Flags = tuple[list[str], list[str]]  # the compiler's, the linker's
# Where a sandboxed build sees the class's precompiled header.
PRECOMPILED = "/quillby-pch"


class Unbuildable(Exception):
    """The compiler cannot be started here (the sandbox or the confinement refused)."""


@dataclasses.dataclass(frozen=True)
class Bounds:
    """The build's bounds, fitted to the platform, and whether its sandbox has a /proc of
    its own (or the machine's, read-only, where the kernel refuses a fresh one)."""

    seconds: float = COMPILE_SECONDS
    memory_bytes: int = COMPILE_BYTES
    processes: int = COMPILE_PROCESSES
    fresh_proc: bool = True
    # Container mode: the compiler as a slot's user of its own, under the confinement.
    contained: bool = False

# Runs in the build's sandbox with python3 -I -S -c: caps the processes (counted in the
# sandbox's own user namespace, so the build's alone) where no control group does, runs the
# compiler, and writes the program it made (in the sandbox's bounded /tmp, or container mode's
# own folder) to the descriptor.
BUILDER = r"""
import os, resource, shutil, subprocess, sys
processes, descriptor, made = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
if processes:
    resource.setrlimit(resource.RLIMIT_NPROC, (processes, processes))
try:
    code = subprocess.call(sys.argv[5:])
except OSError as problem:
    print("cannot run the compiler %s: %s" % (sys.argv[5], problem.strerror), file=sys.stderr)
    sys.exit(127)
if code == 0:
    with open(made, "rb") as built, os.fdopen(descriptor, "wb") as out:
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


def compiler_limits(bounds: Bounds) -> None:
    """In the compiler's process before exec: bounds on its CPU time, memory and files, so
    that a source built to exhaust the machine cannot; never above a bound already set."""
    for limit, value in ((resource.RLIMIT_CPU, COMPILE_SECONDS),
                         (resource.RLIMIT_AS, bounds.memory_bytes),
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


def as_file(name: str) -> str:
    """A source's name as the compiler driver takes it for a file, never an option or a file
    of options (-B.cpp, @flags.cpp): those are given as ./name, which the compiler's
    messages then show; other names as they are."""
    return f"./{name}" if name.startswith(("-", "@")) else name


# gold links a student's program in about half of ld's time, the larger part of a build once
# quillby.h is precompiled. A build that fails in its link, or whose compiler does not take
# the option, is made again with the system's own linker, whose words the explainer and the
# students know.
GOLD = "-fuse-ld=gold"
LINK_FAILED = ("collect2:", "ld.gold", "fuse-ld", "linker command failed")


def faster_linker() -> tuple[str, ...]:
    return (GOLD,) if shutil.which("ld.gold") else ()


def compiler_command() -> list[str]:
    """The compiler the students' programs are built with: $CXX, else c++."""
    return shlex.split(os.environ.get("CXX", "c++"))


def build(home: str, run: str, flags: Flags, sandboxed: bool, children: Children,
          student: str, precompiled: "str | None" = None,
          bounds: Bounds = Bounds()) -> "NotBuilt | None":
    """Builds the .cpp files of the student's folder home into run/build/program, with a copy
    of the folder's files beside it (a program reads its data from its working folder): None
    when built, else why not. The compiler sees only a bounded copy of the folder, and in
    the sandbox writes to a bounded /tmp of its own. precompiled, when given, is the folder of
    the class's precompiled quillby.h, searched first (in bubblewrap's sandbox, seen
    read-only as PRECOMPILED)."""
    os.makedirs(os.path.join(run, "build"))
    program = os.path.join(run, "build", "program")
    with staging.temporary_folder("build") as folder:
        sources = os.path.join(folder, "sources")
        submission = staging.copy_submission(home, sources, children.stopping.is_set)
        if not submission.sources:
            left = "; left out: " + "; ".join(submission.passed_over) \
                if submission.passed_over else ""
            return NotBuilt(f"not built: no .cpp file in {student}{left}")
        staging.make_folder(os.path.join(folder, "quillby"))
        if sandboxed:
            flags = (stage_quillby(flags[0], os.path.join(folder, "quillby"), "include"),
                     stage_quillby(flags[1], os.path.join(folder, "quillby"), "lib"))
        if precompiled is not None:
            seen = PRECOMPILED if sandboxed and not bounds.contained else precompiled
            flags = ([f"-I{seen}", *flags[0]], flags[1])
        compiler = compiler_command()
        # Only g++, known by the JSON it writes, is given gold.
        json_format = diagnostics_format(compiler[0]) if compiler else ()
        compiler[1:1] = (*json_format, *faster_linker()) if json_format else ()
        names = [as_file(name) for name in submission.sources]

        def compile(words: Sequence[str]) -> "tuple[int | None, str, int, bool]":
            """The compile's code (None when it took too long), what it said, how many bytes
            more it said, and whether it ran out of memory."""
            descriptor = os.open(program, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_NOFOLLOW,
                                 0o755)
            groups = ControlGroups(bounds.memory_bytes, bounds.processes + 3)
            slot = confine.claimed_slot() if bounds.contained else contextlib.nullcontext(None)
            try:
                with slot as held:
                    command, prepare, cwd, variables = compile_command(
                        words, flags, folder, sources, names, sandboxed, groups, descriptor,
                        program, precompiled, bounds) if held is None else \
                        confined_build.contained(words, flags, folder, names, groups, bounds,
                                                 descriptor, confine.ids(held), precompiled)
                    try:
                        code, kept, dropped = run_logged(command, bounds.seconds, children,
                                                         LOG_BYTES, prepare, cwd=cwd,
                                                         env=variables, pass_fds=(descriptor,))
                    finally:
                        if held is not None:
                            confine.kill_user(confine.ids(held))
            except (OSError, subprocess.SubprocessError, confine.ConfineError) as problem:
                # Nothing of the student's keeps the compiler from starting: the grader's own.
                raise Unbuildable(f"the grader cannot run the compiler here: {problem}")
            finally:
                os.close(descriptor)
                out_of_memory = groups.memory_exceeded()
                groups.close()
            return code, kept.decode("utf-8", "replace"), dropped, out_of_memory

        code, said, dropped, out_of_memory = compile(compiler)
        if code and GOLD in compiler and any(words in said for words in LINK_FAILED):
            compiler.remove(GOLD)
            code, said, dropped, out_of_memory = compile(compiler)
        text, cut = fewer(said)
        log = os.path.join(run, "compile.log")
        own = Sources(tuple(submission.sources), sources)
        if code == 0 and os.path.getsize(program) > 0:
            write_log(log, full_text(text, own) if JSON in compiler else text, dropped, cut,
                      submission.passed_over)
            add_key_hints(log, own)
            shutil.copytree(sources, os.path.join(run, "build"), symlinks=True,
                            dirs_exist_ok=True,
                            ignore=lambda place, names: ["program"] if place == sources else [])
            return None
        failure, written = None, text
        if children.stopping.is_set():
            failure = NotBuilt("not built: the grade was interrupted")
        elif code is None:
            failure = NotBuilt(f"not built: the compiler took more than {bounds.seconds:g} s")
        elif out_of_memory:
            failure = NotBuilt(f"not built: the compiler ran out of memory "
                               f"({size(bounds.memory_bytes)})")
        else:
            # g++ keeps the first format it is given, so the text is asked for by none.
            failure, written = explained(text, own, lambda: compile(
                [word for word in compiler if word != JSON])[1])
        write_log(log, written, dropped, cut, submission.passed_over)
        add_key_hints(log, own)
    os.unlink(program)
    return failure


def compile_command(compiler: Sequence[str], flags: Flags, folder: str, sources: str,
                    names: Sequence[str], sandboxed: bool, groups: ControlGroups,
                    descriptor: int, program: str, precompiled: "str | None" = None,
                    bounds: Bounds = Bounds()
                    ) -> tuple[list[str], Callable[[], None], str, dict[str, str]]:
    """The compiler's command line, what its process does before exec, its working folder
    and its environment. In the sandbox it sees the system, the copies of Quillby's folders
    (which flags name) and of the student's folder (read-only) and a bounded /tmp, and writes
    the program to the descriptor; without one, it builds in the copy with the grader's own
    rights."""
    cflags, libraries = flags
    if not sandboxed:
        def plain() -> None:
            groups.join()
            compiler_limits(bounds)
        return ([*compiler, "-std=c++17", *cflags, *names, "-o", program, *libraries],
                plain, sources, dict(os.environ))

    def unprivileged() -> None:
        groups.join()  # as root, before the user it may not write as
        sandbox.become_unprivileged()
        compiler_limits(bounds)

    binds = ["--ro-bind", os.path.join(folder, "quillby"), "/quillby",
             "--ro-bind", sources, "/build"]
    if precompiled is not None:
        binds += ["--ro-bind", precompiled, PRECOMPILED]
    processes = 0 if groups.pids else bounds.processes
    command = sandbox.bubblewrap(binds, "/build", bounds.fresh_proc) + [
        "/usr/bin/python3", "-I", "-S", "-c", BUILDER, str(processes), str(descriptor),
        "/tmp/program", "--"]
    command += [*compiler, "-std=c++17", *cflags, *names, "-o", "/tmp/program"]
    return command + libraries, unprivileged, "/", environment()

