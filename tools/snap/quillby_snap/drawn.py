"""What a program drew, as the drawing log's calls, read from the requests that reached the X
server. The toolkit draws a window's shapes into its backing copy (a pixmap it shows with a
copy), a shape as a fill and then an outline of the same box, and text as image text centred
on a point; each such group becomes one call on the window, with positions in centimetres
(the shortest decimal that the toolkit turns into the same pixel). The white fills that make a
backing copy, or its grown part, draw nothing a program asked for; a fill of a whole copy is
a Clear."""

import json
from collections.abc import Callable, Iterable, Sequence
from typing import Any

from . import drawn_text, render, typefaces
from . import requests as rq
from .drawn_text import Call, Mark
from .units import centimetres, single

# A pixel's colour as the log gives one: one of the eight by name, else [red, green, blue].
ColourOf = Callable[[int], Any]
CALLS = 100_000
WM_NAME = 39
PAIRS = {rq.POLY_FILL_RECTANGLE: (rq.POLY_RECTANGLE, "rectangle"),
         rq.POLY_FILL_ARC: (rq.POLY_ARC, "ellipse"), rq.FILL_POLY: (rq.POLY_LINE, "polygon")}
ALONE = {rq.POLY_RECTANGLE: "rectangle", rq.POLY_ARC: "ellipse", rq.POLY_FILL_ARC: "ellipse",
         rq.FILL_POLY: "polygon", rq.POLY_FILL_RECTANGLE: "rectangle"}
OUTLINES = (rq.POLY_RECTANGLE, rq.POLY_ARC, rq.POLY_LINE)


