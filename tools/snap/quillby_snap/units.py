"""Centimetres to pixels, exactly as the toolkit converts them."""

import ctypes
import math

INT_MIN, INT_MAX = -2**31, 2**31 - 1


def single(value: float) -> float:
    """The value rounded to single precision, as a C++ float holds it."""
    rounded: float = ctypes.c_float(value).value
    return rounded


def centimetres_to_pixels(value: float, scale: int) -> int:
    """As the toolkit's l_to_d converts: the centimetres as a float, times the scale in double
    precision (exact), truncated toward zero and clamped to the range of int."""
    product = single(value) * scale
    if math.isnan(product):
        return 0
    if product >= INT_MAX:
        return INT_MAX
    if product <= INT_MIN:
        return INT_MIN
    return int(product)


def pixels_per_centimetre(width: int) -> int:
    """As the toolkit sets its scale: the screen width over 29 in single precision, floored,
    and at least 1."""
    return max(1, math.floor(single(single(width) / 29.0)))


def centimetres(pixels: int, scale: int) -> float:
    """The shortest decimal that centimetres_to_pixels turns into this pixel: what a program
    most likely gave (5 for 175 pixels at 35 a centimetre, 0.5 for 17)."""
    exact = pixels / scale
    for digits in range(7):
        step = 10.0 ** -digits
        near = round(exact, digits)
        for candidate in (near, near + step, near - step):
            candidate = round(candidate, digits)
            if centimetres_to_pixels(candidate, scale) == pixels:
                return candidate + 0.0  # never a negative zero
    return exact
