"""One run: the program in its sandbox on its own virtual screen, the steps in order, then
the program's end as the user would bring it about, and the verdict, written once the program
and everything it started are gone."""

import json
import os
import signal
import socket
import sys
import time

from Xlib import X, error

from . import pictures
from .limits import MIB, ControlGroups, Drain, Watchdog, size, wall_bound
from .sandbox import Program, ProgramError, SandboxError
from .screen import Screen, centimetres_to_pixels
from .xserver import StartError, VirtualScreen

MET, NOT_MET, TIMED_OUT, CRASHED, USAGE, LIMIT = 0, 1, 2, 3, 4, 5
POLL = 0.02
NAMESPACES = ["user", "pid", "network", "ipc", "uts", "mount"]
OPENING_GRACE = 4.0


class StepNotMet(Exception):
    pass


class ExitNotSeen(Exception):
    pass


class Interrupted(Exception):
    """SIGTERM or SIGINT reached the tool."""

    def __init__(self, number):
        super().__init__(signal.Signals(number).name)
        self.number = number


def interrupt(number, frame):
    # Once is enough: the clean-up that follows must not be cut short by a second one.
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    raise Interrupted(number)


def describe_end(code):
    if code < 0:
        try:
            return f"crashed ({signal.Signals(-code).name})"
        except ValueError:
            return f"crashed (signal {-code})"
    return f"ended with status {code}"


