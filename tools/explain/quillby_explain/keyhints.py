"""Hints for a key name that no key has, where a program compares a key with a string
(`key == "left"`): the toolkit sees IsKeyDown's names, but not a program's own comparisons,
so the explainer finds them in the program's source. The hint has the toolkit's words, and the
names it offers are the nearest ones by the toolkit's rule."""

import ctypes
import functools
import itertools
import os
import re
from typing import Iterator, List, Optional, Tuple

from .keyboard import NAMES
from .render import clean
from .sources import Sources

# A source full of near names gets no more lines than these, and no more of the sources than
# this is read, however many files a grade's student has.
MOST_HINTS = 20
MOST_CHARACTERS = 8 << 20
# Only a text of the letters, digits and separators that key names have can be near one.
CANDIDATE = re.compile(r"[A-Za-z0-9 _-]{2,40}")
TOKEN = re.compile(r"""
    (?P<comment>//.*)
  | (?P<block>/\*)
  | (?:u8|[uUL])?R"(?P<raw>[^()\\\s"]{0,16})\(
  | (?P<prefix>u8|[uUL])?"(?P<text>(?:[^"\\]|\\.)*)(?P<closed>")?
  | (?:u8|[uUL])?'(?:[^'\\]|\\.)*'?
  | [A-Za-z_]\w*
  | \.?\d(?:[eEpP][+-]|[\w.'])*
  | (?P<compare>[=!]=)
  | \S
""", re.VERBOSE)


def _plain(name: str) -> str:
    return re.sub(r"[ _-]", "", name).lower()


PLAIN_NAMES = frozenset(_plain(name) for name in NAMES)
Literal = Tuple[str, int]  # a string literal's text and line
Token = Tuple[str, Optional[Literal]]  # "==" or "!=", "" for another token; the literal


def key_hints(sources: Sources) -> str:
    """The hints' lines for the command's source files; none when QUILLBY_HINTS=0."""
    if os.environ.get("QUILLBY_HINTS") == "0":
        return ""
    return "".join(clean(f"Quillby hint: {path}:{number}: {hint(name)}") + "\n"
                   for path, number, name in itertools.islice(_first_places(sources),
                                                              MOST_HINTS))


def _first_places(sources: Sources) -> Iterator[Tuple[str, int, str]]:
    """Each name near a key's that the files compare, with the file and line where it is
    first compared."""
    told = set()
    budget = [MOST_CHARACTERS]
    for path in sources.files:
        for name, number in compared_literals(_within(sources.lines(path), budget)):
            if name not in told and is_near_a_key(name):
                told.add(name)
                yield path, number, name


def hint(name: str) -> str:
    """What the hint says of the name, in the words of IsKeyDown's hint."""
    return f'"{name}": no key is named "{name}", so a key is never equal to it; ' \
        f"did you mean {nearest_names(name)}?"


def is_near_a_key(name: str) -> bool:
    """Whether the text is no key's name but is one once case and the separators (space,
    "_", "-") are left out: "left", "Space", "Caps Lock", "backspace"."""
    return CANDIDATE.fullmatch(name) is not None and _plain(name) in PLAIN_NAMES \
        and not is_key_name(name)


def is_key_name(name: str) -> bool:
    """IsKeyDown's rule: one printable character, or the name of a keysym. Without libX11
    every name counts as a key's, and no hint is given."""
    if len(name) == 1 and " " <= name <= "~":
        return True
    x11 = _x11()
    return x11 is None or bool(x11.XStringToKeysym(name.encode()))


def nearest_names(name: str) -> str:
    """Up to three names of the keyboard nearest the name, as the toolkit chooses and writes
    them: '"Left"', or '"a" or "b"'."""
    best: Optional[int] = None
    nearest: List[str] = []
    for candidate in NAMES:
        distance = _distance(name.lower(), candidate.lower())
        if best is None or distance < best:
            best, nearest = distance, []
        if distance == best and len(nearest) < 3:
            nearest.append(candidate)
    return " or ".join(f'"{candidate}"' for candidate in nearest)


def compared_literals(lines: Iterator[str]) -> Iterator[Literal]:
    """The string literals on either side of an == or a != outside comments, with their line
    numbers."""
    before: Token = ("", None)
    for token in _tokens(lines):
        if token[1] is not None and before[0]:
            yield token[1]
        elif token[0] and before[1] is not None:
            yield before[1]
        before = token


def _tokens(lines: Iterator[str]) -> Iterator[Token]:
    """The comparisons and the plain string literals of the lines, each other token as ("",
    None); comments and raw strings, which may span lines, are left out."""
    closing = ""  # what ends the comment or raw string that the last line left open
    for number, text in enumerate(lines, 1):
        at = 0
        if closing:
            end = text.find(closing)
            if end < 0:
                continue
            at, closing = end + len(closing), ""
        while not closing:
            found = TOKEN.search(text, at)
            if found is None:
                break
            at = found.end()
            if found.group("comment") is not None:
                break
            if found.group("block") is not None or found.group("raw") is not None:
                closing = "*/" if found.group("block") else ")" + found.group("raw") + '"'
                end = text.find(closing, at)
                if end >= 0:
                    at, closing = end + len(closing), ""
            elif found.group("compare") is not None:
                yield found.group("compare"), None
            elif found.group("text") is not None and found.group("closed") is not None \
                    and found.group("prefix") in (None, "u8"):
                yield "", (found.group("text"), number)
            else:
                yield "", None


def _within(lines: Iterator[str], budget: List[int]) -> Iterator[str]:
    """The lines while the budget of characters, shared by all the files, lasts."""
    for text in lines:
        budget[0] -= len(text) + 1
        if budget[0] < 0:
            return
        yield text


def _distance(a: str, b: str) -> int:
    """The edit distance between the two."""
    row = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        diagonal, row[0] = row[0], i
        for j in range(1, len(b) + 1):
            above = row[j]
            row[j] = min(row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1]))
            diagonal = above
    return row[len(b)]


@functools.lru_cache(maxsize=None)
def _x11() -> Optional[ctypes.CDLL]:
    """Xlib, for XStringToKeysym, which needs no display; None where it is not installed."""
    try:
        library = ctypes.CDLL("libX11.so.6")
    except OSError:
        return None
    library.XStringToKeysym.argtypes = [ctypes.c_char_p]
    library.XStringToKeysym.restype = ctypes.c_ulong
    return library
