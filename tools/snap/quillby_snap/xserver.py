"""A private virtual X server (Xvfb), and optionally openbox on it, for one run. The server
picks a free display number itself, so runs side by side never meet."""

import os
import shutil
import signal
import subprocess
import tempfile
import time


class StartError(Exception):
    pass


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


def start_xvfb(size, timeout, font_path=None):
    """Starts Xvfb with one screen of WxHxD (and the given font path) in a session of its own;
    returns the process and the display name the server chose. StartError when it refuses or
    has not started within the timeout."""
    if shutil.which("Xvfb") is None:
        raise StartError("Xvfb is not installed (Debian: apt-get install xvfb)")
    read_end, write_end = os.pipe()
    command = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size,
               "-nolisten", "tcp", "-noreset"]
    if font_path:
        command += ["-fp", font_path]
    server = subprocess.Popen(command, pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True)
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


class VirtualScreen:
    """Xvfb of the given WxHxD with, when asked, a window manager; a context manager."""

    def __init__(self, size, window_manager, timeout):
        self.size = size
        self.window_manager = window_manager
        self.timeout = timeout
        self.server = None
        self.manager = None
        self.name = None
        self.workdir = None

    def __enter__(self):
        self.workdir = tempfile.mkdtemp(prefix="quillby-snap-")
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

    def _start_server(self):
        self.server, name = start_xvfb(self.size, self.timeout)
        return name

    def _start_window_manager(self):
        if shutil.which("openbox") is None:
            raise StartError("openbox is not installed (Debian: apt-get install openbox)")
        home = os.path.join(self.workdir, "home")
        os.mkdir(home)
        environment = dict(os.environ, DISPLAY=self.name, HOME=home)
        environment.pop("XDG_CONFIG_HOME", None)
        self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=environment,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
