"""A student's result for GitHub Classroom's autograding: the JSON that the command grader
gives its `result` output, base64-encoded, which the grading reporter decodes from the
RUNNER_RESULTS variable. Each test carries the points it earned and the runner the points
there were, which the reporter adds up into the "Points N/M" that Classroom records. The
first test's message names the isolation level the student was graded under: the result has
no message of its own, and a test more would change the reporter's count of tests passed."""

import base64
import json
from typing import Any

from . import formats, scored
from .formats import Record
from .marks import NONE, Marks

# A step's output holds at most 1 MB; the result stays well inside it.
LIMIT = 512 * 1024
# The messages' share of it, split evenly between the tests.
TEXT_SHARE = LIMIT // 2


def status(record: Record, passed: bool) -> str:
    if not scored.graded(record):
        return "error"
    return "pass" if passed else "fail"


def result(record: Record, marks: Marks = NONE) -> dict[str, Any]:
    tests = scored.scored(record, marks)
    earned, total = scored.totals(tests)
    share = TEXT_SHARE // max(len(tests), 1)
    entries = [{"name": t.name, "status": status(record, t.passed),
                "score": scored.number(t.earned), "message": scored.clip(t.output, share) or None,
                "test_code": "", "filename": "", "line_no": 0, "duration": 0} for t in tests]
    if entries:
        first = entries[0]["message"]
        isolation = formats.level_words(formats.level(record))
        entries[0]["message"] = f"{first}\n{isolation}" if first else isolation
    return {"version": 1, "status": status(record, all(t.passed for t in tests)),
            "max_score": scored.number(total), "tests": entries}


def encoded(record: Record, marks: Marks = NONE) -> str:
    """The result as the reporter reads it: base64 of the JSON, one line."""
    text = json.dumps(result(record, marks), ensure_ascii=True, separators=(",", ":"))
    return base64.b64encode(text.encode()).decode()


def write(record: Record, path: str, marks: Marks = NONE) -> None:
    with open(path, "w", encoding="ascii") as file:
        file.write(encoded(record, marks) + "\n")
