"""A private virtual X server (Xvfb), and optionally openbox on it, for one run. The server
picks a free display number itself, so runs side by side never meet; each has a cookie of its
own and no TCP port, so no client without the cookie can connect to it. It keeps its abstract
socket: holding that name, it leaves no other server a way to take its clients (Xlib tries the
abstract name first)."""

import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
from collections.abc import Callable, Mapping, Sequence
from typing import TYPE_CHECKING, Any

from .control_groups import ControlGroups
from .processes import die_with_parent, left_by_gone_tools, stop

if TYPE_CHECKING:
    from .screen import Screen

FAMILY_LOCAL, FAMILY_WILD = 256, 0xFFFF
COOKIE_NAME, COOKIE_BYTES = b"MIT-MAGIC-COOKIE-1", 16


class StartError(Exception):
    pass


def write_cookie(path: str, cookie: bytes) -> None:
    """An authority file that gives the cookie for any display on this host, for Xlib (which
    takes the wild entry) and python-xlib (which wants the host's name)."""
    host = socket.gethostname().encode()
    data = b""
    for family, address in ((FAMILY_LOCAL, host), (FAMILY_WILD, b"")):
        data += struct.pack(">H", family)
        for field in (address, b"", COOKIE_NAME, cookie):
            data += struct.pack(">H", len(field)) + field
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "wb") as file:
        file.write(data)


def socket_path(display: str) -> str:
    """The local socket of the server of the display name (":N" or ":N.S")."""
    return "/tmp/.X11-unix/X" + display.lstrip(":").split(".")[0]


def setup_request(kind: bytes, cookie: bytes) -> bytes:
    """A connection's first message, in the little-endian byte order, with the cookie of the
    kind."""

    def padded(field: bytes) -> bytes:
        return field + b"\0" * (-len(field) % 4)

    return struct.pack("<BxHHHHxx", ord("l"), 11, 0, len(kind), len(cookie)) + padded(kind) + \
        padded(cookie)


def start_xvfb(size: str, timeout: float, font_path: "str | None" = None, *, authority: str,
               before_exec: "Callable[[], None] | None" = None,
               without_extensions: Sequence[str] = (), resets: bool = False
               ) -> "tuple[subprocess.Popen[bytes], str]":
    """Starts Xvfb with one screen of WxHxD (and the given font path, and without the named
    extensions) in a session of its own, with a new cookie written to the authority file;
    returns the process and the display name the server chose. A client needs XAUTHORITY
    naming that file. The server dies with the caller; before_exec, if given, runs in the
    child first. With resets, the server resets whenever its last client leaves, reading the
    authority file again. StartError when it refuses or has not started within the
    timeout."""
    if shutil.which("Xvfb") is None:
        raise StartError("Xvfb is not installed (Debian: apt-get install xvfb)")
    write_cookie(authority, os.urandom(COOKIE_BYTES))
    read_end, write_end = os.pipe()
    command = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-auth", authority,
               "-nolisten", "tcp"] + ([] if resets else ["-noreset"])
    if font_path:
        command += ["-fp", font_path]
    for extension in without_extensions:
        command += ["-extension", extension]
    parent = os.getpid()

    def prepare() -> None:
        if before_exec:
            before_exec()
        die_with_parent(parent)

    server = subprocess.Popen(command, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True, preexec_fn=prepare)
    os.close(write_end)
    deadline = time.monotonic() + timeout
    number = b""
    os.set_blocking(read_end, False)
    try:
        while not number.endswith(b"\n"):
            if server.poll() is not None:
                raise StartError(f"Xvfb refused to start a {size} screen")
            if time.monotonic() > deadline:
                stop(server)
                raise StartError(f"Xvfb did not start within {timeout:g} s")
            try:
                chunk = os.read(read_end, 16)
            except BlockingIOError:
                chunk = b""
            if not chunk:
                time.sleep(0.01)
            number += chunk
    finally:
        os.close(read_end)
    return server, ":" + number.decode().strip()


