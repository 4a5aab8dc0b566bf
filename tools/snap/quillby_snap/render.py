"""RENDER's requests as the recorder hands them over, read into what matters for a drawing: a
picture's drawable, a picture composited, the colour a picture is painted, and glyphs, which
is how Xft draws text at a size (each glyph a number of its font, never its character)."""

from collections.abc import Callable
from typing import NamedTuple

CREATE_PICTURE, COMPOSITE, FILL_RECTANGLES, CREATE_SOLID_FILL = 4, 8, 26, 33
COMPOSITE_GLYPHS = {23: 1, 24: 2, 25: 4}  # by minor opcode, the bytes of a glyph's number
# The minor opcodes the recorder asks for, as spans.
RECORDED = ((CREATE_PICTURE, CREATE_PICTURE), (COMPOSITE, COMPOSITE), (23, FILL_RECTANGLES),
            (CREATE_SOLID_FILL, CREATE_SOLID_FILL))
# A shape's box: left, top, width, height in pixels.
Box = tuple[int, int, int, int]
Numbers = Callable[[bytes, int, str], tuple[int, ...]]


class Picture(NamedTuple):
    picture: int
    drawable: int


class Composite(NamedTuple):
    target: int  # a picture
    box: Box


class Paint(NamedTuple):
    """A picture filled with, or made of, one colour: red, green and blue, 0 to 255."""

    picture: int
    colour: tuple[int, int, int]


class Glyphs(NamedTuple):
    """A line's glyphs drawn onto a picture in the colour of another: where the first one
    starts, and each as its glyph set and its number there."""

    target: int
    source: int
    x: int
    y: int
    glyphs: list[tuple[int, int]]


Request = Picture | Composite | Paint | Glyphs


def colour(numbers: Numbers, body: bytes, offset: int) -> tuple[int, int, int]:
    red, green, blue = numbers(body, offset, "HHH")
    return red >> 8, green >> 8, blue >> 8


def read(numbers: Numbers, body: bytes, minor: int) -> "Request | None":
    """What the RENDER request does, or None for one not read here."""
    if minor == CREATE_PICTURE:
        picture, drawable = numbers(body, 4, "II")
        return Picture(picture, drawable)
    if minor == COMPOSITE:
        target = numbers(body, 16, "I")[0]
        x, y, width, height = numbers(body, 28, "hhHH")
        return Composite(target, (x, y, width, height))
    if minor == CREATE_SOLID_FILL:
        return Paint(numbers(body, 4, "I")[0], colour(numbers, body, 8))
    if minor == FILL_RECTANGLES:
        return Paint(numbers(body, 8, "I")[0], colour(numbers, body, 12))
    if minor in COMPOSITE_GLYPHS:
        return glyphs(numbers, body, COMPOSITE_GLYPHS[minor])
    return None


def glyphs(numbers: Numbers, body: bytes, size: int) -> "Glyphs | None":
    """The glyphs of a CompositeGlyphs request: items of glyphs, each moving the pen by its
    offset, or (a length of 255) a switch of glyph set."""
    source, target, _, glyph_set = numbers(body, 8, "IIII")
    drawn: list[tuple[int, int]] = []
    start: "tuple[int, int] | None" = None
    offset = 28
    while offset + 8 <= len(body) and len(drawn) < 65536:
        count, dx, dy = body[offset], *numbers(body, offset + 4, "hh")
        offset += 8
        if count == 255:
            glyph_set = numbers(body, offset, "I")[0]
            offset += 4
            continue
        start = start or (dx, dy)
        form = {1: "B", 2: "H", 4: "I"}[size] * count
        drawn += [(glyph_set, number) for number in numbers(body, offset, form)]
        offset += -(-count * size // 4) * 4
    return None if start is None else Glyphs(target, source, start[0], start[1], drawn)
