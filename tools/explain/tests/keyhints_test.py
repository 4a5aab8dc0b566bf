#!/usr/bin/python3
"""The hints for key names that no key has, where a program compares a string with == or !=:
built through an installed quillby-config --compile and through grade; and, on a private Xvfb
(the group AgainstTheToolkit, run by tests/xrun.py), the explainer's keyboard and choice of
names against what the toolkit itself reads and says."""

import csv
import ctypes
import os
import re
import sys
import tempfile
import unittest
from typing import Dict, List, Optional, Set, Tuple

from explain_test import PREFIX, WINDOW, Case, bounded, build

from quillby_explain import keyboard, keyhints  # noqa: E402 (explain_test finds it)
from quillby_explain.sources import Sources  # noqa: E402

# A key function's lines, from line 5 on (line 4 opens the function), each with the hints
# due for it: the name and the nearest names the hint gives.
LINES: List[Tuple[str, List[Tuple[str, str]]]] = [
    ('    if (key == "left") {', [("left", '"Left"')]),
    ('    } else if ("Space" != key) {', [("Space", '"space"')]),
    ('    } else if (key == "caps lock" || key == "ESCAPE") {',
     [("caps lock", '"Caps_Lock"'), ("ESCAPE", '"Escape"')]),
    ('    } else if (key == "a" || key == "Left" || key == "space" || key == "Return") {', []),
    ('    } else if (key == "hello" || key == "" || key == "Space bar") {', []),
    ('    } else if (key == "left") {  // told once, at its first line', []),
    ('    } else if (key ==', []),
    ('               "backspace") {', [("backspace", '"BackSpace"')]),
    ('    // key == "right", and /* key == "up" */ in comments', []),
    ('    } else if (key == R"(down)" || key == "F1" || key == "f2") {', [("f2", '"F2"')]),
    ("    }", []),
]
KEYS = WINDOW + "int Pressed(const std::string& key) {\n" + \
    "".join(text + "\n" for text, _ in LINES) + """    return 0;
}

int ApiMain() {
    win.Open();
    win.SetKeyCallback(Pressed);
    return 0;
}
"""
HINTS = [f'Quillby hint: broken.cpp:{number}: "{name}": no key is named "{name}", so a key '
         f"is never equal to it; did you mean {nearest}?"
         for number, (_, due) in enumerate(LINES, 5) for name, nearest in due]


class KeyHints(unittest.TestCase):
    def test_each_near_name_is_told_once_with_its_line_and_the_status_stays(self) -> None:
        not_built = KEYS.replace("    return 0;\n}\n\nint", "    return 0\n}\n\nint")
        # (what, the program, QUILLBY_HINTS, the status, the hints due)
        rows: List[Tuple[str, str, Optional[str], int, List[str]]] = [("built", KEYS, None, 0, HINTS), ("not built", not_built, None, 1, HINTS),
                ("built, hints off", KEYS, "0", 0, []),
                ("not built, hints off", not_built, "0", 1, [])]
        for what, source, setting, status, hints in rows:
            with self.subTest(what), tempfile.TemporaryDirectory(prefix="keyhints-") as folder:
                environment = {k: v for k, v in os.environ.items() if k != "QUILLBY_HINTS"}
                if setting is not None:
                    environment["QUILLBY_HINTS"] = setting
                built = build(Case(None, source, None, ""), folder, environment)
                self.assertEqual(built.status, status, built.stderr)
                lines = built.stderr.splitlines()
                self.assertEqual([line for line in lines if "Quillby hint" in line], hints)
                if status == 0:
                    self.assertEqual(lines, hints)
                else:  # the explanation first, the hints after it
                    self.assertRegex(built.stderr, r"^broken.cpp:\d+:\d+: error: expected ‘;’")
                    self.assertEqual(lines[len(lines) - len(hints):], hints)

    def test_a_source_of_endless_near_names_gets_a_bounded_few(self) -> None:
        spellings = [f'"{a}{b}{c}{d}{e}"' for a in "sS" for b in "pP" for c in "aA"
                     for d in "cC" for e in "eE"]
        with tempfile.NamedTemporaryFile("w", suffix=".cpp") as source:
            source.write("".join(f"bool b{n} = key == {s};\n" for n, s in enumerate(spellings)))
            source.flush()
            hints = keyhints.key_hints(Sources((source.name,))).splitlines()
        self.assertEqual(len(hints), keyhints.MOST_HINTS)
        self.assertEqual(len(set(hints)), len(hints))

    def test_a_grade_keeps_the_hints_in_the_compile_log(self) -> None:
        with tempfile.TemporaryDirectory(prefix="keyhints-grade-") as folder:
            student = os.path.join(folder, "class", "s1")
            os.makedirs(student)
            with open(os.path.join(student, "broken.cpp"), "w") as out:
                out.write(KEYS.replace("win.Open();", "win.Open()"))
            with open(os.path.join(folder, "steps"), "w") as out:
                out.write('wait "Hello"\n')
            environment = {k: v for k, v in os.environ.items()
                           if k not in ("DISPLAY", "QUILLBY_HINTS")}
            graded = bounded([os.path.join(PREFIX, "bin", "quillby-snap"), "grade", "class",
                              "--steps", "steps", "--out", "out"], folder, environment)
            self.assertEqual(graded.returncode, 0, graded.stdout + graded.stderr)
            with open(os.path.join(folder, "out", "grades.csv"), newline="") as grades:
                summary = next(csv.DictReader(grades))["summary"]
            with open(os.path.join(folder, "out", "runs", "s1", "compile.log")) as log:
                logged = log.read().splitlines()
        self.assertTrue(summary.startswith("not built: broken.cpp:"), summary)
        self.assertNotIn("Quillby hint", summary)
        self.assertEqual(logged[len(logged) - len(HINTS):], HINTS)