def sweep(age: float = 3600) -> None:
    """Removes the working folders of runs whose tool was killed before it could: its pid
    gone and the folder older than any run (a tool in another PID namespace may share
    /tmp)."""
    for path in left_by_gone_tools(tempfile.gettempdir()):
        try:
            status = os.stat(path)
        except OSError:
            continue
        if time.time() - status.st_mtime > age and status.st_uid == os.geteuid():
            shutil.rmtree(path, ignore_errors=True)


class VirtualScreen:
    """Xvfb of the given WxHxD with, when asked, a window manager; a context manager. Its
    working folder holds the cookie (authority) and is readable to nobody else;
    before_exec runs in each server's child before exec."""

    def __init__(self, size: str, window_manager: bool, timeout: float,
                 before_exec: "Callable[[], None] | None" = None) -> None:
        self.size = size
        self.window_manager = window_manager
        self.timeout = timeout
        self.before_exec = before_exec
        self.server: "subprocess.Popen[bytes] | None" = None
        self.manager: "subprocess.Popen[bytes] | None" = None
        self.name = ""
        self.workdir = ""
        self.authority = ""

    def __enter__(self) -> "VirtualScreen":
        sweep()
        self.workdir = tempfile.mkdtemp(prefix=f"quillby-snap-{os.getpid()}-")
        self.authority = os.path.join(self.workdir, "Xauthority")
        try:
            self.name = self._start_server()
            if self.window_manager:
                self._start_window_manager()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exception: object) -> None:
        stop(self.manager)
        stop(self.server)
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)

    def environment(self, **more: str) -> dict[str, str]:
        return dict(os.environ, DISPLAY=self.name, XAUTHORITY=self.authority, **more)

    def screen(self, timeout: float) -> "Screen":
        """The run's own connection, with the cookie (XAUTHORITY must name the authority)."""
        # Imported here: the tests' own servers come from this module, without PIL or Xlib.
        from .screen import Screen
        return Screen(self.name, timeout)

    def _start_server(self) -> str:
        self.server, name = start_xvfb(self.size, self.timeout, authority=self.authority,
                                       before_exec=self.before_exec)
        return name

    def _start_window_manager(self) -> None:
        if shutil.which("openbox") is None:
            raise StartError("openbox is not installed (Debian: apt-get install openbox)")
        home = os.path.join(self.workdir, "home")
        os.mkdir(home)
        environment = self.environment(HOME=home)
        environment.pop("XDG_CONFIG_HOME", None)
        parent = os.getpid()

        def prepare() -> None:
            if self.before_exec:
                self.before_exec()
            die_with_parent(parent)

        self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=environment,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True,
                                        preexec_fn=prepare)


class LentScreen(VirtualScreen):
    """A server grade keeps and lends to this run (display, authority file and pid, as
    servers.Server.record gives them), used as a VirtualScreen of the run's own: a working
    folder with a copy of the cookie, and the server counted in the run's memory group while
    the run lasts. Never with a window manager."""

    def __init__(self, lent: Mapping[str, Any], timeout: float, groups: ControlGroups) -> None:
        super().__init__("", False, timeout)
        self.lent = lent
        self.groups = groups
        self.pid = int(lent["pid"])
        # The connection that kept the server from resetting until the run has its own.
        self.keeper = lent.get("keeper")

    def screen(self, timeout: float) -> "Screen":
        screen = super().screen(timeout)
        self._let_go()
        return screen

    def _let_go(self) -> None:
        if isinstance(self.keeper, int):
            os.close(self.keeper)
        self.keeper = None

    def _start_server(self) -> str:
        shutil.copyfile(str(self.lent["authority"]), self.authority)
        os.chmod(self.authority, 0o600)
        self.groups.adopt(self.pid)
        return str(self.lent["display"])

    def __exit__(self, *exception: object) -> None:
        self._let_go()
        if self.name:
            self.groups.give_back(self.pid)
        super().__exit__(*exception)


def screen_for(size: str, window_manager: bool, timeout: float, groups: ControlGroups,
               lent: "Mapping[str, Any] | None") -> VirtualScreen:
    """A run's screen: the server grade lends it, else a server of its own (with the window
    manager, when asked), counted in the run's memory group."""
    if lent:
        return LentScreen(lent, timeout, groups)
    return VirtualScreen(size, window_manager, timeout, before_exec=groups.join_as_server)
