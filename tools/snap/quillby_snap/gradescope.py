"""The steps file's marks on Gradescope's results.json: each test's max_score (its points),
score, visibility, number, tags and shown name, and the student's score as the sum of the
points earned, as numbers with a fraction as `formats` writes them. It takes results.json as
`formats` writes it, a test a record's test in order, and leaves the rest as it is."""

from collections.abc import Sequence
from typing import Any

from . import scored
from .formats import Record
from .marks import NONE, Marks

Results = dict[str, Any]


def marked_tests(entries: Sequence[dict[str, Any]], records: Sequence[Record], marks: Marks,
                 prefixed: bool) -> list[dict[str, Any]]:
    pairs = [(record, test) for record in records for test in scored.scored(record, marks)]
    if len(pairs) != len(entries):
        raise ValueError(f"{len(entries)} tests in the results, {len(pairs)} in the records")
    tests = []
    for entry, (record, test) in zip(entries, pairs):
        prefix = f"{record['student']}: " if prefixed else ""
        marked = dict(entry, name=prefix + test.name, score=test.earned, max_score=test.points)
        for key, value in (("visibility", test.visibility), ("number", test.number)):
            if value is not None:
                marked[key] = value
        if test.tags:
            marked["tags"] = list(test.tags)
        tests.append(marked)
    return tests


def student(results: Results, record: Record, marks: Marks = NONE) -> Results:
    """One student's results.json with the marks: its score the points earned."""
    tests = marked_tests(results["tests"], [record], marks, False)
    earned, _ = scored.totals(scored.scored(record, marks))
    return dict(results, score=earned, tests=tests)


def whole_class(results: Results, records: Sequence[Record], marks: Marks = NONE) -> Results:
    """The class's results.json with the marks: every test named for its student."""
    return dict(results, tests=marked_tests(results["tests"], records, marks, True))
