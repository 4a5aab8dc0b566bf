"""One run for `grade`, in a process of its own: the run's typed options, its steps and its
command come as JSON on standard input, as grade wrote them; the run goes as the run command's
does, and its status is this process's."""

import json
import sys

from . import cli
from .options import RunOptions
from .steps import Step


def main() -> int:
    cli.exit_on_signals()

    def run() -> int:
        order = json.load(sys.stdin)
        steps = [Step(word, arguments, origin) for word, arguments, origin in order["steps"]]
        return cli.start(RunOptions.from_record(order["options"]), steps,
                         [str(word) for word in order["command"]])

    return cli.guarded(run)


if __name__ == "__main__":
    sys.exit(main())
