"""A private virtual X server (Xvfb), and optionally openbox on it, for one run. The server
picks a free display number itself, so runs side by side never meet; each has a cookie of its
own and no TCP port, so no client without the cookie can connect to it. It keeps its abstract
socket: holding that name, it leaves no other server a way to take its clients (Xlib tries the
abstract name first)."""

import ctypes
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

PR_SET_PDEATHSIG = 1
FAMILY_LOCAL, FAMILY_WILD = 256, 0xFFFF
_libc = ctypes.CDLL(None, use_errno=True)


class StartError(Exception):
    pass


def die_with_parent(parent=None):
    """In a child before exec: SIGKILL once the tool is gone, even when it is SIGKILLed. With
    the parent's pid, a child whose parent died before the call ends at once."""
    _libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)
    if parent is not None and os.getppid() != parent:
        os._exit(1)


def stop(process, grace=3.0):
    """Ends a process started in a session of its own, and everything in that session."""
    if process is None:
        return
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout=grace)
        except (subprocess.TimeoutExpired, ProcessLookupError):
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    process.wait()


def write_cookie(path, cookie):
    """An authority file that gives the cookie for any display on this host, for Xlib (which
    takes the wild entry) and python-xlib (which wants the host's name)."""
    name = b"MIT-MAGIC-COOKIE-1"
    host = socket.gethostname().encode()
    data = b""
    for family, address in ((FAMILY_LOCAL, host), (FAMILY_WILD, b"")):
        data += struct.pack(">H", family)
        for field in (address, b"", name, cookie):
            data += struct.pack(">H", len(field)) + field
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(descriptor, "wb") as file:
        file.write(data)


def start_xvfb(size, timeout, font_path=None, *, authority, before_exec=None,
               without_extensions=()):
    """Starts Xvfb with one screen of WxHxD (and the given font path, and without the named
    extensions) in a session of its own, with a new cookie written to the authority file; returns the process and the display name
    the server chose. A client needs XAUTHORITY naming that file. The server dies with the
    caller; before_exec, if given, runs in the child first. StartError when it refuses or has
    not started within the timeout."""
    if shutil.which("Xvfb") is None:
        raise StartError("Xvfb is not installed (Debian: apt-get install xvfb)")
    write_cookie(authority, os.urandom(16))
    read_end, write_end = os.pipe()
    command = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-auth", authority,
               "-nolisten", "tcp", "-noreset"]
    if font_path:
        command += ["-fp", font_path]
    for extension in without_extensions:
        command += ["-extension", extension]
    parent = os.getpid()

    def prepare():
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


def sweep(age=3600):
    """Removes the working folders of runs whose tool was killed before it could: its pid
    gone and the folder older than any run (a tool in another PID namespace may share
    /tmp)."""
    folder = tempfile.gettempdir()
    try:
        names = [name for name in os.listdir(folder) if name.startswith("quillby-snap-")]
    except OSError:
        return
    for name in names:
        pid = name.split("-")[2]
        path = os.path.join(folder, name)
        try:
            status = os.stat(path)
        except OSError:
            continue
        old = time.time() - status.st_mtime > age
        if pid.isdigit() and old and status.st_uid == os.geteuid() and \
                not os.path.exists(f"/proc/{pid}"):
            shutil.rmtree(path, ignore_errors=True)


class VirtualScreen:
    """Xvfb of the given WxHxD with, when asked, a window manager; a context manager. Its
    working folder holds the cookie (authority) and is readable to nobody else;
    before_exec runs in each server's child before exec."""

    def __init__(self, size, window_manager, timeout, before_exec=None):
        self.size = size
        self.window_manager = window_manager
        self.timeout = timeout
        self.before_exec = before_exec
        self.server = None
        self.manager = None
        self.name = None
        self.workdir = None
        self.authority = None

    def __enter__(self):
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

    def __exit__(self, *exception):
        stop(self.manager)
        stop(self.server)
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
        return False

    def environment(self, **more):
        return dict(os.environ, DISPLAY=self.name, XAUTHORITY=self.authority, **more)

    def _start_server(self):
        self.server, name = start_xvfb(self.size, self.timeout, authority=self.authority,
                                       before_exec=self.before_exec)
        return name

    def _start_window_manager(self):
        if shutil.which("openbox") is None:
            raise StartError("openbox is not installed (Debian: apt-get install openbox)")
        home = os.path.join(self.workdir, "home")
        os.mkdir(home)
        environment = self.environment(HOME=home)
        environment.pop("XDG_CONFIG_HOME", None)
        parent = os.getpid()

        def prepare():
            if self.before_exec:
                self.before_exec()
            die_with_parent(parent)

        self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=environment,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True,
                                        preexec_fn=prepare)
