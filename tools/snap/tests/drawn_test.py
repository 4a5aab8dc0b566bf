#!/usr/bin/python3
"""What reached the server, read back into the drawing log's calls: a table of requests as
the recorder reads them and the calls they make; no program or server is run."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quillby_snap import render  # noqa: E402
from quillby_snap import requests as rq  # noqa: E402
from quillby_snap.drawn import Drawing  # noqa: E402
from quillby_snap.units import centimetres  # noqa: E402

ROOT, WINDOW, COPY, CONTEXT = 1, 10, 20, 30
RED, BLACK, WHITE, ORANGE = 0xFF0000, 0x000000, 0xFFFFFF, 0xFF8000
COLOURS = {RED: "red", BLACK: "black", WHITE: "white"}
SET = 5  # a glyph set; the glyphs of the toolkit's font are numbered as NUMBERS says
NUMBERS = {"S": 54, "c": 70, "o": 82, "r": 85, "e": 72, " ": 3}
NET_WM_NAME = 300
# A window of 10 by 4 cm at 35 pixels a centimetre, its backing copy and graphics context.
OPENED = [rq.Window(WINDOW, ROOT, 350, 140), rq.Property(WINDOW, NET_WM_NAME, False, b"Snap"),
          rq.Pixmap(COPY), rq.Context(CONTEXT, {rq.GC_FOREGROUND: WHITE}, None, 0),
          rq.Shapes(rq.POLY_FILL_RECTANGLE, COPY, CONTEXT, [(0, 0, 351, 141)])]
SHOWN = [rq.Copy(COPY, WINDOW, CONTEXT, (0, 0, 351, 141))]
ON_SNAP = {"window": "Snap", "window_size": [10, 4]}


def colour(pixel):
    return rq.Context(CONTEXT, {rq.GC_FOREGROUND: pixel}, CONTEXT, 0)


def shape(kind, box, target=COPY):
    return rq.Shapes(kind, target, CONTEXT, [box])


def text(words, x, y=24):
    return rq.Text(COPY, CONTEXT, x, y, [ord(character) for character in words], None, True)


def colour_of(pixel):
    return COLOURS.get(pixel, [pixel >> 16, pixel >> 8 & 0xFF, pixel & 0xFF])


def glyphs(numbers, y=105):
    """A line of sized text, as Xft draws it in red: a picture of the copy, one of red."""
    return [render.Picture(60, COPY), render.Paint(61, (255, 0, 0)),
            render.Glyphs(60, 61, 105, y, [(SET, number) for number in numbers])]


def claimed(words):
    """The log's call of text at a size."""
    return dict(ON_SNAP, operation="text", at=[5, 3], text=words, colour="red", text_size=1)


