"""What reached the X server, recorded outside the program: the RECORD extension of the run's
own server takes a copy of the requests of every client that connects once recording has
begun, the program's, and this tool's own connections read it. The program cannot write this
account; its own drawing log is only feedback."""

import socket
import struct
import threading
from typing import NamedTuple

from Xlib import display, error, xauth
from Xlib.ext import record

from . import colours, drawn, render, requests
from . import drawing as drawing_log
from .limits import MIB
from .units import pixels_per_centimetre
from .xserver import COOKIE_NAME, setup_request, socket_path

# What is kept of a run's requests; the rest is counted. A program that draws without end
# would otherwise fill the tool's memory.
KEPT_REQUESTS = 200_000
KEPT_BYTES = 32 * MIB
ENABLE_CONTEXT = 5
GENERIC_EVENT = 35
NO_RANGE = {"core_requests": (0, 0), "core_replies": (0, 0), "ext_requests": (0, 0, 0, 0),
            "ext_replies": (0, 0, 0, 0), "delivered_events": (0, 0), "device_events": (0, 0),
            "errors": (0, 0), "client_started": False, "client_died": False}


class RecordError(Exception):
    """The server cannot record."""


class Recording(NamedTuple):
    requests: list[requests.Request]
    dropped: int  # requests past what is kept


