"""`grade`: a class in one command. Every sub-folder of the class folder is one student; their
.cpp files are built with quillby-config, the program is run with the steps, its shots are
compared with the reference pictures and its drawing log with the expected calls, and the
grades are written in every format `formats` knows. `merge` joins the results of shards."""

import concurrent.futures
import dataclasses
import json
import os
import re
import shutil
import subprocess
import sys
import threading
import time
from collections.abc import Callable, Mapping, Sequence
from typing import Any

import quillby_explain
from PIL import Image

from . import drawing, formats, pictures
from .build import Flags, NotBuilt, build, build_flags, quillby_config, run_bounded
from .formats import Record
from .options import Parser, RunOptions, from_namespace, shared_parser
from .status import Status
from .steps import Step, UsageError, from_script

HELP_LINE = ("quillby-snap grade CLASS_DIR --steps FILE [--reference DIR] [--tolerance N] "
             "[--jobs N] [--shard K/N] [--out DIR]")


@dataclasses.dataclass(frozen=True)
class GradeOptions:
    """What grade is given: its own options and the options of every run."""

    steps: str
    reference: "str | None" = None
    tolerance: int = 0
    jobs: "int | None" = None
    shard: "str | None" = None
    out: str = "grades"
    expect: "str | None" = None
    run: RunOptions = RunOptions()


def count(option: str, least: int) -> Callable[[str], int]:
    def check(text: str) -> int:
        try:
            value = int(text)
        except ValueError:
            raise UsageError(f'{option} takes a whole number, not "{text}"')
        if value < least:
            raise UsageError(f"{option} takes a number of at least {least}, not {value}")
        return value
    return check


def parse_shard(text: str, environment: Mapping[str, str]) -> tuple[int, int]:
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


def grade_parser() -> Parser:
    """grade's own options, with the runs' options as its parent."""
    parser = Parser("quillby-snap grade", parents=[shared_parser()])
    parser.add_argument("--steps", metavar="FILE")
    parser.add_argument("--reference", metavar="DIR")
    parser.add_argument("--tolerance", metavar="N", type=count("--tolerance", 0))
    parser.add_argument("--jobs", metavar="N", type=count("--jobs", 1))
    parser.add_argument("--shard", metavar="K/N")
    parser.add_argument("--out", metavar="DIR")
    parser.add_argument("--expect", metavar="FILE")
    return parser


def parse(words: Sequence[str]) -> tuple[str, GradeOptions]:
    """The class's folder, which comes first, and the options."""
    if not words or words[0].startswith("--"):
        raise UsageError(f"grade takes the class's folder first: {HELP_LINE}")
    given, unknown = grade_parser().parse_known_args(words[1:])
    if unknown:
        raise UsageError(f"grade: unknown option {unknown[0]}")
    own = {field.name for field in dataclasses.fields(GradeOptions)} - {"run"}
    fields = {name: value for name, value in vars(given).items() if name in own}
    if "steps" not in fields:
        raise UsageError("grade needs --steps FILE, the steps every program is run with")
    for name in fields:
        delattr(given, name)
    return words[0], GradeOptions(**fields, run=from_namespace(given))


def students_of(folder: str) -> list[str]:
    if not os.path.isdir(folder):
        raise UsageError(f"{folder} is not a folder")
    return sorted(name for name in os.listdir(folder)
                  if not name.startswith(".") and os.path.isdir(os.path.join(folder, name)))


