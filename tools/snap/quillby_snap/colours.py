"""Colours as the drawing log gives them and as expectations name them, both as red, green and
blue: the toolkit's eight by name, any other colour as [red, green, blue], and in expectations
the X colour database's names ("orange", "sky blue" in quotes, "SkyBlue") and "#rrggbb"."""

import os

# The eight as the toolkit allocates them (red1, green1 and so on, in the X colour database).
EIGHT = {
    "black": (0, 0, 0), "white": (255, 255, 255), "red": (255, 0, 0), "green": (0, 255, 0),
    "blue": (0, 0, 255), "yellow": (255, 255, 0), "cyan": (0, 255, 255),
    "magenta": (255, 0, 255),
}
# Where Debian keeps the X colour database the server's names come from.
DATABASES = ("/usr/share/X11/rgb.txt", "/etc/X11/rgb.txt")
_database = None


def _key(name):
    return name.replace(" ", "").lower()


def _names():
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
                            rgb = tuple(int(word) for word in words[:3])
                        except ValueError:
                            continue
                        _database.setdefault(_key(" ".join(words[3:])), rgb)
            break
    return _database


def named(name):
    """The colour of a name an expectation gives, or None when it names none."""
    if name in EIGHT:
        return EIGHT[name]
    if len(name) == 7 and name.startswith("#"):
        try:
            return tuple(int(name[start:start + 2], 16) for start in (1, 3, 5))
        except ValueError:
            return None
    return _names().get(_key(name))


def logged(colour):
    """The colour of a call's colour field, or None when it has none that draws."""
    if isinstance(colour, str):
        return EIGHT.get(colour)
    if (isinstance(colour, list) and len(colour) == 3 and
            all(isinstance(part, int) for part in colour)):
        return tuple(colour)
    return None


def described(colour):
    """A call's colour in a student's words: one of the eight by name, else rgb(r, g, b)."""
    if isinstance(colour, str):
        return colour
    rgb = logged(colour)
    return None if rgb is None else "rgb({}, {}, {})".format(*rgb)
