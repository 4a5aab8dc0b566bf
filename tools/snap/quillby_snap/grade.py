"""`grade`: a class in one command. Every sub-folder of the class folder is one student; their
.cpp files are built with quillby-config, the program is run with the steps, its shots are
compared with the reference pictures and its drawing log with the expected calls, and the
grades are written in every format `formats` knows. A teacher's solution, when given, is
graded first: a step or an expectation it fails would fail every student, and the grade is
refused with the line. `merge` joins the results of shards."""

import concurrent.futures
import dataclasses
import os
import signal
import sys
from collections.abc import Callable, Mapping, Sequence

from . import (confine, drawing, formats, isolation, marks, platforms, precompiled, progress,
               quotas, roster, staging)
from .build import (COMPILE_BYTES, COMPILE_PROCESSES, COMPILE_SECONDS, Bounds, build_flags,
                    compiler_command, quillby_config)
from .children import Children
from .formats import Record
from .forks import Forks
from .interruption import ENDING, interrupt, raise_if_interrupted
from .limits import MIB, Limits, wall_bound
from .marking import Assignment, Grader, Turns
from .options import Parser, RunOptions, from_namespace, shared_parser
from .roster import Student
from .servers import Servers
from .status import Status
from .steps import Step, UsageError, from_script

HELP_LINE = ("quillby-snap grade CLASS_DIR --steps FILE [--reference DIR] [--tolerance N] "
             "[--jobs N] [--shard K/N] [--out DIR] [--expect FILE] [--solution DIR]")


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
    solution: "str | None" = None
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
    parser.add_argument("--solution", metavar="DIR")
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


def check_solution(grader: Grader, solution: str, out: str) -> None:
    """Grades the teacher's solution as a student, into out/solution; refuses the grade with
    the first test it fails, which every student would fail too."""
    if not os.path.isdir(solution):
        raise UsageError(f"the solution folder {solution} is not a folder")
    record = grader.grade(os.path.realpath(solution), "the solution",
                          os.path.join(out, "solution"))
    failed = next((test for test in record["tests"] if not test["passed"]), None)
    if failed is not None:
        line = f"{failed['line']}: " if failed.get("line") else ""
        why = failed["output"] or record["summary"]
        said = why if why.startswith(failed["name"]) else f"{failed['name']}: {why}"
        raise UsageError(f"the solution in {solution} fails {line}{said}; every student would "
                         f"fail it too: nobody was graded")


def prepare(out: str) -> None:
    try:
        os.makedirs(os.path.join(out, "runs"), exist_ok=True)
    except OSError as problem:
        raise UsageError(f"cannot make the folder {out}: {problem}")


def grade_all(grader: Grader, folder: str, students: Sequence[Student], jobs: int,
              out: str) -> list[Record]:
    """Every student's record, jobs at a time. Interrupted, every build and run is stopped
    at once (each removes its staging folders) and no student waiting is started."""
    pool = concurrent.futures.ThreadPoolExecutor(jobs)
    try:
        futures = [pool.submit(grader.grade, os.path.join(folder, student.folder), student.name,
                               os.path.join(out, "runs", student.folder))
                   for student in students]
        waiting = set(futures)
        while waiting:
            _, waiting = concurrent.futures.wait(waiting, timeout=0.25)
            raise_if_interrupted()
        return [future.result() for future in futures]
    except BaseException:
        grader.children.stop()
        pool.shutdown(wait=True, cancel_futures=True)
        raise
    finally:
        pool.shutdown()


def fit(options: GradeOptions, steps: Sequence[Step]
        ) -> "tuple[RunOptions, Bounds, quotas.Fitted] | None":
    """The isolation level, chosen once for the class, and the runs', builds' and jobs'
    bounds fitted to the platform, with a line for each that was lowered; None, with the
    reason on standard error, where no level can isolate or the platform holds no job."""
    limits = options.run.limits
    wanted = quotas.Wanted(limits.memory * MIB, COMPILE_BYTES, limits.processes,
                           COMPILE_PROCESSES, options.jobs or jobs_default())
    platform = quotas.read()
    try:
        fitted = quotas.overlapped(wanted, quotas.fit(wanted, platform), platform)
    except quotas.Unfit as problem:
        print(f"quillby-snap: cannot grade here: {problem}", file=sys.stderr)
        return None
    # In container mode each build and each run has a user of its own.
    choice = isolation.choose(no_sandbox=not options.run.sandbox,
                              slots=fitted.jobs * (2 if fitted.overlap else 1))
    if choice.level is None:
        print(f"quillby-snap: {choice.failure()}", file=sys.stderr)
        return None
    level = choice.level
    if choice.advice:
        print(f"quillby-snap: isolation level {level.number} ({level.name}): {choice.advice}",
              file=sys.stderr, flush=True)
    # The table's run limits are fitted; one the teacher gave stays as given, and a machine
    # that cannot hold it is then the tool's failure, not the student's limit.
    given = {name for name in ("memory", "processes")
             if getattr(limits, name) != getattr(Limits(), name)}
    for note in fitted.notes:
        if not any(note.startswith(f"run {name} ") for name in given):
            print(f"quillby-snap: {note}", file=sys.stderr, flush=True)
    # Fewer CPUs than jobs: each run's wall-clock bound stretches, never its CPU time.
    wall = limits.wall if fitted.wall_factor == 1 else fitted.wall_factor * (
        limits.wall or wall_bound(steps, options.run.timeout, options.run.settle))
    run = dataclasses.replace(options.run, isolation=choice.record(), limits=dataclasses.replace(
        limits, wall=wall,
        memory=limits.memory if "memory" in given else fitted.run_memory_bytes // MIB,
        processes=limits.processes if "processes" in given else fitted.run_processes))
    bounds = Bounds(COMPILE_SECONDS * fitted.wall_factor, fitted.build_memory_bytes,
                    fitted.build_processes, level != isolation.SHARED_PROC,
                    level == isolation.CONTAINER)
    return run, bounds, fitted


