#!/usr/bin/python3
"""What reached the server, read back into the drawing log's calls: a table of requests as
the recorder reads them and the calls they make; no program or server is run."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quillby_snap import requests as rq  # noqa: E402
from quillby_snap.drawn import Drawing  # noqa: E402
from quillby_snap.units import centimetres  # noqa: E402

ROOT, WINDOW, COPY, CONTEXT = 1, 10, 20, 30
RED, BLACK, WHITE = 0xFF0000, 0x000000, 0xFFFFFF
COLOURS = {RED: "red", BLACK: "black", WHITE: "white"}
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
    return rq.Text(COPY, CONTEXT, x, y, [ord(character) for character in words], None)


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
             [dict(red_ellipse, border=True)]),
            ("a fill alone on a fresh copy is the copy's own", [
                shape(rq.POLY_FILL_RECTANGLE, (0, 0, 350, 140))], []),
            ("what is drawn on the window itself is the toolkit's (an alert's)",
             [shape(rq.POLY_FILL_ARC, (35, 35, 70, 35), WINDOW)], []),
            ("a pixmap no window shows draws nothing",
             [rq.Pixmap(21), shape(rq.POLY_FILL_ARC, (35, 35, 70, 35), 21)], []),
            ("a copy grown is its window's", ellipse + [
                shape(rq.POLY_ARC, (35, 35, 70, 35)), rq.Pixmap(22),
                rq.Copy(COPY, 22, CONTEXT, (0, 0, 351, 141)),
                shape(rq.POLY_FILL_RECTANGLE, (351, 0, 100, 141), 22),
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
                rq.Picture(50, COPY), rq.Composite(50, (0, 0, 70, 35))],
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
                made = Drawing(ROOT, 35, COLOURS, lambda font, codes: (9 * len(codes), 15),
                               NET_WM_NAME).calls(OPENED + drawing + SHOWN)
                self.assertEqual(made, calls)

    def test_a_pixel_is_the_shortest_decimal_the_toolkit_turns_into_it(self):
        cases = [(175, 5), (17, 0.5), (0, 0), (-17, -0.5), (89, 2.55), (90, 2.6), (1, 0.03)]
        for pixels, expected in cases:
            with self.subTest(pixels=pixels):
                self.assertEqual(centimetres(pixels, 35), expected)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
