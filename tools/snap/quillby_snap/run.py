"""One run's lifecycle: the program in its sandbox on its own virtual screen, the steps
followed by the driver, then the program's end as the user would bring it about, and the
verdict, decided and written once the program and everything it started are gone."""

import json
import os
import signal
import socket
import sys
import time
from collections.abc import Mapping, Sequence
from types import FrameType
from typing import Any

from Xlib import error

from . import contained, manager, recording, sanitizers
from .control_groups import ControlGroups
from .driver import Driver
from .launch import Launch
from .limits import MIB, size, wall_bound
from .measure import Measurement, measure
from .options import RunOptions
from .pictures import Album
from .program import Program, ProgramError
from .xrecord import KEPT_BYTES, KEPT_REQUESTS, Recorder, RecordError
from .sandbox import SandboxError
from .screen import Screen
from .status import Status
from .steps import Step
from .verdict import Outcome, decide, unexpected_end
from .watch import Drain, Watchdog
from .xserver import StartError, VirtualScreen, screen_for

OPENING_GRACE = 4.0


class Interrupted(Exception):
    """SIGTERM or SIGINT reached the tool."""

    def __init__(self, number: int) -> None:
        super().__init__(signal.Signals(number).name)
        self.number = number


def interrupt(number: int, frame: "FrameType | None") -> None:
    # Once is enough: the clean-up that follows must not be cut short by a second one.
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    raise Interrupted(number)


