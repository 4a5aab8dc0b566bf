#!/usr/bin/python3
"""The verdict's precedence, as a table of what was seen of a run and the status and summary
it gets; no program or server is run."""

import dataclasses
import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quillby_snap.status import Status  # noqa: E402
from quillby_snap.verdict import Outcome, decide  # noqa: E402

# Three steps met, the program ended with the expected status 0 by itself.
ENDED_WELL = Outcome(steps=3, exit=0, expected=0, killed=False, limit_ended=False)
FAILURE = "step 2 (click Snap 1 1) not met: the window went away"
TIMED_OUT = "the program did not end within 2 s of being asked to close; killed"
FORKS = "fork refused 3 times (limit 32)"
OUTPUT = "output limit: kept 1 MiB of 3 MiB on stdout"
CPU = "CPU limit 10 s exceeded"
MACHINE = "the machine ran out of memory"
MEMORY = "memory limit 512 MiB exceeded"
CRASH = -signal.SIGSEGV


class Verdicts(unittest.TestCase):
    def test_the_verdict_follows_its_precedence(self):
        cases = [  # what differs from a run that ended well, status, summary
            ({}, Status.MET, "3 steps met; ended with status 0"),
            ({"steps": 1}, Status.MET, "1 step met; ended with status 0"),
            ({"exit": 7, "expected": 7}, Status.MET, "3 steps met; ended with status 7"),
            ({"failure": FAILURE}, Status.NOT_MET, FAILURE),
            ({"timed_out": TIMED_OUT, "exit": -signal.SIGKILL, "killed": True},
             Status.TIMED_OUT, TIMED_OUT),
            ({"exit": CRASH}, Status.CRASHED, "crashed (SIGSEGV)"),
            ({"exit": -99}, Status.CRASHED, "crashed (signal 99)"),
            ({"exit": 2}, Status.CRASHED, "ended with status 2 (expected status 0)"),
            ({"exit": 0, "expected": 3}, Status.CRASHED,
             "ended with status 0 (expected status 3)"),
            # A signal the tool sent is no crash.
            ({"exit": -signal.SIGKILL, "killed": True}, Status.MET,
             "3 steps met; ended with status -9"),
            # A crash beats a step not met, a time-out and a limit, and names them all.
            ({"exit": CRASH, "failure": FAILURE}, Status.CRASHED,
             f"crashed (SIGSEGV); {FAILURE}"),
            ({"exit": CRASH, "timed_out": TIMED_OUT}, Status.CRASHED, "crashed (SIGSEGV)"),
            ({"exit": CRASH, "stopped": (FORKS,), "failure": FAILURE}, Status.CRASHED,
             f"crashed (SIGSEGV); {FORKS}; {FAILURE}"),
            # A limit that ended the program makes its end by a signal no crash.
            ({"exit": -signal.SIGKILL, "limit_ended": True, "stopped": (MEMORY,)},
             Status.LIMIT, f"stopped at a limit: {MEMORY}"),
            ({"exit": 1, "limit_ended": True, "stopped": (MEMORY, FORKS)}, Status.LIMIT,
             f"stopped at a limit: {MEMORY}; {FORKS}"),
            # A time-out beats a limit, which beats a step not met.
            ({"timed_out": TIMED_OUT, "stopped": (FORKS,)}, Status.TIMED_OUT,
             f"{TIMED_OUT}; {FORKS}"),
            ({"failure": FAILURE, "stopped": (FORKS,)}, Status.LIMIT,
             f"stopped at a limit: {FORKS}; {FAILURE}"),
            # A limit that ends a program asked to end is a time-out, whichever came first:
            # the CPU limit while the tool waits, or the tool's kill at the time-out.
            ({"asked": True, "exit": -signal.SIGXCPU, "limit_ended": True, "stopped": (CPU,)},
             Status.TIMED_OUT, f"the program did not end when asked to; {CPU}"),
            ({"asked": True, "exit": -signal.SIGKILL, "killed": True, "timed_out": TIMED_OUT},
             Status.TIMED_OUT, TIMED_OUT),
            ({"exit": -signal.SIGXCPU, "limit_ended": True, "stopped": (CPU,)}, Status.LIMIT,
             f"stopped at a limit: {CPU}"),
            # Output past its limit is a note, whatever the verdict.
            ({"notes": (OUTPUT,)}, Status.MET, f"3 steps met; ended with status 0; {OUTPUT}"),
            ({"notes": (OUTPUT,), "failure": FAILURE}, Status.NOT_MET, f"{FAILURE}; {OUTPUT}"),
            # The machine failing the run is the tool's failure, not the program's.
            ({"unsound": MACHINE, "exit": -signal.SIGKILL, "failure": FAILURE}, Status.USAGE,
             MACHINE),
            # An interruption beats everything.
            ({"interrupted": signal.SIGTERM, "exit": CRASH, "stopped": (MEMORY,),
              "failure": FAILURE, "timed_out": TIMED_OUT}, Status.TERMINATED,
             "interrupted (SIGTERM); the program was stopped"),
            ({"interrupted": signal.SIGINT}, Status.INTERRUPTED,
             "interrupted (SIGINT); the program was stopped"),
        ]
        for changes, status, summary in cases:
            with self.subTest(**{name: str(value) for name, value in changes.items()}):
                self.assertEqual(decide(dataclasses.replace(ENDED_WELL, **changes)),
                                 (status, summary))


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
