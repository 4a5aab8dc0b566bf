"""Drawing calls, as the drawing log that QUILLBY_TRACE makes writes them and as the tool
writes what reached the X server (drawn.py), checked against expected calls, one a line:

    OPERATION [COLOUR] [size N] [bold] [text TEXT] [in TITLE] [inside REGION]

such as `ellipse red inside left half` or `text size 1 text "Score"`; a COLOUR is one of the
eight, a name of the X colour database (`orange`, `"sky blue"`) or `#rrggbb`, met by a call's
fill or outline of that colour; `size N` is a text's size in centimetres (0: the window font);
a REGION is `left half`, `right half`, `top half`, `bottom half` or a box `X1 Y1 X2 Y2` in
centimetres from the window's corner. The sound calls are expected in the same file
(sounds.py). Only a drawing that reached the server earns a test; what the program's own log
says it drew is feedback."""

import json
import shlex
from collections.abc import Sequence
from typing import Any, NoReturn, Union

from . import colours
from .sounds import SoundExpectation
from .sounds import OPERATIONS as SOUND_OPERATIONS
from .steps import UsageError

# One call of the drawing log, as the toolkit writes it.
Call = dict[str, Any]
Box = tuple[float, float, float, float]

OPERATIONS = (
    "rectangle", "ellipse", "line", "polygon", "text", "erase", "bitmap", "picture", "clear")
HALVES = {  # the part of the window's width and height, as fractions
    "left": (0, 0, 0.5, 1), "right": (0.5, 0, 1, 1),
    "top": (0, 0, 1, 0.5), "bottom": (0, 0.5, 1, 1),
}
# Positions in the log are floats written exactly; a region's edge is met within this.
SLACK = 1e-4


class Expectation:
    verb, past = "draws", "drew"

    def __init__(self, words: Sequence[str], origin: str) -> None:
        self.origin = origin
        self.operation = ""
        self.colour: "str | None" = None
        self.text: "str | None" = None
        self.title: "str | None" = None
        self.half: "str | None" = None
        self.box: "Box | None" = None
        self.size: "float | None" = None
        self.bold = False
        if not words or words[0] not in OPERATIONS:
            self._fail(f"starts with an operation ({', '.join(OPERATIONS + SOUND_OPERATIONS)})")
        self.operation, rest = words[0], list(words[1:])
        if rest and rest[0] not in ("size", "bold", "text", "in", "inside"):
            if colours.named(rest[0]) is None:
                self._fail(f'"{rest[0]}" is no colour (one of the eight, a name of the X '
                           f'colour database such as orange or "sky blue", or #rrggbb)')
            self.colour, rest = rest[0], rest[1:]
        while rest:
            word = rest[0]
            if word == "size" and len(rest) >= 2:
                try:
                    self.size = float(rest[1])
                except ValueError:
                    self._fail("size takes a text size in centimetres")
                rest = rest[2:]
            elif word == "bold":
                self.bold, rest = True, rest[1:]
            elif word in ("text", "in") and len(rest) >= 2:
                if word == "text":
                    self.text = rest[1]
                else:
                    self.title = rest[1]
                rest = rest[2:]
            elif word == "inside" and len(rest) >= 3 and rest[1] in HALVES and rest[2] == "half":
                self.half, rest = rest[1], rest[3:]
            elif word == "inside" and len(rest) >= 5:
                try:
                    x1, y1, x2, y2 = (float(number) for number in rest[1:5])
                    self.box = x1, y1, x2, y2
                except ValueError:
                    self._fail("inside takes a half or X1 Y1 X2 Y2 in centimetres")
                rest = rest[5:]
            else:
                self._fail(f'"{word}" is not understood here (colour, size N, bold, text TEXT, '
                           f"in TITLE, inside REGION)")

    def _fail(self, why: str) -> NoReturn:
        raise UsageError(f"{self.origin}: {why}")

    def __str__(self) -> str:
        return self.described(False)

    def described(self, article: bool) -> str:
        """"red ellipse inside the left half", with "a" before it when asked."""
        words = [w for w in (self.colour, "bold" if self.bold else None, self.operation) if w]
        if article and self.operation != "text":
            words.insert(0, "an" if words[0][0] in "aeiou" else "a")
        if self.size is not None:
            words.append(f"of size {self.size:g} cm")
        if self.text is not None:
            words.append(json.dumps(self.text, ensure_ascii=False))
        if self.title is not None:
            words.append(f'in "{self.title}"')
        if self.half:
            words.append(f"inside the {self.half} half")
        elif self.box:
            words.append("inside ({:g}, {:g}) to ({:g}, {:g}) cm".format(*self.box))
        return " ".join(words)

    def describe(self, call: Call) -> str:
        return describe(call)

    def region(self, call: Call) -> "Box | None":
        """(left, top, right, bottom) in centimetres, or None for anywhere."""
        if self.box:
            x1, y1, x2, y2 = self.box
            return min(x1, x2), min(y1, y2), max(x1, x2), max(y1, y2)
        if self.half:
            width, height = call.get("window_size") or (None, None)
            if width is None or height is None:
                return None
            left, top, right, bottom = HALVES[self.half]
            return left * width, top * height, right * width, bottom * height
        return None

    def matches(self, call: Call) -> bool:
        if call.get("operation") != self.operation and not (
                self.operation == "erase" and erases(call)):
            return False
        if self.colour is not None and colours.named(self.colour) not in (
                colours.logged(call.get("colour")), colours.logged(call.get("outline"))):
            return False
        size = call.get("text_size", 0)
        if self.size is not None and (not isinstance(size, (int, float)) or
                                      abs(size - self.size) > SLACK):
            return False
        if self.bold and call.get("bold") is not True:
            return False
        if self.text is not None and call.get("text") != self.text:
            return False
        if self.title is not None and call.get("window") != self.title:
            return False
        region = self.region(call)
        if region is None:
            return self.half is None
        extent = extent_of(call)
        if extent is None:
            return False
        return (extent[0] >= region[0] - SLACK and extent[1] >= region[1] - SLACK and
                extent[2] <= region[2] + SLACK and extent[3] <= region[3] + SLACK)


