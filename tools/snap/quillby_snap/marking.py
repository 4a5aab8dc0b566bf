"""One student's grade: the build, the run with the steps in a process of its own, each shot
compared with its reference picture and each expected drawing call checked, and the record
that every format is written from. Whatever goes wrong with one student is that student's
verdict, never the class's end."""

import dataclasses
import json
import os
import shutil
import threading
import time
from collections.abc import Callable, Sequence
from contextlib import AbstractContextManager, nullcontext
from typing import Any

from PIL import Image

from . import drawing, formats, pictures, platforms, scored
from .build import Bounds, Flags, Unbuildable, build
from .diagnostics import NotBuilt
from .children import Children, wait_bounded
from .formats import Record, Test
from .forks import Forks
from .marks import NONE, Marks
from .names import bounded, one_line, shown
from .options import RunOptions
from .servers import Servers
from .status import Status
from .steps import Step

ENDED = "ends when asked"
NOBODY_ASKED = "nobody asked: the program ended by itself before it was asked to"


@dataclasses.dataclass(frozen=True)
class Assignment:
    """What every student is graded with: the steps, the run's options, the reference
    pictures and their tolerance, the expected drawing, and the build's flags and header."""

    steps: Sequence[Step]
    script: str
    run: RunOptions
    reference: "str | None"
    tolerance: int
    expectations: Sequence[drawing.AnyExpectation]
    flags: Flags
    precompiled: "str | None" = None  # the folder of the class's precompiled quillby.h
    build: Bounds = Bounds()


class Turns:
    """How many builds, and how many runs, go at once where each job builds one student while
    it runs another: the compilers keep the CPUs busy while the runs wait for their windows."""

    def __init__(self, jobs: int) -> None:
        self.building = threading.BoundedSemaphore(jobs)
        self.running = threading.BoundedSemaphore(jobs)


def turn(semaphore: "threading.Semaphore | None") -> AbstractContextManager[object]:
    """A turn of the semaphore, or no wait at all without one."""
    if semaphore is None:
        return nullcontext()
    return semaphore


