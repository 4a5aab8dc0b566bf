"""A student's build for `grade`: the .cpp files of the student's folder, compiled with
quillby-config's flags in the sandbox (the build's own binds on the one policy), as nobody,
within bounds on the compiler's time, memory and files; a build that fails is explained as
quillby-config --compile explains it."""

import contextlib
import dataclasses
import functools
import glob
import os
import re
import resource
import shlex
import shutil
import subprocess
import sys
import tempfile
from collections.abc import Callable, Sequence
from typing import Any

from quillby_explain.cli import JSON, takes_json
from quillby_explain.keyhints import key_hints
from quillby_explain.report import full_text, report
from quillby_explain.sources import Sources

from . import sandbox, staging
from .processes import stop
from .steps import UsageError

COMPILE_SECONDS = 120
COMPILE_BYTES = 2048 * 1024 * 1024
COMPILE_FILE_BYTES = 256 * 1024 * 1024
# What is read of the compiler's output, and kept of its explanation for the verdict.
LOG_BYTES = 8 * 1024 * 1024
SUMMARY_CHARACTERS = 1000
EXPLAINED_CHARACTERS = 8000
Flags = tuple[list[str], list[str]]  # the compiler's, the linker's


@dataclasses.dataclass(frozen=True)
class NotBuilt:
    """Why a student's program was not built: the verdict's line ("not built: …") and, where
    the compiler said why, its first error with the line, the caret and the explanation."""

    summary: str
    explained: str = ""


@functools.lru_cache(maxsize=None)
def diagnostics_format(compiler: str) -> tuple[str, ...]:
    """The option that has the compiler write its diagnostics as JSON, if it takes it."""
    return (JSON,) if takes_json(compiler) else ()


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
    that a source built to exhaust the machine cannot."""
    resource.setrlimit(resource.RLIMIT_CPU, (COMPILE_SECONDS, COMPILE_SECONDS))
    resource.setrlimit(resource.RLIMIT_AS, (COMPILE_BYTES, COMPILE_BYTES))
    resource.setrlimit(resource.RLIMIT_FSIZE, (COMPILE_FILE_BYTES, COMPILE_FILE_BYTES))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def unprivileged_compiler() -> None:
    """Before exec, for a build in the sandbox: never root, so that no #include reads the
    grader's files; then the compiler's bounds."""
    sandbox.become_unprivileged()
    compiler_limits()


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


def build_binds(folder: str) -> list[str]:
    """The build's own binds on the sandbox policy: the staged copies of Quillby's folders
    read-only and of the student's folder as /build (writable, for the program)."""
    return ["--ro-bind", os.path.join(folder, "quillby"), "/quillby",
            "--bind", os.path.join(folder, "sources"), "/build",
            "--setenv", "HOME", "/tmp", "--setenv", "PATH", sandbox.PATH]


def run_bounded(command: Sequence[str], seconds: float,
                prepare: "Callable[[], None] | None" = None, given: "bytes | None" = None,
                **keywords: Any) -> "int | None":
    """Runs the command in a session of its own, with given on its standard input (else
    none); stops all of it after the seconds. The return code, or None when it was stopped
    for taking too long."""
    process = subprocess.Popen(command, start_new_session=True, preexec_fn=prepare,
                               stdin=subprocess.DEVNULL if given is None else subprocess.PIPE,
                               **keywords)
    try:
        process.communicate(given, timeout=seconds)
        return process.returncode
    except subprocess.TimeoutExpired:
        return None
    finally:
        stop(process, grace=0)


def first_error(log: str) -> str:
    """The compiler's (or the linker's) first error line, else its first line."""
    lines = [line for line in log.splitlines() if line.strip()]
    for line in lines:
        if re.search(r"\berror\b|undefined reference|multiple definition", line):
            return line.strip()
    return lines[0].strip() if lines else "the compiler failed without a message"


def explained(log: str, text: str, home: str, sources: Sequence[str],
              as_text: Callable[[], str]) -> NotBuilt:
    """The compile's first error as the verdict tells it, explained from the student's own
    files only (as_text compiles again, for where a template's error in the library began);
    the log then has the explanation and, written out as text, all that the compiler said."""
    own = Sources(tuple(sources), home)
    shown = report(text, own, as_text=as_text)
    with open(log, "w", encoding="utf-8") as out:
        out.write(shown.text + ("\n" if shown.text else "") + full_text(text, own))
    said = shown.line() or first_error(text)
    return NotBuilt(f"not built: {said}"[:SUMMARY_CHARACTERS],
                    shown.text[:EXPLAINED_CHARACTERS])


