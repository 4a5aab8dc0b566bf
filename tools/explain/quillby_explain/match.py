"""Finds the row of the table that explains a message, and fills in its fields."""

import re
from dataclasses import dataclass
from typing import Dict, List, Optional, Tuple

from .calls import BY_NAME, Call
from .model import Diagnostic, LinkError, Point, Record
from .sources import Sources, definitions, word_at
from .table import COMPILE, LINK, ROWS, Row
from .vocabulary import PACKAGES, STD_HEADERS

QUOTES = {"‘": "[‘'`]", "’": "[’']"}
INITIALIZING = re.compile(r"initializing argument (?P<argument>\d+) of [‘'`](?P<decl>.*)[’']")
DEFINED_IN_HEADER = re.compile(r"is defined in header [‘'`]<(?P<header>[\w./]+)>[’']")
CALLED = re.compile(r"(?P<name>[A-Za-z_][\w:]*)\(")
FUNCTION_TYPE = re.compile(r"^(?P<result>.*?)\s*\(\*[^)]*\)\((?P<parameters>.*)\)$")
# {name} in a row's sentence; a brace with anything else around it is C++'s.
FIELD = re.compile(r"\{(\w+)\}")
NEAR_API_MAIN = re.compile(r"[Aa][Pp][Ii]_?[Mm][Aa][Ii][Nn]\w*")


@dataclass(frozen=True)
class Explanation:
    """What the table says of a message: the row (None when it has none), the sentences,
    the lines that follow them (a call's forms), and a place in the program's own source that
    the message is about when the message itself names none (the linker's)."""

    row: Optional[Row]
    hint: str = ""
    extra: Tuple[str, ...] = ()
    place: Optional[Point] = None
    # What the place is: "main is defined here".
    place_note: str = ""


def _compiled(pattern: str) -> "re.Pattern[str]":
    """The row's pattern, with each ‘ and ’ standing for all the quotes it stands for, in a
    class of characters too."""
    written, in_class, escaped = [], False, False
    for character in pattern:
        quotes = QUOTES.get(character)
        if quotes and not escaped:
            written.append(quotes[1:-1] if in_class else quotes)
        else:
            written.append(character)
            if not escaped:
                in_class = (in_class and character != "]") or character == "["
        escaped = character == "\\" and not escaped
    return re.compile("".join(written))


# Each row's patterns, in the rows' order.
PATTERNS = tuple(tuple(_compiled(pattern) for pattern in row.patterns) for row in ROWS)


def explain(record: Record, sources: Sources) -> Explanation:
    """The explanation of a diagnostic or of a linker's complaint."""
    is_link = isinstance(record, LinkError)
    for row, patterns in zip(ROWS, PATTERNS):
        if row.stage != (LINK if is_link else COMPILE):
            continue
        for pattern in patterns:
            found = pattern.search(record.message)
            if not found:
                continue
            filled = _Filling({key: value for key, value in found.groupdict().items() if value})
            if filled.fit(row, record, sources):
                hint = FIELD.sub(lambda field: filled[field.group(1)], row.text)
                return Explanation(row, hint, filled.extra, filled.place, filled.place_note)
    return Explanation(None)


