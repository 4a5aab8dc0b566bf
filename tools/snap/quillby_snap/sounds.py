"""The sound calls of the drawing log, checked against expected ones, one a line:

    sound FILE
    tone HERTZ

`sound "eep.wav"` is met by a file the program played under that name or with that last part
(`sounds/eep.wav`); `tone 440` by a tone within half a hertz of it. A call that played nothing
(a file missing, no device) meets neither."""

import json
import math
import posixpath
from collections.abc import Sequence
from typing import Any, NoReturn

from .steps import UsageError

Call = dict[str, Any]

OPERATIONS = ("sound", "tone")
# Frequencies in the log are floats written exactly; an expected one is met within this.
HERTZ_SLACK = 0.5


class SoundExpectation:
    verb, past = "plays", "started"

    def __init__(self, words: Sequence[str], origin: str) -> None:
        self.origin = origin
        self.operation = words[0] if words else ""
        self.file = ""
        self.hertz = 0.0
        if self.operation not in OPERATIONS or len(words) != 2:
            self._fail("a sound is expected as sound FILE or tone HERTZ")
        if self.operation == "sound":
            self.file = words[1]
            return
        try:
            self.hertz = float(words[1])
        except ValueError:
            self.hertz = math.nan
        if not 0 < self.hertz < math.inf:
            self._fail(f'tone takes a frequency in hertz, such as 440, not "{words[1]}"')

    def _fail(self, why: str) -> NoReturn:
        raise UsageError(f"{self.origin}: {why}")

    def __str__(self) -> str:
        return self.described(False)

    def described(self, article: bool) -> str:
        """'sound "eep.wav"', or 'tone of 440 Hz' with "a" before it when asked."""
        if self.operation == "sound":
            return ("the " if article else "") + "sound " + json.dumps(self.file,
                                                                      ensure_ascii=False)
        return ("a " if article else "") + f"tone of {self.hertz:g} Hz"

    def matches(self, call: Call) -> bool:
        if call.get("operation") != self.operation or not call.get("sound"):
            return False
        if self.operation == "sound":
            name = call.get("file")
            return isinstance(name, str) and self.file in (name, posixpath.basename(name))
        hertz = call.get("hertz")
        return isinstance(hertz, (int, float)) and abs(hertz - self.hertz) <= HERTZ_SLACK

    def describe(self, call: Call) -> str:
        """A call in a student's words: 'sound "boop.wav"', 'tone of 220 Hz (which did not
        play)'."""
        if call.get("operation") == "sound":
            words = "sound " + json.dumps(call.get("file"), ensure_ascii=False)
        else:
            hertz = call.get("hertz")
            words = f"tone of {hertz:g} Hz" if isinstance(hertz, (int, float)) else "tone"
        return words + ("" if call.get("sound") else " (which did not play)")
