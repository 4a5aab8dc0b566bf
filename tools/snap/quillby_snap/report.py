"""One self-contained HTML page over many runs' output folders: each run's status, time,
summary, isolation level, pictures (embedded) and the first lines of its output, and for a
grade's run the student's score and every test; near the top, the level the runs had, or each
level and how many runs had it. A folder's snap.json is taken only as the tool writes it,
every field is escaped, and only PNG and GIF files inside the run's own folder are
embedded."""

import base64
import glob
import html
import json
import os
from collections.abc import Sequence
from typing import IO, Any, BinaryIO

from . import formats
from .launch import FOLDER
from .limits import size
from .names import bounded
from .status import Status
from .steps import UsageError

LINES = 10
PICTURE_BYTES = 8 * 1024 * 1024
SIGNATURES = {b"\x89PNG\r\n\x1a\n": "image/png", b"GIF87a": "image/gif", b"GIF89a": "image/gif"}
STYLE = """
body { font-family: sans-serif; margin: 1.5em; }
table { border-collapse: collapse; }
td, th { border: 1px solid #bbb; padding: 0.2em 0.6em; text-align: left; vertical-align: top; }
.s0 { background: #d8f5d8; } .s1, .s2, .s5 { background: #fbe7c6; }
.s3, .s4 { background: #f8d0d0; }
.unsandboxed { background: #f8d0d0; border: 2px solid #a00; padding: 0.5em; }
.passed { background: #d8f5d8; } .failed { background: #f8d0d0; }
section { border-top: 1px solid #bbb; margin-top: 1.5em; }
img { border: 1px solid #888; margin: 0.3em; max-width: 100%; }
pre { background: #f4f4f4; padding: 0.4em; overflow-x: auto; }
"""


def count_lines(file: BinaryIO, start: bytes) -> int:
    """The lines of a file already read up to start bytes (a last line without its newline
    counts too), read on in blocks so that a huge output costs no memory."""
    count, last = start.count(b"\n"), start[-1:]
    while True:
        block = file.read(1024 * 1024)
        if not block:
            break
        count += block.count(b"\n")
        last = block[-1:]
    return count + (1 if last not in (b"", b"\n") else 0)


def first_lines(path: str, written: "int | None" = None, dropped: int = 0,
                program: "tuple[str, str] | None" = None) -> "str | None":
    """The first LINES lines of a file and how many more there are: of those the program
    wrote (written, where the run counted them) when that is more than the file kept. A
    program's sandboxed path (program: it and its real one) is shown as the real one."""
    try:
        with open(path, "rb") as file:
            start = file.read(64 * 1024)
            total = count_lines(file, start)
    except OSError:
        return None
    text = start.decode("utf-8", "replace")
    if program:
        text = text.replace(*program)
    lines = text.removesuffix("\n").split("\n")[:LINES] if text else []
    shown = "\n".join(lines)
    total = max(total, written or 0)
    cut = f"; only the first {size(os.path.getsize(path))} were kept" if dropped else ""
    return shown + (f"\n… ({total - len(lines)} more lines{cut})" if total > len(lines) else "")


def data_uri(path: str) -> "str | None":
    """The picture as a data URI, or None when it is not a PNG or GIF file of at most
    PICTURE_BYTES."""
    try:
        with open(path, "rb") as file:
            content = file.read(PICTURE_BYTES + 1)
    except OSError:
        return None
    kind = next((k for sign, k in SIGNATURES.items() if content.startswith(sign)), None)
    if kind is None or len(content) > PICTURE_BYTES:
        return None
    return f"data:{kind};base64,{base64.b64encode(content).decode()}"


def inside(path: str, folder: str) -> bool:
    real, home = os.path.realpath(path), os.path.realpath(folder)
    return os.path.commonpath([real, home]) == home


def valid(record: object) -> bool:
    """Whether the record has the fields the tool writes, of the kinds it writes them."""
    def text_list(value: object) -> bool:
        return isinstance(value, list) and all(isinstance(item, str) for item in value)

    return (isinstance(record, dict) and Status.lookup(record.get("status")) is not None
            and isinstance(record.get("summary"), str)
            and type(record.get("seconds")) in (int, float)
            and text_list(record.get("program")) and text_list(record.get("pictures"))
            and isinstance(record.get("isolation", {}), dict))


