"""grade's runs, each forked from one process that has imported the run's modules once: a
run's start costs a fork, not Python's start and the imports. Each run is still a process of
its own (a run installs signal handlers and sets XAUTHORITY process-wide), in a session of its
own, with its own working folder, environment and standard error.

The forking process reads requests on a socket: one byte with two descriptors, the run's
connection and its standard error, and a third, the connection that keeps a lent server from
resetting until the run has its own, when there is one. The run reads its order (JSON) from the connection; the
forking process writes the run's pid on it, then, once the run has ended, its return code."""

import importlib
import json
import os
import selectors
import signal
import socket
import subprocess
import sys
import threading
import time
from collections.abc import Mapping
from typing import Any

import quillby_explain

from .processes import die_with_parent

# The fork child's way out: its status, with nothing of the forking process's own clean-up.
_exit = os._exit


class Forked:
    """A run forked by the forking process: its pid, and its return code once told."""

    def __init__(self, pid: int, connection: socket.socket) -> None:
        self.pid = pid
        self.connection = connection
        self.returncode: "int | None" = None
        self.told = b""

    def poll(self) -> "int | None":
        if self.returncode is None and self.connection.fileno() >= 0:
            self._read(0)
        return self.returncode

    def wait(self, timeout: "float | None" = None) -> int:
        deadline = None if timeout is None else time.monotonic() + timeout
        while self.returncode is None and self.connection.fileno() >= 0:
            left = None if deadline is None else deadline - time.monotonic()
            if left is not None and left <= 0:
                raise subprocess.TimeoutExpired(["forked run"], timeout or 0)
            self._read(left)
        if self.returncode is None:
            # The forking process went before it could tell: the run's end is unknown.
            self.returncode = -int(signal.SIGKILL)
        return self.returncode

    def _read(self, timeout: "float | None") -> None:
        self.connection.settimeout(timeout)
        try:
            chunk = self.connection.recv(64)
        except (socket.timeout, BlockingIOError):
            return
        except OSError:
            chunk = b""
        if not chunk:
            self.connection.close()
            return
        self.told += chunk
        if self.told.endswith(b"\n"):
            self.returncode = int(self.told)
            self.connection.close()


class Forks:
    """The forking process, started at once and again should it die; close() ends it (runs
    still going go on to their end)."""

    def __init__(self) -> None:
        self.environment = dict(os.environ)
        # The runs import the tool's modules, and through them the explainer's.
        packages = [os.path.dirname(os.path.dirname(os.path.abspath(module)))
                    for module in (__file__, quillby_explain.__file__)]
        self.environment["PYTHONPATH"] = os.pathsep.join(
            packages + [p for p in [self.environment.get("PYTHONPATH")] if p])
        self.lock = threading.Lock()
        self.process: "subprocess.Popen[bytes] | None" = None
        self.requests: "socket.socket | None" = None
        # Started here, in the thread that lives longest: it dies with the thread that
        # started it.
        try:
            self._start()
        except OSError:
            pass  # started again at the first run, which then says why it cannot

    def _start(self) -> socket.socket:
        if self.process is not None and self.process.poll() is None and self.requests:
            return self.requests
        self.close()
        ours, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        parent = os.getpid()
        # -B: no bytecode beside the installed modules, which a package owns.
        self.process = subprocess.Popen(
            [sys.executable, "-B", "-m", "quillby_snap.forks"], stdin=theirs.fileno(),
            stdout=subprocess.DEVNULL, env=self.environment, start_new_session=True,
            preexec_fn=lambda: die_with_parent(parent))
        theirs.close()
        self.requests = ours
        return ours

    def fork(self, order: Mapping[str, Any], cwd: str, environment: Mapping[str, str],
             stderr: int, keeper: "int | None" = None) -> Forked:
        """Starts a run of the order in the folder cwd with the environment and standard
        error, handing it the keeper of its lent server if any; OSError when the forking
        process cannot be reached."""
        ours, theirs = socket.socketpair()
        try:
            with self.lock:
                for attempt in (1, 2):
                    requests = self._start()
                    try:
                        socket.send_fds(requests, [b"r"], [theirs.fileno(), stderr] + (
                            [] if keeper is None else [keeper]))
                        break
                    except OSError:
                        self.close()
                        if attempt == 2:
                            raise
            ours.sendall(json.dumps({"order": order, "cwd": cwd,
                                     "environment": dict(environment)}).encode())
            ours.shutdown(socket.SHUT_WR)
            told = b""
            ours.settimeout(30)
            while not told.endswith(b"\n"):
                chunk = ours.recv(64)
                if not chunk:
                    raise OSError("the forking process ended before the run started")
                told += chunk
        except BaseException:
            ours.close()
            raise
        finally:
            theirs.close()
        return Forked(int(told), ours)

    def close(self) -> None:
        if self.requests is not None:
            self.requests.close()
            self.requests = None
        if self.process is not None:
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process = None