class AgainstTheToolkit(unittest.TestCase):
    """On the Xvfb that DISPLAY names, which starts as quillby-snap's does."""

    def test_the_keyboard_is_the_one_the_server_has(self) -> None:
        self.assertEqual(set(keyboard.NAMES), server_keyboard())

    def test_every_near_name_is_hinted_by_IsKeyDown_with_the_same_names(self) -> None:
        names = {variant for name in keyboard.NAMES if len(name) > 1
                 for variant in (name.lower(), name.upper(), name.replace("_", " "))}
        near = sorted(name for name in names if keyhints.is_near_a_key(name))
        keys = [name for name in sorted(names | set(keyboard.NAMES))
                if keyhints.is_key_name(name)]
        self.assertIn("left", near)
        self.assertIn("Left", keys)
        hinted = run_time_hints(near + keys)
        self.assertEqual(sorted(hinted), near)
        for name in near:
            with self.subTest(name=name):
                self.assertEqual(hinted[name], keyhints.nearest_names(name))


def server_keyboard() -> Set[str]:
    """The names of the keysyms on the server's keys at every level, read as the toolkit
    reads them (XGetKeyboardMapping, then XKeysymToString)."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                     ctypes.POINTER(ctypes.c_int)]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_int)]
    x11.XKeysymToString.restype = ctypes.c_char_p
    x11.XKeysymToString.argtypes = [ctypes.c_ulong]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise unittest.SkipTest("no X server: run this group through tests/xrun.py")
    low, high, each = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    count = high.value - low.value + 1
    keysyms = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(each))
    names = set()
    for index in range(count * each.value):
        name = x11.XKeysymToString(keysyms[index]) if keysyms[index] else None
        if name:
            names.add(name.decode())
    x11.XFree(keysyms)
    x11.XCloseDisplay(display)
    return names


def run_time_hints(names: List[str]) -> Dict[str, str]:
    """What IsKeyDown's hints offer for each name it hints, in a program that asks it of
    each of the names once."""
    listed = ", ".join(f'"{name}"' for name in names)
    source = WINDOW + f"""#include <string>
#include <vector>

int ApiMain() {{
    win.Open();
    for (const std::string name : std::vector<std::string>{{{listed}}}) {{
        win.IsKeyDown(name);
    }}
    win.Close();
    return 0;
}}
"""
    with tempfile.TemporaryDirectory(prefix="keyhints-toolkit-") as folder:
        built = build(Case(None, source, None, ""), folder)
        if built.status != 0:
            raise AssertionError(built.stderr)
        environment = {k: v for k, v in os.environ.items() if k != "QUILLBY_HINTS"}
        ran = bounded(["./broken"], folder, environment)
    if ran.returncode != 0:
        raise AssertionError(ran.stderr)
    told = re.compile(r'Quillby hint: IsKeyDown\("(.*)"\): no key is named "\1", so it is '
                      r"never down; did you mean (.*)\?")
    hinted = {}
    for line in ran.stderr.splitlines():
        found = told.fullmatch(line)
        if found is None:
            raise AssertionError(f"another line: {line}")
        hinted[found.group(1)] = found.group(2)
    return hinted


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
