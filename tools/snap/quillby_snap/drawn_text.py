"""Text, as it reached the X server, read back into the drawing log's calls. Text in a core
font (the window's font, or its bold form) comes with its characters: one line is one call,
centred on the point the toolkit started it from. Text at a size comes as Xft's glyphs, each a
number of its font and never its character: a call of the program's own log stands for such
a line only when the server received it, on that window, in that colour, glyph for character,
each character that the toolkit's first font has as that font's own glyph (typefaces), and
each character one glyph throughout."""

from collections.abc import Callable, Sequence
from typing import Any, NamedTuple

from . import colours, render, typefaces
from . import requests as rq
from .units import centimetres

Call = dict[str, Any]
# The width of some characters in a font of a name, and the font's height; None when unknown.
Extent = Callable[[str, list[int]], "tuple[int, int] | None"]
# Makes the fields every call has: its operation, window and colour.
Base = Callable[[str, "Mark", Any], Call]
# How the toolkit's first font for sized text numbers its glyphs, bold or not.
Numberings = Callable[[bool], "typefaces.Numbering | None"]
MEASURED = 4096  # the most texts measured by the server; the rest as the window's font is


class Mark(NamedTuple):
    """A request that draws where a window shows it; its target, the window's title and size
    then, whether it is one of a backing copy's own fills, and what it drew with (foreground,
    background, line width and font)."""

    request: Any
    target: int
    window: int
    title: str
    width: int
    height: int
    own: bool
    drawn: tuple[Any, ...]


class Lettering:
    def __init__(self, scale: int, extent: Extent,
                 numbering: Numberings = typefaces.numbering) -> None:
        self.scale, self.extent, self.numbering = scale, extent, numbering
        self.numberings: dict[bool, "typefaces.Numbering | None"] = {}
        self.fonts: dict[int, str] = {}  # a font: the name it was opened by
        self.widths: dict[tuple[str, tuple[int, ...]], "tuple[int, int] | None"] = {}
        self.lengths: dict[int, float] = {}  # pixels: centimetres

    def centimetres(self, pixels: int) -> float:
        if pixels not in self.lengths:
            self.lengths[pixels] = centimetres(pixels, self.scale)
        return self.lengths[pixels]

    def core(self, marks: Sequence[Mark], index: int, base: Base) -> tuple[list[Call], int]:
        """One line of core text: its runs (one a font, the toolkit's for characters beyond
        one font) follow each other on one baseline in one colour; centred on the point that
        the toolkit started it from, half its width left and half the font's height down."""
        first = marks[index]
        assert isinstance(first.request, rq.Text)
        codes: list[int] = []
        width, height, used, bold = 0, 0, 0, False
        for mark in marks[index:]:
            request = mark.request
            if not isinstance(request, rq.Text) or mark.target != first.target or \
                    request.y != first.request.y or mark.drawn[0] != first.drawn[0] or \
                    len(codes) > 4096:
                break
            font = self.fonts.get(
                (request.font if request.font is not None else mark.drawn[3]) or 0, "fixed")
            bold = bold or "bold" in font.lower()
            run_width, run_height = self._extent(font, request.codes) or (
                9 * len(request.codes), 15)
            height = height or run_height
            width += run_width
            codes += request.codes
            used += 1
        call = base("text", first, first.drawn[0])
        call["at"] = [self.centimetres(first.request.x + width // 2),
                      self.centimetres(first.request.y - height // 2)]
        # A surrogate is no character: JSON in UTF-8 cannot hold it.
        call["text"] = "".join("\ufffd" if 0xD800 <= code < 0xE000 else chr(code)
                               for code in codes)
        if first.request.block and first.drawn[1] is not None:
            call["background"] = first.drawn[1]
        if bold:
            call["bold"] = True
        return [call], used

    def _extent(self, font: str, codes: list[int]) -> "tuple[int, int] | None":
        key = (font, tuple(codes))
        if key not in self.widths:
            self.widths[key] = self.extent(font, codes) if len(self.widths) < MEASURED else None
        return self.widths[key]

    def sized(self, marks: Sequence[Mark], claimed: Sequence[Call]) -> list[Call]:
        """The log's calls of text at a size that the server's glyphs bear out, each line in
        turn, in the order both came."""
        lines = _lines(marks)
        taken: set[int] = set()
        glyph_of: dict[str, tuple[int, int]] = {}
        character_of: dict[tuple[int, int], str] = {}
        borne: list[Call] = []
        for call in claimed:
            size, text = call.get("text_size"), call.get("text")
            if call.get("operation") != "text" or not isinstance(text, str) or \
                    not isinstance(size, (int, float)) or size <= 0:
                continue
            bold = call.get("bold") is True
            if bold not in self.numberings:
                self.numberings[bold] = self.numbering(bold)
            found = self._bear(call, text.split("\n"), lines, taken, glyph_of, character_of,
                               self.numberings[bold])
            if found is not None:
                taken.update(found)
                borne.append(dict(call))
        return borne

    @staticmethod
    def _bear(call: Call, texts: list[str], lines: list[tuple[Mark, list[tuple[int, int]]]],
              taken: set[int], glyph_of: dict[str, tuple[int, int]],
              character_of: dict[tuple[int, int], str],
              numbering: "typefaces.Numbering | None") -> "list[int] | None":
        """The lines (by index) that bear out the call's lines of text, after the lines taken,
        the glyph of each of its characters kept for the calls after; None when no lines do."""
        wanted = colours.logged(call.get("colour"))
        found: list[int] = []
        pairs = dict(glyph_of)
        characters = dict(character_of)
        start = 0
        for text in texts:
            for index in range(start, len(lines)):
                mark, glyphs = lines[index]
                if index in taken or mark.title != call.get("window") or \
                        colours.logged(mark.drawn[0]) != wanted or len(glyphs) != len(text):
                    continue
                line_pairs, line_characters = dict(pairs), dict(characters)
                for character, glyph in zip(text, glyphs):
                    own = numbering(character) if numbering else 0
                    if line_pairs.setdefault(character, glyph) != glyph or \
                            line_characters.setdefault(glyph, character) != character or \
                            own and glyph[1] != own:
                        break
                else:
                    pairs, characters = line_pairs, line_characters
                    found.append(index)
                    start = index + 1
                    break
            else:
                return None
        glyph_of.update(pairs)
        character_of.update(characters)
        return found


def _lines(marks: Sequence[Mark]) -> list[tuple[Mark, list[tuple[int, int]]]]:
    """The glyph lines: the runs of glyphs drawn one after another on one baseline of one
    target in one colour, with the first run's mark."""
    lines: list[tuple[Mark, list[tuple[int, int]]]] = []
    for mark in marks:
        request = mark.request
        if not isinstance(request, render.Glyphs):
            continue
        if lines and lines[-1][0].target == mark.target and \
                lines[-1][0].request.y == request.y and lines[-1][0].drawn[0] == mark.drawn[0]:
            lines[-1][1].extend(request.glyphs)
        else:
            lines.append((mark, list(request.glyphs)))
    return lines