def isolation_text(record: dict[str, Any]) -> str:
    isolation = record.get("isolation") or {}
    level = formats.level_words(formats.level(record))
    if not isolation.get("sandbox"):
        return f"{level}: not sandboxed (--no-sandbox)"
    words = [level, f"sandbox: {isolation['sandbox']}"]
    if isinstance(isolation.get("namespaces"), list):
        words.append("namespaces " + ", ".join(str(n) for n in isolation["namespaces"]))
    for key in ("uid", "memory", "processes"):
        if key in isolation:
            words.append(f"{key}: {isolation[key]}")
    return "; ".join(words)


def read_run(folder: str) -> dict[str, Any]:
    """The run's record, its pictures that may be embedded, and notes on the others: a grade's
    record (grade.json, which names the student) where there is one, else the run's own
    (snap.json), taken only as the tool writes them. Pictures named relative to the folder are
    found in it."""
    record: "dict[str, Any] | None" = None
    for name in ("grade.json", "snap.json"):
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as file:
                loaded = json.load(file)
        except (OSError, ValueError):
            continue
        record = loaded if valid(loaded) else {
            "summary": f"{name} is not as quillby-snap writes it: not shown"}
        break
    if record is None:
        record = {"summary": "no snap.json here: not a run's folder, or the run did not finish"}
    listed = [os.path.join(folder, p) for p in record.get("pictures") or []] or sorted(
        glob.glob(os.path.join(folder, "*.png")) + glob.glob(os.path.join(folder, "*.gif")))
    record["pictures"], record["missing"] = [], []
    for path in dict.fromkeys(listed):
        if not os.path.isfile(path):
            record["missing"].append(f"missing picture: {path}")
        elif not inside(path, folder):
            record["missing"].append(f"not shown, outside the run's folder: {path}")
        else:
            uri = data_uri(path)
            if uri is None:
                record["missing"].append(f"not shown, not a PNG or GIF file of at most "
                                         f"{PICTURE_BYTES // (1024 * 1024)} MiB: {path}")
            else:
                record["pictures"].append((path, uri))
    record["sandboxed"] = (record.get("isolation") or {}).get("sandbox") is not None
    return record


def label(folder: str, record: dict[str, Any]) -> str:
    """A run's name on the page: the student a grade names, else the folder."""
    student = record.get("student")
    return student if isinstance(student, str) else folder


def tests_of(record: dict[str, Any]) -> list[dict[str, Any]]:
    """A grade's tests, those as grade writes them; none for a run of its own."""
    tests = record.get("tests")
    return [t for t in tests if isinstance(t, dict) and isinstance(t.get("name"), str)
            and isinstance(t.get("passed"), bool)] if isinstance(tests, list) else []


def status_words(record: dict[str, Any]) -> str:
    """The status and its words: as the grading formats name it for a grade's run."""
    found = Status.lookup(record.get("status"))
    if found is None:
        return ""
    graded = "student" in record and found.graded
    return f"{found.value} {graded or found.meaning}"


def score(record: dict[str, Any]) -> str:
    points, most = record.get("score"), record.get("max_score")
    # Points are whole, or a fraction where the steps file's marks give one.
    if type(points) in (int, float) and type(most) in (int, float):
        return f"{points:g} of {most:g}"
    return ""


def measured(folder: str) -> dict[str, Any]:
    """What the run measured of the program's output (snap.json's), or nothing."""
    try:
        with open(os.path.join(folder, "snap.json"), encoding="utf-8") as file:
            found = json.load(file).get("measured")
    except (OSError, ValueError, AttributeError):
        return {}
    return found if isinstance(found, dict) else {}


