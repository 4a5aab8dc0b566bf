"""What a program drew, as the drawing log's calls, read from the requests that reached the X
server. The toolkit draws a window's shapes into its backing copy (a pixmap it shows with a
copy), a shape as a fill and then an outline of the same box, and text as image text centred
on a point; each such group becomes one call on the window, with positions in centimetres
(the shortest decimal that the toolkit turns into the same pixel). Pixmaps only filled, such
as a backing copy's fresh part, draw nothing a program asked for."""

import json
from collections.abc import Callable, Iterable, Sequence
from typing import Any, NamedTuple

from . import requests as rq
from .units import centimetres, single

Call = dict[str, Any]
# The width of some characters in a font of a name, and the font's height; None when unknown.
Extent = Callable[[str, list[int]], "tuple[int, int] | None"]
CALLS = 100_000
WM_NAME = 39
PAIRS = {rq.POLY_FILL_RECTANGLE: (rq.POLY_RECTANGLE, "rectangle"),
         rq.POLY_FILL_ARC: (rq.POLY_ARC, "ellipse"), rq.FILL_POLY: (rq.POLY_LINE, "polygon")}
ALONE = {rq.POLY_RECTANGLE: "rectangle", rq.POLY_ARC: "ellipse", rq.POLY_FILL_ARC: "ellipse",
         rq.FILL_POLY: "polygon", rq.POLY_FILL_RECTANGLE: "rectangle"}


