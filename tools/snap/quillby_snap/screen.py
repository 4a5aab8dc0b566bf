"""The tool's own client of the virtual server: finds the program's windows by title, injects
the user's input with XTest, reads pictures back and asks windows to close."""

import time
from typing import Any

from PIL import Image
from Xlib import X, XK, Xatom, display, error
from Xlib.ext import xtest

from .keys import keycode_for
from .pixels import decode
from .units import pixels_per_centimetre

# Xlib's objects, which python3-xlib gives no types.
Window = Any


class Screen:
    def __init__(self, name: str, timeout: float) -> None:
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.display = display.Display(name)
                break
            except (error.DisplayError, ConnectionError, OSError):
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        # Errors come from windows that go away between two requests; they are expected.
        self.display.set_error_handler(lambda *unused: None)
        self.root = self.display.screen().root
        self.width: int = self.display.screen().width_in_pixels
        self.height: int = self.display.screen().height_in_pixels
        self.scale = pixels_per_centimetre(self.width)
        self._shown: dict[int, int] = {}
        self._sequence = 0
        self._utf8_names: "tuple[int, int] | None" = None

    def close(self) -> None:
        self.display.close()

    def atom(self, name: str) -> int:
        atom: int = self.display.intern_atom(name)
        return atom

    # Windows and titles.

    def _title(self, window: Window) -> "str | None":
        # The UTF-8 title that newer window managers read, when the program set one; else
        # WM_NAME, which holds Latin-1 or compound text for titles beyond ASCII.
        if not self._utf8_names:
            self._utf8_names = (self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
        try:
            value = window.get_full_property(*self._utf8_names)
            if value is not None and isinstance(value.value, bytes):
                return value.value.decode("utf-8", "replace")
            value = window.get_full_property(Xatom.WM_NAME, X.AnyPropertyType)
        except error.XError:
            return None
        if value is None:
            return None
        data = value.value
        if not isinstance(data, bytes):
            return str(data)
        # A program's own bytes, as its source wrote them: UTF-8 mostly, else Latin-1.
        try:
            return data.decode("utf-8")
        except UnicodeDecodeError:
            return data.decode("latin-1")

    def _children(self, window: Window) -> list[Window]:
        try:
            children: list[Window] = window.query_tree().children
            return children
        except error.XError:
            return []

    def _attributes(self, window: Window) -> Any:
        """The window's attributes; None once it is gone."""
        try:
            return window.get_attributes()
        except error.XError:
            return None

    def viewable(self, window: Window) -> bool:
        attributes = self._attributes(window)
        return attributes is not None and bool(attributes.map_state == X.IsViewable)

    def top_levels(self) -> list[tuple[Window, str]]:
        """(window, title) of every named client window, bottom-most first; a window manager's
        frames are looked through."""
        found: list[tuple[Window, str]] = []

        def visit(window: Window) -> None:
            title = self._title(window)
            if title is not None:
                found.append((window, title))
                return
            for child in self._children(window):
                visit(child)

        # No server grab: a window that goes away meanwhile only drops out of the list.
        for child in self._children(self.root):
            visit(child)
        return found

    def poll(self) -> list[tuple[Window, str]]:
        """Notes which windows became viewable since the last look, so that the most recently
        shown one of a title can be told; returns the viewable (window, title) pairs."""
        viewable = [(w, t) for w, t in self.top_levels() if self.viewable(w)]
        seen = set()
        for window, _ in viewable:
            seen.add(window.id)
            if window.id not in self._shown:
                self._sequence += 1
                self._shown[window.id] = self._sequence
        for gone in set(self._shown) - seen:
            del self._shown[gone]
        return viewable

    def find(self, title: str) -> "Window | None":
        """The most recently shown viewable top-level window with exactly this title."""
        matches = [w for w, t in self.poll() if t == title]
        return max(matches, key=lambda w: self._shown[w.id]) if matches else None

    def titles(self) -> list[str]:
        return sorted({t for _, t in self.poll()})

    def exists(self, window: Window) -> bool:
        return self._attributes(window) is not None

    def geometry(self, window: Window) -> "tuple[int, int, int, int] | None":
        """Inner corner in root coordinates, width and height; None once it is gone."""
        try:
            size = window.get_geometry()
            corner = self.root.translate_coords(window, 0, 0)
        except error.XError:
            return None
        return corner.x, corner.y, size.width, size.height

    def listens(self, window: Window, mask: int) -> bool:
        attributes = self._attributes(window)
        return attributes is not None and bool(attributes.all_event_masks & mask == mask)

    def takes(self, window: Window, mask: int) -> bool:
        """Whether the window or one of its children listens for the events."""
        return any(self.listens(w, mask) for w in [window] + self._children(window))

    def alert_button(self, window: Window) -> "Window | None":
        """The alert's push button: its one viewable child that takes clicks."""
        for child in self._children(window):
            if self.viewable(child) and self.listens(child, X.ButtonReleaseMask):
                return child
        return None

    # Input, as a user gives it.

    def _flush(self) -> None:
        self.display.sync()

    def move(self, x: int, y: int) -> None:
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self._flush()

    def button(self, pressed: bool, number: int = 1) -> None:
        xtest.fake_input(self.display, X.ButtonPress if pressed else X.ButtonRelease, number)
        self._flush()

    def click(self, x: int, y: int, number: int = 1) -> None:
        self.move(x, y)
        self.button(True, number)
        self.button(False, number)

    def drag(self, start: tuple[int, int], end: tuple[int, int], number: int = 1,
             steps: int = 10, pause: float = 0.015) -> None:
        self.move(*start)
        self.button(True, number)
        for step in range(1, steps + 1):
            time.sleep(pause)
            self.move(start[0] + (end[0] - start[0]) * step // steps,
                      start[1] + (end[1] - start[1]) * step // steps)
        self.button(False, number)

    def focus(self, window: Window) -> None:
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self._flush()

    def key(self, keysym: int) -> bool:
        """Presses and releases the key that gives the keysym; False if none can."""
        keycode, shifted = keycode_for(self.display, keysym)
        if keycode is None:
            return False
        shift = self.display.keysym_to_keycode(XK.XK_Shift_L)
        if shifted:
            xtest.fake_input(self.display, X.KeyPress, shift)
        xtest.fake_input(self.display, X.KeyPress, keycode)
        xtest.fake_input(self.display, X.KeyRelease, keycode)
        if shifted:
            xtest.fake_input(self.display, X.KeyRelease, shift)
        self._flush()
        return True

    def hold(self, keysym: int, down: bool) -> bool:
        """Presses (down) or lets go the key that gives the keysym, on its own; False if none
        can."""
        keycode, _ = keycode_for(self.display, keysym)
        if keycode is None:
            return False
        xtest.fake_input(self.display, X.KeyPress if down else X.KeyRelease, keycode)
        self._flush()
        return True

    def wheel(self, steps: int) -> None:
        """Turns the wheel: away from the user (button 4) for steps above 0, towards (5) below."""
        button = 4 if steps > 0 else 5
        for _ in range(abs(steps)):
            self.button(True, button)
            self.button(False, button)

    # Pictures.

    def capture(self, window: "Window | None" = None) -> "Image.Image | None":
        """The window's picture as the screen shows it (the whole screen for None); the parts
        off the screen are black. None once the window is gone."""
        if window is None:
            window, x, y, width, height = self.root, 0, 0, self.width, self.height
        else:
            place = self.geometry(window)
            if place is None:
                return None
            x, y, width, height = place
        left, top = max(0, -x), max(0, -y)
        right, bottom = min(width, self.width - x), min(height, self.height - y)
        picture = Image.new("RGB", (max(width, 1), max(height, 1)))
        if right <= left or bottom <= top:
            return picture
        try:
            reply = window.get_image(left, top, right - left, bottom - top, X.ZPixmap,
                                     0xFFFFFFFF)
        except error.XError:
            return None
        picture.paste(decode(self.display.display.info, self.display.screen().default_colormap,
                             reply, right - left, bottom - top), (left, top))
        return picture
