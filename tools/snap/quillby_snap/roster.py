"""The class: the students a class folder holds (each sub-folder, named as the tool shows it),
the slice of them a shard grades, and the list a grade leaves in its --out folder, by which
`merge` knows whom each shard was to grade."""

import dataclasses
import json
import os
import re
from collections.abc import Mapping, Sequence

from .names import shown
from .steps import UsageError

LIST = "students.json"


@dataclasses.dataclass(frozen=True)
class Student:
    folder: str  # the folder's name, as the file system has it
    name: str  # the name shown in every result


@dataclasses.dataclass(frozen=True)
class Listed:
    """A grade's list: the whole class, and the students it was to grade."""

    whole: tuple[str, ...]
    students: tuple[str, ...]


def students_of(folder: str) -> list[Student]:
    """Every sub-folder not hidden, sorted: a link to a folder is listed too (and graded as
    not built, since grade follows no link out of the class's folder)."""
    if not os.path.isdir(folder):
        raise UsageError(f"{folder} is not a folder")
    with os.scandir(folder) as entries:
        found = [entry.name for entry in entries
                 if not entry.name.startswith(".") and entry.is_dir()]
    return [Student(name, shown(name)) for name in sorted(found)]


def parse_shard(text: str, environment: Mapping[str, str]) -> tuple[int, int]:
    """(K, N) from "K/N", 1 <= K <= N; "N" alone takes K from JOB_COMPLETION_INDEX (from 0),
    which a Kubernetes indexed job sets."""
    match = re.fullmatch(r"(?:(\d+)/)?(\d+)", text)
    if not match:
        raise UsageError(f'--shard takes K/N, such as 2/8, not "{text}"')
    total = int(match[2])
    if match[1] is not None:
        index = int(match[1])
    else:
        given = environment.get("JOB_COMPLETION_INDEX")
        if given is None or not given.isdigit():
            raise UsageError(f"--shard {text} takes its slice from JOB_COMPLETION_INDEX, which "
                             f"is not set to a number")
        index = int(given) + 1
    if total < 1 or not 1 <= index <= total:
        raise UsageError(f"--shard {text}: the slice must be one of 1 to {max(total, 1)}")
    return index, total


def shard_of(students: Sequence[Student], index: int, total: int) -> list[Student]:
    """The index-th (from 1) of total slices of the sorted students, as even as can be."""
    start = (index - 1) * len(students) // total
    return list(students[start:index * len(students) // total])


def write_list(out: str, whole: Sequence[Student], students: Sequence[Student]) -> None:
    with open(os.path.join(out, LIST), "w", encoding="utf-8") as file:
        json.dump({"class": [s.name for s in whole], "students": [s.name for s in students]},
                  file, indent=1, ensure_ascii=False)
        file.write("\n")


def read_list(out: str) -> Listed:
    """The list a grade left in out; UsageError when there is none as grade writes it."""
    path = os.path.join(out, LIST)
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            listed = json.load(file)
    except (OSError, ValueError) as problem:
        raise UsageError(f"{out} holds no graded runs: cannot read {path}, the list a grade "
                         f"writes before it grades anyone "
                         f"({getattr(problem, 'strerror', None) or problem})")
    names = [listed.get(key) if isinstance(listed, dict) else None
             for key in ("class", "students")]
    if not all(isinstance(n, list) and all(isinstance(s, str) for s in n) for n in names):
        raise UsageError(f"{path} is not as quillby-snap writes it")
    return Listed(tuple(names[0] or ()), tuple(names[1] or ()))