def compile_bounded(command: Sequence[str], cwd: str, prepare: Callable[[], None],
                    log: str) -> "tuple[int | None, str]":
    """The compile's return code (None when it took too long) and what it wrote, which the
    log keeps."""
    with open(log, "w+") as out:
        try:
            code = run_bounded(command, COMPILE_SECONDS, prepare, cwd=cwd, stdout=out,
                               stderr=subprocess.STDOUT)
        except OSError as problem:
            return 1, f"cannot run the compiler: {problem}"
        out.seek(0)
        return code, out.read(LOG_BYTES)


def build(home: str, run: str, flags: Flags, sandboxed: bool) -> "NotBuilt | None":
    """Builds the .cpp files of the student's folder home into run/build/program: None when
    built, else why not. In the sandbox the compiler sees a copy of the folder and writes
    the program there."""
    sources = sorted(os.path.basename(p) for p in glob.glob(os.path.join(home, "*.cpp")))
    if not sources:
        return NotBuilt(f"not built: no .cpp file in {os.path.basename(home)}")
    compiler = shlex.split(os.environ.get("CXX", "c++"))
    compiler[1:1] = diagnostics_format(compiler[0]) if compiler else ()
    cflags, libraries = flags
    os.makedirs(os.path.join(run, "build"))
    program = os.path.join(run, "build", "program")
    folder = None
    prepare: Callable[[], None]
    if sandboxed:
        # Staged where the unprivileged build can reach it, whatever the folders above.
        folder = tempfile.mkdtemp(prefix="quillby-build-")
        os.chmod(folder, 0o711)
        os.mkdir(os.path.join(folder, "quillby"))
        staged = [stage_quillby(part, os.path.join(folder, "quillby"), tag) for part, tag in
                  ((cflags, "include"), (libraries, "lib"))]
        staging.copy_folder(home, os.path.join(folder, "sources"),
                            os.path.join(home, sources[0]), [])
        if os.geteuid() == 0:
            staging.hand_over(os.path.join(folder, "sources"), sandbox.UNPRIVILEGED)
        command = sandbox.bubblewrap(build_binds(folder), "/build") + compiler + \
            ["-std=c++17"] + staged[0] + sources + ["-o", "/build/program"] + staged[1]
        cwd, prepare = "/", unprivileged_compiler
    else:
        command = compiler + ["-std=c++17"] + cflags + sources + ["-o", program] + libraries
        cwd, prepare = home, compiler_limits
    log = os.path.join(run, "compile.log")
    try:
        code, text = compile_bounded(command, cwd, prepare, log)
        if folder:
            built = os.path.join(folder, "sources", "program")
            if os.path.isfile(built) and not os.path.islink(built):
                shutil.copyfile(built, program)
                os.chmod(program, 0o755)
        if code is None:
            return NotBuilt(f"not built: the compiler took more than {COMPILE_SECONDS} s")
        if code != 0 or not os.path.isfile(program):
            def as_text() -> str:
                # g++ keeps the first format it is given, so the text is asked for by none.
                again = [word for word in command if word != JSON]
                try:
                    return compile_bounded(again, cwd, prepare, log + ".text")[1]
                finally:
                    with contextlib.suppress(OSError):
                        os.remove(log + ".text")
            failure = explained(log, text, home, sources, as_text)
            add_key_hints(log, Sources(tuple(sources), home))
            return failure
    finally:
        if folder:
            shutil.rmtree(folder, ignore_errors=True)
    if JSON in compiler:
        # Built, perhaps with warnings: the log as the compiler would write it as text.
        with open(log, "w", encoding="utf-8") as out:
            out.write(full_text(text, Sources(tuple(sources), home)))
    add_key_hints(log, Sources(tuple(sources), home))
    return None


def add_key_hints(log: str, own: Sources) -> None:
    """The log's last lines: the hints for key names that no key has, as quillby-config
    --compile gives them after the compiler's messages."""
    hints = key_hints(own)
    if hints:
        with open(log, "a", encoding="utf-8") as out:
            out.write(hints)
