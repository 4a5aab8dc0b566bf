"""The tool's own client of the virtual server: finds the program's windows by title, injects
the user's input with XTest, reads pictures back and asks windows to close."""

import ctypes
import math
import time

from PIL import Image
from Xlib import X, XK, Xatom, display, error
from Xlib.ext import xtest
from Xlib.protocol import event

for _group in ("latin2", "latin3", "latin4", "greek", "cyrillic", "technical", "special",
               "publishing", "xkb", "xf86"):
    XK.load_keysym_group(_group)


def keysym_for(word):
    """The keysym of a key as the key callback names it: a character stands for itself, a
    longer word is a keysym name. None when there is no such key."""
    if len(word) == 1:
        code = ord(word)
        if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF:
            return code
        if code < 0x20 or 0x7F <= code < 0xA0:
            return None
        return 0x01000000 + code
    keysym = XK.string_to_keysym(word)
    return keysym or None


INT_MIN, INT_MAX = -2**31, 2**31 - 1


def single(value):
    """The value rounded to single precision, as a C++ float holds it."""
    return ctypes.c_float(value).value


def centimetres_to_pixels(value, scale):
    """As the toolkit's l_to_d converts: the centimetres as a float, times the scale in double
    precision (exact), truncated toward zero and clamped to the range of int."""
    product = single(value) * scale
    if math.isnan(product):
        return 0
    if product >= INT_MAX:
        return INT_MAX
    if product <= INT_MIN:
        return INT_MIN
    return int(product)


def pixels_per_centimetre(width):
    """As the toolkit sets its scale: the screen width over 29 in single precision, floored,
    and at least 1."""
    return max(1, math.floor(single(single(width) / 29.0)))


