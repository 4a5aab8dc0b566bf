"""How a grade is interrupted: SIGTERM or SIGINT ends it, its builds and runs stopped and its
folders given back, with one line on standard error and the signal's status."""

import signal
import sys
from types import FrameType

from .status import Status

# The signals that end a grade as interrupted.
ENDING = (signal.SIGTERM, signal.SIGINT)
# The signal that interrupted the grade, kept beside the SystemExit its handler raises: Python
# drops an exception raised where it cannot be thrown (a lock's release, a finaliser), and the
# grade then finds the signal here.
INTERRUPTED: list[int] = []


def raise_if_interrupted() -> None:
    if INTERRUPTED:
        raise SystemExit(Status.of_signal(INTERRUPTED[0]))


def interrupt(number: int, frame: "FrameType | None") -> None:
    # Once is enough: the builds and runs being stopped must not be cut short by a second.
    for caught in ENDING:
        signal.signal(caught, signal.SIG_IGN)
    INTERRUPTED.append(number)
    print(f"quillby-snap: interrupted ({signal.Signals(number).name}): every build and run "
          f"is stopped; no class results are written", file=sys.stderr, flush=True)
    sys.exit(Status.of_signal(number))
