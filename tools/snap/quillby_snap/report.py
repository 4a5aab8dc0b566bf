"""One self-contained HTML page over many runs' output folders: each run's status, time,
summary, pictures (embedded) and the first lines of its output."""

import base64
import glob
import html
import json
import os

from .steps import UsageError

MEANINGS = {0: "met", 1: "step not met", 2: "time-out", 3: "crashed or wrong status",
            4: "usage error", 5: "stopped at a limit"}
LINES = 10
STYLE = """
body { font-family: sans-serif; margin: 1.5em; }
table { border-collapse: collapse; }
td, th { border: 1px solid #bbb; padding: 0.2em 0.6em; text-align: left; vertical-align: top; }
.s0 { background: #d8f5d8; } .s1, .s2 { background: #fbe7c6; } .s3, .s4, .s5 { background: #f8d0d0; }
section { border-top: 1px solid #bbb; margin-top: 1.5em; }
img { border: 1px solid #888; margin: 0.3em; max-width: 100%; }
pre { background: #f4f4f4; padding: 0.4em; overflow-x: auto; }
"""


def count_lines(file, start):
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


def first_lines(path):
    try:
        with open(path, "rb") as file:
            start = file.read(64 * 1024)
            total = count_lines(file, start)
    except OSError:
        return None
    text = start.decode("utf-8", "replace")
    lines = text.removesuffix("\n").split("\n")[:LINES] if text else []
    shown = "\n".join(lines)
    return shown + (f"\n… ({total - LINES} more lines)" if total > LINES else "")


def data_uri(path):
    kind = "image/gif" if path.lower().endswith(".gif") else "image/png"
    with open(path, "rb") as file:
        return f"data:{kind};base64,{base64.b64encode(file.read()).decode()}"


def read_run(folder):
    """The run's verdict: a grade's (grade.json), which names the student, else the run's own
    (snap.json). Pictures named relative to the folder are found in it."""
    record = None
    for name in ("grade.json", "snap.json"):
        try:
            with open(os.path.join(folder, name)) as file:
                record = json.load(file)
            break
        except (OSError, ValueError):
            continue
    if not isinstance(record, dict):
        record = {"summary": "no snap.json here: not a run's folder, or the run did not finish"}
    listed = [os.path.join(folder, p) for p in record.get("pictures") or []] or sorted(
        glob.glob(os.path.join(folder, "*.png")) + glob.glob(os.path.join(folder, "*.gif")))
    record["pictures"] = [p for p in dict.fromkeys(listed) if os.path.isfile(p)]
    record["missing"] = [p for p in listed if not os.path.isfile(p)]
    return record


def label(folder, record):
    """A run's name on the page: the student a grade names, else the folder."""
    student = record.get("student")
    return student if isinstance(student, str) else folder


def write(folders, out):
    for folder in folders:
        if not os.path.isdir(folder):
            raise UsageError(f"{folder} is not a folder")
    runs = [(folder, read_run(folder)) for folder in folders]
    e = html.escape
    page = ["<!DOCTYPE html>", '<html lang="en">', "<head>", '<meta charset="utf-8">',
            f"<title>quillby-snap: {len(runs)} runs</title>", f"<style>{STYLE}</style>",
            "</head>", "<body>", f"<h1>{len(runs)} runs</h1>", "<table>",
            "<tr><th>run</th><th>status</th><th>time</th><th>summary</th></tr>"]
    for number, (folder, record) in enumerate(runs):
        status = record.get("status")
        seconds = record.get("seconds")
        page.append(
            f'<tr class="s{status}"><td><a href="#run{number}">{e(label(folder, record))}</a></td>'
            f"<td>{e(str(status))} {e(MEANINGS.get(status, ''))}</td>"
            f"<td>{'' if seconds is None else f'{seconds:.2f} s'}</td>"
            f"<td>{e(record.get('summary', ''))}</td></tr>")
    page.append("</table>")
    for number, (folder, record) in enumerate(runs):
        page.append(f'<section id="run{number}">')
        page.append(f"<h2>{e(label(folder, record))}</h2>")
        program = record.get("program")
        if program:
            page.append(f"<p><code>{e(' '.join(program))}</code></p>")
        page.append(f'<p class="s{record.get("status")}">{e(record.get("summary", ""))}</p>')
        for picture in record["pictures"]:
            name = os.path.relpath(picture, folder)
            page.append(f'<figure><img src="{data_uri(picture)}" alt="{e(name)}">'
                        f"<figcaption>{e(name)}</figcaption></figure>")
        for picture in record["missing"]:
            page.append(f"<p>missing picture: {e(picture)}</p>")
        for stream in ("stdout", "stderr", "compile.log"):
            text = first_lines(os.path.join(folder, stream))
            if text:
                page.append(f"<h3>{stream}</h3><pre>{e(text)}</pre>")
        page.append("</section>")
    page += ["</body>", "</html>"]
    out.write("\n".join(page) + "\n")
    return 0
