"""The verdict: a pure function of what was seen of a run once the program is gone."""

import dataclasses
import signal

from .status import Status


@dataclasses.dataclass(frozen=True)
class Outcome:
    """What was seen of a run that started the program."""

    steps: int  # the steps given
    exit: int  # the program's exit status, negative for the signal that ended it
    expected: int  # the status an `exit` step expects, else 0
    killed: bool  # the tool ended the program (so a signal is no crash)
    limit_ended: bool  # a limit ended the program (so its end is no crash)
    stopped: tuple[str, ...] = ()  # the limits met, each in a phrase
    failure: "str | None" = None  # the step not met, and why
    timed_out: "str | None" = None  # what did not end in time
    interrupted: "int | None" = None  # the signal that interrupted the tool
    asked: bool = False  # the program was asked to end (closed, or awaited by `exit`)
    notes: tuple[str, ...] = ()  # what the summary says besides, such as output cut
    unsound: "str | None" = None  # what of the machine failed the run, not the program


def describe_end(code: int) -> str:
    if code < 0:
        try:
            return f"crashed ({signal.Signals(-code).name})"
        except ValueError:
            return f"crashed (signal {-code})"
    return f"ended with status {code}"


def unexpected_end(code: int, killed: bool, expected: int) -> "str | None":
    """Why the program's end is wrong, or None: a signal the tool did not send (killed: the
    tool ended it), or a status other than the expected one."""
    if code < 0 and killed:
        return None
    if code < 0:
        return describe_end(code)
    if code != expected:
        return f"ended with status {code} (expected status {expected})"
    return None


def decide(outcome: Outcome) -> tuple[Status, str]:
    """The status and the summary. An interruption beats everything, then a failure of the
    machine; a crash or a wrong status (unless a limit ended the program) and a time-out beat
    a limit, which beats a step not met; each summary names the limits met and the step not
    met, and ends with the notes. A program that a limit ended after it was asked to end did
    not end when asked: a time-out, whichever came first."""
    if outcome.interrupted is not None:
        name = signal.Signals(outcome.interrupted).name
        return (Status.of_signal(outcome.interrupted),
                f"interrupted ({name}); the program was stopped")
    status, summary = _decide(outcome)
    return status, summary + "".join(f"; {note}" for note in outcome.notes)


def _decide(outcome: Outcome) -> tuple[Status, str]:
    if outcome.unsound:
        return Status.USAGE, outcome.unsound
    limits = "".join(f"; {reason}" for reason in outcome.stopped)
    failure = f"; {outcome.failure}" if outcome.failure else ""
    timed_out = outcome.timed_out
    if outcome.asked and outcome.limit_ended and not timed_out:
        timed_out = "the program did not end when asked to"
    wrong = None if outcome.limit_ended else \
        unexpected_end(outcome.exit, outcome.killed, outcome.expected)
    if wrong:
        return Status.CRASHED, wrong + limits + failure
    if outcome.stopped:
        if timed_out:
            return Status.TIMED_OUT, timed_out + limits
        return Status.LIMIT, "stopped at a limit: " + "; ".join(outcome.stopped) + failure
    if outcome.failure:
        return Status.NOT_MET, outcome.failure
    if timed_out:
        return Status.TIMED_OUT, timed_out
    count = outcome.steps
    return Status.MET, (f"{count} step{'' if count == 1 else 's'} met; ended with status "
                        f"{outcome.exit}")