def grade(words: Sequence[str], environment: Mapping[str, str] = os.environ) -> int:
    folder, options = parse(words)
    steps = from_script(options.steps)
    marked = marks.from_script(options.steps)
    check_references(options, steps)
    expectations = drawing.read_expectations(options.expect) if options.expect else []
    whole = roster.students_of(folder)
    students = whole
    if options.shard is not None:
        students = roster.shard_of(whole, *roster.parse_shard(options.shard, environment))
    flags = build_flags(quillby_config())
    out = os.path.abspath(options.out)
    prepare(out)
    fitted = fit(options, steps)
    if fitted is None:
        return Status.USAGE
    run, bounds, fits = fitted
    jobs = fits.jobs
    for caught in ENDING:
        signal.signal(caught, interrupt)
    # No run's user reaches the class, the reference pictures, the solution or the results;
    # their modes are given back on every way out but SIGKILL.
    closed = [os.path.abspath(p) for p in (folder, options.reference, options.solution, out)
              if p is not None and bounds.contained]
    with confine.closed_to_others(closed, ENDING), staging.temporary_folder("header") as header, \
            concurrent.futures.ThreadPoolExecutor(1) as early:
        # Once for the class: each build then reads quillby.h compiled, not its text. The X
        # servers start meanwhile, in this thread, which they die with; a run with a window
        # manager starts its own server and the manager on it.
        made = early.submit(precompiled.precompile, compiler_command(), flags[0], header)
        servers = None if run.wm else Servers(run.size, max(1, min(jobs, len(students))),
                                              run.timeout)
        try:
            assignment = Assignment(steps, os.path.abspath(options.steps), run,
                                    options.reference, options.tolerance, expectations, flags,
                                    made.result(), bounds)
            records = grade_class(assignment, marked, dataclasses.replace(options, jobs=jobs),
                                  folder, whole, students, out, servers, fits.overlap)
        finally:
            if servers:
                servers.close()
    isolation = formats.class_level_words(records)
    print(f"quillby-snap: graded {len(records)} students: {formats.summary_counts(records)}; "
          f"{isolation + '; ' if isolation else ''}results in {options.out}", flush=True)
    return Status.MET


def grade_class(assignment: Assignment, marked: marks.Marks, options: GradeOptions,
                folder: str, whole: Sequence[Student], students: Sequence[Student],
                out: str, servers: "Servers | None", overlap: bool) -> list[Record]:
    """The solution checked, then every student graded, with the progress shown, and the
    class's files written; every build and run stopped on any way out before the end."""
    children = Children()
    workers = Forks()
    jobs = options.jobs or jobs_default()
    checking = Grader(assignment, children, workers, servers, marked)
    try:
        if options.solution is not None:
            check_solution(checking, options.solution, out)
        # What an earlier grade here left is not this one's: merge takes a folder only once
        # its final files are there again, and only the students of its list.
        for name in formats.FINAL:
            if os.path.lexists(os.path.join(out, name)):
                os.unlink(os.path.join(out, name))
        roster.write_list(out, whole, students)
        shown = progress.Progress(len(students), sys.stdout, progress.on_terminal(sys.stdout))
        try:
            graded = Grader(assignment, children, workers, servers, marked, shown.graded,
                            Turns(jobs) if overlap else None)
            records = grade_all(graded, folder, students, jobs * (2 if overlap else 1), out)
        finally:
            shown.close()
    except BaseException:
        children.stop()
        raise
    finally:
        workers.close()
    raise_if_interrupted()
    platforms.write_class(records, [os.path.join(out, "runs", s.folder) for s in students],
                          out, os.environ)
    return records
