"""The command line: a run, `compare`, `report`, `grade` or `merge`."""

import dataclasses
import os
import shutil
import signal
import sys
from collections.abc import Callable, Mapping, Sequence
from typing import Any

from . import grade, isolation, merge, pictures, report, staging
from .options import Parser, RunOptions, from_namespace, number, run_parser
from .run import Run
from .status import Status
from .steps import Step, UsageError, from_arguments, from_script

USAGE = """\
quillby-snap [--size WxHxD] [--wm] [--timeout SECONDS] [--settle MS] [--out DIR]
                    [--script FILE] [--env NAME=VALUE] [LIMIT ...] [--no-sandbox]
                    [--trace FILE] [--drawn FILE]
                    [STEP ...] -- PROGRAM [ARGS ...]
       quillby-snap compare A.png B.png [--tolerance PIXELS] [--diff D.png]
       quillby-snap report DIR ... > class.html
       quillby-snap grade CLASS_DIR --steps FILE [--reference DIR] [--tolerance N]
                    [--jobs N] [--shard K/N] [--out DIR] [--expect FILE]
                    [--solution DIR] [RUN OPTIONS]
       quillby-snap merge DIR ... [--out DIR]"""

DESCRIPTION = """\
Runs PROGRAM in a sandbox (bubblewrap) on a virtual X server of its own (Xvfb; never your
display), follows the steps in order, then lets it run on for --settle ms and ends it as a
user would: every window is closed through the window manager and, after the time-out, the
program and everything it started are killed. In the sandbox the program sees the system
read-only, a copy of its own folder as its working folder (what it writes there is kept in
DIR/written), an empty /tmp and home, no network, and nothing else of the machine."""

STEPS = """\
steps (a TITLE names the most recently shown viewable window with exactly that title, so
an alert is found while it is up; X and Y are centimetres from the window's corner; quote
a title with spaces as in a shell):
  wait TITLE                 until such a window is viewable
  click TITLE X Y [BUTTON]   the left button, or BUTTON: left, middle or right
  drag TITLE X1 Y1 X2 Y2 [BUTTON]  the button held from one point to the other
  press TITLE X Y [BUTTON]   presses the button there and keeps it down till the end
  key TITLE KEY...           characters ("a", "?", "é", "ж") or key names ("Left", "F1")
  hold TITLE KEY             presses the key and keeps it down, until release
  release TITLE KEY          lets go of a held key
  move TITLE X Y             moves the mouse, with no button held
  wheel TITLE STEPS          turns the wheel: steps above 0 away from the user, below towards
  sleep MS
  shot TITLE FILE.png        the window's picture; "-" as TITLE for the whole screen
  record TITLE FILE.gif MS   an animated picture over MS milliseconds, 20 frames a second
  ok TITLE                   clicks the "O K" of the alert with that title
  close TITLE                asks the window to close, as a window manager does
  exit STATUS                until the program ends by itself with that status"""

COMMANDS = f"""\
One summary line goes to standard output; the program's output goes to DIR/stdout and
DIR/stderr.

compare: 0 when the pictures differ in at most PIXELS pixels (default 0), 1 otherwise;
  --diff writes the first picture faded with the differing pixels in red (or, where either
  picture uses red, in a colour neither uses).
report: one self-contained HTML page over the output folders of many runs.
grade: every sub-folder of CLASS_DIR is a student, whose .cpp files are built with
  quillby-config and run with the steps of FILE (--script syntax), both in the sandbox, and
  with the run options (--size, --wm, --timeout, --settle, --env, the limits; --no-sandbox
  builds and runs without one). Each shot is compared with the reference picture of the same
  name, within N differing pixels (default 0); --expect checks what the program drew, as
  the X server received it, against expected calls, one a line ("ellipse red inside left
  half", "ellipse orange", "text size 1"). --solution grades the teacher's own program
  first, and refuses, naming the line, a step or an expectation it fails (every student
  would fail it too). Only plain .cpp files
  directly in a student's folder are built, never a link; a student's folder is copied for
  the build and the run (up to 16 MiB and 4096 entries), links out of it left out. --jobs
  defaults to the number of CPUs; --shard K/N grades the K-th of N slices of the sorted names
  (--shard N takes K from JOB_COMPLETION_INDEX, as a Kubernetes indexed job sets it). One
  line a student (on a terminal, one line of progress and a line for each who failed); in
  --out (default grades): results.json (Gradescope), junit.xml (also at
  $CG_JUNIT_XML_LOCATION), grades.csv, report.html, students.json (whom it grades) and
  runs/STUDENT, with prairielearn.json, classroom.b64 and autolab.json. A "#@" comment in
  the steps file marks a test's points, visibility, number, tags, name or problem. A
  student's status is the run's exit status; not built is {Status.USAGE}.
merge: joins the --out folders of shards into one class's results in --out (default .); it
  refuses a shard that did not finish, naming every student without a verdict. Every file
  of grade and merge names each student's isolation level, and the class's levels."""


