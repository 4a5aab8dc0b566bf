"""Pixels as the server sends them (GetImage's ZPixmap), read into a picture."""

from typing import Any

from PIL import Image
from Xlib import X


def decode(info: Any, colormap: Any, reply: Any, width: int, height: int) -> Image.Image:
    """The reply's pixels as an RGB picture, for the connection's info and, at 8 bits a
    pixel, the colormap that gives their colours."""
    bits = next(f.bits_per_pixel for f in info.pixmap_formats if f.depth == reply.depth)
    pad = next(f.scanline_pad for f in info.pixmap_formats if f.depth == reply.depth)
    stride = (width * bits + pad - 1) // pad * pad // 8
    little = info.image_byte_order == X.LSBFirst
    picture: Image.Image
    if bits == 32:
        picture = Image.frombytes("RGB", (width, height), reply.data, "raw",
                                  "BGRX" if little else "XRGB", stride)
        return picture
    if bits == 16:
        picture = Image.frombytes("RGB", (width, height), reply.data, "raw",
                                  "BGR;16" if little else "BGR;16B", stride)
        return picture
    if bits == 8:
        colours = colormap.query_colors(list(range(256)))
        palette = [part >> 8 for c in colours for part in (c.red, c.green, c.blue)]
        indexed = Image.frombytes("P", (width, height), reply.data, "raw", "P", stride)
        indexed.putpalette(palette)
        picture = indexed.convert("RGB")
        return picture
    raise ValueError(f"cannot read pictures of {bits} bits a pixel")
