"""The exit statuses of a run, each with its meaning: the runner returns them, and the
formats, the report and the help read their meanings from here."""

import enum
import signal


class Status(enum.IntEnum):
    """A run's exit status. Each carries the words the report shows (`meaning`), the words a
    grading platform shows beside a grade (`graded`, empty where grades never have it), the
    words a class's counts use (`counted`, None where they are not counted) and the sentence
    the help gives (`described`)."""

    meaning: str
    graded: str
    counted: "str | None"
    described: str

    def __new__(cls, value: int, meaning: str, graded: str, counted: "str | None",
                described: str) -> "Status":
        member = int.__new__(cls, value)
        member._value_ = value
        member.meaning, member.graded, member.counted = meaning, graded, counted
        member.described = described
        return member

    MET = (0, "met", "met", "met",
           "every step met and the expected end (status 0 unless `exit` said otherwise)")
    NOT_MET = (1, "step not met", "step not met", "not met", "a step not met")
    TIMED_OUT = (2, "time-out", "time-out", "timed out",
                 "a time-out: the program did not end once asked to close (or, after `exit`, "
                 "by itself)")
    CRASHED = (3, "crashed or wrong status", "crashed or wrong status",
               "crashed or wrong status",
               "the program crashed or ended with another status (this wins over 1)")
    USAGE = (4, "usage error", "not built or usage error", "not built or usage error",
             "a usage error, or a failure of the tool itself (a picture it cannot write)")
    LIMIT = (5, "stopped at a limit", "stopped at a limit", "stopped at a limit",
             "stopped at a limit (2 and 3 win over it, it wins over 1)")
    INTERRUPTED = (128 + signal.SIGINT, "interrupted", "", None, "interrupted by SIGINT")
    TERMINATED = (128 + signal.SIGTERM, "interrupted", "", None, "interrupted by SIGTERM")

    @classmethod
    def of(cls, value: int) -> "Status":
        """The status with the value; ValueError when there is none."""
        for member in cls:
            if member.value == value:
                return member
        raise ValueError(f"{value} is not an exit status")

    @classmethod
    def of_signal(cls, number: int) -> "Status":
        """The status of a run interrupted by SIGINT or SIGTERM."""
        return cls.of(128 + number)

    @classmethod
    def lookup(cls, value: object) -> "Status | None":
        """The status a record gives as an int (never a bool or a float), or None."""
        if isinstance(value, bool) or not isinstance(value, int):
            return None
        try:
            return cls.of(value)
        except ValueError:
            return None
