#!/usr/bin/env python3
"""Draws the card pictures of the pairs example (examples/pairs.cpp) into this folder: the
back and four faces, 90 x 126 pixels, with transparent round corners and a soft half-
transparent shadow under each symbol. Run it again after changing it: python3 make_pictures.py
"""

import math
import os

from PIL import Image, ImageDraw

WIDTH, HEIGHT, RADIUS = 90, 126, 10
HERE = os.path.dirname(os.path.abspath(__file__))


def card(fill):
    """A card of the fill colour with transparent round corners and a thin dark edge."""
    picture = Image.new("RGBA", (WIDTH, HEIGHT), (0, 0, 0, 0))
    ImageDraw.Draw(picture).rounded_rectangle(
        (0, 0, WIDTH - 1, HEIGHT - 1), RADIUS, fill=fill, outline=(40, 40, 40, 255), width=2)
    return picture


def with_shadow(picture, draw_symbol):
    """Draws the symbol over a half-transparent shadow of itself, a little down and right."""
    shadow = Image.new("RGBA", picture.size, (0, 0, 0, 0))
    draw_symbol(ImageDraw.Draw(shadow), (0, 0, 0, 90), 4)
    picture.alpha_composite(shadow)
    draw_symbol(ImageDraw.Draw(picture), None, 0)
    return picture


def sun(draw, shade, offset):
    cx, cy = WIDTH // 2 + offset, HEIGHT // 2 + offset
    for step in range(12):
        angle = step * math.pi / 6
        draw.line((cx + 22 * math.cos(angle), cy + 22 * math.sin(angle),
                   cx + 36 * math.cos(angle), cy + 36 * math.sin(angle)),
                  fill=shade or (255, 150, 0, 255), width=4)
    draw.ellipse((cx - 18, cy - 18, cx + 18, cy + 18), fill=shade or (255, 210, 0, 255))


def moon(draw, shade, offset):
    cx, cy = WIDTH // 2 + offset, HEIGHT // 2 + offset
    draw.ellipse((cx - 28, cy - 28, cx + 28, cy + 28), fill=shade or (70, 90, 200, 255))
    if shade is None:
        draw.ellipse((cx - 14, cy - 34, cx + 38, cy + 18), fill=(255, 255, 240, 255))


def star(draw, shade, offset):
    cx, cy = WIDTH // 2 + offset, HEIGHT // 2 + offset
    points = []
    for step in range(10):
        radius = 34 if step % 2 == 0 else 14
        angle = -math.pi / 2 + step * math.pi / 5
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    draw.polygon(points, fill=shade or (220, 30, 60, 255))


def heart(draw, shade, offset):
    cx, cy = WIDTH // 2 + offset, HEIGHT // 2 + offset
    colour = shade or (200, 0, 120, 255)
    draw.ellipse((cx - 30, cy - 24, cx + 2, cy + 6), fill=colour)
    draw.ellipse((cx - 2, cy - 24, cx + 30, cy + 6), fill=colour)
    draw.polygon([(cx - 29, cy - 4), (cx + 29, cy - 4), (cx, cy + 30)], fill=colour)


def back():
    picture = card((40, 80, 170, 255))
    draw = ImageDraw.Draw(picture)
    for x in range(-HEIGHT, WIDTH, 12):
        draw.line((x, 0, x + HEIGHT, HEIGHT), fill=(90, 130, 220, 255), width=3)
    # Keep the corners transparent and the edge dark over the pattern.
    mask = Image.new("L", picture.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, WIDTH - 1, HEIGHT - 1), RADIUS, fill=255)
    picture.putalpha(mask)
    ImageDraw.Draw(picture).rounded_rectangle(
        (0, 0, WIDTH - 1, HEIGHT - 1), RADIUS, outline=(40, 40, 40, 255), width=2)
    return picture


def main():
    back().save(os.path.join(HERE, "back.png"))
    for name, symbol in (("sun", sun), ("moon", moon), ("star", star), ("heart", heart)):
        face = with_shadow(card((255, 255, 240, 255)), symbol)
        face.save(os.path.join(HERE, f"{name}.png"))


if __name__ == "__main__":
    main()