def streams(folder: str, record: dict[str, Any]) -> list[str]:
    """The first lines of the program's output and of the compiler's, counted right."""
    counts = measured(folder)
    program = record.get("program")
    # Inside the sandbox the program is FOLDER/name; what it says of its path (a debugger's
    # command line, say) is shown with the path the teacher can use.
    renamed = (f"{FOLDER}/{os.path.basename(program[0])}", program[0]) if \
        program and record["sandboxed"] else None
    page = []
    for stream in ("stdout", "stderr", "compile.log"):
        written, dropped = counts.get(f"{stream} lines"), counts.get(f"{stream} bytes dropped")
        text = first_lines(os.path.join(folder, stream),
                           written if type(written) is int else None,
                           dropped if type(dropped) is int else 0,
                           None if stream == "compile.log" else renamed)
        if text:
            page.append(f"<h3>{stream}</h3><pre>{html.escape(text)}</pre>")
    return page


def section(number: int, folder: str, record: dict[str, Any]) -> list[str]:
    e = html.escape
    page = [f'<section id="run{number}">', f"<h2>{e(label(folder, record))}</h2>"]
    program = record.get("program")
    if program:
        page.append(f"<p><code>{e(' '.join(program))}</code></p>")
    words = status_words(record)
    page.append(f'<p class="s{e(str(record.get("status")))}">{e(words + ": " if words else "")}'
                f'{e(record.get("summary", ""))}</p>')
    if score(record):
        page.append(f"<p>score: {e(score(record))}</p>")
    tests = tests_of(record)
    if tests:
        page.append("<table><tr><th>test</th><th>result</th><th>why</th></tr>")
        for test in tests:
            result = "passed" if test["passed"] else "failed"
            output = bounded(str(test.get("output") or ""))
            page.append(f'<tr class="{result}"><td>{e(test["name"])}</td><td>{result}</td>'
                        f"<td>{f'<pre>{e(output)}</pre>' if output else ''}</td></tr>")
        page.append("</table>")
    if record.get("status") is not None:
        page.append(f"<p>{e(isolation_text(record))}</p>")
    for picture, uri in record["pictures"]:
        name = os.path.relpath(picture, folder)
        page.append(f'<figure><img src="{e(uri)}" alt="{e(name)}">'
                    f"<figcaption>{e(name)}</figcaption></figure>")
    for note in record["missing"]:
        page.append(f"<p>{e(note)}</p>")
    return page + streams(folder, record) + ["</section>"]


def write(folders: Sequence[str], out: IO[str]) -> int:
    for folder in folders:
        if not os.path.isdir(folder):
            raise UsageError(f"{folder} is not a folder")
    runs = [(folder, read_run(folder)) for folder in folders]
    e = html.escape
    page = ["<!DOCTYPE html>", '<html lang="en">', "<head>", '<meta charset="utf-8">',
            f"<title>quillby-snap: {len(runs)} runs</title>", f"<style>{STYLE}</style>",
            "</head>", "<body>", f"<h1>{len(runs)} runs</h1>"]
    isolation = formats.class_level_words([r for _, r in runs if r.get("status") is not None],
                                          "runs")
    if isolation:
        page.append(f'<p class="isolation">{e(isolation)}</p>')
    unsandboxed = [folder for folder, record in runs
                   if record.get("status") is not None and not record["sandboxed"]]
    if unsandboxed:
        page.append(f'<p class="unsandboxed">{len(unsandboxed)} of {len(runs)} runs were not '
                    f"sandboxed (--no-sandbox): those programs ran with the grader's rights and "
                    f"could read and change anything the grader can, their verdicts included: "
                    f"{e(', '.join(unsandboxed))}</p>")
    page += ["<table>", "<tr><th>run</th><th>status</th><th>score</th><th>time</th>"
                        "<th>summary</th></tr>"]
    for number, (folder, record) in enumerate(runs):
        seconds = record.get("seconds")
        page.append(
            f'<tr class="s{e(str(record.get("status")))}"><td><a href="#run{number}">'
            f"{e(label(folder, record))}</a></td><td>{e(status_words(record))}</td>"
            f"<td>{e(score(record))}</td>"
            f"<td>{'' if seconds is None else f'{seconds:.2f} s'}</td>"
            f"<td>{e(record.get('summary', ''))}</td></tr>")
    page.append("</table>")
    for number, (folder, record) in enumerate(runs):
        page += section(number, folder, record)
    page += ["</body>", "</html>"]
    out.write("\n".join(page) + "\n")
    return 0
