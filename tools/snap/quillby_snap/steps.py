"""The steps of a run, read from the command line or from a script of one step a line, and
checked before anything starts."""

import shlex
from collections.abc import Sequence

from .keys import keysym_for


class UsageError(Exception):
    pass


# The mouse buttons a step may name, as GetMouseButton numbers them.
BUTTONS = {"left": 1, "middle": 2, "right": 3, "1": 1, "2": 2, "3": 3}

# Each step's arguments after the word; "..." takes one or more, "[BUTTON]" may follow.
FORMS = {
    "wait": ("TITLE",),
    "click": ("TITLE", "X", "Y", "[BUTTON]"),
    "drag": ("TITLE", "X1", "Y1", "X2", "Y2", "[BUTTON]"),
    "press": ("TITLE", "X", "Y", "[BUTTON]"),
    "key": ("TITLE", "KEY", "..."),
    "hold": ("TITLE", "KEY"),
    "release": ("TITLE", "KEY"),
    "move": ("TITLE", "X", "Y"),
    "wheel": ("TITLE", "STEPS"),
    "sleep": ("MS",),
    "shot": ("TITLE", "FILE.png"),
    "record": ("TITLE", "FILE.gif", "MS"),
    "ok": ("TITLE",),
    "close": ("TITLE",),
    "exit": ("STATUS",),
}


def _required(form: Sequence[str]) -> list[str]:
    return [a for a in form if a not in ("...", "[BUTTON]")]


class Step:
    """One checked step: its word, its arguments as given, where it was written, and the
    values its word takes (the others stay empty)."""

    def __init__(self, word: str, arguments: Sequence[str], origin: str) -> None:
        self.word = word
        self.arguments = list(arguments)
        self.origin = origin
        self.numbers: list[float] = []  # click, drag, press, move: centimetres
        self.button = 1  # click, drag, press
        self.steps = 0  # wheel
        self.keysyms: list[int] = []  # key, hold, release
        self.milliseconds = 0  # sleep, record
        self.status = 0  # exit
        self._check()

    def __str__(self) -> str:
        return " ".join([self.word] + [shlex.quote(a) for a in self.arguments])

    @property
    def title(self) -> str:
        return self.arguments[0]

    def _fail(self, why: str) -> UsageError:
        return UsageError(f"{self.origin}: {self}: {why}")

    def _number(self, text: str, least: "float | None" = None) -> float:
        try:
            value = float(text)
        except ValueError:
            raise self._fail(f'"{text}" is not a number')
        if value != value or value in (float("inf"), float("-inf")):
            raise self._fail(f'"{text}" is not a number')
        if least is not None and value < least:
            raise self._fail(f"{text} is less than {least}")
        return value

    def _whole(self, text: str, least: "int | None" = None) -> int:
        try:
            value = int(text)
        except ValueError:
            raise self._fail(f'"{text}" is not a number')
        if least is not None and value < least:
            raise self._fail(f"{text} is less than {least}")
        return value

    def _check(self) -> None:
        form = FORMS[self.word]
        given = len(self.arguments)
        if given < len(_required(form)) or ("..." not in form and given > len(form)):
            raise self._fail("takes " + " ".join(a for a in form if a != "...") +
                             (" ..." if "..." in form else ""))
        if "[BUTTON]" in form and given == len(form):
            if self.arguments[-1] not in BUTTONS:
                raise self._fail(f'"{self.arguments[-1]}" is not a button (left, middle or right)')
            self.button = BUTTONS[self.arguments[-1]]
        if self.word in ("click", "drag", "press", "move"):
            self.numbers = [self._number(a) for a in self.arguments[1:len(_required(form))]]
        elif self.word == "wheel":
            self.steps = self._whole(self.arguments[1])
        elif self.word in ("key", "hold", "release"):
            for name in self.arguments[1:]:
                keysym = keysym_for(name)
                if keysym is None:
                    raise self._fail(f'"{name}" is neither a character nor a key name')
                self.keysyms.append(keysym)
        elif self.word == "sleep":
            self.milliseconds = self._whole(self.arguments[0], 0)
        elif self.word == "shot":
            self._picture(".png")
        elif self.word == "record":
            self._picture(".gif")
            self.milliseconds = self._whole(self.arguments[2], 1)
        elif self.word == "exit":
            self.status = self._whole(self.arguments[0], 0)
            if self.status > 255:
                raise self._fail("an exit status is at most 255")

    def _picture(self, suffix: str) -> None:
        if not self.arguments[1].lower().endswith(suffix):
            raise self._fail(f"the picture's name must end in {suffix}")


def from_arguments(words: Sequence[str]) -> list[Step]:
    """Steps from the command line: a key step's keys run to the next step's word."""
    steps: list[Step] = []
    index = 0
    while index < len(words):
        word, index = words[index], index + 1
        if word not in FORMS:
            raise UsageError(f'"{word}" is not a step (steps: {", ".join(FORMS)})')
        count = len(_required(FORMS[word]))
        arguments, index = list(words[index:index + count]), index + count
        if "[BUTTON]" in FORMS[word] and index < len(words) and words[index] in BUTTONS:
            arguments.append(words[index])
            index += 1
        if "..." in FORMS[word]:
            while index < len(words) and words[index] not in FORMS:
                arguments.append(words[index])
                index += 1
        steps.append(Step(word, arguments, f"argument step {len(steps) + 1}"))
    return steps


def from_script(path: str) -> list[Step]:
    """Steps from a file: one a line, words quoted as in a shell, # to the end of a line."""
    try:
        with open(path, encoding="utf-8") as script:
            lines = script.read().splitlines()
    except (OSError, UnicodeDecodeError) as problem:
        raise UsageError(f"cannot read the script {path}: {problem}")
    steps = []
    for number, line in enumerate(lines, 1):
        try:
            words = shlex.split(line, comments=True)
        except ValueError as problem:
            raise UsageError(f"{path}:{number}: {problem}")
        if not words:
            continue
        if words[0] not in FORMS:
            raise UsageError(f'{path}:{number}: "{words[0]}" is not a step')
        steps.append(Step(words[0], words[1:], f"{path}:{number}"))
    return steps