class _Filling(Dict[str, str]):
    """A row's fields, with the lines and the place that go with them; a field the row's
    sentence names and the message lacks reads as empty."""

    extra: Tuple[str, ...] = ()
    place: Optional[Point] = None
    place_note = ""

    def __missing__(self, key: str) -> str:
        return ""

    def fit(self, row: Row, record: Record, sources: Sources) -> bool:
        """Fills in the fields; False when the message is not one the row is for."""
        name = self.get("name", "")
        if row.names and name not in row.names and name.lower() not in row.names:
            return False
        source = sources.files[0] if sources.files else "hello.cpp"
        self.update(source=source, file=source, capitalised=name.capitalize(),
                    package=PACKAGES.get(name, f"lib{name.lower()}-dev"))
        if isinstance(record, LinkError):
            return self._fit_link(row, record, sources)
        where = record.where
        if row.placed is not None and row.placed != (where is not None):
            return False
        text = sources.line(where.file, where.line) if where else None
        if where:
            self["file"] = where.file
        if row.line and not (text and re.search(row.line, text)):
            return False
        self["header"] = _header(record, name)
        at_caret = word_at(text, where.column) if text and where else ""
        self.setdefault("name", at_caret)
        self["function"] = at_caret or "function"
        if "want" in self and "got" in self:
            self._fit_callback()
        if row.call:
            call, argument = _quillby_call(record, self.get("call", self.get("decl", "")))
            if call is None:
                return False
            self._fit_call(call, argument)
        elif "call" in self:
            self["call_name"] = _called_name(self["call"]).rsplit("::", 1)[-1]
        return True

    def _fit_link(self, row: Row, record: LinkError, sources: Sources) -> bool:
        if row.own and (".a(" in record.object or not record.object):
            return False
        if row.key == "own_main":
            found = definitions(sources, re.compile("main"))
        elif row.key == "no_apimain":
            found = definitions(sources, NEAR_API_MAIN)
            if found and found[0][1] == "ApiMain":
                self["near_apimain"] = " (yours takes parameters)"
            elif found:
                self["near_apimain"] = f" (yours is called {found[0][1]})"
        else:
            found = []
        if found:
            self.place, self.place_note = found[0][0], f"{found[0][1]} is defined here"
        return True

    def _fit_callback(self) -> None:
        """Callbacks' types written as declarations of the function named in the call."""
        for which in ("want", "got"):
            found = FUNCTION_TYPE.match(self[which])
            if found:
                self[which + "_signature"] = \
                    f"{found.group('result')} {self['function']}({found.group('parameters')})"
        if self["want"].startswith("int") and self["got"].startswith("void"):
            self["return_advice"] = ", and end it with return 0;"

    def _fit_call(self, call: Call, argument: str) -> None:
        self["call_name"] = call.short_name
        self["takes"] = _values(sorted({_count(form) for form in call.forms}))
        self["argument"] = f"Argument {argument}" if argument else "A value"
        if "which" in self:
            self["given"] = f"too {self['which']}"
        elif "call" in self:
            given = self["call"]
            inside = given[given.find("(") + 1:given.rfind(")")]
            count = _count(inside)
            self["given"] = f"{count} ({inside})" if count else "none"
        self.extra = tuple(f"    {call.short_name}({form})" for form in call.forms) + \
            (f"  {call.meaning}.",)


def _header(record: Diagnostic, name: str) -> str:
    for child in record.children:
        found = DEFINED_IN_HEADER.search(child.message)
        if found:
            return found.group("header")
    return STD_HEADERS.get(name, "")


def _quillby_call(record: Diagnostic, called: str) -> Tuple[Optional[Call], str]:
    """The Quillby call the message is about, named in it or in the notes that say which
    argument of what was being initialised; and that argument's number, if a note said."""
    named = BY_NAME.get(_called_name(called)) if called else None
    if named is not None:
        return named, ""
    for child in record.children:
        found = INITIALIZING.search(child.message)
        if found:
            call = BY_NAME.get(_called_name(found.group("decl")))
            if call is not None:
                return call, found.group("argument")
    return None, ""


def _called_name(declaration: str) -> str:
    """The qualified name in "void SimpleWindow::RenderLine(const Position&, ...)"."""
    found = CALLED.search(declaration)
    return found.group("name") if found else declaration


def _count(parameters: str) -> int:
    """How many parameters a list has, counting only its top-level commas."""
    if not parameters.strip():
        return 0
    depth, count = 0, 1
    for character in parameters:
        if character in "(<[":
            depth += 1
        elif character in ")>]":
            depth -= 1
        elif character == "," and depth == 0:
            count += 1
    return count


def _values(counts: List[int]) -> str:
    if counts == [0]:
        return "nothing"
    words = [str(count) for count in counts]
    listed = words[0] if len(words) == 1 else ", ".join(words[:-1]) + " or " + words[-1]
    return f"{listed} value" + ("" if counts == [1] else "s")
