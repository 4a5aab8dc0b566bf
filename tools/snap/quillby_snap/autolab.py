"""A student's autoresult for Autolab: the JSON line an autograder prints last, which credits
each problem of the lab with points ("scores"; a test counts toward the problem the steps file
names for it, "Correctness" where it names none) and fills the scoreboard's columns: the
points earned, then the seconds the grading took. The file holds a line naming the isolation
level the student was graded under, then the autoresult, which must stay the last line."""

import json

from . import formats, scored
from .formats import Record
from .marks import NONE, Marks


def scores(record: Record, marks: Marks = NONE) -> dict[str, float | int]:
    credited: dict[str, float] = {}
    for test in scored.scored(record, marks):
        credited[test.problem] = credited.get(test.problem, 0.0) + test.earned
    return {problem: scored.number(points) for problem, points in credited.items()}


def autoresult(record: Record, marks: Marks = NONE) -> str:
    """One line: JSON escapes every newline, and ASCII leaves nothing a terminal or a parser
    could take for more."""
    earned, _ = scored.totals(scored.scored(record, marks))
    return json.dumps({"scores": scores(record, marks),
                       "scoreboard": [scored.number(earned), round(float(record["seconds"]), 2)]},
                      ensure_ascii=True)


def output(record: Record, marks: Marks = NONE) -> str:
    """What the autograder prints: Autolab shows the lines before the autoresult as
    feedback."""
    level = formats.level_words(formats.level(record))
    return f"quillby-snap: {level}\n{autoresult(record, marks)}\n"


def write(record: Record, path: str, marks: Marks = NONE) -> None:
    with open(path, "w", encoding="ascii") as file:
        file.write(output(record, marks))
