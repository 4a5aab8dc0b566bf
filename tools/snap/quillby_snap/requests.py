"""X requests as the RECORD extension hands them over, read into what matters for a drawing:
the windows, pixmaps, graphics contexts, fonts and pictures a program makes, and what it
draws with them. Only the requests the recorder asks for come here."""

import struct
from collections.abc import Iterator
from typing import NamedTuple

from . import render

# Core opcodes.
CREATE_WINDOW, CONFIGURE_WINDOW, CHANGE_PROPERTY, OPEN_FONT = 1, 12, 18, 45
CREATE_PIXMAP, CREATE_GC, CHANGE_GC, COPY_GC = 53, 55, 56, 57
COPY_AREA, COPY_PLANE, POLY_LINE, POLY_SEGMENT, POLY_RECTANGLE, POLY_ARC = 62, 63, 65, 66, 67, 68
FILL_POLY, POLY_FILL_RECTANGLE, POLY_FILL_ARC = 69, 70, 71
POLY_TEXT_8, POLY_TEXT_16, IMAGE_TEXT_8, IMAGE_TEXT_16 = 74, 75, 76, 77
RECORDED = ((CREATE_WINDOW, CREATE_WINDOW), (CONFIGURE_WINDOW, CONFIGURE_WINDOW),
            (CHANGE_PROPERTY, CHANGE_PROPERTY), (OPEN_FONT, OPEN_FONT),
            (CREATE_PIXMAP, CREATE_PIXMAP), (CREATE_GC, COPY_GC), (COPY_AREA, POLY_FILL_ARC),
            (POLY_TEXT_8, IMAGE_TEXT_16))
# The values of a graphics context, in the order of their bits: those a drawing reads.
GC_FOREGROUND, GC_BACKGROUND, GC_LINE_WIDTH, GC_FONT = 2, 3, 4, 14
# A shape's box: left, top, width, height in pixels.
Box = tuple[int, int, int, int]


class Window(NamedTuple):
    window: int
    parent: int
    width: int
    height: int


class Resize(NamedTuple):
    window: int
    width: "int | None"
    height: "int | None"


class Property(NamedTuple):
    window: int
    atom: int
    append: bool
    data: bytes


class Font(NamedTuple):
    font: int
    name: str


class Pixmap(NamedTuple):
    pixmap: int


class Context(NamedTuple):
    """A graphics context made (source None), changed (source itself) or copied into."""

    context: int
    values: dict[int, int]
    source: "int | None"
    mask: int


class Copy(NamedTuple):
    source: int
    target: int
    context: int
    box: Box


class Shapes(NamedTuple):
    """Shapes drawn with one request: kind is the request's opcode; each shape a box (arcs and
    rectangles), a segment (x1, y1, x2, y2) or a list of points (x, y, ...)."""

    kind: int
    target: int
    context: int
    shapes: list[tuple[int, ...]]


class Text(NamedTuple):
    target: int
    context: int
    x: int
    y: int
    codes: list[int]
    font: "int | None"  # a font the request switched to, else the context's
    block: bool = False  # image text, on a block of the background colour


Request = (Window | Resize | Property | Font | Pixmap | Context | Copy | Shapes | Text |
           render.Request)


