"""Reads what a compile wrote on its standard error: g++'s JSON diagnostics
(-fdiagnostics-format=json), the text diagnostics of a compiler that has none, and the
linker's and the driver's lines, in the order they came."""

import json
import re
from typing import Any, Callable, Dict, Iterator, List, Optional, Tuple, Union

from .model import Diagnostic, FixIt, LinkError, Point, Record, Span

# "hello.cpp:6:15: error: expected ‘;’ before ‘win’", as g++ writes a diagnostic as text.
TEXT_DIAGNOSTIC = re.compile(
    r"^(?P<file>[^\s:][^:]*):(?P<line>\d+):(?P<column>\d+): "
    r"(?P<kind>fatal error|error|warning|note): (?P<message>.*)$")
# "/usr/bin/ld: /tmp/ccX.o: in function `ApiMain()':", which names the code of what follows.
LINKER_CONTEXT = re.compile(r"^(?:\S*/)?ld(?:\.\w+)?: (?P<object>.*?): in function .*:$")
LINKER_PREFIX = re.compile(r"^(?:\S*/)?ld(?:\.\w+)?: ")
LINKER_ERROR = re.compile(r"undefined reference to |multiple definition of |cannot find ")
# "c++: error: …", "cc1plus: fatal error: …": the driver and its programs, by name alone.
DRIVER_ERROR = re.compile(r"^[\w.+-]+: (?:fatal )?error: ")
LINK_SUMMARY = re.compile(r"^collect2: error: ld returned \d+ exit status$")
# g++'s text for a template's user: "hello.cpp:7:44:   required from here".
REQUIRED_FROM_HERE = re.compile(r"^(?P<file>[^\s:][^:]*):(?P<line>\d+):(?P<column>\d+):\s+"
                                r"required from here$")


def read(text: str) -> List[Record]:
    """Every diagnostic and linker complaint in the text, in order."""
    records: List[Record] = []
    context: Optional[Tuple[str, str]] = None
    for piece in pieces(text):
        if not isinstance(piece, str):
            records.extend(piece)
            continue
        found = TEXT_DIAGNOSTIC.match(piece)
        if found:
            records.append(_text_diagnostic(found))
            continue
        linked = LINKER_CONTEXT.match(piece)
        if linked:
            context = (piece, linked.group("object"))
            continue
        if LINK_SUMMARY.match(piece):
            continue
        if LINKER_ERROR.search(piece) or DRIVER_ERROR.match(piece) or (
                LINKER_PREFIX.match(piece) and "error" in piece):
            lines = (context[0], piece) if context and context[0] else (piece,)
            records.append(LinkError(lines, LINKER_PREFIX.sub("", piece),
                                     context[1] if context else ""))
            if context:
                context = ("", context[1])
    return records


def without_diagnostics(text: str) -> str:
    """The text with g++'s JSON arrays taken out: what else the compile wrote."""
    return "".join(piece + "\n" for piece in pieces(text) if isinstance(piece, str))


def required_from_here(text: str, is_own: Callable[[str], bool]) -> Optional[Point]:
    """The first "required from here" of g++'s text output that lies in a file of the
    program's own, as is_own(file) tells: where a template's error began."""
    for line in text.splitlines():
        found = REQUIRED_FROM_HERE.match(line)
        if found and is_own(found.group("file")):
            return Point(found.group("file"), int(found.group("line")),
                         int(found.group("column")))
    return None


def pieces(text: str) -> Iterator[Union[str, List[Diagnostic]]]:
    """The text's lines, with each JSON array of diagnostics in it as a list of them
    instead."""
    decoder = json.JSONDecoder()
    position = 0
    while position < len(text):
        if text.startswith("[", position):
            try:
                value, end = decoder.raw_decode(text, position)
            except ValueError:
                value, end = None, position
            diagnostics = _diagnostics(value)
            if diagnostics is not None:
                yield diagnostics
                position = end
                if text.startswith("\n", position):
                    position += 1
                continue
        end = text.find("\n", position)
        end = len(text) if end < 0 else end
        yield text[position:end]
        position = end + 1


def _diagnostics(value: Any) -> Optional[List[Diagnostic]]:
    """The diagnostics of a decoded JSON array, or None when it is not g++'s."""
    if not isinstance(value, list) or not all(_is_diagnostic(item) for item in value):
        return None
    return [_diagnostic(item) for item in value]


def _is_diagnostic(item: Any) -> bool:
    return isinstance(item, dict) and isinstance(item.get("kind"), str) and \
        isinstance(item.get("message"), str)


def _diagnostic(item: Dict[str, Any]) -> Diagnostic:
    children = item.get("children")
    nested = tuple(_diagnostic(child) for child in children if _is_diagnostic(child)) \
        if isinstance(children, list) else ()
    spans = tuple(span for span in map(_span, _list(item.get("locations"))) if span)
    fixits = tuple(fixit for fixit in map(_fixit, _list(item.get("fixits"))) if fixit)
    option = item.get("option")
    return Diagnostic(item["kind"], item["message"], spans, fixits, nested,
                      option if isinstance(option, str) else "")


def _list(value: Any) -> List[Any]:
    return value if isinstance(value, list) else []


def _point(value: Any) -> Optional[Point]:
    if not isinstance(value, dict) or not isinstance(value.get("file"), str):
        return None
    line = value.get("line")
    column = value.get("display-column", value.get("column"))
    if not isinstance(line, int) or not isinstance(column, int):
        return None
    return Point(value["file"], line, column)


def _span(value: Any) -> Optional[Span]:
    if not isinstance(value, dict):
        return None
    caret = _point(value.get("caret"))
    if caret is None:
        return None
    return Span(caret, _point(value.get("start")), _point(value.get("finish")))


def _fixit(value: Any) -> Optional[FixIt]:
    if not isinstance(value, dict) or not isinstance(value.get("string"), str):
        return None
    start, after = _point(value.get("start")), _point(value.get("next"))
    if start is None or after is None:
        return None
    return FixIt(start, after, value["string"])


def _text_diagnostic(found: "re.Match[str]") -> Diagnostic:
    where = Point(found.group("file"), int(found.group("line")), int(found.group("column")))
    return Diagnostic(found.group("kind"), found.group("message"), (Span(where),))