class Screen:
    def __init__(self, name, timeout):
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
        self.width = self.display.screen().width_in_pixels
        self.height = self.display.screen().height_in_pixels
        self.scale = pixels_per_centimetre(self.width)
        self._shown = {}
        self._sequence = 0
        self._utf8_names = None

    def close(self):
        self.display.close()

    def atom(self, name):
        return self.display.intern_atom(name)

    # Windows and titles.

    def _title(self, window):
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

    def _children(self, window):
        try:
            return window.query_tree().children
        except error.XError:
            return []

    def _attributes(self, window):
        """The window's attributes; None once it is gone."""
        try:
            return window.get_attributes()
        except error.XError:
            return None

    def _viewable(self, window):
        attributes = self._attributes(window)
        return attributes is not None and attributes.map_state == X.IsViewable

    def top_levels(self):
        """(window, title) of every named client window, bottom-most first; a window manager's
        frames are looked through."""
        found = []

        def visit(window):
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

    def poll(self):
        """Notes which windows became viewable since the last look, so that the most recently
        shown one of a title can be told; returns the viewable (window, title) pairs."""
        viewable = [(w, t) for w, t in self.top_levels() if self._viewable(w)]
        seen = set()
        for window, _ in viewable:
            seen.add(window.id)
            if window.id not in self._shown:
                self._sequence += 1
                self._shown[window.id] = self._sequence
        for gone in set(self._shown) - seen:
            del self._shown[gone]
        return viewable

    def find(self, title):
        """The most recently shown viewable top-level window with exactly this title."""
        matches = [w for w, t in self.poll() if t == title]
        return max(matches, key=lambda w: self._shown[w.id]) if matches else None

    def titles(self):
        return sorted({t for _, t in self.poll()})

    def exists(self, window):
        return self._attributes(window) is not None

    def geometry(self, window):
        """Inner corner in root coordinates, width and height; None once it is gone."""
        try:
            size = window.get_geometry()
            corner = self.root.translate_coords(window, 0, 0)
        except error.XError:
            return None
        return corner.x, corner.y, size.width, size.height

    def listens(self, window, mask):
        attributes = self._attributes(window)
        return attributes is not None and attributes.all_event_masks & mask == mask

    def takes(self, window, mask):
        """Whether the window or one of its children listens for the events."""
        return any(self.listens(w, mask) for w in [window] + self._children(window))

    def alert_button(self, window):
        """The alert's push button: its one viewable child that takes clicks."""
        for child in self._children(window):
            if self._viewable(child) and self.listens(child, X.ButtonReleaseMask):
                return child
        return None

    # Input, as a user gives it.

    def _flush(self):
        self.display.sync()

    def move(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self._flush()

    def button(self, pressed, number=1):
        xtest.fake_input(self.display, X.ButtonPress if pressed else X.ButtonRelease, number)
        self._flush()

    def click(self, x, y, number=1):
        self.move(x, y)
        self.button(True, number)
        self.button(False, number)

    def drag(self, start, end, number=1, steps=10, pause=0.015):
        self.move(*start)
        self.button(True, number)
        for step in range(1, steps + 1):
            time.sleep(pause)
            self.move(start[0] + (end[0] - start[0]) * step // steps,
                      start[1] + (end[1] - start[1]) * step // steps)
        self.button(False, number)

    def focus(self, window):
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self._flush()

    def _keycode(self, keysym):
        """A keycode and whether shift gives the keysym on it; a free keycode is bound to the
        keysym when the keyboard has no key for it."""
        for keycode, index in sorted(self.display.keysym_to_keycodes(keysym),
                                     key=lambda pair: pair[1]):
            if index in (0, 1):
                return keycode, index == 1
        first = self.display.display.info.min_keycode
        count = self.display.display.info.max_keycode - first + 1
        mapping = self.display.get_keyboard_mapping(first, count)
        for offset, symbols in enumerate(mapping):
            if not any(symbols):
                keycode = first + offset
                self.display.change_keyboard_mapping(keycode, [(keysym, keysym)])
                self._flush()
                self.display.refresh_keyboard_mapping(event.MappingNotify(
                    display=self.display.display, request=X.MappingKeyboard,
                    first_keycode=keycode, count=1))
                return keycode, False
        return None, False

    def key(self, keysym):
        """Presses and releases the key that gives the keysym; False if none can."""
        keycode, shifted = self._keycode(keysym)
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

    def hold(self, keysym, down):
        """Presses (down) or lets go the key that gives the keysym, on its own; False if none
        can."""
        keycode, _ = self._keycode(keysym)
        if keycode is None:
            return False
        xtest.fake_input(self.display, X.KeyPress if down else X.KeyRelease, keycode)
        self._flush()
        return True

    def wheel(self, steps):
        """Turns the wheel: away from the user (button 4) for steps above 0, towards (5) below."""
        button = 4 if steps > 0 else 5
        for _ in range(abs(steps)):
            self.button(True, button)
            self.button(False, button)

    # Closing, as a window manager asks.

    def takes_close_requests(self, window):
        """Whether the window has said it takes WM_DELETE_WINDOW; a window manager asked to
        close one that has not cuts its client off."""
        try:
            return self.atom("WM_DELETE_WINDOW") in (window.get_wm_protocols() or [])
        except error.XError:
            return False

    def ask_to_close(self, window, through_window_manager):
        """With a window manager, asks it (_NET_CLOSE_WINDOW); without one, does what one
        would: a WM_DELETE_WINDOW request when the window takes it, else ends its client."""
        try:
            if through_window_manager:
                message = event.ClientMessage(
                    window=window, client_type=self.atom("_NET_CLOSE_WINDOW"),
                    data=(32, [X.CurrentTime, 2, 0, 0, 0]))
                self.root.send_event(message, event_mask=X.SubstructureRedirectMask |
                                     X.SubstructureNotifyMask)
            elif self.takes_close_requests(window):
                message = event.ClientMessage(
                    window=window, client_type=self.atom("WM_PROTOCOLS"),
                    data=(32, [self.atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
                window.send_event(message, event_mask=0)
            else:
                window.kill_client()
            self._flush()
        except error.XError:
            pass

    def wait_for_window_manager(self, timeout):
        """True once a window manager frames a window mapped now: it announces itself before
        it handles requests, and may lose a map request made meanwhile."""
        deadline = time.monotonic() + timeout
        check = self.atom("_NET_SUPPORTING_WM_CHECK")
        while self.root.get_full_property(check, Xatom.WINDOW) is None:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.02)
        while time.monotonic() < deadline:
            probe = self.root.create_window(0, 0, 10, 10, 0, X.CopyFromParent)
            probe.map()
            self._flush()
            retry = min(deadline, time.monotonic() + 0.2)
            framed = False
            while not framed and time.monotonic() < retry:
                parent = probe.query_tree().parent
                framed = parent.id != self.root.id and self._viewable(probe)
                time.sleep(0.01)
            probe.destroy()
            self._flush()
            if framed:
                return True
        return False

    # Pictures.

    def capture(self, window=None):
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
        picture.paste(self._decode(reply, right - left, bottom - top), (left, top))
        return picture

    def _decode(self, reply, width, height):
        info = self.display.display.info
        bits = next(f.bits_per_pixel for f in info.pixmap_formats if f.depth == reply.depth)
        pad = next(f.scanline_pad for f in info.pixmap_formats if f.depth == reply.depth)
        stride = (width * bits + pad - 1) // pad * pad // 8
        little = info.image_byte_order == X.LSBFirst
        if bits == 32:
            return Image.frombytes("RGB", (width, height), reply.data, "raw",
                                   "BGRX" if little else "XRGB", stride)
        if bits == 16:
            return Image.frombytes("RGB", (width, height), reply.data, "raw",
                                   "BGR;16" if little else "BGR;16B", stride)
        if bits == 8:
            colormap = self.display.screen().default_colormap
            colours = colormap.query_colors(list(range(256)))
            palette = [part >> 8 for c in colours for part in (c.red, c.green, c.blue)]
            indexed = Image.frombytes("P", (width, height), reply.data, "raw", "P", stride)
            indexed.putpalette(palette)
            return indexed.convert("RGB")
        raise ValueError(f"cannot read pictures of {bits} bits a pixel")