class DrawnCalls(unittest.TestCase):
    def test_the_requests_make_the_calls_the_toolkit_was_asked_for(self):
        ellipse = [colour(RED), shape(rq.POLY_FILL_ARC, (35, 35, 70, 35))]
        red_ellipse = dict(ON_SNAP, operation="ellipse", colour="red", **{"from": [1, 1],
                                                                           "to": [3, 2]})
        cases = [  # what happens between opening and showing, the calls
            ("a fill and its outline are one shape", ellipse + [
                shape(rq.POLY_ARC, (35, 35, 70, 35))], [dict(red_ellipse, border=False)]),
            ("an outline in black is a border", ellipse + [
                colour(BLACK), shape(rq.POLY_ARC, (35, 35, 70, 35))],
             [dict(red_ellipse, border=True, outline="black")]),
            ("an outline of its own has its colour and thickness", ellipse + [
                colour(ORANGE), rq.Context(CONTEXT, {rq.GC_LINE_WIDTH: 7}, CONTEXT, 0),
                shape(rq.POLY_ARC, (35, 35, 70, 35))],
             [dict(red_ellipse, border=True, outline=[255, 128, 0], thickness=0.2)]),
            ("an outline alone has no fill", [
                colour(RED), shape(rq.POLY_RECTANGLE, (35, 35, 70, 35))],
             [dict(ON_SNAP, operation="rectangle", border=True, outline="red",
                   **{"from": [1, 1], "to": [3, 2]})]),
            ("a fill of the whole copy is a Clear", [
                colour(RED), shape(rq.POLY_FILL_RECTANGLE, (0, 0, 351, 141))],
             [dict(ON_SNAP, operation="clear", colour="red")]),
            ("the white strips a copy grows by are its own", [
                shape(rq.POLY_FILL_RECTANGLE, (351, 0, 100, 141)),
                shape(rq.POLY_FILL_RECTANGLE, (0, 141, 351, 10))], []),
            ("what is drawn on the window itself is the toolkit's (an alert's)",
             [shape(rq.POLY_FILL_ARC, (35, 35, 70, 35), WINDOW)], []),
            ("a pixmap no window shows draws nothing",
             [rq.Pixmap(21), shape(rq.POLY_FILL_ARC, (35, 35, 70, 35), 21)], []),
            ("a copy grown is its window's", ellipse + [
                shape(rq.POLY_ARC, (35, 35, 70, 35)), rq.Pixmap(22),
                colour(WHITE), rq.Copy(COPY, 22, CONTEXT, (0, 0, 351, 141)),
                shape(rq.POLY_FILL_RECTANGLE, (351, 0, 100, 141), 22), colour(RED),
                shape(rq.POLY_FILL_RECTANGLE, (105, 70, 35, 35), 22),
                shape(rq.POLY_RECTANGLE, (105, 70, 35, 35), 22),
                rq.Copy(22, WINDOW, CONTEXT, (0, 0, 451, 141))],
             [dict(red_ellipse, border=False),
              dict(ON_SNAP, operation="rectangle", colour="red", border=False,
                   **{"from": [3, 2], "to": [4, 3]})]),
            ("a pixmap copied in is a bitmap", [
                rq.Pixmap(40), rq.Copy(40, COPY, CONTEXT, (35, 70, 35, 17))],
             [dict(ON_SNAP, operation="bitmap", at=[1, 2], size=[1, 0.5])]),
            ("a picture composited in is a picture", [
                render.Picture(50, COPY), render.Composite(50, (0, 0, 70, 35))],
             [dict(ON_SNAP, operation="picture", at=[0, 0], size=[2, 1])]),
            ("text is centred where the toolkit started it, its block its background", [
                colour(BLACK), rq.Context(CONTEXT, {rq.GC_BACKGROUND: WHITE}, CONTEXT, 0),
                shape(rq.POLY_FILL_RECTANGLE, (-64, 12, 198, 15)),
                text("namaste QT207", -64), text(" students", 53)],
             [dict(ON_SNAP, operation="text", colour="black", background="white",
                   at=[1, 0.5], text="namaste QT207 students")]),
            ("a segment is a line as thick as the context draws", [
                colour(RED), rq.Context(CONTEXT, {rq.GC_LINE_WIDTH: 3}, CONTEXT, 0),
                shape(rq.POLY_SEGMENT, (0, 0, 35, 35))],
             [dict(ON_SNAP, operation="line", colour="red", thickness=0.1,
                   **{"from": [0, 0], "to": [1, 1]})]),
            ("a polygon's closing corner is the toolkit's", [
                colour(RED), shape(rq.FILL_POLY, (35, 35, 70, 70, 35, 70, 35, 35)),
                shape(rq.POLY_LINE, (35, 35, 70, 70, 35, 70, 35, 35))],
             [dict(ON_SNAP, operation="polygon", colour="red", border=False,
                   points=[[1, 1], [2, 2], [1, 2]])]),
        ]
        for name, drawing, calls in cases:
            with self.subTest(name):
                self.assertEqual(self.calls(OPENED + drawing + SHOWN), calls)

    def calls(self, requests, claimed=()):
        return Drawing(ROOT, 35, colour_of, lambda font, codes: (9 * len(codes), 15),
                       NET_WM_NAME, claimed, lambda bold: NUMBERS.get).calls(requests)

    def test_text_at_a_size_is_the_logs_where_the_servers_glyphs_bear_it_out(self):
        score = [NUMBERS[character] for character in "Score"]
        cases = [  # what the log says, the glyph lines drawn, what is borne out
            ("the glyphs of its characters", ["Score"], [score], ["Score"]),
            ("no glyphs at all", ["Score"], [], []),
            ("as many glyphs, but another font's numbers", ["Score"], [[1, 2, 3, 4, 5]], []),
            ("characters the font lacks, one glyph each throughout", ["日本", "本日"],
             [[900, 901], [901, 900]], ["日本", "本日"]),
            ("one character as two glyphs", ["日本", "日日"], [[900, 901], [900, 902]], ["日本"]),
            ("too few glyphs", ["Score"], [score[:4]], []),
            ("a line for each line", ["Score\nScore"], [score, score], ["Score\nScore"]),
        ]
        for name, words, lines, borne in cases:
            with self.subTest(name):
                requests = OPENED + [request for line, numbers in enumerate(lines)
                                     for request in glyphs(numbers, 105 + 35 * line)] + SHOWN
                made = self.calls(requests, [claimed(text) for text in words])
                self.assertEqual([call["text"] for call in made], borne)

    def test_a_pixel_is_the_shortest_decimal_the_toolkit_turns_into_it(self):
        cases = [(175, 5), (17, 0.5), (0, 0), (-17, -0.5), (89, 2.55), (90, 2.6), (1, 0.03)]
        for pixels, expected in cases:
            with self.subTest(pixels=pixels):
                self.assertEqual(centimetres(pixels, 35), expected)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
