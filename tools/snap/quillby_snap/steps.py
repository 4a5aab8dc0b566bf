"""The steps of a run, read from the command line or from a script of one step a line, and
checked before anything starts."""

import shlex

from .screen import keysym_for


class UsageError(Exception):
    pass


# The mouse buttons a step may name, as GetMouseButton numbers them.
BUTTONS = {"left": 1, "middle": 2, "right": 3, "1": 1, "2": 2, "3": 3}


def _required(form):
    return [a for a in form if a not in ("...", "[BUTTON]")]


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


class Step:
    def __init__(self, word, arguments, origin):
        self.word = word
        self.arguments = arguments
        self.origin = origin
        self._check()

    def __str__(self):
        return " ".join([self.word] + [shlex.quote(a) for a in self.arguments])

    @property
    def title(self):
        return self.arguments[0]

    def _fail(self, why):
        raise UsageError(f"{self.origin}: {self}: {why}")

    def _number(self, text, kind=float, least=None):
        try:
            value = kind(text)
        except ValueError:
            self._fail(f'"{text}" is not a number')
        if kind is float and value != value or value in (float("inf"), float("-inf")):
            self._fail(f'"{text}" is not a number')
        if least is not None and value < least:
            self._fail(f"{text} is less than {least}")
        return value

    def _check(self):
        form = FORMS[self.word]
        given = len(self.arguments)
        if given < len(_required(form)) or ("..." not in form and given > len(form)):
            self._fail("takes " + " ".join(a for a in form if a != "...") +
                       (" ..." if "..." in form else ""))
        self.button = 1
        if "[BUTTON]" in form and given == len(form):
            if self.arguments[-1] not in BUTTONS:
                self._fail(f'"{self.arguments[-1]}" is not a button (left, middle or right)')
            self.button = BUTTONS[self.arguments[-1]]
        if self.word in ("click", "drag", "move", "press"):
            self.numbers = [self._number(a) for a in self.arguments[1:len(_required(form))]]
        elif self.word == "wheel":
            self.steps = self._number(self.arguments[1], int)
        elif self.word in ("key", "hold", "release"):
            self.keysyms = []
            for name in self.arguments[1:]:
                keysym = keysym_for(name)
                if keysym is None:
                    self._fail(f'"{name}" is neither a character nor a key name')
                self.keysyms.append(keysym)
        elif self.word == "sleep":
            self.milliseconds = self._number(self.arguments[0], int, 0)
        elif self.word == "shot":
            self._picture(".png")
        elif self.word == "record":
            self._picture(".gif")
            self.milliseconds = self._number(self.arguments[2], int, 1)
        elif self.word == "exit":
            self.status = self._number(self.arguments[0], int, 0)
            if self.status > 255:
                self._fail("an exit status is at most 255")

    def _picture(self, suffix):
        if not self.arguments[1].lower().endswith(suffix):
            self._fail(f"the picture's name must end in {suffix}")


def from_arguments(words):
    """Steps from the command line: a key step's keys run to the next step's word."""
    steps, index = [], 0
    while index < len(words):
        word, index = words[index], index + 1
        if word not in FORMS:
            raise UsageError(f'"{word}" is not a step (steps: {", ".join(FORMS)})')
        count = len(_required(FORMS[word]))
        arguments, index = words[index:index + count], index + count
        if "[BUTTON]" in FORMS[word] and index < len(words) and words[index] in BUTTONS:
            arguments.append(words[index])
            index += 1
        if "..." in FORMS[word]:
            while index < len(words) and words[index] not in FORMS:
                arguments.append(words[index])
                index += 1
        steps.append(Step(word, arguments, f"argument step {len(steps) + 1}"))
    return steps


def from_script(path):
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
