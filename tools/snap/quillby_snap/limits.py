"""What a run may use: the limits, each with its option, unit and help in one table (the
fields of `Limits`), the run's wall-time bound and how the summary says a size."""

import dataclasses
from collections.abc import Iterable, Mapping
from typing import NamedTuple, Protocol

MIB = 1024 * 1024


def _limit(option: str, unit: str, help: str) -> Mapping[str, str]:
    return {"option": option, "unit": unit, "help": help}


@dataclasses.dataclass(frozen=True)
class Limits:
    """The limits of a run. Each field's metadata is a row of the limits table: its option,
    its unit (SECONDS are fractional, the others whole) and its help."""

    wall: "float | None" = dataclasses.field(default=None, metadata=_limit(
        "--wall", "SECONDS", "the whole run (default: the steps' own bounds and 10 s more)"))
    cpu: float = dataclasses.field(default=10.0, metadata=_limit(
        "--cpu", "SECONDS", "CPU time of each of the program's processes"))
    memory: int = dataclasses.field(default=512, metadata=_limit(
        "--memory", "MIB", "memory of the whole run"))
    processes: int = dataclasses.field(default=32, metadata=_limit(
        "--processes", "N", "processes at a time"))
    output: int = dataclasses.field(default=1, metadata=_limit(
        "--output", "MIB", "output kept of each stream; the rest is counted"))
    file_size: int = dataclasses.field(default=16, metadata=_limit(
        "--file-size", "MIB", "each file the program writes"))

    def as_record(self, wall: float) -> dict[str, float]:
        return {"wall seconds": wall, "cpu seconds": self.cpu, "memory bytes": self.memory * MIB,
                "processes": self.processes, "output bytes": self.output * MIB,
                "file bytes": self.file_size * MIB}


class Limit(NamedTuple):
    """One row of the limits table."""

    option: str
    attribute: str
    unit: str
    default: "float | None"
    help: str

    @property
    def fractional(self) -> bool:
        return self.unit == "SECONDS"


TABLE = tuple(Limit(field.metadata["option"], field.name, field.metadata["unit"],
                    field.default if isinstance(field.default, (int, float)) else None,
                    field.metadata["help"])
              for field in dataclasses.fields(Limits))


class Timed(Protocol):
    """A step, as far as the wall bound needs it: how long it sleeps or records."""

    @property
    def milliseconds(self) -> int: ...


def wall_bound(steps: Iterable[Timed], timeout: float, settle: int) -> float:
    """The hard cap of a run: every step's waits, sleeps and recordings, the settling, the
    closing and ten seconds to spare."""
    total = settle / 1000 + 2 * timeout + 10
    for step in steps:
        total += 3 * timeout + step.milliseconds / 1000
    return total


def size(count: int) -> str:
    """Bytes as the summary says them: 1 MiB, 2048 MiB, 300 KiB, 12 bytes."""
    if count >= MIB and count % MIB == 0 or count >= 10 * MIB:
        return f"{count / MIB:.0f} MiB"
    if count >= 1024:
        return f"{count / 1024:.0f} KiB"
    return f"{count} bytes"