class Drawing:
    """Reads the recorded requests in order, keeping what each window, pixmap, graphics
    context and picture is, and makes the calls; text at a size from the log, where the
    server's glyphs bear it out (drawn_text)."""

    def __init__(self, root: int, scale: int, colour_of: ColourOf, extent: drawn_text.Extent,
                 utf8_name: int, claimed: Sequence[Call] = (),
                 numbering: drawn_text.Numberings = typefaces.numbering) -> None:
        self.root, self.scale, self.colour_of = root, scale, colour_of
        self.utf8_name, self.claimed = utf8_name, claimed
        self.text = drawn_text.Lettering(scale, extent, numbering)
        self.parents: dict[int, int] = {}
        self.sizes: dict[int, list[int]] = {}
        self.titles: dict[int, dict[int, bytes]] = {}
        self.contexts: dict[int, dict[int, int]] = {}
        self.pictures: dict[int, int] = {}  # a picture: its drawable
        self.paints: dict[int, Any] = {}  # a picture of one colour: that colour
        self.canvases: dict[int, int] = {}  # a pixmap drawn on: its window, or 0 for none yet
        self.fresh: dict[int, int] = {}  # a pixmap with only fills yet: how many

    # What a drawable is.

    def top_level(self, window: int) -> "int | None":
        seen = 0
        while window in self.parents and seen < 64:
            if self.parents[window] == self.root:
                return window
            window, seen = self.parents[window], seen + 1
        return None

    def window_of(self, drawable: int) -> "int | None":
        """The top-level window that shows a drawing on the pixmap, if any. What is drawn on
        a window itself is the toolkit's own (an alert's face), or drawn on its copy too."""
        return self.top_level(self.canvases[drawable]) if drawable in self.canvases else None

    def title(self, window: int) -> str:
        properties = self.titles.get(window, {})
        if self.utf8_name in properties:
            return properties[self.utf8_name].decode("utf-8", "replace")
        data = properties.get(WM_NAME, b"")
        try:
            return data.decode("utf-8")
        except UnicodeDecodeError:
            return data.decode("latin-1")

    # The first pass: which pixmaps are drawn on, and which window shows each.

    def learn(self, recorded: Sequence[rq.Request]) -> None:
        for request in recorded:
            if isinstance(request, (rq.Shapes, rq.Text)) and request.target not in \
                    self.parents:
                self.canvases[request.target] = 0
        for request in recorded:
            if isinstance(request, rq.Copy) and request.source in self.canvases:
                if request.target in self.parents:
                    self._join(request.source, request.target)
                elif request.target in self.canvases:
                    # A backing copy grown: the new one is the old one's window's.
                    self._join(request.target, self.canvases[request.source])
                    self._join(request.source, self.canvases[request.target])
            elif isinstance(request, rq.Window):
                self.parents[request.window] = request.parent

    def _join(self, canvas: int, window: int) -> None:
        if window and not self.canvases.get(canvas):
            self.canvases[canvas] = window

    # The second pass: the calls.

    def calls(self, recorded: Sequence[rq.Request]) -> list[Call]:
        self.learn(recorded)
        self.learn(recorded)  # a grown copy may be shown only after the one it grew from
        made: list[Call] = []
        marks = [mark for request in recorded for mark in self._follow(request)]
        index = 0
        while index < len(marks) and len(made) < CALLS:
            found, used = self._calls(marks, index)
            index += used
            for call in found:
                # Where a program draws on the window itself, the toolkit draws on the window
                # and its copy alike: one call.
                if not made or made[-1] != call:
                    made.append(call)
        made += self.text.sized(marks, self.claimed)
        return made[:CALLS]

    def _follow(self, request: rq.Request) -> Iterable[Mark]:
        """Keeps the state a request changes; the mark of what it draws, if it draws on a
        window or on a pixmap a window shows."""
        if isinstance(request, rq.Window):
            self.sizes[request.window] = [request.width, request.height]
        elif isinstance(request, rq.Resize):
            size = self.sizes.get(request.window, [0, 0])
            for index, value in enumerate((request.width, request.height)):
                size[index] = size[index] if value is None else value
        elif isinstance(request, rq.Property):
            if request.atom in (WM_NAME, self.utf8_name):
                properties = self.titles.setdefault(request.window, {})
                properties[request.atom] = (properties.get(request.atom, b"") if request.append
                                            else b"") + request.data[:4096]
        elif isinstance(request, rq.Font):
            self.text.fonts[request.font] = request.name
        elif isinstance(request, rq.Pixmap):
            self.fresh[request.pixmap] = 0
        elif isinstance(request, rq.Context):
            self._context(request)
        elif isinstance(request, render.Picture):
            self.pictures[request.picture] = request.drawable
        elif isinstance(request, render.Paint):
            self.paints[request.picture] = list(request.colour)
        else:
            yield from self._drawn(request)

    def _drawn(self, request: "rq.Copy | rq.Shapes | rq.Text | render.Composite | "
                              "render.Glyphs") -> Iterable[Mark]:
        target = self.pictures.get(request.target, 0) if isinstance(
            request, (render.Composite, render.Glyphs)) else request.target
        window = self.window_of(target)
        drawn = self._colours(request)
        filled = isinstance(request, rq.Shapes) and request.kind == rq.POLY_FILL_RECTANGLE
        # The white fills that make a copy, or the strips a copy grew by, draw nothing.
        own = filled and drawn[0] == "white" and target in self.fresh and (
            self.fresh[target] == 0 or any(shape[0] > 0 or shape[1] > 0
                                           for shape in getattr(request, "shapes", ())))
        if window is not None:
            size = self.sizes.get(window, [0, 0])
            yield Mark(request, target, window, self.title(window), size[0], size[1], own,
                       drawn)
        shown = isinstance(request, rq.Copy) and request.source in self.canvases
        if filled and target in self.fresh:
            self.fresh[target] += 1
        elif not shown:
            self.fresh.pop(target, None)

    def _context(self, request: rq.Context) -> None:
        own = self.contexts.get(request.context, {})
        if request.source is None:  # made
            values = dict(request.values)
        elif request.mask:  # copied: the values of the bits in the mask
            values = {**own, **{bit: value for bit, value in
                                self.contexts.get(request.source, {}).items()
                                if request.mask >> bit & 1}}
        else:  # changed
            values = {**own, **request.values}
        self.contexts[request.context] = values

    def _colours(self, request: Any) -> tuple[Any, ...]:
        """What the request draws with: its foreground, background (the context's, or the
        colour of the glyphs' source picture), line width and font."""
        if isinstance(request, render.Glyphs):
            return self.paints.get(request.source), None, 0, None
        context = getattr(request, "context", None)
        values = self.contexts.get(context, {}) if context is not None else {}
        pixels = [values.get(value) for value in (rq.GC_FOREGROUND, rq.GC_BACKGROUND)]
        return (*(None if pixel is None else self.colour_of(pixel) for pixel in pixels),
                values.get(rq.GC_LINE_WIDTH, 0), values.get(rq.GC_FONT))

    # The calls of the marks.

    def _calls(self, marks: Sequence[Mark], index: int) -> tuple[list[Call], int]:
        """The calls that the marks from index make, and how many marks they take."""
        mark = marks[index]
        after = marks[index + 1] if index + 1 < len(marks) else None
        request = mark.request
        if isinstance(request, rq.Text):
            return self.text.core(marks, index, self._base)
        if isinstance(request, render.Glyphs):
            return [], 1  # text at a size: from the log, where these bear it out
        if isinstance(request, rq.Copy):
            if request.source in self.canvases:
                return [], 1  # shown, or grown: drawn already
            return [self._block("bitmap", mark, request.box)], 1
        if isinstance(request, render.Composite):
            return [self._block("picture", mark, request.box)], 1
        assert isinstance(request, rq.Shapes)
        kind, fill, width = request.kind, mark.drawn[0], mark.drawn[2]
        if kind in PAIRS and after is not None and isinstance(after.request, rq.Shapes) and \
                after.request.kind == PAIRS[kind][0] and after.target == mark.target and \
                after.request.shapes == request.shapes:
            outline, width = after.drawn[0], after.drawn[2]
            return [self._shape(PAIRS[kind][1], mark, shape, fill, outline, width)
                    for shape in request.shapes], 2
        if kind == rq.POLY_FILL_RECTANGLE:
            if mark.own or after is not None and isinstance(after.request, rq.Text) and \
                    after.target == mark.target:
                return [], 1  # a copy's own, or the block behind text
            whole = [shape for shape in request.shapes if shape[:2] == (0, 0) and
                     shape[2] >= mark.width and shape[3] >= mark.height]
            if whole:
                return [self._base("clear", mark, fill)], 1
        closed = [shape for shape in request.shapes if len(shape) > 4 and shape[:2] == shape[-2:]]
        if kind in ALONE or kind == rq.POLY_LINE and closed:
            operation = ALONE.get(kind, "polygon")
            outline = fill if kind in OUTLINES else None
            return [self._shape(operation, mark, shape, None if outline else fill, outline, width)
                    for shape in request.shapes], 1
        ends = [shape for shape in request.shapes] if kind == rq.POLY_SEGMENT else [
            shape[at:at + 4] for shape in request.shapes for at in range(0, len(shape) - 2, 2)]
        return [self._line(mark, end) for end in ends if len(end) == 4], 1

    def _centimetres(self, pixels: int) -> float:
        return self.text.centimetres(pixels)

    def _point(self, x: int, y: int) -> list[float]:
        return [self._centimetres(x), self._centimetres(y)]

    def _base(self, operation: str, mark: Mark, colour: Any) -> Call:
        call: Call = {"operation": operation, "window": mark.title, "window_size": [
            round(single(mark.width / self.scale), 6), round(single(mark.height / self.scale), 6)]}
        if colour is not None:
            call["colour"] = colour
        return call

    def _shape(self, operation: str, mark: Mark, shape: tuple[int, ...], colour: Any,
               outline: Any, width: int) -> Call:
        """A shape filled in colour (None: not filled) and outlined; the toolkit's thin outline
        in the fill's colour is no outline, and its thin black one a border."""
        call = self._base(operation, mark, colour)
        if operation == "polygon":
            points = [self._point(*shape[at:at + 2]) for at in range(0, len(shape) - 1, 2)]
            if len(points) > 1 and points[-1] == points[0]:
                points.pop()  # closed by the toolkit
            call["points"] = points
        else:
            x, y, box_width, box_height = shape
            call["from"] = self._point(x, y)
            call["to"] = self._point(x + box_width, y + box_height)
        call["border"] = outline is not None and outline != colour
        if call["border"]:
            call["outline"] = outline
        if width:
            call["thickness"] = self._centimetres(width)
        return call

    def _line(self, mark: Mark, end: tuple[int, ...]) -> Call:
        call = self._base("line", mark, mark.drawn[0])
        call["from"], call["to"] = self._point(*end[:2]), self._point(*end[2:])
        call["thickness"] = self._centimetres(mark.drawn[2])
        return call

    def _block(self, operation: str, mark: Mark, box: rq.Box) -> Call:
        call = self._base(operation, mark, None)
        call["at"], call["size"] = self._point(*box[:2]), self._point(*box[2:])
        return call


def write(calls: Sequence[Call], path: str) -> None:
    """The calls, one JSON object a line, as the drawing log has them."""
    with open(path, "w", encoding="utf-8") as file:
        for call in calls:
            file.write(json.dumps(call, ensure_ascii=False, separators=(",", ":")) + "\n")
