"""The glyph numbers of the font the toolkit draws sized text in first: found as it finds it
(fontconfig's best match for its families, bold or not) and read from the font file itself
(FreeType), both through the libraries Xft brings. Xft sends each glyph to the server by
that number, so a character's glyph there can be told."""

import ctypes
import ctypes.util
from collections.abc import Callable

# The toolkit's families for sized text, in its order.
FAMILIES = b"DejaVu Sans,Noto Sans CJK SC,WenQuanYi Micro Hei,WenQuanYi Zen Hei," \
           b"Droid Sans Fallback"

# A character's glyph number in the font, 0 when the font lacks it; None when no font is known.
Numbering = Callable[[str], int]


def _library(name: str) -> "ctypes.CDLL | None":
    found = ctypes.util.find_library(name)
    try:
        return ctypes.CDLL(found) if found else None
    except OSError:
        return None


def font_file(bold: bool) -> "bytes | None":
    """The file of fontconfig's best match for the toolkit's families."""
    fontconfig = _library("fontconfig")
    if fontconfig is None:
        return None
    fontconfig.FcNameParse.restype = ctypes.c_void_p
    fontconfig.FcFontMatch.restype = ctypes.c_void_p
    for function in ("FcConfigSubstitute", "FcDefaultSubstitute", "FcFontMatch",
                     "FcPatternGetString", "FcPatternDestroy"):
        getattr(fontconfig, function).argtypes = None
    pattern = fontconfig.FcNameParse(FAMILIES + (b":weight=bold" if bold else b""))
    if not pattern:
        return None
    fontconfig.FcConfigSubstitute(None, ctypes.c_void_p(pattern), 0)
    fontconfig.FcDefaultSubstitute(ctypes.c_void_p(pattern))
    result = ctypes.c_int()
    match = fontconfig.FcFontMatch(None, ctypes.c_void_p(pattern), ctypes.byref(result))
    fontconfig.FcPatternDestroy(ctypes.c_void_p(pattern))
    if not match:
        return None
    path = ctypes.c_char_p()
    found = fontconfig.FcPatternGetString(ctypes.c_void_p(match), b"file", 0,
                                          ctypes.byref(path)) == 0 and path.value
    file = bytes(path.value) if found and path.value else None
    fontconfig.FcPatternDestroy(ctypes.c_void_p(match))
    return file


def numbering(bold: bool) -> "Numbering | None":
    """How the toolkit's first font for sized text numbers its glyphs, or None."""
    file = font_file(bold)
    freetype = _library("freetype")
    if file is None or freetype is None:
        return None
    library, face = ctypes.c_void_p(), ctypes.c_void_p()
    freetype.FT_New_Face.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_long,
                                     ctypes.POINTER(ctypes.c_void_p)]
    freetype.FT_Get_Char_Index.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    freetype.FT_Get_Char_Index.restype = ctypes.c_uint
    if freetype.FT_Init_FreeType(ctypes.byref(library)) != 0 or \
            freetype.FT_New_Face(library, file, 0, ctypes.byref(face)) != 0:
        return None
    index = freetype.FT_Get_Char_Index
    # Kept open while the tool runs: a face is small, and each run is a process of its own.
    return lambda character: int(index(face, ord(character)))
