"""The virtual X servers grade keeps for its runs, one for each job, each lent to one run at a
time. A server is lent again only once it is as good as fresh: when its last client leaves,
an X server resets (all windows, properties, selections, grabs, atoms, access control and
input state go) and reads its authority file again at the next connection. Before it is lent
again it is given a new cookie and asked whether the last run's cookie still opens it: only a
reset since the new cookie was written makes it refuse that one, and a server that accepts it
(a client of the last run is still connected), that does not answer or that has died is
stopped, not lent again; the run then starts a server of its own, as a run always may."""

import dataclasses
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
from collections.abc import Iterator
from contextlib import contextmanager
from typing import Any

from .processes import last_to_be_killed, stop
from .xserver import StartError, start_xvfb, write_cookie

COOKIE_BYTES = 16
ACCEPTED = 1  # the first byte of the server's answer to a connection it lets in
SETTLING = 2.0  # for a server to see the last run's clients go and reset


@dataclasses.dataclass
class Server:
    """One kept server: its process, display, authority file and the cookie written there."""

    process: "subprocess.Popen[bytes]"
    display: str
    authority: str
    cookie: bytes

    def record(self) -> dict[str, Any]:
        """What the run that borrows it is given."""
        return {"display": self.display, "authority": self.authority,
                "pid": self.process.pid}


def answer(display: str, cookie: bytes, timeout: float) -> "int | None":
    """The first byte of the server's answer to a connection made with the cookie: 1 when it
    lets the connection in, 0 or 2 when it refuses; None when it does not answer (a
    connection that reaches the server while it resets is closed unanswered)."""
    name = b"MIT-MAGIC-COOKIE-1"

    def padded(field: bytes) -> bytes:
        return field + b"\0" * (-len(field) % 4)

    setup = struct.pack("<BxHHHHxx", ord("l"), 11, 0, len(name), len(cookie))
    setup += padded(name) + padded(cookie)
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.settimeout(timeout)
        try:
            connection.connect("/tmp/.X11-unix/X" + display.lstrip(":").split(".")[0])
            connection.sendall(setup)
            first = connection.recv(1)
        except OSError:
            return None
    return first[0] if first else None


class Servers:
    """Up to jobs servers of the size, started at once. lend() gives a free one (waiting a
    little for one being made fresh), or None, and takes it back after the run, to be made
    fresh beside the next build; close() stops them all."""

    def __init__(self, size: str, jobs: int, timeout: float) -> None:
        self.changed = threading.Condition()
        self.free: list[Server] = []
        self.freshening: list[threading.Thread] = []
        self.folder = tempfile.mkdtemp(prefix=f"quillby-snap-{os.getpid()}-servers-")
        try:
            for number in range(jobs):
                authority = os.path.join(self.folder, f"Xauthority{number}")
                try:
                    process, display = start_xvfb(size, timeout, authority=authority,
                                                  before_exec=last_to_be_killed,
                                                  resets=True)
                except StartError:
                    break  # the runs then start their own, and say why if they cannot
                with open(authority, "rb") as file:
                    cookie = file.read()[-COOKIE_BYTES:]
                self.free.append(Server(process, display, authority, cookie))
        except BaseException:
            self.close()
            raise

    @contextmanager
    def lend(self) -> Iterator["Server | None"]:
        with self.changed:
            self.changed.wait_for(lambda: self.free or not self.freshening, SETTLING)
            server = self.free.pop() if self.free else None
        try:
            yield server
        finally:
            if server is not None:
                with self.changed:
                    thread = threading.Thread(target=self._freshen, args=(server,))
                    self.freshening.append(thread)
                    thread.start()

    def _freshen(self, server: Server) -> None:
        kept = self.fresh(server)
        with self.changed:
            self.freshening.remove(threading.current_thread())
            kept = kept and bool(self.folder)
            if kept:
                self.free.append(server)
            self.changed.notify_all()
        if not kept:
            stop(server.process)

    def fresh(self, server: Server) -> bool:
        """Gives the server a new cookie; whether it has reset since, refusing the old."""
        if server.process.poll() is not None:
            return False
        old, server.cookie = server.cookie, os.urandom(COOKIE_BYTES)
        written = server.authority + ".new"
        write_cookie(written, server.cookie)
        os.replace(written, server.authority)
        # The last run's clients are gone, but the server may not have seen them go yet.
        deadline = time.monotonic() + SETTLING
        while server.process.poll() is None and time.monotonic() < deadline:
            told = answer(server.display, old, max(0.1, deadline - time.monotonic()))
            if told is not None and told != ACCEPTED:
                return True
            time.sleep(0.005)
        return False

    def close(self) -> None:
        with self.changed:
            folder, self.folder = self.folder, ""
            freshening = list(self.freshening)
        for thread in freshening:
            thread.join()
        with self.changed:
            servers, self.free = self.free, []
        for server in servers:
            stop(server.process)
        if folder:
            shutil.rmtree(folder, ignore_errors=True)

