"""A run's options, as one frozen record, and the one argument parser that reads them: the
run command takes it whole, `grade` the options every run shares, as its parent."""

import argparse
import dataclasses
import re
from collections.abc import Callable, Mapping, Sequence
from typing import Any, NoReturn

from .limits import TABLE, Limits
from .status import Status
from .steps import UsageError


@dataclasses.dataclass(frozen=True)
class RunOptions:
    """What a run is given besides its steps and its program."""

    size: str = "1024x768x24"
    wm: bool = False
    timeout: float = 10.0
    settle: int = 500
    out: str = "."
    script: "str | None" = None
    sandbox: bool = True
    trace: "str | None" = None
    drawn: "str | None" = None  # where what reached the X server is written, as calls
    variables: tuple[tuple[str, str], ...] = ()  # --env, in order; a later one wins
    limits: Limits = Limits()

    @property
    def environment(self) -> dict[str, str]:
        return dict(self.variables)

    def as_record(self) -> dict[str, Any]:
        return dataclasses.asdict(self)

    @classmethod
    def from_record(cls, record: Mapping[str, Any]) -> "RunOptions":
        """The options as_record wrote."""
        fields = dict(record)
        fields["variables"] = tuple((str(n), str(v)) for n, v in fields.get("variables", ()))
        fields["limits"] = Limits(**fields.get("limits", {}))
        return cls(**fields)


DEFAULTS = RunOptions()


class Parser(argparse.ArgumentParser):
    """argparse, with its complaints as the tool's own usage errors."""

    def __init__(self, prog: str, parents: Sequence[argparse.ArgumentParser] = ()) -> None:
        super().__init__(prog=prog, parents=list(parents), add_help=False, allow_abbrev=False,
                         argument_default=argparse.SUPPRESS,
                         formatter_class=lambda prog: argparse.RawDescriptionHelpFormatter(
                             prog, max_help_position=29, width=92))

    def error(self, message: str) -> NoReturn:
        missing = re.fullmatch(r"argument (\S+): expected one argument", message)
        if missing:
            raise UsageError(f"{missing[1]} takes a value")
        # A switch given a value (--wm=1) is no option the tool knows.
        given = re.fullmatch(r"argument (\S+): ignored explicit argument '(.*)'", message)
        raise UsageError(f"unknown option {given[1]}={given[2]}" if given else message)


def number(option: str, kind: Callable[[str], float], above_zero: bool) -> Callable[[str], Any]:
    """A check of the option's value: a number of the kind, at least 0 (more when above_zero)
    and finite."""
    def check(text: str) -> float:
        try:
            value = kind(text)
        except ValueError:
            raise UsageError(f'{option} takes a number, not "{text}"')
        if not value >= 0 or value == float("inf"):
            raise UsageError(f"{option} takes a number of at least 0, not {text}")
        if above_zero and value == 0:
            raise UsageError(f"{option} must be more than 0")
        return value
    return check


def screen_size(text: str) -> str:
    match = re.fullmatch(r"(\d+)x(\d+)(?:x(\d+))?", text)
    if not match or int(match[1]) < 1 or int(match[2]) < 1:
        raise UsageError(f'--size takes WxHxD, such as 1024x768x24, not "{text}"')
    return text if match[3] else text + "x24"


def variable(text: str) -> tuple[str, str]:
    name, equals, value = text.partition("=")
    if not equals or not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
        raise UsageError(f'--env takes NAME=VALUE, not "{text}"')
    return name, value


def shared_parser() -> Parser:
    """The options every run takes, the run command's and grade's alike."""
    parser = Parser("quillby-snap")
    given = parser.add_argument_group("options")
    given.add_argument("--size", metavar="WxHxD", type=screen_size,
                       help=f"the virtual screen (default {DEFAULTS.size})")
    given.add_argument("--wm", action="store_true", help="run a window manager (openbox) too")
    given.add_argument("--timeout", metavar="SECONDS", type=number("--timeout", float, True),
                       help=f"the bound of every wait (default {DEFAULTS.timeout:g})")
    given.add_argument("--settle", metavar="MS", type=number("--settle", int, False),
                       help=f"how long the program runs on after the last step (default "
                            f"{DEFAULTS.settle})")
    given.add_argument("--env", metavar="NAME=VALUE", type=variable, action="append",
                       dest="variables", help="a variable for the program, whose environment "
                                              "is otherwise cleared")
    given.add_argument("--no-sandbox", action="store_false", dest="sandbox",
                       help="run the program with your own rights, seeing all you can see: "
                            "only for programs you trust")
    limits = parser.add_argument_group(
        f"limits (a run stopped at one has status {Status.LIMIT})")
    for limit in TABLE:
        default = "" if limit.default is None else f" (default {limit.default:g})"
        limits.add_argument(limit.option, metavar=limit.unit, dest=f"limit_{limit.attribute}",
                            type=number(limit.option, float if limit.fractional else int, True),
                            help=limit.help + default)
    return parser


def run_parser() -> Parser:
    """The run command's options: the shared ones and where the run's files go."""
    parser = Parser("quillby-snap", parents=[shared_parser()])
    # argparse puts these beside the parent's options: both are in the group "options".
    parser.add_argument("--out", metavar="DIR", help="where stdout, stderr, snap.json and "
                        f"relative pictures go (default {DEFAULTS.out})")
    parser.add_argument("--script", metavar="FILE", help="steps one a line, before those "
                        "given as arguments; # starts a comment")
    parser.add_argument("--trace", metavar="FILE", help="the program's drawing log "
                        "(QUILLBY_TRACE), written to FILE; made if missing")
    parser.add_argument("--drawn", metavar="FILE", help="what the program drew, as the X "
                        "server received it, written to FILE as the drawing log's calls")
    parser.add_argument("rest", nargs=argparse.REMAINDER, help=argparse.SUPPRESS)
    return parser


def from_namespace(given: argparse.Namespace) -> RunOptions:
    """The options the parser read, the others at their defaults."""
    fields = {name: value for name, value in vars(given).items()
              if name in {field.name for field in dataclasses.fields(RunOptions)}}
    if "variables" in fields:
        fields["variables"] = tuple(dict(fields["variables"]).items())
    limits = {name[len("limit_"):]: value for name, value in vars(given).items()
              if name.startswith("limit_")}
    return RunOptions(**fields, limits=Limits(**limits))
