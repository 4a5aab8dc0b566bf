"""`merge`: the grades of a class's shards, each a grade's --out folder, written again as one
class's results."""

import glob
import json
import os
from collections.abc import Sequence

from . import formats
from .formats import Record
from .status import Status
from .steps import UsageError


def merge(words: Sequence[str]) -> int:
    """Joins the grades of shards: every DIR's runs, written again as one class in --out."""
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
    records: dict[str, Record] = {}
    places: dict[str, str] = {}
    for folder in folders:
        found = sorted(glob.glob(os.path.join(folder, "runs", "*", "grade.json")))
        if not os.path.isdir(folder) or not found:
            raise UsageError(f"{folder} holds no graded runs (runs/*/grade.json)")
        for path in found:
            try:
                with open(path, encoding="utf-8") as file:
                    record = json.load(file)
            except (OSError, ValueError) as problem:
                raise UsageError(f"cannot read {path}: {problem}")
            student = record.get("student")
            if student in records:
                raise UsageError(f"{student} is graded in both {places[student]} and {folder}")
            records[student], places[student] = record, folder
    os.makedirs(out, exist_ok=True)
    ordered = [records[name] for name in sorted(records)]
    formats.write_all(ordered, [os.path.join(places[r["student"]], "runs", r["student"])
                                for r in ordered], out)
    print(f"quillby-snap: merged {len(ordered)} students: {formats.summary_counts(ordered)}; "
          f"results in {out}", flush=True)
    return Status.MET