def shard_of(names: Sequence[str], index: int, total: int) -> list[str]:
    """The index-th (from 1) of total slices of the sorted names, as even as can be."""
    start = (index - 1) * len(names) // total
    return list(names[start:index * len(names) // total])


class Grader:
    def __init__(self, folder: str, options: GradeOptions, flags: Flags, steps: Sequence[Step],
                 expectations: Sequence[drawing.AnyExpectation]) -> None:
        self.folder = folder
        self.options = options
        self.flags = flags
        self.steps = list(steps)
        self.expectations = list(expectations)
        self.out = os.path.abspath(options.out)
        self.lock = threading.Lock()
        waited = sum(s.milliseconds for s in steps if s.word in ("sleep", "record")) / 1000
        run = options.run
        # Every step waits at most the time-out, and the end twice that: the run's own bounds.
        self.run_seconds = 30 + waited + run.settle / 1000 + run.timeout * (len(steps) + 3)

    def say(self, line: str) -> None:
        with self.lock:
            print(line, flush=True)

    def execute(self, student: str, run: str) -> dict[str, Any]:
        """Runs the program with the steps, in a process of its own that the typed options
        are handed to; the run's snap.json, or a verdict of the tool's failure."""
        # What reached the server earns the drawing tests; the program's own log is feedback.
        trace, drawn = ((os.path.join(run, "drawing.jsonl"), os.path.join(run, "drawn.jsonl"))
                        if self.expectations else (None, None))
        options = dataclasses.replace(self.options.run, out=run, trace=trace, drawn=drawn,
                                      script=os.path.abspath(self.options.steps))
        order = {"options": options.as_record(),
                 "steps": [[step.word, step.arguments, step.origin] for step in self.steps],
                 "command": [os.path.join(run, "build", "program")]}
        environment = dict(os.environ)
        # The worker imports the tool's modules, and through them the explainer's.
        packages = [os.path.dirname(os.path.dirname(os.path.abspath(module)))
                    for module in (__file__, quillby_explain.__file__)]
        environment["PYTHONPATH"] = os.pathsep.join(
            packages + [p for p in [environment.get("PYTHONPATH")] if p])
        # -B: no bytecode beside the installed modules, which a package owns.
        with open(os.path.join(run, "snap.log"), "w") as log:
            code = run_bounded([sys.executable, "-B", "-m", "quillby_snap.worker"],
                               self.run_seconds, given=json.dumps(order).encode(),
                               cwd=os.path.join(self.folder, student), env=environment,
                               stdout=subprocess.DEVNULL, stderr=log)
        try:
            with open(os.path.join(run, "snap.json")) as file:
                verdict: dict[str, Any] = json.load(file)
                return verdict
        except (OSError, ValueError):
            return {"status": Status.USAGE, "exit": None, "steps_met": 0, "pictures": [],
                    "summary": "the run did not finish" if code is None else
                    "the run left no verdict"}

    def compare(self, run: str, name: str) -> "tuple[int, str | None]":
        """How many pixels of the shot differ from the reference, or why it cannot be told;
        writes NAME.diff.png beside the shot when any do."""
        shot = os.path.join(run, name)
        reference = os.path.join(self.options.reference or "", name)
        try:
            with Image.open(shot) as first, Image.open(reference) as second:
                first.load()
                second.load()
                differing, mask = pictures.differences(first, second)
                if differing:
                    pictures.save_png(pictures.difference_picture(first, mask),
                                      shot[:-4] + ".diff.png")
        except OSError as problem:
            return 0, f"cannot compare the picture with the reference: {problem}"
        return differing, None

    def grade(self, student: str) -> Record:
        started = time.monotonic()
        run = os.path.join(self.out, "runs", student)
        shutil.rmtree(run, ignore_errors=True)
        os.makedirs(run)
        try:
            failure = build(os.path.join(self.folder, student), run, self.flags,
                            self.options.run.sandbox)
        except OSError as unstaged:
            # The student's files alone can make a copy fail: a verdict, not the class's end.
            failure = NotBuilt(f"not built: the grader could not stage the sources: {unstaged}")
        why = failure.summary if failure else None
        if why is None:
            verdict = self.execute(student, run)
            status, summary = verdict["status"], verdict["summary"]
            met = verdict.get("steps_met", 0)
            isolation = verdict.get("isolation")
        else:
            status, summary, met = Status.USAGE, why, 0
            isolation = None
        tests = [{"name": "builds", "passed": why is None, "output": why or "",
                  "log": failure.explained if failure else ""}]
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
                        if status == Status.MET:
                            status = Status.NOT_MET
                            summary = f"step {number} ({step}) not met: {test['output']}"
            tests.append(test)
        ended = status not in (Status.TIMED_OUT, Status.CRASHED, Status.USAGE, Status.LIMIT)
        asked = why is None and verdict.get("asked_to_end") is True
        tests.append({"name": "ends when asked", "passed": ended and asked,
                      "output": "" if ended and asked else summary if not ended else
                      "nobody asked: the program ended by itself before it was asked to"})
        for test in drawing.tests(self.expectations, run if why is None else None):
            tests.append(test)
            if test["output"] and status == Status.MET:
                status, summary = Status.NOT_MET, f"drawing not met: {test['output']}"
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


def check_references(options: GradeOptions, steps: Sequence[Step]) -> None:
    if options.reference is None:
        return
    if not os.path.isdir(options.reference):
        raise UsageError(f"the reference folder {options.reference} is not a folder")
    for step in steps:
        if step.word == "shot":
            name = step.arguments[1]
            if os.path.isabs(name) or not os.path.isfile(os.path.join(options.reference, name)):
                raise UsageError(f"no reference picture {name} in {options.reference}")


def jobs_default() -> int:
    try:
        return len(os.sched_getaffinity(0))
    except AttributeError:
        return os.cpu_count() or 1


def grade(words: Sequence[str], environment: Mapping[str, str] = os.environ) -> int:
    folder, options = parse(words)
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
    folders = [os.path.join(options.out, "runs", r["student"]) for r in records]
    formats.write_all(records, folders, options.out)
    print(f"quillby-snap: graded {len(records)} students: {formats.summary_counts(records)}; "
          f"results in {options.out}", flush=True)
    return Status.MET