class Run:
    def __init__(self, options, steps, command):
        self.options = options
        self.steps = steps
        self.command = command
        self.out = options.out
        self.timeout = options.timeout
        exits = [step.status for step in steps if step.word == "exit"]
        self.expected = exits[-1] if exits else 0
        self.program = None
        self.screen = None
        self.started = None
        self.ended = None
        self.killed = False
        self.failure = None
        self.timed_out = None
        self.step_number = 0
        self.steps_met = 0
        self.pictures = []
        self.saved = []  # (path, kind, picture or frames) written at the end
        self.blank = []
        self.limits = options.limits
        self.sandboxed = options.sandbox
        self.wall = self.limits.wall or wall_bound(steps, self.timeout, options.settle)
        self.groups = None
        self.watchdog = None
        self.drain = None
        self.display = None
        self.authority = None
        self.interrupted = None
        self.stopped = []
        # Keys a hold step pressed and no release step has let go yet; the buttons press steps
        # hold, let go at the end.
        self.held = []
        self.held_buttons = []

    # The program's state.

    def beat(self):
        if self.watchdog:
            self.watchdog.beat()

    def running(self):
        self.beat()
        if self.program.poll() is None:
            return True
        if self.ended is None:
            self.ended = time.monotonic()
        return False

    def unexpected_end(self):
        """Why the program's end is wrong, or None: a signal the tool did not send, or a
        status other than the expected one."""
        if self.running():
            return None
        code = self.program.returncode
        if code < 0 and self.killed:
            return None
        if code < 0:
            return describe_end(code)
        if code != self.expected:
            return f"ended with status {code} (expected status {self.expected})"
        return None

    def wait_for(self, condition, timeout=None):
        """Polls until the condition gives something other than None or False; None once the
        time-out is over or the program has ended."""
        deadline = time.monotonic() + (self.timeout if timeout is None else timeout)
        while True:
            value = condition()
            if value not in (None, False):
                return value
            if not self.running() or time.monotonic() >= deadline:
                return None
            time.sleep(POLL)

    def gone_because(self):
        return f"; the program had {describe_end(self.program.returncode)}" \
            if not self.running() else ""

    # Windows.

    def window(self, title):
        found = self.wait_for(lambda: self.screen.find(title))
        if found is None:
            present = ", ".join(f'"{t}"' for t in self.screen.titles()) or "none"
            raise StepNotMet(f'no viewable window titled "{title}" within {self.timeout:g} s '
                             f"(viewable: {present}){self.gone_because()}")
        return found

    def point(self, window, x, y, inside=True):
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

    def clickable(self, window):
        """Waits a little for the window to take clicks: a program may ask for them just after
        its window appears. A window that never does gets the click anyway, and loses it as
        it would a user's."""
        mask = X.ButtonPressMask | X.ButtonReleaseMask
        self.wait_for(lambda: self.screen.takes(window, mask), timeout=min(1.0, self.timeout))

    def subject(self, title):
        """The window a picture is taken of; None, the whole screen, for "-"."""
        return None if title == "-" else self.window(title)

    def picture(self, title):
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

    def path(self, name):
        path = os.path.join(self.out, name)
        self.pictures.append(os.path.abspath(path))
        return path

    def keep(self, name, kind, content):
        """A picture, written with the verdict once the program is gone."""
        self.saved.append((self.path(name), kind, content))

    # The steps.

    def do(self, step):
        getattr(self, "do_" + step.word)(step)

    def do_wait(self, step):
        self.window(step.title)

    def do_click(self, step):
        window = self.window(step.title)
        where = self.point(window, *step.numbers)
        self.clickable(window)
        self.screen.click(*where, step.button)

    def do_drag(self, step):
        window = self.window(step.title)
        start = self.point(window, *step.numbers[:2])
        end = self.point(window, *step.numbers[2:], inside=False)
        self.clickable(window)
        self.screen.drag(start, end, step.button)

    def do_press(self, step):
        window = self.window(step.title)
        where = self.point(window, *step.numbers)
        self.clickable(window)
        self.screen.move(*where)
        self.screen.button(True, step.button)
        self.held_buttons.append(step.button)

    def do_key(self, step):
        window = self.window(step.title)
        self.screen.focus(window)
        for name, keysym in zip(step.arguments[1:], step.keysyms):
            if not self.screen.key(keysym):
                raise StepNotMet(f'no key of the keyboard can give "{name}"')

    def do_hold(self, step):
        self.screen.focus(self.window(step.title))
        if not self.screen.hold(step.keysyms[0], True):
            raise StepNotMet(f'no key of the keyboard can give "{step.arguments[1]}"')
        self.held.append(step.keysyms[0])

    def do_release(self, step):
        self.window(step.title)
        self.screen.hold(step.keysyms[0], False)
        if step.keysyms[0] in self.held:
            self.held.remove(step.keysyms[0])

    def do_move(self, step):
        window = self.window(step.title)
        self.screen.move(*self.point(window, *step.numbers, inside=False))

    def do_wheel(self, step):
        self.window(step.title)
        self.screen.wheel(step.steps)

    def do_sleep(self, step):
        deadline = time.monotonic() + step.milliseconds / 1000
        while time.monotonic() < deadline:
            self.beat()
            self.screen.poll()
            time.sleep(min(POLL, max(0.0, deadline - time.monotonic())))

    def do_shot(self, step):
        picture = self.picture(step.title)
        if picture.getcolors(1) is not None:
            self.blank.append(step.arguments[1])
        self.keep(step.arguments[1], "png", picture)

    def do_record(self, step):
        window = self.subject(step.title)
        frames, times = [], []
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
            self.keep(step.arguments[1], "gif", (frames, times))
        if times and times[-1] < end:
            raise StepNotMet(f"the window went away after {times[-1] - start:.2f} s of the "
                             f"recording")

    def do_ok(self, step):
        self.window(step.title)

        def alert_and_button():
            alert = self.screen.find(step.title)
            button = alert and self.screen.alert_button(alert)
            return button and (alert, button)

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

    def do_close(self, step):
        self.screen.ask_to_close(self.window(step.title), self.options.wm)

    def do_exit(self, step):
        if self.wait_for(lambda: not self.running()) is None and self.running():
            raise ExitNotSeen(f"the program did not end by itself within {self.timeout:g} s")

    # The end.

    def end_program(self):
        """Closes every window through the window manager, asking again each second while
        windows stay up; kills the program after the time-out. True when the program ended
        without being killed."""
        # Keys still held are let go first, as a user lifts a hand from the keyboard.
        try:
            for keysym in self.held:
                self.screen.hold(keysym, False)
            for number in self.held_buttons:
                self.screen.button(False, number)
        except (error.ConnectionClosedError, error.XError):
            pass
        self.held = []
        self.held_buttons = []
        deadline = time.monotonic() + self.timeout
        # A window that takes no close request yet may still be opening (the toolkit's Open
        # waits up to 3 s for a window off the screen to be exposed); asking then would cut
        # its client off, so it is asked only after a grace, as a last resort.
        grace = min(time.monotonic() + OPENING_GRACE, deadline - 1.0)
        asked = {}
        while self.running() and time.monotonic() < deadline:
            waiting = False
            try:
                for window, _ in self.screen.poll():
                    now = time.monotonic()
                    if now < asked.get(window.id, -1.0) + 0.9:
                        continue
                    if now >= grace or self.screen.takes_close_requests(window):
                        self.screen.ask_to_close(window, self.options.wm)
                        asked[window.id] = now
                    else:
                        waiting = True
            except (error.ConnectionClosedError, error.XError):
                pass
            pause = 0.1 if waiting else 1.0
            self.wait_for(lambda: False, timeout=min(pause, deadline - time.monotonic()))
        if self.running():
            self.killed = True
            self.program.kill()
            self.running()
            return False
        return True

    def kill_from_watchdog(self):
        """The watchdog's end of the run, from its own thread: the program and all it started
        go; the tool's thread, if an X request kept it, goes on once the server is free."""
        self.killed = True
        self.program.kill()

    def cut_connection(self):
        """The watchdog's last resort, should the server not answer once the program is
        gone: the tool's own connection is shut, so that its waiting request fails."""
        try:
            self.screen.display.display.socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def execute(self):
        self.started = time.monotonic()
        self.program = Program(self.command, self.display, self.authority, self.limits,
                               self.groups, self.sandboxed, self.options.variables,
                               self.workdir, [self.out])
        self.program.trace = self.options.trace
        try:
            streams = self.program.start(self.timeout)
        except SandboxError as problem:
            return self.finish(USAGE, f"the sandbox cannot run here: {problem}; "
                                      f"--no-sandbox runs programs without one")
        except ProgramError as problem:
            return self.finish(USAGE, str(problem))
        self.drain = Drain(zip(("stdout", "stderr"), streams), self.limits.output * MIB)
        self.drain.start()
        self.watchdog = Watchdog(self.wall, self.timeout, self.kill_from_watchdog,
                                 self.cut_connection)
        self.watchdog.start()
        try:
            for self.step_number, step in enumerate(self.steps, 1):
                if self.unexpected_end():
                    break
                try:
                    self.do(step)
                    self.steps_met += 1
                except StepNotMet as why:
                    self.failure = f"step {self.step_number} ({step}) not met: {why}"
                    break
                except ExitNotSeen as why:
                    self.timed_out = f"step {self.step_number} ({step}) not met: {why}"
                    break
                except (error.ConnectionClosedError, error.XError) as problem:
                    self.failure = (f"step {self.step_number} ({step}) not met: the virtual X "
                                    f"server failed ({problem})")
                    break
            else:
                self.wait_for(lambda: False, timeout=self.options.settle / 1000)
            if self.running() and not self.end_program() and self.timed_out is None:
                self.timed_out = (f"the program did not end within {self.timeout:g} s of being "
                                  f"asked to close; killed")
        except Interrupted as why:
            self.interrupted = why
        finally:
            self.watchdog.stop()
            if self.program.poll() is None:
                self.killed = True
            self.program.kill()
            self.program.collect_trace()
            self.drain.finish(self.timeout)
            if self.watchdog.reason:
                self.stopped.append(self.watchdog.reason)
        return self.verdict()

    def measure(self):
        """What the program used, and which limits stopped it."""
        program, groups = self.program, self.groups
        code = program.returncode
        total = groups.cpu_seconds()
        measured = {"cpu seconds": round(program.cpu if total is None else total, 3),
                    "peak memory bytes": groups.peak_memory(),
                    "largest process bytes": program.largest,
                    "peak processes": groups.peak_processes(),
                    "forks refused": groups.forks_refused(),
                    "left running at the end": program.left,
                    "killed at the end": program.killed_count}
        # A limit that ends the program with a signal: that end is no crash.
        self.limit_ended = bool(self.watchdog and self.watchdog.reason)
        if groups.memory_exceeded():
            # Whichever process the kernel ended, the program or the server it filled, the
            # run ended at the limit.
            self.stopped.append(f"memory limit {self.limits.memory} MiB exceeded")
            self.limit_ended = True
        if code == -signal.SIGXCPU or (code == -signal.SIGKILL and not self.killed
                                       and program.cpu >= self.limits.cpu):
            self.stopped.append(f"CPU limit {self.limits.cpu:g} s exceeded")
            self.limit_ended = True
        if code == -signal.SIGXFSZ:
            self.stopped.append(f"file size limit {self.limits.file_size} MiB exceeded")
            self.limit_ended = True
        refused = measured["forks refused"]
        if refused:
            self.stopped.append(f"fork refused {refused} times (limit {self.limits.processes})")
        for name in ("stdout", "stderr"):
            kept, dropped = len(self.drain.kept[name]), self.drain.dropped(name)
            measured[f"{name} bytes kept"] = kept
            measured[f"{name} bytes dropped"] = dropped
            if dropped:
                self.stopped.append(f"output limit: kept {size(kept)} of "
                                    f"{size(kept + dropped)} on {name}")
        return measured

    def isolation(self):
        groups = self.groups
        if not self.sandboxed:
            return {"sandbox": None, "uid": os.geteuid()}
        left_bytes, left_entries = self.program.copy_left_out
        return {"sandbox": "bubblewrap", "namespaces": NAMESPACES, "uid": self.program.uid,
                "memory": "control group" if groups.memory else
                          "address space of each process (RLIMIT_AS)",
                "processes": "control group" if groups.pids else
                             "processes of the user (RLIMIT_NPROC)",
                "folder copy left out": {"bytes": left_bytes, "entries": left_entries},
                "folder holds your home, program copied alone": self.program.holds_home}

    def verdict(self):
        self.measured = self.measure()
        if self.interrupted:
            return self.finish(128 + self.interrupted.number,
                               f"interrupted ({self.interrupted}); the program was stopped")
        # 3 and 2 win over a limit, which wins over 1; each summary names the limits met.
        limits = "".join(f"; {reason}" for reason in self.stopped)
        wrong = None if self.limit_ended else self.unexpected_end()
        if wrong:
            return self.finish(CRASHED, wrong + limits)
        if self.stopped:
            if self.timed_out:
                return self.finish(TIMED_OUT, self.timed_out + limits)
            return self.finish(LIMIT, "stopped at a limit: " + "; ".join(self.stopped))
        if self.failure:
            return self.finish(NOT_MET, self.failure)
        if self.timed_out:
            return self.finish(TIMED_OUT, self.timed_out)
        count = len(self.steps)
        return self.finish(MET, f"{count} step{'' if count == 1 else 's'} met; ended with status "
                                f"{self.program.returncode}")

    def finish(self, status, summary):
        seconds = ((self.ended or time.monotonic()) - self.started) if self.started else 0.0
        if status == CRASHED and self.failure:
            summary += f"; {self.failure}"
        if status == LIMIT and self.failure:
            summary += f"; {self.failure}"
        written = self.write_pictures()
        if written:
            # The tool could not keep what it was asked to: its own failure, status 4.
            status = USAGE
            summary = "; ".join(written) + f"; the run: {summary}"
        blank = [f"{name} is blank: one colour" for name in self.blank]
        unsandboxed = [] if self.sandboxed else ["not sandboxed"]
        line = f"quillby-snap: {os.path.basename(self.command[0])}: {summary}"
        line += "".join(f"; {note}" for note in blank + unsandboxed)
        line += f" ({seconds:.2f} s)"
        print(line, flush=True)
        program = self.program if isinstance(self.program, Program) else None
        record = {"program": self.command, "status": status, "summary": summary,
                  "seconds": round(seconds, 3), "pictures": self.pictures,
                  "steps_met": self.steps_met,
                  "exit": None if program is None else program.returncode,
                  "blank": self.blank, "stopped": self.stopped,
                  "limits": self.limits.as_record(round(self.wall, 3)),
                  "measured": getattr(self, "measured", None),
                  "isolation": self.isolation() if program else
                  {"sandbox": "bubblewrap" if self.sandboxed else None}}
        try:
            for name in ("stdout", "stderr"):
                with open(os.path.join(self.out, name), "wb") as file:
                    file.write(self.drain.kept[name] if self.drain else b"")
            with open(os.path.join(self.out, "snap.json"), "w") as file:
                json.dump(record, file, indent=1)
        except OSError as problem:
            print(f"quillby-snap: cannot write the run's files in {self.out}: "
                  f"{problem.strerror or problem}", file=sys.stderr)
            return USAGE
        return status

    def write_pictures(self):
        """Writes the pictures kept during the run; what could not be written, as notes."""
        notes = []
        for path, kind, content in self.saved:
            try:
                if kind == "png":
                    pictures.save_png(content, path)
                else:
                    pictures.save_gif(*content, path)
            except (OSError, ValueError) as problem:
                why = getattr(problem, "strerror", None) or problem
                notes.append(f"cannot write {path}: {why}")
        self.saved = []
        return notes

    def __call__(self):
        previous = [signal.signal(number, interrupt) for number in (signal.SIGTERM, signal.SIGINT)]
        self.groups = ControlGroups(self.limits.memory * MIB, self.limits.processes + 3)
        try:
            with VirtualScreen(self.options.size, self.options.wm, self.timeout,
                               before_exec=self.groups.join_as_server) as virtual:
                self.display, self.authority = virtual.name, virtual.authority
                self.workdir = virtual.workdir
                # The tool's own connection finds the cookie there.
                os.environ["XAUTHORITY"] = virtual.authority
                self.screen = Screen(virtual.name, self.timeout)
                try:
                    if self.options.wm and not self.screen.wait_for_window_manager(self.timeout):
                        raise StartError("the window manager did not start")
                    return self.execute()
                finally:
                    try:
                        self.screen.close()
                    except (error.ConnectionClosedError, error.XError, OSError):
                        pass  # the server went first; the verdict says so
        except StartError as problem:
            return self.finish(USAGE, str(problem))
        except Interrupted as why:
            self.interrupted = why
            if isinstance(self.program, Program):
                self.program.kill()
            return self.finish(128 + why.number, f"interrupted ({why}) before the program ran")
        except Exception as problem:  # noqa: BLE001 - the verdict is still written
            return self.finish(USAGE, f"the tool failed: {type(problem).__name__}: {problem}")
        finally:
            self.groups.close()
            for number, handler in zip((signal.SIGTERM, signal.SIGINT), previous):
                signal.signal(number, handler)
