"""One run for `grade`, in a process of its own (forked by forks.py): the run's typed options,
its steps, its command and the server grade lends it, if any, come as grade wrote them; the
run goes as the run command's does, and its status is this process's."""

from typing import Any

from . import cli
from .options import RunOptions
from .steps import Step


def work(order: dict[str, Any]) -> int:
    cli.exit_on_signals()

    def run() -> int:
        steps = [Step(word, arguments, origin) for word, arguments, origin in order["steps"]]
        return cli.start(RunOptions.from_record(order["options"]), steps,
                         [str(word) for word in order["command"]], order.get("server"))

    return cli.guarded(run)
