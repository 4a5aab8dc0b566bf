"""`merge`: the grades of a class's shards, each a grade's --out folder, written again as one
class's results. A folder is taken only once its grade finished (its final files are there)
and only for the students its list names; merge refuses, naming them, while any student of
the class has no verdict."""

import json
import os
from collections.abc import Sequence

from . import formats, platforms, roster
from .formats import Record
from .status import Status
from .steps import UsageError

NAMED = 20  # students named in a refusal; the rest are counted


def parse(words: Sequence[str]) -> tuple[list[str], str]:
    out, index = ".", 0
    folders: list[str] = []
    while index < len(words):
        if words[index] == "--out":
            if index + 1 >= len(words):
                raise UsageError("--out takes a value")
            out, index = words[index + 1], index + 2
        else:
            folders.append(words[index])
            index += 1
    if not folders:
        raise UsageError("merge takes the output folders of one or more grade runs")
    return folders, out


def graded(folder: str) -> dict[str, tuple[Record, str]]:
    """The records of a grade's --out folder, by student, with each one's run folder."""
    found: dict[str, tuple[Record, str]] = {}
    runs = os.path.join(folder, "runs")
    for name in sorted(os.listdir(runs)) if os.path.isdir(runs) else []:
        path = os.path.join(runs, name, "grade.json")
        try:
            with open(path, encoding="utf-8", errors="replace") as file:
                record = json.load(file)
        except (OSError, ValueError):
            continue
        if formats.valid(record):
            found[record["student"]] = (record, os.path.join(runs, name))
    return found


def names(students: Sequence[str]) -> str:
    more = len(students) - NAMED
    return ", ".join(students[:NAMED]) + (f" and {more} more" if more > 0 else "")


def merge(words: Sequence[str]) -> int:
    """Joins the grades of shards: every DIR's students, written again as one class in
    --out."""
    folders, out = parse(words)
    records: dict[str, Record] = {}
    places: dict[str, str] = {}  # each student's run folder
    shards: dict[str, str] = {}  # and the folder it came from
    whole: set[str] = set()
    unfinished = []
    for folder in folders:
        if not os.path.isdir(folder):
            raise UsageError(f"{folder} is not a folder")
        listed = roster.read_list(folder)
        missing = [name for name in formats.FINAL
                   if not os.path.isfile(os.path.join(folder, name))]
        if missing:
            unfinished.append(f"{folder} is of a grade that did not finish (no "
                              f"{', '.join(missing)})")
        whole.update(listed.whole)
        found = graded(folder)
        for student in listed.students:
            if student not in found:
                continue
            if student in records:
                raise UsageError(f"{student} is graded in both {shards[student]} and {folder}")
            records[student], places[student] = found[student]
            shards[student] = folder
    without = sorted(whole - set(records))
    if unfinished or without:
        verdicts = f"; without a verdict: {names(without)}" if without else ""
        raise UsageError("cannot merge: " + "; ".join(unfinished or ["some students were "
                                                                      "not graded"]) + verdicts)
    os.makedirs(out, exist_ok=True)
    ordered = [records[name] for name in sorted(records)]
    platforms.write_class(ordered, [places[r["student"]] for r in ordered], out, os.environ)
    everyone = [roster.Student(name, name) for name in sorted(whole)]
    roster.write_list(out, everyone, everyone)
    # The shards may have had different levels: the line says so, as the class's files do.
    isolation = formats.class_level_words(ordered)
    print(f"quillby-snap: merged {len(ordered)} students: {formats.summary_counts(ordered)}; "
          f"{isolation + '; ' if isolation else ''}results in {out}", flush=True)
    return Status.MET
