"""The command line: a run, `compare` or `report`."""

import os
import re
import shutil
import signal
import sys

from . import grade, pictures, report
from .limits import OPTIONS as LIMITS
from .limits import Limits
from .run import USAGE, Run
from .steps import UsageError, from_arguments, from_script

HELP = """\
usage: quillby-snap [--size WxHxD] [--wm] [--timeout SECONDS] [--settle MS] [--out DIR]
                    [--script FILE] [--env NAME=VALUE] [LIMIT ...] [--no-sandbox]
                    [STEP ...] -- PROGRAM [ARGS ...]
       quillby-snap compare A.png B.png [--tolerance PIXELS] [--diff D.png]
       quillby-snap report DIR ... > class.html
       quillby-snap grade CLASS_DIR --steps FILE [--reference DIR] [--tolerance N]
                    [--jobs N] [--shard K/N] [--out DIR] [--expect FILE] [RUN OPTIONS]
       quillby-snap merge DIR ... [--out DIR]

Runs PROGRAM in a sandbox (bubblewrap) on a virtual X server of its own (Xvfb; never your
display), follows the steps in order, then lets it run on for --settle ms and ends it as a
user would: every window is closed through the window manager and, after the time-out, the
program and everything it started are killed. In the sandbox the program sees the system
read-only, a read-only copy of its own folder as its working folder, an empty /tmp and home,
no network, and nothing else of the machine.

options:
  --size WxHxD       the virtual screen (default 1024x768x24)
  --wm               run a window manager (openbox) too
  --timeout SECONDS  the bound of every wait (default 10)
  --settle MS        how long the program runs on after the last step (default 500)
  --out DIR          where stdout, stderr, snap.json and relative pictures go (default .)
  --script FILE      steps one a line, before those given as arguments; # starts a comment
  --env NAME=VALUE   a variable for the program, whose environment is otherwise cleared
  --trace FILE       the program's drawing log (QUILLBY_TRACE), written to FILE; made if missing
  --no-sandbox       run the program with your own rights, seeing all you can see: only
                     for programs you trust

limits (a run stopped at one has status 5):
  --wall SECONDS     the whole run (default: the steps' own bounds and 10 s more)
  --cpu SECONDS      CPU time of each of the program's processes (default 10)
  --memory MIB       memory of the whole run (default 512)
  --processes N      processes at a time (default 32)
  --output MIB       output kept of each stream; the rest is counted (default 1)
  --file-size MIB    each file the program writes (default 16)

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
  exit STATUS                until the program ends by itself with that status

exit status: 0 every step met and the expected end (status 0 unless `exit` said otherwise);
1 a step not met; 2 a time-out: the program did not end once asked to close (or, after
`exit`, by itself); 3 the program crashed or ended with another status (this wins over 1);
4 a usage error, or a failure of the tool itself (a picture it cannot write); 5 stopped at
a limit (2 and 3 win over it, it wins over 1); 130 or 143 interrupted by SIGINT or SIGTERM.
One summary line goes to standard output; the program's output goes to DIR/stdout and
DIR/stderr.

compare: 0 when the pictures differ in at most PIXELS pixels (default 0), 1 otherwise;
  --diff writes the first picture faded with the differing pixels in red.
report: one self-contained HTML page over the output folders of many runs.
grade: every sub-folder of CLASS_DIR is a student, whose .cpp files are built with
  quillby-config and run with the steps of FILE (--script syntax), both in the sandbox, and
  with the run options (--size, --wm, --timeout, --settle, --env, the limits; --no-sandbox
  builds and runs without one). Each shot is compared with the reference picture of the same
  name, within N differing pixels (default 0); --expect checks the drawing log against
  expected calls, one a line ("ellipse red inside left half"). --jobs defaults to the number
  of CPUs; --shard K/N grades the K-th of N slices of the sorted names (--shard N takes K from
  JOB_COMPLETION_INDEX, as a Kubernetes indexed job sets it). One line a student; in --out
  (default grades): results.json (Gradescope), junit.xml, grades.csv, report.html and
  runs/STUDENT. A student's status is the run's exit status; not built is 4.
merge: joins the --out folders of shards into one class's results in --out (default .).
"""


class Options:
    size = "1024x768x24"
    wm = False
    timeout = 10.0
    settle = 500
    out = "."
    script = None
    sandbox = True
    trace = None

    def __init__(self):
        self.limits = Limits()
        self.variables = {}


def fail(message):
    print(f"quillby-snap: {message}", file=sys.stderr)
    print("Try quillby-snap --help.", file=sys.stderr)
    return USAGE