class Grader:
    def __init__(self, assignment: Assignment, children: Children, workers: Forks,
                 servers: "Servers | None" = None, marks: Marks = NONE,
                 say: "Callable[[str, bool], None] | None" = None,
                 turns: "Turns | None" = None) -> None:
        self.assignment = assignment
        self.turns = turns
        self.children = children
        self.workers = workers
        self.servers = servers
        self.marks = marks
        self.told = say
        self.lock = threading.Lock()
        steps, run = assignment.steps, assignment.run
        waited = sum(s.milliseconds for s in steps if s.word in ("sleep", "record")) / 1000
        # Every step waits at most the time-out, and the end twice that: the run's own bounds.
        self.run_seconds = max(30 + waited + run.settle / 1000 + run.timeout * (len(steps) + 3),
                               30 + (run.limits.wall or 0))

    def say(self, line: str, failed: bool) -> None:
        """The student's console line, to whoever shows the class's progress, else printed."""
        if self.told is not None:
            self.told(line, failed)
            return
        with self.lock:
            print(line, flush=True)

    def execute(self, run: str) -> dict[str, Any]:
        """Runs the program with the steps, in a process of its own that the typed options
        are handed to, on a server lent for the run where there is one free; the run's
        snap.json, or a verdict of the tool's failure."""
        # What reached the server earns the drawing tests; the program's own log is feedback.
        trace, drawn = ((os.path.join(run, "drawing.jsonl"), os.path.join(run, "drawn.jsonl"))
                        if self.assignment.expectations else (None, None))
        options = dataclasses.replace(self.assignment.run, out=run, trace=trace, drawn=drawn,
                                      script=self.assignment.script)
        order: dict[str, Any] = {
            "options": options.as_record(),
            "steps": [[s.word, s.arguments, s.origin] for s in self.assignment.steps],
            "command": [os.path.join(run, "build", "program")]}
        with open(os.path.join(run, "snap.log"), "w") as log, \
                self.servers.lend() if self.servers else nullcontext() as server:
            order["server"] = server.record() if server else None
            keeper = server.keeper.fileno() if server and server.keeper else None
            try:
                worker = self.workers.fork(order, run, os.environ, log.fileno(), keeper)
            except OSError as problem:
                return self.failed(f"the run could not start: {problem}")
            finally:
                if server:
                    server.let_go()
            code = wait_bounded(worker, self.run_seconds, self.children)
        try:
            with open(os.path.join(run, "snap.json"), encoding="utf-8", errors="replace") as file:
                verdict: dict[str, Any] = json.load(file)
                return verdict
        except (OSError, ValueError):
            return self.failed("the run did not finish" if code is None else
                               "the run left no verdict")

    @staticmethod
    def failed(summary: str) -> dict[str, Any]:
        """The verdict of a run that wrote none: the tool's failure."""
        return {"status": Status.USAGE, "exit": None, "steps_met": 0, "pictures": [],
                "summary": summary}

    def compare(self, run: str, name: str) -> "tuple[int, str | None]":
        """How many pixels of the shot differ from the reference, or why it cannot be told;
        writes NAME.diff.png beside the shot when any do."""
        shot = os.path.join(run, name)
        reference = os.path.join(self.assignment.reference or "", name)
        try:
            with Image.open(shot) as first, Image.open(reference) as second:
                first.load()
                second.load()
                differing, mask = pictures.differences(first, second)
                if differing:
                    pictures.save_png(pictures.difference_picture(first, second, mask),
                                      shot[:-4] + ".diff.png")
        except (OSError, ValueError) as problem:
            return 0, f"cannot compare the picture with the reference: {problem}"
        return differing, None

    def grade(self, home: str, student: str, run: str) -> Record:
        """The student's record with its marks, written to run/grade.json and every
        platform's file of the run folder, with one console line; home is the student's folder,
        student the name shown."""
        started = time.monotonic()
        try:
            record = self.attempt(home, student, run, started)
        except Exception as problem:  # noqa: BLE001 - the student's verdict, not the class's
            why = f"the grader failed on this student: {type(problem).__name__}: {problem}"
            record = self.record(student, run, started, NotBuilt(one_line(why)), None)
        record = scored.with_marks(record, self.marks)
        earned, worth = scored.totals(scored.scored(record))
        record.update(score=scored.number(earned), max_score=scored.number(worth))
        try:
            os.makedirs(run, exist_ok=True)  # the report and merge take every student's
            formats.write_json(record, os.path.join(run, "grade.json"))
            platforms.write_student(record, run)
        except OSError as problem:
            record["summary"] = one_line(f"{record['summary']}; cannot write its files: "
                                         f"{problem}")
        self.say(f"quillby-snap: {student}: {record['summary']}; isolation "
                 f"{self.assignment.run.level} ({record['seconds']:.2f} s)",
                 record["status"] != Status.MET)
        return record

    def attempt(self, home: str, student: str, run: str, started: float) -> Record:
        shutil.rmtree(run, ignore_errors=True)
        os.makedirs(run)
        if os.path.islink(home):
            return self.record(student, run, started, NotBuilt(
                f"not built: {student} is a link, and grade follows no link out of the "
                f"class's folder"), None)
        try:
            with turn(self.turns.building if self.turns else None):
                if self.children.stopping.is_set():
                    raise Unbuildable("not built: the grade was interrupted")
                failure = build(home, run, self.assignment.flags, self.assignment.run.sandbox,
                                self.children, student, self.assignment.precompiled,
                                self.assignment.build)
        except Unbuildable as problem:
            failure = NotBuilt(one_line(str(problem)))
        except OSError as unstaged:
            # The student's files alone can make a copy fail: a verdict, not the class's end.
            failure = NotBuilt(one_line(f"not built: the grader could not stage the sources: "
                                        f"{unstaged}"))
        if failure:
            return self.record(student, run, started, failure, None)
        with turn(self.turns.running if self.turns else None):
            # A run whose turn came after the grade was interrupted is not started.
            executed = (self.failed("not run: the grade was interrupted")
                        if self.children.stopping.is_set() else self.execute(run))
        return self.record(student, run, started, None, executed)

    def record(self, student: str, run: str, started: float, failure: "NotBuilt | None",
               verdict: "dict[str, Any] | None") -> Record:
        """The record of a program that ran (verdict, its snap.json) or of one that was not
        built (failure, why not)."""
        if verdict is not None:
            found = Status.lookup(verdict.get("status"))
            status = Status.USAGE if found is None else found
            summary = one_line(str(verdict.get("summary") or ""))
            met = verdict.get("steps_met", 0) if isinstance(verdict.get("steps_met"), int) else 0
            isolation = verdict.get("isolation")
        else:
            status, summary, met, isolation = Status.USAGE, one_line(failure.summary if
                                                                     failure else ""), 0, None
        ran = verdict is not None
        tests: list[Test] = [{"name": "builds", "passed": failure is None,
                              "output": summary if failure else "",
                              "log": failure.explained if failure else ""}]
        kept: list[str] = []  # the pictures' paths
        for number, step in enumerate(self.assignment.steps, 1):
            test: Test = {"name": f"step {number} ({step})", "passed": number <= met,
                          "output": "", "line": step.origin}
            if number > met:
                test["output"] = summary if number == met + 1 and ran else \
                    f"not reached: {summary}"
            elif step.word in ("shot", "record"):
                self.pictures(run, step, test, kept)
                if not test["passed"] and status == Status.MET:
                    status = Status.NOT_MET
                    summary = one_line(f"step {number} ({step}) not met: {test['output']}")
            tests.append(test)
        ended = status not in (Status.TIMED_OUT, Status.CRASHED, Status.USAGE, Status.LIMIT)
        asked = verdict is not None and verdict.get("asked_to_end") is True
        tests.append({"name": ENDED, "passed": ended and asked,
                      "output": "" if ended and asked else summary if not ended else NOBODY_ASKED})
        # A drawing is what reached the server; a sound is known from the log alone.
        drawn, logged = (drawing.read_log(os.path.join(run, name)) if ran else None
                         for name in ("drawn.jsonl", "drawing.jsonl"))
        for expectation in self.assignment.expectations:
            missing = drawing.check(expectation, drawn, logged) if isinstance(
                expectation, drawing.Expectation) else drawing.check(expectation, logged)
            tests.append({"name": f"{expectation.verb} {expectation.described(True)}",
                          "passed": missing is None, "output": bounded(missing or ""),
                          "line": expectation.origin})
            if missing and status == Status.MET:
                status, summary = Status.NOT_MET, one_line(f"drawing not met: {missing}")
        return {"student": student, "status": status, "summary": summary,
                "score": sum(1 for t in tests if t["passed"]), "max_score": len(tests),
                "seconds": round(time.monotonic() - started, 3), "tests": tests,
                "program": [shown(os.path.join(run, "build", "program"))],
                # A program never built never ran, in a sandbox or out of one.
                "isolation": isolation if isinstance(isolation, dict) else
                {"sandbox": "not run", "level": self.assignment.run.level},
                "pictures": [os.path.relpath(p, run) for p in kept if os.path.isfile(p)]}

    def pictures(self, run: str, step: Step, test: Test, kept: list[str]) -> None:
        """A shot's or recording's test: the picture, and the shot against its reference."""
        name = step.arguments[1]
        test["pictures"] = [name]
        kept.append(os.path.join(run, name))
        if step.word != "shot" or not self.assignment.reference:
            return
        differing, problem = self.compare(run, name)
        tolerance = self.assignment.tolerance
        if problem or differing > tolerance:
            test["passed"] = False
            test["output"] = problem or (f"{differing} pixels differ from the reference "
                                         f"picture (tolerance {tolerance})")
            if differing:
                test["pictures"].append(name[:-4] + ".diff.png")
                kept.append(os.path.join(run, name[:-4] + ".diff.png"))
