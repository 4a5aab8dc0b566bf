"""What every platform's writer shares: a student's record as `grade` writes it to grade.json,
the isolation level it was graded under, Gradescope's results.json before the marks, the CSV
for the gradebook, a test's Markdown, and text made safe for XML and for spreadsheets."""

import csv
import json
import re
from collections.abc import Sequence
from typing import Any

from .isolation import LEVELS
from .status import Status

# A student's record as grade writes it to grade.json, and one of its tests.
Record = dict[str, Any]
Test = dict[str, Any]
# What a grade writes once every student has a verdict.
FINAL = ("results.json", "junit.xml", "grades.csv", "report.html")
# What a spreadsheet takes for the start of a formula (or, tab and return, of another cell).
FORMULA = ("=", "+", "-", "@", "\t", "\r")


def meaning(status: object) -> str:
    """The words a grade shows beside the status; none for a status grades never have."""
    found = Status.lookup(status)
    return found.graded if found else ""


def level(record: Record) -> str:
    """The isolation level the student was graded under, by its stable name; "unknown" for a
    record that names none of the tool's levels."""
    isolation = record.get("isolation")
    named = isolation.get("level") if isinstance(isolation, dict) else None
    return next((known.name for known in LEVELS if known.name == named), "unknown")


def level_words(name: str) -> str:
    """"isolation container (level 3)": a level as the result files name it."""
    number = next((known.number for known in LEVELS if known.name == name), None)
    return f"isolation {name}" + (f" (level {number})" if number else "")


def levels(records: Sequence[Record]) -> dict[str, int]:
    """How many students were graded under each level, best level first."""
    named = [level(r) for r in records]
    order = [known.name for known in LEVELS] + ["unknown"]
    return {name: named.count(name) for name in order if name in named}


def class_level_words(records: Sequence[Record], noun: str = "students") -> str:
    """The class's isolation: its one level, or each level with how many students (noun) it
    graded where a merge joined grades made under different ones; "" for none."""
    counted = levels(records)
    if len(counted) <= 1:
        return "".join(level_words(name) for name in counted)
    each = ", ".join(f"{level_words(name).removeprefix('isolation ')} for {count}"
                     for name, count in counted.items())
    return f"isolation differs: {each} {noun}"


def test_output(test: Test) -> str:
    """A test's output in Markdown: why it failed, the compiler's error as it was shown, then
    the pictures it named."""
    parts = [test["output"]] if test.get("output") else []
    if test.get("log"):
        # A fence longer than any run of backticks in the log, which quotes a student's line.
        fence = "`" * max(3, 1 + max(len(run) for run in re.findall("`*", test["log"])))
        parts.append(f"{fence}text\n{test['log'].rstrip()}\n{fence}")
    if test.get("pictures"):
        parts.append("\n".join(f"- picture: `{name}`" for name in test["pictures"]))
    return "\n\n".join(parts)


def gradescope_tests(record: Record, prefix: str = "") -> list[dict[str, Any]]:
    return [{"name": prefix + test["name"], "score": 1.0 if test["passed"] else 0.0,
             "max_score": 1.0, "status": "passed" if test["passed"] else "failed",
             "output": test_output(test), "output_format": "md"}
            for test in record["tests"]]


def gradescope_student(record: Record) -> dict[str, Any]:
    """One student's results.json, as Gradescope's autograder uploads it."""
    return {"score": float(record["score"]), "execution_time": round(record["seconds"]),
            "output": f"**{meaning(record['status'])}**: {record['summary']}\n\n"
                      f"{level_words(level(record))}",
            "output_format": "md", "extra_data": {"isolation level": level(record)},
            "tests": gradescope_tests(record)}


def gradescope_class(records: Sequence[Record]) -> dict[str, Any]:
    """The class in one results.json: every student's tests, each named for the student."""
    tests: list[dict[str, Any]] = []
    for record in records:
        tests += gradescope_tests(record, f"{record['student']}: ")
    counts = summary_counts(records)
    isolation = class_level_words(records)
    return {"execution_time": round(sum(r["seconds"] for r in records)),
            "output": f"{len(records)} students: {counts}" + (f"\n\n{isolation}" if isolation
                                                              else ""),
            "output_format": "md",
            "extra_data": {"isolation levels": list(levels(records)),
                           "isolation by student": {r["student"]: level(r) for r in records}},
            "tests": tests}


def summary_counts(records: Sequence[Record]) -> str:
    """"27 met, 1 crashed or wrong status": how many students have each status."""
    statuses = [r["status"] for r in records]
    return ", ".join(f"{statuses.count(s)} {s.counted}" for s in Status
                     if s.counted is not None and statuses.count(s)) or "none"


def first_line(text: "str | None") -> str:
    return (text or "").split("\n", 1)[0]


# XML 1.0 has no place for most control characters, which a program's titles may hold.
NOT_XML = re.compile("[^\t\n\r\u0020-\ud7ff\ue000-\ufffd\U00010000-\U0010ffff]")


def clean(text: str) -> str:
    return NOT_XML.sub("\ufffd", text)


def spreadsheet_cell(text: str) -> str:
    """The text as a cell no spreadsheet runs: one that would start a formula gets a quote
    before it, as spreadsheets themselves mark text."""
    return "'" + text if text.startswith(FORMULA) else text


def write_csv(records: Sequence[Record], path: str) -> None:
    with open(path, "w", newline="", encoding="utf-8") as file:
        writer = csv.writer(file)
        # The isolation comes last, so that a reader by position finds the others where they were.
        writer.writerow(["student", "status", "score", "max_score", "time", "summary",
                         "isolation"])
        for record in records:
            writer.writerow([spreadsheet_cell(record["student"]), record["status"],
                             record["score"], record["max_score"], f"{record['seconds']:.2f}",
                             spreadsheet_cell(record["summary"]), level(record)])


def valid(record: object) -> bool:
    """Whether a grade.json holds a record as grade writes it, to be written again."""
    if not isinstance(record, dict):
        return False
    kinds = {"student": str, "summary": str, "tests": list}
    return (all(isinstance(record.get(key), kind) for key, kind in kinds.items())
            and all(type(record.get(key)) in (int, float) for key in ("score", "max_score"))
            and Status.lookup(record.get("status")) is not None
            and type(record.get("seconds")) in (int, float)
            and all(isinstance(t, dict) and isinstance(t.get("name"), str)
                    and isinstance(t.get("passed"), bool) and isinstance(t.get("output"), str)
                    for t in record["tests"]))


def write_json(data: object, path: str) -> None:
    with open(path, "w", encoding="utf-8") as file:
        json.dump(data, file, indent=1, ensure_ascii=False)
        file.write("\n")