class Reader:
    """Reads requests in the byte order of the client that sent them ("<" or ">")."""

    def __init__(self, order: str, render: "int | None") -> None:
        self.order = order
        self.render = render

    def split(self, data: bytes) -> Iterator[bytes]:
        """Each request of a block of them, as their length fields say; a length of 0 is a
        big request's, whose true length follows (it is then left out of what is given)."""
        offset = 0
        while offset + 4 <= len(data):
            units = self._numbers(data, offset + 2, "H")[0]
            big = units == 0
            if big and offset + 8 <= len(data):
                units = self._numbers(data, offset + 4, "I")[0]
            if units == 0:
                return
            end = offset + units * 4
            yield (data[offset:offset + 4] + data[offset + 8:end]) if big else \
                data[offset:end]
            offset = end

    def _numbers(self, data: bytes, offset: int, form: str) -> tuple[int, ...]:
        numbers: tuple[int, ...] = struct.unpack_from(self.order + form, data, offset)
        return numbers

    def _list(self, data: bytes, offset: int, form: str) -> list[tuple[int, ...]]:
        size = struct.calcsize("=" + form)
        return [self._numbers(data, start, form)
                for start in range(offset, len(data) - size + 1, size)]

    def _values(self, data: bytes, offset: int, mask: int) -> dict[int, int]:
        values = {}
        for bit in range(32):
            if mask & 1 << bit and offset + 4 <= len(data):
                values[bit] = self._numbers(data, offset, "I")[0]
                offset += 4
        return values

    def read(self, body: bytes) -> list[Request]:
        """What the request does; nothing for one that is cut short or not read here."""
        try:
            if body[0] in (POLY_TEXT_8, POLY_TEXT_16):
                return list(self._texts(body))
            found = self._read(body, body[0])
        except (struct.error, IndexError):
            return []
        return [] if found is None else [found]

    def _read(self, body: bytes, opcode: int) -> "Request | None":
        if opcode == self.render:
            return render.read(self._numbers, body, body[1])
        if opcode == CREATE_WINDOW:
            window, parent, _, _, width, height = self._numbers(body, 4, "IIhhHH")
            return Window(window, parent, width, height)
        if opcode == CONFIGURE_WINDOW:
            window, mask = self._numbers(body, 4, "IH")
            values = self._values(body, 12, mask)
            return Resize(window, values.get(2), values.get(3))
        if opcode == CHANGE_PROPERTY:
            window, atom, _, form, count = self._numbers(body, 4, "IIIB3xI")
            return Property(window, atom, body[1] == 2, body[24:24 + count * form // 8])
        if opcode == OPEN_FONT:
            font, length = self._numbers(body, 4, "IH")
            return Font(font, body[12:12 + length].decode("latin-1"))
        if opcode == CREATE_PIXMAP:
            return Pixmap(self._numbers(body, 4, "I")[0])
        if opcode in (CREATE_GC, CHANGE_GC):
            context = self._numbers(body, 4, "I")[0]
            offset = 12 if opcode == CREATE_GC else 8
            mask = self._numbers(body, offset, "I")[0]
            return Context(context, self._values(body, offset + 4, mask),
                           None if opcode == CREATE_GC else context, 0)
        if opcode == COPY_GC:
            source, target, mask = self._numbers(body, 4, "III")
            return Context(target, {}, source, mask)
        if opcode in (COPY_AREA, COPY_PLANE):
            source, target, context, _, _, x, y, width, height = self._numbers(
                body, 4, "IIIhhhhHH")
            return Copy(source, target, context, (x, y, width, height))
        if COPY_PLANE < opcode <= POLY_FILL_ARC:
            return self._shapes(body, opcode)
        if opcode in (IMAGE_TEXT_8, IMAGE_TEXT_16):
            target, context, x, y = self._numbers(body, 4, "IIhh")
            count = body[1]
            if opcode == IMAGE_TEXT_8:
                return Text(target, context, x, y, list(body[16:16 + count]), None, True)
            return Text(target, context, x, y,
                        [int.from_bytes(body[16 + 2 * i:18 + 2 * i], "big")
                         for i in range(count)], None, True)
        return None

    def _shapes(self, body: bytes, opcode: int) -> Shapes:
        target, context = self._numbers(body, 4, "II")
        if opcode in (POLY_LINE, FILL_POLY):
            start, relative = (16, body[13] == 1) if opcode == FILL_POLY else (12, body[1] == 1)
            points = [coordinate for point in self._list(body, start, "hh") for coordinate in point]
            if relative:  # each point after the first is relative to the one before
                for index in range(2, len(points)):
                    points[index] += points[index - 2]
            return Shapes(opcode, target, context, [tuple(points)])
        form = {POLY_SEGMENT: "hhhh", POLY_ARC: "hhHHhh", POLY_FILL_ARC: "hhHHhh"}.get(
            opcode, "hhHH")
        return Shapes(opcode, target, context, [shape[:4] for shape in self._list(body, 12, form)])

    def _texts(self, body: bytes) -> list[Text]:
        """The runs of a PolyText request: each item a string, or a switch of font. A run
        after the first starts where the one before it ends, which its font's widths would
        tell; it is placed at the first's start and its own offset."""
        two = body[0] == POLY_TEXT_16
        target, context, x, y = self._numbers(body, 4, "IIhh")
        runs, font, offset = [], None, 16
        while offset + 2 <= len(body):
            length = body[offset]
            if length == 255:  # the font's id follows, most significant byte first
                font = int.from_bytes(body[offset + 1:offset + 5], "big")
                offset += 5
                continue
            if length == 0:
                break
            x += struct.unpack_from("b", body, offset + 1)[0]
            raw = body[offset + 2:offset + 2 + length * (2 if two else 1)]
            codes = ([int.from_bytes(raw[i:i + 2], "big") for i in range(0, len(raw), 2)]
                     if two else list(raw))
            runs.append(Text(target, context, x, y, codes, font))
            offset += 2 + len(raw)
        return runs