def help_text() -> str:
    """The help: the options from the run's parser, the statuses from their own table."""
    statuses = "\n".join(f"  {status.value:<4} {status.described}" for status in Status)
    parser = Parser("quillby-snap", parents=[run_parser()])
    parser.usage, parser.description = USAGE, DESCRIPTION
    parser.epilog = f"{STEPS}\n\nexit status:\n{statuses}\n\n{COMMANDS}"
    return parser.format_help()


def fail(message: object) -> int:
    print(f"quillby-snap: {message}", file=sys.stderr)
    print("Try quillby-snap --help.", file=sys.stderr)
    return Status.USAGE


def find_program(name: str) -> "str | None":
    if "/" in name:
        return name if os.path.isfile(name) and os.access(name, os.X_OK) else None
    return shutil.which(name)


def parse_run(words: Sequence[str]) -> tuple[RunOptions, list[Step], list[str]]:
    """The run's options, its steps (the script's, then those given) and its command."""
    given, unknown = run_parser().parse_known_args(words)
    if unknown:
        raise UsageError(f"unknown option {unknown[0]}")
    options = from_namespace(given)
    rest: list[str] = given.rest
    if "--" not in rest:
        raise UsageError("no program: put it after --")
    split = rest.index("--")
    steps = from_script(options.script) if options.script else []
    steps += from_arguments(rest[:split])
    command = rest[split + 1:]
    if not command:
        raise UsageError("no program after --")
    return options, steps, command


def start(options: RunOptions, steps: Sequence[Step], command: Sequence[str],
          lent: "Mapping[str, Any] | None" = None) -> int:
    """Runs the command with the steps, on the server grade lends if any; the run's
    status."""
    try:
        os.makedirs(options.out, exist_ok=True)
    except OSError as problem:
        raise UsageError(f"cannot make the folder {options.out}: {problem}")
    for field, what in (("trace", "the drawing log"), ("drawn", "what the program drew")):
        path = getattr(options, field)
        if path:
            path = os.path.abspath(path)
            try:
                open(path, "w").close()
            except OSError as problem:
                raise UsageError(f"cannot write {what} {path}: {problem.strerror or problem}")
            options = dataclasses.replace(options, **{field: path})
    found = find_program(command[0])
    if found is None:
        return Run(options, steps, command).finish(Status.USAGE, "no such program")
    if not options.isolation:
        choice = isolation.choose(no_sandbox=not options.sandbox)
        if choice.level is None:
            refused = dataclasses.replace(options, isolation=choice.record())
            return Run(refused, steps, command).finish(Status.USAGE, choice.failure())
        if choice.advice:
            print(f"quillby-snap: isolation level {choice.level.number} ({choice.level.name}):"
                  f" {choice.advice}", file=sys.stderr)
        options = dataclasses.replace(options, isolation=choice.record())
    if not options.sandbox:
        print("quillby-snap: warning: --no-sandbox: the program runs with your rights and "
              "sees all you can see", file=sys.stderr)
    return Run(options, steps, [found] + list(command[1:]))(lent)


def compare(words: Sequence[str]) -> int:
    files: list[str] = []
    tolerance, diff = 0, None
    index = 0
    while index < len(words):
        word = words[index]
        if word in ("--tolerance", "--diff"):
            if index + 1 >= len(words):
                raise UsageError(f"{word} takes a value")
            if word == "--tolerance":
                tolerance = number(word, int, False)(words[index + 1])
            else:
                diff = words[index + 1]
            index += 2
        else:
            files.append(word)
            index += 1
    if len(files) != 2:
        raise UsageError("compare takes two pictures")
    try:
        return pictures.compare(files[0], files[1], tolerance, diff)
    except OSError as problem:
        raise UsageError(f"cannot compare: {problem}")


def exit_on_signals() -> None:
    """Ended from outside, the tool still stops the program and its servers on the way out."""
    for caught in (signal.SIGTERM, signal.SIGINT):
        signal.signal(caught, lambda number, frame: sys.exit(Status.of_signal(number)))


def guarded(action: Callable[[], int]) -> int:
    """The action's status; a usage error, or any failure of the tool, as one line."""
    try:
        return action()
    except UsageError as problem:
        return fail(problem)
    except Exception as problem:  # noqa: BLE001 - one line, never a traceback
        print(f"quillby-snap: the tool failed: {type(problem).__name__}: {problem}",
              file=sys.stderr)
        return Status.USAGE


def dispatch(words: Sequence[str]) -> int:
    if words[0] == "compare":
        return compare(words[1:])
    if words[0] == "grade":
        return grade.grade(words[1:])
    if words[0] == "merge":
        return merge.merge(words[1:])
    if words[0] == "report":
        if len(words) < 2:
            raise UsageError("report takes one or more output folders")
        return report.write(words[1:], sys.stdout)
    return start(*parse_run(words))


def main(argv: "Sequence[str] | None" = None) -> int:
    words = sys.argv[1:] if argv is None else list(argv)
    exit_on_signals()
    staging.reachable_temporary_folder()
    if not words or words[0] in ("-h", "--help", "help"):
        print(help_text(), end="")
        return 0 if words else Status.USAGE
    return guarded(lambda: dispatch(words))
