"""A student's tests as the grading platforms score them: each test of the record `grade`
writes, with its points, visibility, number, tags, shown name and problem from the steps file's
marks, and its texts bounded, for the writers of each platform's format."""

from collections.abc import Sequence
from dataclasses import dataclass

from .formats import Record
from .marks import NONE, Mark, Marks
from .status import Status

# The problem Autolab credits a test to when the steps file names none.
PROBLEM = "Correctness"
NAME_CHARACTERS = 1000
TEXT_CHARACTERS = 16 * 1024


@dataclass(frozen=True)
class Scored:
    name: str
    passed: bool
    output: str  # why the test failed; "" when it passed
    pictures: tuple[str, ...]  # relative to the run's folder
    points: float  # what the test is worth
    visibility: str | None
    number: str | None
    tags: tuple[str, ...]
    problem: str

    @property
    def earned(self) -> float:
        return self.points if self.passed else 0.0


def clip(text: str, characters: int) -> str:
    """The text, cut to about that many characters with a note of how many more there were."""
    if len(text) <= characters:
        return text
    return text[:characters] + f"… ({len(text) - characters} more characters)"


def mark_of(name: str, marks: Marks) -> Mark:
    """The marks of a test by the name grade gives it."""
    if name == "builds":
        return marks.of("builds")
    if name == "ends when asked":
        return marks.of("end")
    if name.startswith("draws "):
        return marks.of("draws")
    if name.startswith("step "):
        number = name[len("step "):].split(" ", 1)[0]
        if number.isdigit():
            return marks.of_step(int(number))
    return marks.of("every")


def with_marks(record: Record, marks: Marks) -> Record:
    """The record with each test's marks in it ("marks"), as grade.json keeps them for the
    writers and for merge, which has no steps file; a test without marks is as it was."""
    tests = []
    for test in record["tests"]:
        given = mark_of(test["name"], marks).as_record()
        tests.append(dict(test, marks=given) if given else test)
    return dict(record, tests=tests)


def scored(record: Record, marks: Marks = NONE) -> list[Scored]:
    """The record's tests, each with the marks it carries, else those of marks (a point each
    where none are given)."""
    tests = []
    for test in record["tests"]:
        carried = test.get("marks")
        mark = Mark.from_record(carried) if isinstance(carried, dict) else \
            mark_of(test["name"], marks)
        tests.append(Scored(
            name=clip(mark.name or test["name"], NAME_CHARACTERS), passed=bool(test["passed"]),
            output=clip(test.get("output") or "", TEXT_CHARACTERS),
            pictures=tuple(test.get("pictures") or ()),
            points=1.0 if mark.points is None else mark.points, visibility=mark.visibility,
            number=mark.number, tags=mark.tags, problem=mark.problem or PROBLEM))
    return tests


def totals(tests: Sequence[Scored]) -> tuple[float, float]:
    """The points earned and the points there were."""
    return sum(t.earned for t in tests), sum(t.points for t in tests)


def graded(record: Record) -> bool:
    """Whether the student was graded at all: built, and the tool did its part (grade gives
    a program not built, and its own failure, the usage status)."""
    return bool(record["status"] != Status.USAGE)


def summary(record: Record) -> str:
    return clip(str(record["summary"]), TEXT_CHARACTERS)


def number(value: float) -> float | int:
    """A whole number of points as an int, which every platform shows without ".0"."""
    return int(value) if value.is_integer() else value
