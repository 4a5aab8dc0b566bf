#!/usr/bin/python3
"""Run inside a fixture: prints the isolation level chosen there as one line of JSON and,
where that is container mode, the probe's lines as a program contained there. Usage:
levels_driver.py [--no-sandbox]"""

import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import containment  # noqa: E402
from quillby_snap import isolation  # noqa: E402


def main() -> int:
    choice = isolation.choose(no_sandbox="--no-sandbox" in sys.argv, slots=2)
    print(json.dumps(dict(choice.record(), advice=choice.advice, refusal=choice.refusal())),
          flush=True)
    if choice.level == isolation.CONTAINER:
        scratch = tempfile.mkdtemp(prefix="levels-teacher-")
        try:
            outcome = containment.contained_run(containment.PROBE,
                                                *containment.teacher_files(scratch))
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        print(outcome.output, end="", flush=True)
        print(f"ended: {outcome.code} left {len(outcome.left)}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