def child(connection: socket.socket, stderr: int, keeper: "int | None",
          others: set[int]) -> None:
    """In the fork: the run, as a process of its own; never returns."""
    code = 1
    try:
        os.setsid()
        signal.set_wakeup_fd(-1)
        signal.signal(signal.SIGCHLD, signal.SIG_DFL)
        for number in others:
            os.close(number)
        data = b""
        while True:
            chunk = connection.recv(65536)
            if not chunk:
                break
            data += chunk
        connection.close()
        request = json.loads(data)
        null = os.open(os.devnull, os.O_RDWR)
        for target, source in ((0, null), (1, null), (2, stderr)):
            os.dup2(source, target)
        os.close(null)
        os.close(stderr)
        os.chdir(request["cwd"])
        os.environ.clear()
        os.environ.update(request["environment"])
        order = request["order"]
        if keeper is not None and isinstance(order.get("server"), dict):
            order["server"]["keeper"] = keeper
        from . import worker
        code = worker.work(order)
    except BaseException as problem:  # noqa: BLE001 - the run's end, never the forker's
        print(f"quillby-snap: the run could not start: {type(problem).__name__}: {problem}",
              file=sys.stderr)
    finally:
        for stream in (sys.stdout, sys.stderr):
            try:
                stream.flush()
            except (OSError, ValueError):
                pass
        _exit(code if isinstance(code, int) and 0 <= code < 256 else 1)


def warm() -> None:
    """Imports, once for every fork, the modules a run imports on its first connection to its
    server (python-xlib's, which asks the system for its name, and one for each extension)
    and on its first picture (PIL's formats)."""
    from PIL import Image
    from Xlib import ext
    from Xlib.support import unix_connect  # noqa: F401

    from . import worker  # noqa: F401
    for _, module in ext.__extensions__:
        importlib.import_module(f"Xlib.ext.{module}")
    Image.init()


def serve(requests: socket.socket) -> None:
    """Forks a run for each request until the grade closes its end."""
    warm()
    woken, wake = socket.socketpair()
    woken.setblocking(False)
    wake.setblocking(False)
    signal.set_wakeup_fd(wake.fileno())
    signal.signal(signal.SIGCHLD, lambda number, frame: None)
    runs: dict[int, socket.socket] = {}
    with selectors.DefaultSelector() as selector:
        selector.register(requests, selectors.EVENT_READ)
        selector.register(woken, selectors.EVENT_READ)
        while True:
            for key, _ in selector.select():
                if key.fileobj is woken:
                    try:
                        woken.recv(4096)
                    except BlockingIOError:
                        pass
                    continue
                try:
                    _, descriptors, _, _ = socket.recv_fds(requests, 1, 3)
                except OSError:
                    descriptors = []
                # None of them reaches what the run starts: the program never holds the
                # keeper's connection.
                for number in descriptors:
                    os.set_inheritable(number, False)
                if len(descriptors) not in (2, 3):
                    for number in descriptors:
                        os.close(number)
                    if not descriptors:
                        return
                    continue
                connection = socket.socket(fileno=descriptors[0])
                keeper = descriptors[2] if len(descriptors) == 3 else None
                pid = os.fork()
                if pid == 0:
                    child(connection, descriptors[1], keeper,
                          {requests.fileno(), woken.fileno(), wake.fileno()} |
                          {c.fileno() for c in runs.values()})
                for number in descriptors[1:]:
                    os.close(number)
                connection.sendall(f"{pid}\n".encode())
                runs[pid] = connection
            reap(runs)


def reap(runs: dict[int, socket.socket]) -> None:
    """Tells each run's connection the return code of the run that has ended."""
    while runs:
        try:
            pid, status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return
        connection = runs.pop(pid, None)
        if connection is not None:
            try:
                connection.sendall(f"{os.waitstatus_to_exitcode(status)}\n".encode())
            except OSError:
                pass
            connection.close()


if __name__ == "__main__":
    serve(socket.socket(fileno=0))
