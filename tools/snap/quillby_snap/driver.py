"""The steps' driver: finds the program's windows by title and does each step to them as a
user would, within the time-out, while the program runs."""

import dataclasses
import time
from collections.abc import Callable, Sequence
from typing import TypeVar

from PIL import Image
from Xlib import X, error

from . import manager
from .options import RunOptions
from .pictures import Album
from .program import Program
from .screen import Screen, Window
from .steps import Step
from .units import centimetres_to_pixels
from .verdict import describe_end

POLL = 0.02
Found = TypeVar("Found")


class StepNotMet(Exception):
    pass


class ExitNotSeen(Exception):
    pass


@dataclasses.dataclass
class FollowedSteps:
    """How far the steps went: how many were met, and the one that was not, as a failure or
    as a time-out; all once every step was done."""

    met: int = 0
    failure: "str | None" = None
    timed_out: "str | None" = None
    all: bool = False


class Driver:
    def __init__(self, screen: Screen, program: Program, options: RunOptions, album: Album,
                 beat: Callable[[], None]) -> None:
        self.screen = screen
        self.program = program
        self.options = options
        self.timeout = options.timeout
        self.album = album
        self.beat = beat
        self.ended: "float | None" = None  # when the program was first seen gone
        self.followed = FollowedSteps()
        # Keys a hold step pressed and no release step has let go yet, and the buttons press
        # steps hold, let go at the end.
        self.held: list[int] = []
        self.held_buttons: list[int] = []
        # Whether the program was asked to end: a window asked to close, or `exit` awaited.
        self.asked = False

    # The program's state.

    def running(self) -> bool:
        self.beat()
        if self.program.poll() is None:
            return True
        if self.ended is None:
            self.ended = time.monotonic()
        return False

    def wait_for(self, condition: "Callable[[], Found | None]",
                 timeout: "float | None" = None) -> "Found | None":
        """Polls until the condition gives something other than None or False; None once the
        time-out is over or the program has ended."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while True:
            value = condition()
            if value is not None and value is not False:
                return value
            if not self.running() or time.monotonic() >= deadline:
                return None
            time.sleep(POLL)

    def pause(self, seconds: float) -> None:
        """Waits, watching the program: sooner once it has ended."""
        self.wait_for(lambda: None, timeout=seconds)

    def gone_because(self) -> str:
        if self.running() or self.program.returncode is None:
            return ""
        return f"; the program had {describe_end(self.program.returncode)}"

    # Windows.

    def window(self, title: str) -> Window:
        found = self.wait_for(lambda: self.screen.find(title))
        if found is None:
            present = ", ".join(f'"{t}"' for t in self.screen.titles()) or "none"
            raise StepNotMet(f'no viewable window titled "{title}" within {self.timeout:g} s '
                             f"(viewable: {present}){self.gone_because()}")
        return found

    def point(self, window: Window, where: Sequence[float],
              inside: bool = True) -> tuple[int, int]:
        x, y = where
        place = self.screen.geometry(window)
        if place is None:
            raise StepNotMet("the window went away")
        left, top, width, height = place
        px = centimetres_to_pixels(x, self.screen.scale)
        py = centimetres_to_pixels(y, self.screen.scale)
        if inside and not (0 <= px < width and 0 <= py < height):
            scale = self.screen.scale
            raise StepNotMet(f"({x:g}, {y:g}) cm is outside the window, which is "
                             f"{width / scale:.2f} x {height / scale:.2f} cm")
        if not (0 <= left + px < self.screen.width and 0 <= top + py < self.screen.height):
            raise StepNotMet(f"({x:g}, {y:g}) cm is off the screen")
        return left + px, top + py

    def clickable(self, window: Window) -> None:
        """Waits a little for the window to take clicks: a program may ask for them just after
        its window appears. A window that never does gets the click anyway, and loses it as
        it would a user's."""
        mask = X.ButtonPressMask | X.ButtonReleaseMask
        self.wait_for(lambda: self.screen.takes(window, mask), timeout=min(1.0, self.timeout))

    def subject(self, title: str) -> "Window | None":
        """The window a picture is taken of; None, the whole screen, for "-"."""
        return None if title == "-" else self.window(title)

    def picture(self, title: str) -> Image.Image:
        """A picture of the window (the screen for "-") once two looks 100 ms apart agree on
        the window and its pixels, or after a second, so that drawing just begun is finished
        and a window the last step brought up under the title, such as an alert, is the one
        taken."""
        window = self.subject(title)
        latest = self.screen.capture(window)
        deadline = time.monotonic() + 1.0
        while latest is not None and time.monotonic() < deadline:
            self.beat()
            time.sleep(0.1)
            now = window if title == "-" else (self.screen.find(title) or window)
            again = self.screen.capture(now)
            if now == window and (again is None or again.tobytes() == latest.tobytes()):
                break
            window, latest = now, again
        if latest is None:
            raise StepNotMet("the window went away before its picture was taken")
        return latest

    # The steps.

    def follow(self, steps: Sequence[Step], unexpected: Callable[[], bool]) -> FollowedSteps:
        """Does the steps in order, up to the first one not met or the program's unexpected
        end, which unexpected tells."""
        followed = self.followed
        for number, step in enumerate(steps, 1):
            if unexpected():
                return followed
            try:
                self.do(step)
                followed.met += 1
            except StepNotMet as why:
                followed.failure = f"step {number} ({step}) not met: {why}"
                return followed
            except ExitNotSeen as why:
                followed.timed_out = f"step {number} ({step}) not met: {why}"
                return followed
            except (error.ConnectionClosedError, error.XError) as problem:
                followed.failure = (f"step {number} ({step}) not met: the virtual X server "
                                    f"failed ({problem})")
                return followed
        followed.all = True
        return followed

    def do(self, step: Step) -> None:
        getattr(self, "do_" + step.word)(step)

    def do_wait(self, step: Step) -> None:
        self.window(step.title)

    def do_click(self, step: Step) -> None:
        window = self.window(step.title)
        where = self.point(window, step.numbers)
        self.clickable(window)
        self.screen.click(*where, step.button)

    def do_drag(self, step: Step) -> None:
        window = self.window(step.title)
        start = self.point(window, step.numbers[:2])
        end = self.point(window, step.numbers[2:], inside=False)
        self.clickable(window)
        self.screen.drag(start, end, step.button)

    def do_press(self, step: Step) -> None:
        window = self.window(step.title)
        where = self.point(window, step.numbers)
        self.clickable(window)
        self.screen.move(*where)
        self.screen.button(True, step.button)
        self.held_buttons.append(step.button)

    def do_key(self, step: Step) -> None:
        window = self.window(step.title)
        self.screen.focus(window)
        for name, keysym in zip(step.arguments[1:], step.keysyms):
            if not self.screen.key(keysym):
                raise StepNotMet(f'no key of the keyboard can give "{name}"')

    def do_hold(self, step: Step) -> None:
        self.screen.focus(self.window(step.title))
        if not self.screen.hold(step.keysyms[0], True):
            raise StepNotMet(f'no key of the keyboard can give "{step.arguments[1]}"')
        self.held.append(step.keysyms[0])

    def do_release(self, step: Step) -> None:
        self.window(step.title)
        self.screen.hold(step.keysyms[0], False)
        if step.keysyms[0] in self.held:
            self.held.remove(step.keysyms[0])

    def do_move(self, step: Step) -> None:
        window = self.window(step.title)
        self.screen.move(*self.point(window, step.numbers, inside=False))

    def do_wheel(self, step: Step) -> None:
        self.window(step.title)
        self.screen.wheel(step.steps)

    def do_sleep(self, step: Step) -> None:
        deadline = time.monotonic() + step.milliseconds / 1000
        while time.monotonic() < deadline:
            self.beat()
            self.screen.poll()
            time.sleep(min(POLL, max(0.0, deadline - time.monotonic())))

    def do_shot(self, step: Step) -> None:
        self.album.keep_shot(step.arguments[1], self.picture(step.title))

    def do_record(self, step: Step) -> None:
        window = self.subject(step.title)
        frames: list[Image.Image] = []
        times: list[float] = []
        start = time.monotonic()
        end = start + step.milliseconds / 1000
        interval = 0.05
        while True:
            self.beat()
            now = time.monotonic()
            frame = self.screen.capture(window)
            if frame is None:
                break
            frames.append(frame)
            times.append(now)
            if now >= end:
                break
            time.sleep(max(0.0, min(end, start + len(frames) * interval) - time.monotonic()))
        if frames:
            self.album.keep_recording(step.arguments[1], frames, times)
        if times and times[-1] < end:
            raise StepNotMet(f"the window went away after {times[-1] - start:.2f} s of the "
                             f"recording")

    def do_ok(self, step: Step) -> None:
        self.window(step.title)

        def alert_and_button() -> "tuple[Window, Window] | None":
            alert = self.screen.find(step.title)
            button = alert and self.screen.alert_button(alert)
            return (alert, button) if button else None

        found = self.wait_for(alert_and_button)
        if found is None:
            raise StepNotMet(f'the window titled "{step.title}" shows no "O K" button'
                             f"{self.gone_because()}")
        alert, button = found
        place = self.screen.geometry(button)
        if place is None:
            raise StepNotMet('the "O K" button went away')
        left, top, width, height = place
        self.screen.click(left + width // 2, top + height // 2)
        if self.wait_for(lambda: not self.screen.exists(alert)) is None and self.running():
            raise StepNotMet(f'the alert stayed up {self.timeout:g} s after its "O K" was '
                             f"clicked")

    def do_close(self, step: Step) -> None:
        manager.ask_to_close(self.screen, self.window(step.title), self.options.wm)
        self.asked = True

    def do_exit(self, step: Step) -> None:
        self.asked = True
        if self.wait_for(lambda: not self.running()) is None and self.running():
            raise ExitNotSeen(f"the program did not end by itself within {self.timeout:g} s")
