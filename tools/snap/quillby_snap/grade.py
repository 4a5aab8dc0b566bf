"""`grade`: a class in one command. Every sub-folder of the class folder is one student; their
.cpp files are built with quillby-config, the program is run with the steps, its shots are
compared with the reference pictures and its drawing log with the expected calls, and the
grades are written in every format `formats` knows. `merge` joins the results of shards."""

import concurrent.futures
import glob
import json
import os
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image

from . import drawing, formats, pictures, sandbox
from .limits import OPTIONS as LIMITS
from .run import USAGE
from .steps import UsageError, from_script

COMPILE_SECONDS = 120
COMPILE_BYTES = 2048 * 1024 * 1024
COMPILE_FILE_BYTES = 256 * 1024 * 1024
HELP_LINE = ("quillby-snap grade CLASS_DIR --steps FILE [--reference DIR] [--tolerance N] "
             "[--jobs N] [--shard K/N] [--out DIR]")


class Options:
    steps = None
    reference = None
    tolerance = 0
    jobs = None
    shard = None
    out = "grades"
    expect = None
    run_options = ()


def count(option, text, least):
    try:
        value = int(text)
    except ValueError:
        raise UsageError(f'{option} takes a whole number, not "{text}"')
    if value < least:
        raise UsageError(f"{option} takes a number of at least {least}, not {value}")
    return value


def parse_shard(text, environment):
    """(K, N) from "K/N", 1 <= K <= N; "N" alone takes K from JOB_COMPLETION_INDEX (from 0),
    which a Kubernetes indexed job sets."""
    match = re.fullmatch(r"(?:(\d+)/)?(\d+)", text)
    if not match:
        raise UsageError(f'--shard takes K/N, such as 2/8, not "{text}"')
    total = int(match[2])
    if match[1] is not None:
        index = int(match[1])
    else:
        given = environment.get("JOB_COMPLETION_INDEX")
        if given is None or not given.isdigit():
            raise UsageError(f"--shard {text} takes its slice from JOB_COMPLETION_INDEX, which "
                             f"is not set to a number")
        index = int(given) + 1
    if total < 1 or not 1 <= index <= total:
        raise UsageError(f"--shard {text}: the slice must be one of 1 to {max(total, 1)}")
    return index, total


def parse(words, environment):
    options = Options()
    if not words or words[0].startswith("--"):
        raise UsageError(f"grade takes the class's folder first: {HELP_LINE}")
    folder, index = words[0], 1
    passed = []
    takes = {"--steps", "--reference", "--tolerance", "--jobs", "--shard", "--out", "--expect",
             "--size", "--timeout", "--settle", "--env"} | set(LIMITS)
    while index < len(words):
        option = words[index]
        if option in ("--wm", "--no-sandbox"):
            passed.append(option)
            index += 1
            continue
        if option not in takes:
            raise UsageError(f"grade: unknown option {option}")
        if index + 1 >= len(words):
            raise UsageError(f"{option} takes a value")
        value, index = words[index + 1], index + 2
        if option == "--steps":
            options.steps = value
        elif option == "--reference":
            options.reference = value
        elif option == "--tolerance":
            options.tolerance = count(option, value, 0)
        elif option == "--jobs":
            options.jobs = count(option, value, 1)
        elif option == "--shard":
            options.shard = value
        elif option == "--out":
            options.out = value
        elif option == "--expect":
            options.expect = value
        else:
            passed += [option, value]
    if options.steps is None:
        raise UsageError("grade needs --steps FILE, the steps every program is run with")
    options.run_options = passed
    return folder, options


def students_of(folder):
    if not os.path.isdir(folder):
        raise UsageError(f"{folder} is not a folder")
    return sorted(name for name in os.listdir(folder)
                  if not name.startswith(".") and os.path.isdir(os.path.join(folder, name)))