def number(option, text, kind):
    try:
        value = kind(text)
    except ValueError:
        raise UsageError(f'{option} takes a number, not "{text}"')
    if not value >= 0 or value == float("inf"):
        raise UsageError(f"{option} takes a number of at least 0, not {text}")
    return value


def parse_options(words):
    """The options and what follows them."""
    options = Options()
    index = 0
    takes = {"--size", "--timeout", "--settle", "--out", "--script", "--env",
             "--trace"} | set(LIMITS)
    while index < len(words) and words[index].startswith("--") and words[index] != "--":
        option = words[index]
        if option in ("--wm", "--no-sandbox"):
            if option == "--wm":
                options.wm = True
            else:
                options.sandbox = False
            index += 1
            continue
        if option not in takes:
            raise UsageError(f"unknown option {option}")
        if index + 1 >= len(words):
            raise UsageError(f"{option} takes a value")
        value = words[index + 1]
        index += 2
        if option == "--size":
            match = re.fullmatch(r"(\d+)x(\d+)(?:x(\d+))?", value)
            if not match or int(match[1]) < 1 or int(match[2]) < 1:
                raise UsageError(f'--size takes WxHxD, such as 1024x768x24, not "{value}"')
            options.size = value if match[3] else value + "x24"
        elif option == "--timeout":
            options.timeout = number(option, value, float)
            if options.timeout == 0:
                raise UsageError("--timeout must be more than 0")
        elif option == "--settle":
            options.settle = number(option, value, int)
        elif option == "--out":
            options.out = value
        elif option == "--trace":
            options.trace = value
        elif option == "--env":
            name, equals, text = value.partition("=")
            if not equals or not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
                raise UsageError(f'--env takes NAME=VALUE, not "{value}"')
            options.variables[name] = text
        elif option in LIMITS:
            attribute, unit = LIMITS[option][:2]
            kind = float if unit == "SECONDS" else int
            limit = number(option, value, kind)
            if limit == 0:
                raise UsageError(f"{option} must be more than 0")
            setattr(options.limits, attribute, limit)
        else:
            options.script = value
    return options, words[index:]


def find_program(name):
    if "/" in name:
        return name if os.path.isfile(name) and os.access(name, os.X_OK) else None
    return shutil.which(name)


def run(words):
    options, rest = parse_options(words)
    if "--" not in rest:
        raise UsageError("no program: put it after --")
    split = rest.index("--")
    steps = from_script(options.script) if options.script else []
    steps += from_arguments(rest[:split])
    command = rest[split + 1:]
    if not command:
        raise UsageError("no program after --")
    try:
        os.makedirs(options.out, exist_ok=True)
    except OSError as problem:
        raise UsageError(f"cannot make the folder {options.out}: {problem}")
    if options.trace:
        options.trace = os.path.abspath(options.trace)
        try:
            open(options.trace, "w").close()
        except OSError as problem:
            raise UsageError(f"cannot write the drawing log {options.trace}: "
                             f"{problem.strerror or problem}")
    found = find_program(command[0])
    snap = Run(options, steps, command)
    if found is None:
        snap.finish(USAGE, "no such program")
        return USAGE
    if not options.sandbox:
        print("quillby-snap: warning: --no-sandbox: the program runs with your rights and "
              "sees all you can see", file=sys.stderr)
    snap.command = [found] + command[1:]
    return snap()


def compare(words):
    files, tolerance, diff = [], 0, None
    index = 0
    while index < len(words):
        word = words[index]
        if word in ("--tolerance", "--diff"):
            if index + 1 >= len(words):
                raise UsageError(f"{word} takes a value")
            if word == "--tolerance":
                tolerance = number(word, words[index + 1], int)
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


def main(argv=None):
    words = sys.argv[1:] if argv is None else argv
    # Ended from outside, the tool still stops the program and its servers on the way out.
    signal.signal(signal.SIGTERM, lambda *unused: sys.exit(128 + signal.SIGTERM))
    signal.signal(signal.SIGINT, lambda *unused: sys.exit(128 + signal.SIGINT))
    if not words or words[0] in ("-h", "--help", "help"):
        print(HELP, end="")
        return 0 if words else USAGE
    try:
        if words[0] == "compare":
            return compare(words[1:])
        if words[0] == "grade":
            return grade.grade(words[1:])
        if words[0] == "merge":
            return grade.merge(words[1:])
        if words[0] == "report":
            if len(words) < 2:
                raise UsageError("report takes one or more output folders")
            return report.write(words[1:], sys.stdout)
        return run(words)
    except UsageError as problem:
        return fail(problem)
    except Exception as problem:  # noqa: BLE001 - one line, never a traceback
        print(f"quillby-snap: the tool failed: {type(problem).__name__}: {problem}",
              file=sys.stderr)
        return USAGE
