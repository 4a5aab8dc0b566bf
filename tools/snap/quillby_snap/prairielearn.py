"""A student's results.json as PrairieLearn's external grader reads it from
/grade/results/results.json: the score in [0, 1], a test a record's test with its points, the
pictures as data URIs within the file's 1 MB, and a program that was not built (or that the
tool could not grade) as not gradable, with the reason in format_errors, so that it costs the
student no attempt; the message names the isolation level it was graded under."""

import base64
import json
import os
from typing import Any

from . import formats, scored
from .formats import Record
from .marks import NONE, Marks
from .report import SIGNATURES
from .scored import Scored

LIMIT = 1_000_000
LOG_CHARACTERS = 16 * 1024


def data_uri(path: str, budget: int) -> str | None:
    """A PNG or GIF file as a data URI of at most budget characters; None when it is neither,
    is larger, cannot be read or lies behind a link."""
    raw = budget * 3 // 4
    try:
        if os.path.islink(path) or not os.path.isfile(path) or os.path.getsize(path) > raw:
            return None
        with open(path, "rb") as file:
            content = file.read(raw + 1)
    except OSError:
        return None
    kind = next((k for sign, k in SIGNATURES.items() if content.startswith(sign)), None)
    if kind is None:
        return None
    uri = f"data:{kind};base64,{base64.b64encode(content).decode()}"
    return uri if len(uri) <= budget else None


def size(results: dict[str, Any]) -> int:
    return len(dumps(results).encode())


def dumps(results: dict[str, Any]) -> str:
    return json.dumps(results, ensure_ascii=False)


def test_entry(test: Scored) -> dict[str, Any]:
    entry: dict[str, Any] = {"name": test.name, "points": scored.number(test.earned),
                             "max_points": scored.number(test.points)}
    if test.output:
        entry["message"] = test.output
    return entry


def compile_log(folder: str) -> str:
    """The first lines of the compiler's messages, which tell a student what to mend."""
    try:
        with open(os.path.join(folder, "compile.log"), encoding="utf-8",
                  errors="replace") as file:
            return scored.clip(file.read(LOG_CHARACTERS + 1), LOG_CHARACTERS)
    except OSError:
        return ""


def attach(results: dict[str, Any], tests: list[Scored], entries: list[dict[str, Any]],
           folder: str, limit: int) -> None:
    """Each test's pictures, in order, while the whole file stays within the limit; a picture
    left out is named in its test's message."""
    for test, entry in zip(tests, entries):
        for name in test.pictures:
            path = os.path.join(folder, name)
            image = {"label": scored.clip(name, scored.NAME_CHARACTERS), "url": ""}
            entry.setdefault("images", []).append(image)
            inside = os.path.realpath(path).startswith(os.path.realpath(folder) + os.sep)
            uri = data_uri(path, limit - size(results) - 2) if inside else None
            if uri is None:
                entry["images"].pop()
                if not entry["images"]:
                    del entry["images"]
                note = f"picture {image['label']} not attached: PrairieLearn's results hold " \
                       f"at most 1 MB, and it must be a PNG or GIF file in the run's folder"
                entry["message"] = (entry.get("message", "") + "\n" + note).strip()
            else:
                image["url"] = uri


def results(record: Record, folder: str, marks: Marks = NONE,
            limit: int = LIMIT) -> dict[str, Any]:
    """The results.json of a student's record; folder is the student's run folder, where the
    pictures and compile.log are."""
    tests = scored.scored(record, marks)
    message = scored.summary(record)
    isolation = formats.level_words(formats.level(record))
    if not scored.graded(record):
        out: dict[str, Any] = {"gradable": False, "format_errors": [message],
                               "message": f"{message}\n{isolation}"}
        log = compile_log(folder)
        if log:
            out["output"] = log
        return out
    earned, total = scored.totals(tests)
    everything = all(t.passed for t in tests)
    score = earned / total if total > 0 else (1.0 if everything else 0.0)
    entries = [test_entry(t) for t in tests]
    out = {"gradable": True, "score": min(max(score, 0.0), 1.0),
           "message": f"{message}\n{isolation}", "tests": entries}
    if size(out) > limit // 2:
        # Many tests with long messages: each gets an even share of half the file.
        share = limit // 2 // (4 * (len(entries) + 1))
        out["message"] = f"{scored.clip(message, share)}\n{isolation}"
        for entry in entries:
            entry["name"] = scored.clip(entry["name"], share)
            if "message" in entry:
                entry["message"] = scored.clip(entry["message"], share)
    attach(out, tests, entries, folder, limit)
    return out


def write(record: Record, folder: str, path: str, marks: Marks = NONE) -> None:
    with open(path, "w", encoding="utf-8") as file:
        file.write(dumps(results(record, folder, marks)) + "\n")