def erases(call: Call) -> bool:
    """Whether the call is what Erase draws: a white rectangle without a border."""
    return (call.get("operation") == "rectangle" and call.get("colour") == "white" and
            call.get("border") is False)


def extent_of(call: Call) -> "Box | None":
    """The box a call's positions span, (left, top, right, bottom); None without positions."""
    points = []
    if "points" in call:
        points = list(call["points"])
    for key in ("from", "to", "at"):
        if key in call:
            points.append(call[key])
    if "at" in call and "size" in call:
        points.append([call["at"][0] + call["size"][0], call["at"][1] + call["size"][1]])
    points = [p for p in points if None not in p]
    if not points:
        return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def describe(call: Call) -> str:
    """A call in a student's words: "a red ellipse from (6, 1) to (9, 3) cm"."""
    colour = colours.described(call.get("colour", call.get("outline")))
    words = [colour] if colour else []
    words.append(str(call.get("operation")))
    if "text" in call:
        words.append(json.dumps(call["text"], ensure_ascii=False))
    extent = extent_of(call)
    if extent and extent[:2] == extent[2:]:
        words.append("at ({:g}, {:g}) cm".format(*extent[:2]))
    elif extent:
        words.append("from ({:g}, {:g}) to ({:g}, {:g}) cm".format(*extent))
    return " ".join(words)


# An expected drawing call or sound call.
AnyExpectation = Union[Expectation, SoundExpectation]


def expectation(words: Sequence[str], origin: str) -> AnyExpectation:
    """The expected call a line's words describe, a drawing or a sound."""
    if words and words[0] in SOUND_OPERATIONS:
        return SoundExpectation(words, origin)
    return Expectation(words, origin)


def read_expectations(path: str) -> list[AnyExpectation]:
    try:
        with open(path, encoding="utf-8") as file:
            lines = file.read().splitlines()
    except (OSError, UnicodeDecodeError) as problem:
        raise UsageError(f"cannot read the expected drawing {path}: {problem}")
    expectations: list[AnyExpectation] = []
    for number, line in enumerate(lines, 1):
        try:
            words = shlex.split(line, comments=True)
        except ValueError as problem:
            raise UsageError(f"{path}:{number}: {problem}")
        if words:
            expectations.append(expectation(words, f"{path}:{number}"))
    return expectations


def pair(value: object) -> bool:
    """A position or size as the log writes it: two numbers (null where one was not finite)."""
    return isinstance(value, list) and len(value) == 2 and all(
        item is None or type(item) in (int, float) for item in value)


def well_formed(call: object) -> bool:
    """Whether a line of the log is a call as the toolkit writes it: its positions pairs."""
    if not isinstance(call, dict):
        return False
    points = call.get("points", [])
    return (isinstance(points, list) and all(pair(point) for point in points) and
            all(pair(call[key]) for key in ("from", "to", "at", "size", "window_size")
                if key in call))


def read_log(path: str, limit: int = 100_000) -> "list[Call] | None":
    """The calls of a drawing log, at most limit of them; lines that are not calls as the
    toolkit writes them (a program may write to the file itself) are skipped."""
    calls = []
    try:
        with open(path, encoding="utf-8", errors="replace") as file:
            for line in file:
                try:
                    call = json.loads(line)
                except ValueError:
                    continue
                if well_formed(call):
                    calls.append(call)
                if len(calls) >= limit:
                    break
    except OSError:
        return None
    return calls


def check(expectation: AnyExpectation, calls: "Sequence[Call] | None",
          claimed: "Sequence[Call] | None" = None) -> "str | None":
    """None when some call meets the expectation, else why not, naming what was drawn (or
    played), and saying so when the program's own log (claimed), where the calls are what
    reached the server, lists one."""
    missing = _check(expectation, calls)
    if missing and claimed and any(expectation.matches(call) for call in claimed):
        missing += ("; the program's own drawing log lists one, which earns nothing: it "
                    "never reached the window")
    return missing


def _check(expectation: AnyExpectation, calls: "Sequence[Call] | None") -> "str | None":
    if calls is None:
        return f"no {expectation}: there is no drawing log (the program did not run)"
    if any(expectation.matches(call) for call in calls):
        return None
    alike = [c for c in calls if c.get("operation") == expectation.operation]
    past = expectation.past
    if not calls:
        return f"no {expectation}: the program {past} nothing"
    if not alike:
        return f"no {expectation}: the program {past} no {expectation.operation} at all"
    shown = "; ".join(expectation.describe(c) for c in alike[:3])
    more = f" and {len(alike) - 3} more" if len(alike) > 3 else ""
    return f"no {expectation}; the program {past} {shown}{more}"