def shard_of(names, index, total):
    """The index-th (from 1) of total slices of the sorted names, as even as can be."""
    start = (index - 1) * len(names) // total
    return names[start:index * len(names) // total]


def quillby_config():
    """quillby-config beside this tool once installed, else on the PATH."""
    here = os.path.dirname(os.path.realpath(sys.argv[0]))
    beside = os.path.join(here, "quillby-config")
    if os.path.isfile(beside) and os.access(beside, os.X_OK):
        return beside
    found = shutil.which("quillby-config")
    if found is None:
        raise UsageError("quillby-config is not installed beside quillby-snap or on the PATH")
    return found


def build_flags(config):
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
    return flags


def compiler_limits():
    """In the compiler's process before exec: bounds on its CPU time, memory and files, so
    that a source built to exhaust the machine cannot."""
    resource.setrlimit(resource.RLIMIT_CPU, (COMPILE_SECONDS, COMPILE_SECONDS))
    resource.setrlimit(resource.RLIMIT_AS, (COMPILE_BYTES, COMPILE_BYTES))
    resource.setrlimit(resource.RLIMIT_FSIZE, (COMPILE_FILE_BYTES, COMPILE_FILE_BYTES))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def stage_quillby(flags, staging, tag):
    """The flags with every folder outside the system that they name (Quillby's headers and
    library, installed under a home folder, say) copied into the staging folder, which the
    build's sandbox shows instead: only Quillby's own files of a library folder go."""
    staged = []
    for number, flag in enumerate(flags):
        kind, folder = flag[:2], flag[2:]
        if kind not in ("-I", "-L") or not os.path.isdir(folder) or \
                folder.startswith(tuple(f + "/" for f in sandbox.SYSTEM)):
            staged.append(flag)
            continue
        copy = os.path.join(staging, f"{tag}{number}")
        if kind == "-I":
            shutil.copytree(folder, copy, symlinks=False)
        else:
            os.mkdir(copy)
            for library in glob.glob(os.path.join(folder, "libquillby*")):
                shutil.copy(library, copy)
        staged.append(kind + "/quillby/" + os.path.basename(copy))
    return staged


def build_sandbox(staging):
    """bubblewrap's arguments for a build: the system read-only, the staged copies of
    Quillby's folders read-only and of the student's folder as /build (writable, for the
    program), no network, nothing else."""
    arguments = [sandbox.BWRAP, "--unshare-user", "--unshare-pid", "--unshare-net",
                 "--unshare-ipc", "--unshare-uts", "--unshare-cgroup-try", "--die-with-parent",
                 "--new-session", "--cap-drop", "ALL"]
    for folder in sandbox.SYSTEM:
        arguments += ["--ro-bind", folder, folder]
    for link in sandbox.SYSTEM_LINKS:
        if os.path.islink(link):
            arguments += ["--symlink", os.readlink(link), link]
        elif os.path.isdir(link):
            arguments += ["--ro-bind", link, link]
    return arguments + ["--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp",
                        "--ro-bind", os.path.join(staging, "quillby"), "/quillby",
                        "--bind", os.path.join(staging, "sources"), "/build", "--chdir", "/build",
                        "--setenv", "HOME", "/tmp", "--setenv", "PATH", sandbox.PATH]


def as_nobody():
    """Before exec, for a build in the sandbox started by root: never root, so that no
    #include reads the grader's files; then the compiler's bounds."""
    if os.geteuid() == 0:
        os.setgroups([])
        os.setgid(sandbox.UNPRIVILEGED)
        os.setuid(sandbox.UNPRIVILEGED)
    compiler_limits()


def run_bounded(command, seconds, prepare=None, **keywords):
    """Runs the command in a session of its own; kills all of it after the seconds. The
    return code, or None when it was killed for taking too long."""
    process = subprocess.Popen(command, start_new_session=True, stdin=subprocess.DEVNULL,
                               preexec_fn=prepare, **keywords)
    try:
        return process.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        return None
    finally:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        process.wait()


def first_error(log):
    """The compiler's (or the linker's) first error line, else its first line."""
    lines = [line for line in log.splitlines() if line.strip()]
    for line in lines:
        if re.search(r"\berror\b|undefined reference|multiple definition", line):
            return line.strip()
    return lines[0].strip() if lines else "the compiler failed without a message"


class Grader:
    def __init__(self, folder, options, flags, steps, expectations):
        self.folder = folder
        self.options = options
        self.flags = flags
        self.steps = steps
        self.expectations = expectations
        self.out = os.path.abspath(options.out)
        self.lock = threading.Lock()
        self.sandboxed = "--no-sandbox" not in options.run_options
        runs = [s for s in steps if s.word in ("sleep", "record")]
        waited = sum(s.milliseconds for s in runs) / 1000
        timeout = float(self.option("--timeout", 10))
        settle = float(self.option("--settle", 500)) / 1000
        # Every step waits at most the time-out, and the end twice that: the run's own bounds.
        self.run_seconds = 30 + waited + settle + timeout * (len(steps) + 3)

    def option(self, name, default):
        words = list(self.options.run_options)
        return words[words.index(name) + 1] if name in words else default

    def say(self, line):
        with self.lock:
            print(line, flush=True)

    def build(self, student, run):
        """None when built, else why not. In the sandbox the compiler sees a copy of the
        student's folder and writes the program there."""
        home = os.path.join(self.folder, student)
        sources = sorted(os.path.basename(p) for p in glob.glob(os.path.join(home, "*.cpp")))
        if not sources:
            return f"not built: no .cpp file in {student}"
        compiler = shlex.split(os.environ.get("CXX", "c++"))
        flags, libraries = self.flags
        os.makedirs(os.path.join(run, "build"))
        program = os.path.join(run, "build", "program")
        staging = None
        if self.sandboxed:
            # Staged where the unprivileged build can reach it, whatever the folders above.
            staging = tempfile.mkdtemp(prefix="quillby-build-")
            os.chmod(staging, 0o711)
            os.mkdir(os.path.join(staging, "quillby"))
            staged = [stage_quillby(part, os.path.join(staging, "quillby"), tag) for part, tag in
                      ((flags, "include"), (libraries, "lib"))]
            sandbox.copy_folder(home, os.path.join(staging, "sources"),
                                os.path.join(home, sources[0]), [])
            if os.geteuid() == 0:
                sandbox.hand_over(os.path.join(staging, "sources"), sandbox.UNPRIVILEGED)
            command = build_sandbox(staging) + compiler + ["-std=c++17"] + staged[0] + \
                sources + ["-o", "/build/program"] + staged[1]
            cwd, prepare = "/", as_nobody
        else:
            command = compiler + ["-std=c++17"] + flags + sources + ["-o", program] + libraries
            cwd, prepare = home, compiler_limits
        with open(os.path.join(run, "compile.log"), "w+") as log:
            try:
                code = run_bounded(command, COMPILE_SECONDS, prepare, cwd=cwd, stdout=log,
                                   stderr=subprocess.STDOUT)
            except OSError as problem:
                code, text = 1, f"cannot run the compiler: {problem}"
            else:
                log.seek(0)
                text = log.read(64 * 1024)
            finally:
                if staging:
                    built = os.path.join(staging, "sources", "program")
                    if os.path.isfile(built) and not os.path.islink(built):
                        shutil.copyfile(built, program)
                        os.chmod(program, 0o755)
                    shutil.rmtree(staging, ignore_errors=True)
        if code is None:
            return f"not built: the compiler took more than {COMPILE_SECONDS} s"
        if code != 0 or not os.path.isfile(program):
            return f"not built: {first_error(text)}"
        return None

    def execute(self, student, run):
        """Runs the program with the steps; the run's snap.json, or None."""
        trace = ["--trace", os.path.join(run, "drawing.jsonl")] if self.expectations else []
        # -B: no bytecode beside the installed modules, which a package owns.
        command = [sys.executable, "-B", "-m", "quillby_snap", "--out", run,
                   "--script", os.path.abspath(self.options.steps), *trace,
                   *self.options.run_options, "--", os.path.join(run, "build", "program")]
        environment = dict(os.environ)
        package = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        environment["PYTHONPATH"] = os.pathsep.join(
            [package] + [p for p in [environment.get("PYTHONPATH")] if p])
        code = run_bounded(command, self.run_seconds, cwd=os.path.join(self.folder, student),
                           env=environment, stdout=subprocess.DEVNULL,
                           stderr=open(os.path.join(run, "snap.log"), "w"))
        try:
            with open(os.path.join(run, "snap.json")) as file:
                return json.load(file)
        except (OSError, ValueError):
            return {"status": USAGE, "exit": None, "steps_met": 0, "pictures": [],
                    "summary": "the run did not finish" if code is None else
                    "the run left no verdict"}

    def compare(self, run, name):
        """How many pixels of the shot differ from the reference, or why it cannot be told;
        writes NAME.diff.png beside the shot when any do."""
        shot = os.path.join(run, name)
        reference = os.path.join(self.options.reference, name)
        try:
            with Image.open(shot) as first, Image.open(reference) as second:
                first.load()
                second.load()
                differing, mask = pictures.differences(first, second)
                if differing:
                    pictures.save_png(pictures.difference_picture(first, mask),
                                      shot[:-4] + ".diff.png")
        except OSError as problem:
            return None, f"cannot compare the picture with the reference: {problem}"
        return differing, None

    def grade(self, student):
        started = time.monotonic()
        run = os.path.join(self.out, "runs", student)
        shutil.rmtree(run, ignore_errors=True)
        os.makedirs(run)
        try:
            why = self.build(student, run)
        except OSError as problem:
            # The student's files alone can make a copy fail: a verdict, not the class's end.
            why = f"not built: the grader could not stage the sources: {problem}"
        if why is None:
            verdict = self.execute(student, run)
            status, summary = verdict["status"], verdict["summary"]
            met = verdict.get("steps_met", 0)
            isolation = verdict.get("isolation")
        else:
            status, summary, met = USAGE, why, 0
            isolation = None
        tests = [{"name": "builds", "passed": why is None, "output": why or ""}]
        shown = []
        for number, step in enumerate(self.steps, 1):
            test = {"name": f"step {number} ({step})", "passed": number <= met, "output": ""}
            if number > met:
                test["output"] = summary if number == met + 1 and why is None else \
                    f"not reached: {summary}"
            elif step.word in ("shot", "record"):
                name = step.arguments[1]
                test["pictures"] = [name]
                shown.append(os.path.join(run, name))
                if step.word == "shot" and self.options.reference:
                    differing, problem = self.compare(run, name)
                    if problem or differing > self.options.tolerance:
                        test["passed"] = False
                        test["output"] = problem or (
                            f"{differing} pixels differ from the reference picture "
                            f"(tolerance {self.options.tolerance})")
                        if differing:
                            test["pictures"].append(name[:-4] + ".diff.png")
                            shown.append(os.path.join(run, name[:-4] + ".diff.png"))
                        if status == 0:
                            status = 1
                            summary = f"step {number} ({step}) not met: {test['output']}"
            tests.append(test)
        ended = status not in (2, 3, 4, 5)
        tests.append({"name": "ends when asked", "passed": ended,
                      "output": "" if ended else summary})
        if self.expectations:
            calls = drawing.read_log(os.path.join(run, "drawing.jsonl")) if why is None else None
            for expectation in self.expectations:
                missing = drawing.check(expectation, calls)
                tests.append({"name": f"draws {expectation.described(True)}",
                              "passed": missing is None,
                              "output": missing or ""})
                if missing and status == 0:
                    status, summary = 1, f"drawing not met: {missing}"
        seconds = time.monotonic() - started
        record = {"student": student, "status": status, "summary": summary,
                  "score": sum(1 for t in tests if t["passed"]), "max_score": len(tests),
                  "seconds": round(seconds, 3), "tests": tests,
                  "program": [os.path.join(run, "build", "program")],
                  # A program never built never ran, in a sandbox or out of one.
                  "isolation": isolation if isinstance(isolation, dict) else
                  {"sandbox": "not run"},
                  "pictures": [os.path.relpath(p, run) for p in shown if os.path.isfile(p)]}
        formats.write_json(record, os.path.join(run, "grade.json"))
        formats.write_json(formats.gradescope_student(record), os.path.join(run, "results.json"))
        self.say(f"quillby-snap: {student}: {summary} ({seconds:.2f} s)")
        return record


def check_references(options, steps):
    if options.reference is None:
        return
    if not os.path.isdir(options.reference):
        raise UsageError(f"the reference folder {options.reference} is not a folder")
    for step in steps:
        if step.word == "shot":
            name = step.arguments[1]
            if os.path.isabs(name) or not os.path.isfile(os.path.join(options.reference, name)):
                raise UsageError(f"no reference picture {name} in {options.reference}")


def jobs_default():
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def grade(words, environment=os.environ):
    folder, options = parse(words, environment)
    steps = from_script(options.steps)
    check_references(options, steps)
    expectations = drawing.read_expectations(options.expect) if options.expect else []
    students = students_of(folder)
    if options.shard is not None:
        students = shard_of(students, *parse_shard(options.shard, environment))
    flags = build_flags(quillby_config())
    try:
        os.makedirs(os.path.join(options.out, "runs"), exist_ok=True)
    except OSError as problem:
        raise UsageError(f"cannot make the folder {options.out}: {problem}")
    grader = Grader(folder, options, flags, steps, expectations)
    with concurrent.futures.ThreadPoolExecutor(options.jobs or jobs_default()) as pool:
        records = list(pool.map(grader.grade, students))
    write(records, options.out)
    return 0


def write(records, out):
    folders = [os.path.join(out, "runs", r["student"]) for r in records]
    formats.write_all(records, folders, out)
    print(f"quillby-snap: graded {len(records)} students: {formats.summary_counts(records)}; "
          f"results in {out}", flush=True)


def merge(words):
    """Joins the grades of shards: every DIR's runs, written again as one class in --out."""
    out, folders, index = ".", [], 0
    while index < len(words):
        if words[index] == "--out":
            if index + 1 >= len(words):
                raise UsageError("--out takes a value")
            out, index = words[index + 1], index + 2
        else:
            folders.append(words[index])
            index += 1
    if not folders:
        raise UsageError("merge takes the output folders of one or more grade runs")
    records, places = {}, {}
    for folder in folders:
        found = sorted(glob.glob(os.path.join(folder, "runs", "*", "grade.json")))
        if not os.path.isdir(folder) or not found:
            raise UsageError(f"{folder} holds no graded runs (runs/*/grade.json)")
        for path in found:
            try:
                with open(path, encoding="utf-8") as file:
                    record = json.load(file)
            except (OSError, ValueError) as problem:
                raise UsageError(f"cannot read {path}: {problem}")
            student = record.get("student")
            if student in records:
                raise UsageError(f"{student} is graded in both {places[student]} and {folder}")
            records[student], places[student] = record, folder
    os.makedirs(out, exist_ok=True)
    ordered = [records[name] for name in sorted(records)]
    formats.write_all(ordered, [os.path.join(places[r["student"]], "runs", r["student"])
                                for r in ordered], out)
    print(f"quillby-snap: merged {len(ordered)} students: {formats.summary_counts(ordered)}; "
          f"results in {out}", flush=True)
    return 0