class Run:
    """Call it once: the run's status, with its summary line printed and its files written."""

    def __init__(self, options: RunOptions, steps: Sequence[Step],
                 command: Sequence[str]) -> None:
        self.options = options
        self.steps = list(steps)
        self.command = list(command)
        self.timeout = options.timeout
        self.limits = options.limits
        exits = [step.status for step in steps if step.word == "exit"]
        self.expected = exits[-1] if exits else 0
        self.wall = self.limits.wall or wall_bound(steps, self.timeout, options.settle)
        self.album = Album(options.out)
        # Each is set as the run gets that far; the summary and snap.json say how far it got.
        self.started: "float | None" = None
        self.program: "Program | None" = None
        self.drain: "Drain | None" = None
        self.driver: "Driver | None" = None
        self.measurement: "Measurement | None" = None
        # Whether the tool ended the program; the watchdog's thread sets it too.
        self.killed = False
        # What reached the server, when asked for; what of the run could not be kept.
        self.recorder: "Recorder | None" = None
        self.unkept: list[str] = []

    def __call__(self, lent: "Mapping[str, Any] | None" = None) -> int:
        previous = [signal.signal(number, interrupt) for number in (signal.SIGTERM, signal.SIGINT)]
        groups = ControlGroups(self.limits.memory * MIB, self.limits.processes + 3)
        try:
            with screen_for(self.options.size, self.options.wm, self.timeout, groups,
                            lent) as virtual:
                # The tool's own connection finds the cookie there.
                os.environ["XAUTHORITY"] = virtual.authority
                screen = virtual.screen(self.timeout)
                try:
                    if self.options.wm and \
                            not manager.wait_for_window_manager(screen, self.timeout):
                        raise StartError("the window manager did not start")
                    self.start_recording(virtual)
                    return self.execute(virtual, screen, groups)
                finally:
                    if self.recorder is not None:
                        self.recorder.close()
                    try:
                        screen.close()
                    except (error.ConnectionClosedError, error.XError, OSError):
                        pass  # the server went first; the verdict says so
        except StartError as problem:
            return self.finish(Status.USAGE, str(problem))
        except Interrupted as why:
            if self.program is not None:
                self.program.kill()
            return self.finish(Status.of_signal(why.number),
                               f"interrupted ({why}) before the program ran")
        except Exception as problem:  # noqa: BLE001 - the verdict is still written
            return self.finish(Status.USAGE,
                               f"the tool failed: {type(problem).__name__}: {problem}")
        finally:
            groups.close()
            for number, handler in zip((signal.SIGTERM, signal.SIGINT), previous):
                signal.signal(number, handler)

    def execute(self, virtual: VirtualScreen, screen: Screen, groups: ControlGroups) -> int:
        self.started = time.monotonic()
        program = self.program = contained.at_level(self.options.level, Launch(
            self.command, virtual.name, virtual.authority, self.limits, groups,
            self.options.sandbox, self.options.environment, virtual.workdir, [self.options.out],
            self.options.trace, os.path.join(self.options.out, recording.RECORDING)))
        try:
            streams = program.start(self.timeout)
        except SandboxError as problem:
            return self.finish(Status.USAGE, f"the sandbox cannot run here: {problem}; "
                                             f"--no-sandbox runs programs without one")
        except ProgramError as problem:
            return self.finish(Status.USAGE, str(problem))
        drain = self.drain = Drain(zip(("stdout", "stderr"), streams), self.limits.output * MIB)
        drain.start()
        watchdog = Watchdog(self.wall, self.timeout, self.kill_from_watchdog,
                            lambda: cut_connection(screen))
        watchdog.start()
        driver = self.driver = Driver(screen, program, self.options, self.album, watchdog.beat)
        timed_out, interrupted = None, None
        try:
            followed = driver.follow(self.steps, lambda: self.unexpected(driver) is not None)
            timed_out = followed.timed_out
            if followed.all:
                driver.pause(self.options.settle / 1000)
            if driver.running():
                not_ended = self.end_program(driver)
                timed_out = timed_out or not_ended
        except Interrupted as why:
            interrupted = why.number
        finally:
            watchdog.stop()
            if program.poll() is None:
                self.killed = True
            program.kill()
            program.collect_trace()
            program.collect_sound()
            self.unkept += [why for why in [program.keep_written(self.options.out)] if why]
            if self.recorder is not None and self.options.drawn:
                self.unkept += [why for why in [self.recorder.keep(
                    self.options.drawn, self.timeout, self.options.trace)] if why]
            drain.finish(self.timeout)
        self.measurement = measure(program, groups, drain, self.limits, watchdog.reason,
                                   self.killed)
        driver.running()  # notes when the program ended, if no look has yet
        verdict = decide(Outcome(
            len(self.steps), program.wait(), self.expected, self.killed,
            self.measurement.limit_ended, self.measurement.stopped, driver.followed.failure,
            timed_out, interrupted, driver.asked, self.measurement.notes + self.drawing_cut(),
            self.measurement.unsound))
        address = 0 if groups.memory else self.limits.memory * MIB
        return self.finish(*sanitizers.judged(verdict, drain.kept["stderr"], address))

    def start_recording(self, virtual: VirtualScreen) -> None:
        """Records what the program asks of the server, when what it drew is to be written;
        the run goes on without it, which then says why."""
        if self.options.drawn:
            try:
                self.recorder = Recorder(virtual.name, virtual.authority, self.timeout)
            except RecordError as problem:
                self.unkept.append(f"cannot record what the program drew: {problem}")

    def drawing_cut(self) -> tuple[str, ...]:
        dropped = self.recorder.dropped if self.recorder else 0
        return (f"{dropped} requests of the program's drawing were not recorded, past the "
                f"first {KEPT_REQUESTS} or {size(KEPT_BYTES)}",) if dropped else ()

    def unexpected(self, driver: Driver) -> "str | None":
        """Why the program's end is wrong, while it may still run; None while it runs."""
        if driver.running() or self.program is None:
            return None
        return unexpected_end(self.program.wait(), self.killed, self.expected)

    # The end.

    def end_program(self, driver: Driver) -> "str | None":
        """Closes every window through the window manager, asking again each second while
        windows stay up; kills the program after the time-out, and then says so."""
        screen, program = driver.screen, driver.program
        # Keys still held are let go first, as a user lifts a hand from the keyboard.
        try:
            for keysym in driver.held:
                screen.hold(keysym, False)
            for number in driver.held_buttons:
                screen.button(False, number)
        except (error.ConnectionClosedError, error.XError):
            pass
        driver.held = []
        driver.held_buttons = []
        deadline = time.monotonic() + self.timeout
        # A window that takes no close request yet may still be opening (the toolkit's Open
        # waits up to 3 s for a window off the screen to be exposed); asking then would cut
        # its client off, so it is asked only after a grace, as a last resort.
        grace = min(time.monotonic() + OPENING_GRACE, deadline - 1.0)
        asked: dict[int, float] = {}
        while driver.running() and time.monotonic() < deadline:
            waiting = False
            try:
                for window, _ in screen.poll():
                    now = time.monotonic()
                    if now < asked.get(window.id, -1.0) + 0.9:
                        continue
                    if now >= grace or manager.takes_close_requests(screen, window):
                        manager.ask_to_close(screen, window, self.options.wm)
                        asked[window.id] = now
                        driver.asked = True
                    else:
                        waiting = True
            except (error.ConnectionClosedError, error.XError):
                pass
            driver.pause(min(0.1 if waiting else 1.0, deadline - time.monotonic()))
        if not driver.running():
            return None
        self.killed = True
        program.kill()
        driver.running()
        within = f"the program did not end within {self.timeout:g} s"
        return within + (" of being asked to close; killed" if asked else
                         " and had no window to close; killed")

    def kill_from_watchdog(self) -> None:
        """The watchdog's end of the run, from its own thread: the program and all it started
        go; the tool's thread, if an X request kept it, goes on once the server is free."""
        self.killed = True
        if self.program is not None:
            self.program.kill()

    def finish(self, status: Status, summary: str) -> int:
        """Writes the pictures, prints the summary line and writes the run's files; the
        status, or USAGE when the tool could not keep what it was asked to."""
        ended = self.driver.ended if self.driver else None
        seconds = ((ended or time.monotonic()) - self.started) if self.started else 0.0
        written = self.album.write() + self.unkept
        if written:
            # The tool could not keep what it was asked to: its own failure.
            status = Status.USAGE
            summary = "; ".join(written) + f"; the run: {summary}"
        blank = [f"{name} is blank: one colour" for name in self.album.blank]
        unsandboxed = contained.noted(self.options.level)
        line = f"quillby-snap: {os.path.basename(self.command[0])}: {summary}"
        line += "".join(f"; {note}" for note in blank + unsandboxed)
        line += f" ({seconds:.2f} s)"
        print(line, flush=True)
        return status if self.write_record(status, summary, seconds) else Status.USAGE

    def record(self, status: Status, summary: str, seconds: float) -> dict[str, Any]:
        """snap.json's content."""
        program, measurement = self.program, self.measurement
        return {"program": self.command, "status": int(status), "summary": summary,
                "seconds": round(seconds, 3), "pictures": self.album.paths,
                "steps_met": self.driver.followed.met if self.driver else 0,
                "exit": None if program is None else program.returncode,
                "blank": self.album.blank,
                "stopped": list(measurement.stopped) if measurement else [],
                "notes": list(measurement.notes) if measurement else [],
                "asked_to_end": self.driver.asked if self.driver else False,
                "limits": self.limits.as_record(round(self.wall, 3)),
                "measured": measurement.measured if measurement else None,
                "isolation": contained.record(self.options, program)}

    def write_record(self, status: Status, summary: str, seconds: float) -> bool:
        """Writes stdout, stderr and snap.json; False, with a line on standard error, when
        it cannot."""
        out = self.options.out
        try:
            for name in ("stdout", "stderr"):
                with open(os.path.join(out, name), "wb") as file:
                    file.write(self.drain.kept[name] if self.drain else b"")
            with open(os.path.join(out, "snap.json"), "w") as file:
                json.dump(self.record(status, summary, seconds), file, indent=1)
        except OSError as problem:
            print(f"quillby-snap: cannot write the run's files in {out}: "
                  f"{problem.strerror or problem}", file=sys.stderr)
            return False
        return True


def cut_connection(screen: Screen) -> None:
    """The watchdog's last resort, should the server not answer once the program is gone: the
    tool's own connection is shut, so that its waiting request fails."""
    try:
        screen.display.display.socket.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
