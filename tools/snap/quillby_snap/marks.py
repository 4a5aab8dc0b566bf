"""What a steps file says of the tests beyond the steps: each test's points, visibility,
number, tags, shown name and Autolab problem, written in comments that begin with "#@" so that
a run, and an older tool, read the steps as they always have:

    shot "Hello Quillby" window.png   #@ points=3 number=1.1 tags=window,text
    close "Hello Quillby"             #@ name="Closes when asked" visibility=after_due_date
    #@ builds points=0
    #@ every visibility=after_published

A "#@" comment after a step marks that step's test; one on a line of its own marks `builds`
(the build), `end` (the end when asked), `draws` (each expected drawing call) or `every` test,
whose marks the others' own override, key by key. A file without "#@" marks nothing."""

import io
import math
import shlex
from collections.abc import Mapping
from dataclasses import dataclass, field, replace
from typing import Any, TextIO, cast

from .steps import UsageError

VISIBILITIES = ("hidden", "after_due_date", "after_published", "visible")
TARGETS = ("builds", "end", "draws", "every")
KEYS = ("points", "visibility", "number", "tags", "name", "problem")
# A mark's value is the teacher's, but every platform shows it: bounded all the same.
VALUE_CHARACTERS = 200


@dataclass(frozen=True)
class Mark:
    """One test's marks; None (or no tags) where the steps file gives none."""

    points: float | None = None
    visibility: str | None = None
    number: str | None = None
    tags: tuple[str, ...] = ()
    name: str | None = None
    problem: str | None = None

    def as_record(self) -> dict[str, Any]:
        """The marks given, for a test of grade.json; {} when none are."""
        given = {"points": self.points, "visibility": self.visibility, "number": self.number,
                 "tags": list(self.tags) or None, "name": self.name, "problem": self.problem}
        return {key: value for key, value in given.items() if value is not None}

    @classmethod
    def from_record(cls, record: Mapping[str, Any]) -> "Mark":
        """The marks a test of grade.json carries; a value not of its kind is left out."""
        def text(key: str) -> str | None:
            value = record.get(key)
            return value if isinstance(value, str) else None

        given = record.get("points")
        points = float(given) if isinstance(given, (int, float)) and \
            not isinstance(given, bool) else math.nan
        tags = record.get("tags")
        visibility = text("visibility")
        return cls(points=points if math.isfinite(points) and points >= 0 else None,
                   visibility=visibility if visibility in VISIBILITIES else None,
                   number=text("number"), name=text("name"), problem=text("problem"),
                   tags=tuple(t for t in tags if isinstance(t, str))
                   if isinstance(tags, list) else ())

    def over(self, under: "Mark") -> "Mark":
        """These marks, with those of `under` where these give none."""
        return Mark(points=under.points if self.points is None else self.points,
                    visibility=self.visibility or under.visibility,
                    number=self.number or under.number, tags=self.tags or under.tags,
                    name=self.name or under.name, problem=self.problem or under.problem)


@dataclass(frozen=True)
class Marks:
    """The marks of a steps file: by step number (from 1) and by target."""

    steps: dict[int, Mark] = field(default_factory=dict)
    targets: dict[str, Mark] = field(default_factory=dict)

    def of_step(self, number: int) -> Mark:
        return self.steps.get(number, Mark()).over(self.targets.get("every", Mark()))

    def of(self, target: str) -> Mark:
        return self.targets.get(target, Mark()).over(self.targets.get("every", Mark()))


NONE = Marks()


class _Line:
    """A line that keeps what shlex reads as its comment: the text after the "#" that begins
    one, found by shlex itself, so that quoting and escapes decide as they do for the steps."""

    def __init__(self, line: str) -> None:
        self.text = io.StringIO(line)
        self.comment: str | None = None

    def read(self, size: int = -1) -> str:
        return self.text.read(size)

    def readline(self) -> str:
        self.comment = self.text.readline()
        return self.comment


def split(line: str) -> tuple[list[str], str | None]:
    """The line's words, as a steps file's are read, and its comment (None when it has
    none). ValueError for a quote left open."""
    text = _Line(line)
    # shlex reads a stream by read(1), and a comment by readline(): all a _Line has.
    lexer = shlex.shlex(cast(TextIO, text), posix=True)
    lexer.whitespace_split = True
    return list(lexer), text.comment


def parse_mark(words: list[str], where: str) -> Mark:
    """A mark from key=value words."""
    values: dict[str, str] = {}
    for word in words:
        key, equals, value = word.partition("=")
        if not equals or key not in KEYS:
            raise UsageError(f'{where}: "{word}" is not a mark (marks: '
                             f'{", ".join(k + "=..." for k in KEYS)})')
        if key in values:
            raise UsageError(f"{where}: {key} is given twice")
        if len(value) > VALUE_CHARACTERS:
            raise UsageError(f"{where}: {key} is longer than {VALUE_CHARACTERS} characters")
        values[key] = value
    mark = Mark(number=values.get("number") or None, name=values.get("name") or None,
                problem=values.get("problem") or None)
    if "points" in values:
        mark = replace(mark, points=points(values["points"], where))
    if "visibility" in values:
        if values["visibility"] not in VISIBILITIES:
            raise UsageError(f'{where}: visibility is one of {", ".join(VISIBILITIES)}, not '
                             f'"{values["visibility"]}"')
        mark = replace(mark, visibility=values["visibility"])
    if "tags" in values:
        mark = replace(mark, tags=tuple(t.strip() for t in values["tags"].split(",")
                                        if t.strip()))
    return mark


def points(text: str, where: str) -> float:
    try:
        value = float(text)
    except ValueError:
        value = math.nan
    if not math.isfinite(value) or value < 0:
        raise UsageError(f'{where}: points takes a number of at least 0, not "{text}"')
    return value


def from_lines(lines: list[str], path: str) -> Marks:
    steps: dict[int, Mark] = {}
    targets: dict[str, Mark] = {}
    number = 0
    for line_number, line in enumerate(lines, 1):
        where = f"{path}:{line_number}"
        try:
            words, comment = split(line)
        except ValueError as problem:
            raise UsageError(f"{where}: {problem}")
        if words:
            number += 1
        if comment is None or not comment.startswith("@"):
            continue
        try:
            marked = shlex.split(comment[1:])
        except ValueError as problem:
            raise UsageError(f"{where}: {problem}")
        if words:
            steps[number] = parse_mark(marked, where)
            continue
        if not marked or marked[0] not in TARGETS:
            raise UsageError(f"{where}: a #@ line of its own names what it marks first: "
                             f"{', '.join(TARGETS)}")
        if marked[0] in targets:
            raise UsageError(f"{where}: {marked[0]} is marked twice")
        targets[marked[0]] = parse_mark(marked[1:], where)
    return Marks(steps, targets)


def from_script(path: str) -> Marks:
    """The marks of the steps file at path; UsageError when it cannot be read or a mark is
    not understood."""
    try:
        with open(path, encoding="utf-8") as script:
            lines = script.read().splitlines()
    except (OSError, UnicodeDecodeError) as problem:
        raise UsageError(f"cannot read the script {path}: {problem}")
    return from_lines(lines, path)