class Drawing:
    """Reads the recorded requests in order, keeping what each window, pixmap, graphics
    context and picture is, and makes the calls."""

    def __init__(self, root: int, scale: int, colours: dict[int, str], extent: Extent,
                 utf8_name: int) -> None:
        self.root, self.scale, self.colours = root, scale, colours
        self.extent, self.utf8_name = extent, utf8_name
        self.parents: dict[int, int] = {}
        self.sizes: dict[int, list[int]] = {}
        self.titles: dict[int, dict[int, bytes]] = {}
        self.contexts: dict[int, dict[int, int]] = {}
        self.fonts: dict[int, str] = {}
        self.pictures: dict[int, int] = {}
        self.canvases: dict[int, int] = {}  # a pixmap drawn on: its window, or 0 for none yet
        self.fresh: set[int] = set()  # canvases with nothing but fills so far
        self.widths: dict[tuple[str, tuple[int, ...]], "tuple[int, int] | None"] = {}
        self.lengths: dict[int, float] = {}  # pixels: centimetres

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

    def colour(self, context: int, value: int = rq.GC_FOREGROUND) -> "str | None":
        return self.colours.get(self.contexts.get(context, {}).get(value, -1))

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
        return made[:CALLS]

    def _follow(self, request: rq.Request) -> Iterable["Mark"]:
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
            self.fonts[request.font] = request.name
        elif isinstance(request, rq.Pixmap):
            self.fresh.add(request.pixmap)
        elif isinstance(request, rq.Context):
            self._context(request)
        elif isinstance(request, rq.Picture):
            self.pictures[request.picture] = request.drawable
        else:
            target = self.pictures.get(request.target, 0) if isinstance(
                request, rq.Composite) else request.target
            window = self.window_of(target)
            if window is not None:
                size = self.sizes.get(window, [0, 0])
                yield Mark(request, target, window, self.title(window), size[0], size[1],
                           target in self.fresh, self._colours(request))
            shown = isinstance(request, rq.Copy) and request.source in self.canvases
            filled = isinstance(request, rq.Shapes) and request.kind == rq.POLY_FILL_RECTANGLE
            if not (shown or filled):
                self.fresh.discard(target)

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

    def _colours(self, request: rq.Request) -> tuple[Any, ...]:
        """What of the graphics context the request draws with: foreground, background,
        line width and font."""
        context = getattr(request, "context", None)
        values = self.contexts.get(context, {}) if context is not None else {}
        return (self.colours.get(values.get(rq.GC_FOREGROUND, -1)),
                self.colours.get(values.get(rq.GC_BACKGROUND, -1)),
                values.get(rq.GC_LINE_WIDTH, 0), values.get(rq.GC_FONT))

    # The calls of the marks.

    def _calls(self, marks: Sequence["Mark"], index: int) -> tuple[list[Call], int]:
        """The calls that the marks from index make, and how many marks they take."""
        mark = marks[index]
        after = marks[index + 1] if index + 1 < len(marks) else None
        request = mark.request
        if isinstance(request, rq.Text):
            return self._text(marks, index)
        if isinstance(request, rq.Copy):
            if request.source in self.canvases:
                return [], 1  # shown, or grown: drawn already
            return [self._block("bitmap", mark, request.box)], 1
        if isinstance(request, rq.Composite):
            return [self._block("picture", mark, request.box)], 1
        assert isinstance(request, rq.Shapes)
        kind = request.kind
        if kind in PAIRS and after is not None and isinstance(after.request, rq.Shapes) and \
                after.request.kind == PAIRS[kind][0] and after.target == mark.target and \
                after.request.shapes == request.shapes:
            fill, outline = mark.drawn[0], after.drawn[0]
            border = outline == "black" and fill != "black"
            return [self._shape(PAIRS[kind][1], mark, shape, fill, border)
                    for shape in request.shapes], 2
        if kind == rq.POLY_FILL_RECTANGLE and (mark.fresh or after is not None and isinstance(
                after.request, rq.Text) and after.target == mark.target):
            return [], 1  # a copy's fresh part, or the block behind text
        if kind in ALONE:
            return [self._shape(ALONE[kind], mark, shape, mark.drawn[0], False)
                    for shape in request.shapes], 1
        ends = [shape for shape in request.shapes] if kind == rq.POLY_SEGMENT else [
            shape[at:at + 4] for shape in request.shapes for at in range(0, len(shape) - 2, 2)]
        return [self._line(mark, end) for end in ends if len(end) == 4], 1

    def _centimetres(self, pixels: int) -> float:
        if pixels not in self.lengths:
            self.lengths[pixels] = centimetres(pixels, self.scale)
        return self.lengths[pixels]

    def _point(self, x: int, y: int) -> list[float]:
        return [self._centimetres(x), self._centimetres(y)]

    def _base(self, operation: str, mark: "Mark", colour: "str | None") -> Call:
        call: Call = {"operation": operation, "window": mark.title, "window_size": [
            round(single(mark.width / self.scale), 6), round(single(mark.height / self.scale), 6)]}
        if colour is not None:
            call["colour"] = colour
        return call

    def _shape(self, operation: str, mark: "Mark", shape: tuple[int, ...],
               colour: "str | None", border: bool) -> Call:
        call = self._base(operation, mark, colour)
        if operation == "polygon":
            points = [self._point(*shape[at:at + 2]) for at in range(0, len(shape) - 1, 2)]
            if len(points) > 1 and points[-1] == points[0]:
                points.pop()  # closed by the toolkit
            call["points"] = points
        else:
            x, y, width, height = shape
            call["from"], call["to"] = self._point(x, y), self._point(x + width, y + height)
        call["border"] = border
        return call

    def _line(self, mark: "Mark", end: tuple[int, ...]) -> Call:
        call = self._base("line", mark, mark.drawn[0])
        call["from"], call["to"] = self._point(*end[:2]), self._point(*end[2:])
        call["thickness"] = self._centimetres(mark.drawn[2])
        return call

    def _block(self, operation: str, mark: "Mark", box: rq.Box) -> Call:
        call = self._base(operation, mark, None)
        call["at"], call["size"] = self._point(*box[:2]), self._point(*box[2:])
        return call

    def _text(self, marks: Sequence["Mark"], index: int) -> tuple[list[Call], int]:
        """One line of text: its runs (one a font, the toolkit's for characters beyond one
        font) follow each other on one baseline in one colour; centred on the point that the
        toolkit started it from, half its width left and half the font's height down."""
        first = marks[index]
        assert isinstance(first.request, rq.Text)
        codes: list[int] = []
        width, height, used = 0, 0, 0
        for mark in marks[index:]:
            request = mark.request
            if not isinstance(request, rq.Text) or mark.target != first.target or \
                    request.y != first.request.y or mark.drawn[0] != first.drawn[0] or \
                    len(codes) > 4096:
                break
            font = request.font if request.font is not None else mark.drawn[3]
            measured = self._extent(self.fonts.get(font or 0, "fixed"), request.codes)
            run_width, run_height = measured or (9 * len(request.codes), 15)
            height = height or run_height
            width += run_width
            codes += request.codes
            used += 1
        call = self._base("text", first, first.drawn[0])
        call["at"] = self._point(first.request.x + width // 2, first.request.y - height // 2)
        # A surrogate is no character: JSON in UTF-8 cannot hold it.
        call["text"] = "".join("\ufffd" if 0xD800 <= code < 0xE000 else chr(code)
                               for code in codes)
        if first.drawn[1] is not None:
            call["background"] = first.drawn[1]
        return [call], used

    def _extent(self, font: str, codes: list[int]) -> "tuple[int, int] | None":
        key = (font, tuple(codes))
        if key not in self.widths:
            self.widths[key] = self.extent(font, codes) if len(self.widths) < 4096 else None
        return self.widths[key]


class Mark(NamedTuple):
    """A request that draws where a window shows it; its target, the window's title and size
    then, whether the target had only fills yet, and what its graphics context drew with."""

    request: Any
    target: int
    window: int
    title: str
    width: int
    height: int
    fresh: bool
    drawn: tuple[Any, ...]


def write(calls: Sequence[Call], path: str) -> None:
    """The calls, one JSON object a line, as the drawing log has them."""
    with open(path, "w", encoding="utf-8") as file:
        for call in calls:
            file.write(json.dumps(call, ensure_ascii=False, separators=(",", ":")) + "\n")
