"""Colours as the drawing log gives them and as expectations name them, both as red, green and
blue: the toolkit's eight by name, any other colour as [red, green, blue], and in expectations
the X colour database's names ("orange", "sky blue" in quotes, "SkyBlue") and "#rrggbb"."""

import os
from typing import Optional

# A colour as red, green and blue, 0 to 255 each.
Rgb = tuple[int, int, int]

# The eight as the toolkit allocates them (red1, green1 and so on, in the X colour database).
EIGHT: dict[str, Rgb] = {
    "black": (0, 0, 0), "white": (255, 255, 255), "red": (255, 0, 0), "green": (0, 255, 0),
    "blue": (0, 0, 255), "yellow": (255, 255, 0), "cyan": (0, 255, 255),
    "magenta": (255, 0, 255),
}
# Where Debian keeps the X colour database the server's names come from.
DATABASES = ("/usr/share/X11/rgb.txt", "/etc/X11/rgb.txt")
_database: Optional[dict[str, Rgb]] = None


def _key(name: str) -> str:
    return name.replace(" ", "").lower()


def _names() -> dict[str, Rgb]:
    """The database's names, without spaces and in lower case, with their colours."""
    global _database
    if _database is None:
        _database = {}
        for path in DATABASES:
            if not os.path.exists(path):
                continue
            with open(path, encoding="latin-1") as file:
                for line in file:
                    words = line.split()
                    if len(words) >= 4 and not line.startswith("!"):
                        try:
                            red, green, blue = (int(word) for word in words[:3])
                        except ValueError:
                            continue
                        _database.setdefault(_key(" ".join(words[3:])), (red, green, blue))
            break
    return _database


def named(name: str) -> Optional[Rgb]:
    """The colour of a name an expectation gives, or None when it names none."""
    if name in EIGHT:
        return EIGHT[name]
    if len(name) == 7 and name.startswith("#"):
        try:
            red, green, blue = (int(name[start:start + 2], 16) for start in (1, 3, 5))
        except ValueError:
            return None
        return red, green, blue
    return _names().get(_key(name))


def logged(colour: object) -> Optional[Rgb]:
    """The colour of a call's colour field, or None when it has none that draws."""
    if isinstance(colour, str):
        return EIGHT.get(colour)
    if isinstance(colour, list) and len(colour) == 3:
        red, green, blue = colour
        if isinstance(red, int) and isinstance(green, int) and isinstance(blue, int):
            return red, green, blue
    return None


def described(colour: object) -> Optional[str]:
    """A call's colour in a student's words: one of the eight by name, else rgb(r, g, b)."""
    if isinstance(colour, str):
        return colour
    rgb = logged(colour)
    return None if rgb is None else "rgb({}, {}, {})".format(*rgb)