class Recorder:
    """Records the requests of the clients that connect from now on; keep() ends it. Two
    connections of its own: one through Xlib that creates and ends the recording and asks the
    server about fonts and colours, and one on which the server sends what it records, read
    by a thread of its own straight from the socket (nothing there but replies to read)."""

    def __init__(self, name: str, authority: str, timeout: float) -> None:
        try:
            self.control = display.Display(name)
            self.data = open_connection(name, authority, timeout)
        except (error.DisplayError, ConnectionError, OSError, ValueError) as problem:
            self.close()
            raise RecordError(f"cannot connect to the virtual X server: {problem}")
        if not self.control.has_extension("RECORD"):
            self.close()
            raise RecordError("the virtual X server has no RECORD extension")
        self.major = self.control.query_extension("RECORD").major_opcode
        extension = self.control.query_extension("RENDER")
        self.render = extension.major_opcode if extension else None
        ranges = [dict(NO_RANGE, core_requests=span) for span in requests.RECORDED]
        if self.render is not None:
            ranges += [dict(NO_RANGE, ext_requests=(self.render, self.render, *minors))
                       for minors in render.RECORDED]
        self.context = self.control.record_create_context(0, [record.FutureClients], ranges)
        self.control.sync()
        order = "<" if self.control.display.info.image_byte_order == 0 else ">"
        self.readers = {False: requests.Reader(order, self.render),
                        True: requests.Reader("<" if order == ">" else ">", self.render)}
        self.kept: list[requests.Request] = []
        self.pixels: dict[int, "str | list[int] | None"] = {}
        self.kept_bytes = 0
        self.dropped = 0
        self.begun = threading.Event()
        self.thread = threading.Thread(target=self._receive, daemon=True)
        self.thread.start()
        if not self.begun.wait(timeout):
            self.close()
            raise RecordError(f"the virtual X server did not start recording within "
                              f"{timeout:g} s")

    def _receive(self) -> None:
        """Enables the recording and takes what comes, until its end or the server's."""
        try:
            self.data.settimeout(None)
            self.data.sendall(struct.pack("<BBHI", self.major, ENABLE_CONTEXT, 2, self.context))
            while True:
                head = receive(self.data, 32)
                length = struct.unpack_from("<I", head, 4)[0] * 4
                if head[0] == 1:  # a reply: what was recorded, or its start or end
                    body = receive(self.data, length)
                    if head[1] == record.StartOfData:
                        self.begun.set()
                    elif head[1] == record.FromClient:
                        self._take(body, bool(head[9]))
                    elif head[1] == record.EndOfData:
                        return
                elif head[0] == 0:  # an error: the recording cannot go on
                    return
                elif head[0] & 0x7F == GENERIC_EVENT:
                    receive(self.data, length)
        except OSError:
            pass
        finally:
            self.begun.set()

    def _take(self, data: bytes, swapped: bool) -> None:
        reader = self.readers[swapped]
        for request in reader.split(data):
            if len(self.kept) >= KEPT_REQUESTS or self.kept_bytes >= KEPT_BYTES:
                self.dropped += 1
                continue
            self.kept_bytes += len(request)
            self.kept += reader.read(request)

    def stop(self, timeout: float) -> Recording:
        """Ends the recording, once what the server has recorded so far has come."""
        try:
            self.control.record_disable_context(self.context)
            self.control.sync()
        except (error.ConnectionClosedError, error.XError, OSError):
            pass
        self.thread.join(timeout)
        return Recording(list(self.kept), self.dropped)

    def keep(self, path: str, timeout: float, log: "str | None") -> "str | None":
        """Ends the recording and writes what was drawn to the file, as the drawing log's
        calls, with the program's log (its own account) for text at a size; why it could not,
        if it could not. A server that stops answering for the time-out has its connection
        cut, and the text whose widths it did not give is measured as the toolkit's font
        would."""
        claimed = (drawing_log.read_log(log) if log else None) or []
        watch = threading.Timer(timeout, self._cut)
        watch.start()
        try:
            recording = self.stop(timeout)
            screen = self.control.screen()
            drawing = drawn.Drawing(screen.root.id, pixels_per_centimetre(
                screen.width_in_pixels), self.colour_of, self.text_extent,
                self.control.intern_atom("_NET_WM_NAME"), claimed)
            calls = drawing.calls(recording.requests)
        except (error.XError, error.ConnectionClosedError, OSError) as problem:
            return f"cannot read what the program drew: the virtual X server failed ({problem})"
        finally:
            watch.cancel()
        try:
            drawn.write(calls, path)
        except OSError as problem:
            return f"cannot write what the program drew to {path}: {problem.strerror or problem}"
        self.dropped = recording.dropped
        return None

    def _cut(self) -> None:
        try:
            self.control.display.socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def colour_of(self, pixel: int) -> "str | list[int] | None":
        """A pixel's colour as the log gives it: one of the toolkit's eight by name, any other
        as [red, green, blue]; None when the server cannot tell."""
        if pixel not in self.pixels:
            try:
                found = self.control.screen().default_colormap.query_colors([pixel])
                rgb = [found[0].red >> 8, found[0].green >> 8, found[0].blue >> 8]
            except (error.XError, error.ConnectionClosedError, OSError, IndexError):
                rgb = None
            named = [name for name, value in colours.EIGHT.items() if list(value) == rgb]
            self.pixels[pixel] = named[0] if named else rgb
        return self.pixels[pixel]

    def text_extent(self, font: str, codes: list[int]) -> "tuple[int, int] | None":
        """The width of the characters in the font of that name, and the font's height
        (ascent and descent); None when the server has no such font."""
        try:
            opened = self.control.open_font(font)
            if opened is None:
                return None
            try:
                extents = opened.query_text_extents(codes)
            finally:
                opened.close()
        except (error.XError, error.ConnectionClosedError, OSError):
            return None
        return int(extents.overall_width), int(extents.font_ascent + extents.font_descent)

    def close(self) -> None:
        for connection in ("data", "control"):
            try:
                getattr(self, connection).close()
            except (AttributeError, error.ConnectionClosedError, OSError):
                pass


def receive(connection: socket.socket, count: int) -> bytes:
    """Exactly count bytes; OSError once the server has gone."""
    data = bytearray()
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise ConnectionResetError("the virtual X server went away")
        data += chunk
    return bytes(data)


def open_connection(name: str, authority: str, timeout: float) -> socket.socket:
    """A connection of the X protocol to the local server of the display name, in the
    little-endian byte order, with the cookie of the authority file."""
    cookies = [(kind, data) for _, _, _, kind, data in xauth.Xauthority(authority).entries
               if kind == COOKIE_NAME]
    if not cookies:
        raise ValueError(f"no cookie in {authority}")
    kind, cookie = cookies[0]
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        connection.settimeout(timeout)
        connection.connect(socket_path(name))
        connection.sendall(setup_request(kind, cookie))
        head = receive(connection, 8)
        rest = receive(connection, struct.unpack_from("<H", head, 6)[0] * 4)
        if head[0] != 1:
            raise ConnectionRefusedError(rest[:head[1]].decode("latin-1") or "refused")
    except BaseException:
        connection.close()
        raise
    return connection
