"""The virtual X servers grade keeps for its runs, one for each job, each lent to one run at a
time. A server is lent again only once it is as good as fresh: when its last client leaves,
an X server resets (all windows, properties, selections, grabs, atoms, access control and
input state go) and reads its authority file again at the next connection. Once the last
run's connections are closed, the server is given a new cookie; a connection with it, kept
open until the next run has its own (so that the server does not reset again for nothing),
must be let in, and one with the last run's cookie refused, which only a reset since the new
cookie was written brings about. A server that still holds a connection, lets the old cookie
in, does not answer or has died is stopped, not lent again; the run then starts a server of
its own, as a run always may."""

import dataclasses
import os
import shutil
import socket
import subprocess
import tempfile
import threading
import time
from collections.abc import Iterator
from contextlib import contextmanager
from typing import Any

from .processes import last_to_be_killed, stop
from .xserver import (COOKIE_BYTES, COOKIE_NAME, StartError, setup_request, socket_path,
                      start_xvfb, write_cookie)

ACCEPTED = 1  # the first byte of the server's answer to a connection it lets in
SETTLING = 2.0  # for a server to see the last run's clients go and reset


@dataclasses.dataclass
class Server:
    """One kept server: its process, display, authority file and the cookie written there."""

    process: "subprocess.Popen[bytes]"
    display: str
    authority: str
    cookie: bytes
    listening: int  # the server's sockets with no client connected: those it listens on
    # The connection that holds the server fresh for the next run, which closes it.
    keeper: "socket.socket | None" = None

    def let_go(self) -> None:
        """Closes the tool's own end of the keeper, once handed to the run or not needed."""
        if self.keeper is not None:
            self.keeper.close()
            self.keeper = None

    def record(self) -> dict[str, Any]:
        """What the run that borrows it is given."""
        return {"display": self.display, "authority": self.authority,
                "pid": self.process.pid}


def sockets(pid: int) -> "int | None":
    """How many sockets the process has open; None once it is gone."""
    try:
        descriptors = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return None
    count = 0
    for descriptor in descriptors:
        try:
            count += os.readlink(f"/proc/{pid}/fd/{descriptor}").startswith("socket:")
        except OSError:
            pass  # closed since the listing
    return count


def connect(display: str, cookie: bytes,
            timeout: float) -> "tuple[int | None, socket.socket | None]":
    """A connection made with the cookie, and the first byte of the server's answer: 1 when
    it lets the connection in (which is then open), 0 or 2 when it refuses; None, and no
    connection, when it does not answer."""
    connection = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        connection.settimeout(timeout)
        connection.connect(socket_path(display))
        connection.sendall(setup_request(COOKIE_NAME, cookie))
        first = connection.recv(1)
    except OSError:
        first = b""
    if first and first[0] == ACCEPTED:
        return ACCEPTED, connection
    connection.close()
    return (first[0] if first else None), None


def answer(display: str, cookie: bytes, timeout: float) -> "int | None":
    """The first byte of the server's answer to a connection made with the cookie, which is
    then closed: 1 let in, 0 or 2 refused, None no answer."""
    told, connection = connect(display, cookie, timeout)
    if connection is not None:
        connection.close()
    return told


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
                listening = sockets(process.pid)
                if listening is None:
                    stop(process)
                    break
                self.free.append(Server(process, display, authority, cookie, listening))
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
                server.let_go()
                with self.changed:
                    thread = threading.Thread(target=self._freshen, args=(server,))
                    self.freshening.append(thread)
                    thread.start()

    def _freshen(self, server: Server) -> None:
        kept = self.fresh(server)
        with self.changed:
            kept = kept and bool(self.folder)
            if kept:
                self.free.append(server)
        if not kept:
            server.let_go()
            stop(server.process)
        # Only now: close() waits for the server to be kept or stopped.
        with self.changed:
            self.freshening.remove(threading.current_thread())
            self.changed.notify_all()

    def fresh(self, server: Server) -> bool:
        """Gives the server a new cookie, once the last run's connections are closed; whether
        it has reset since, letting in a keeper with the new and refusing the old."""
        deadline = time.monotonic() + SETTLING
        while (sockets(server.process.pid) or 0) > server.listening:
            if time.monotonic() > deadline:
                return False
            time.sleep(0.005)
        if server.process.poll() is not None:
            return False
        old, server.cookie = server.cookie, os.urandom(COOKIE_BYTES)
        written = server.authority + ".new"
        write_cookie(written, server.cookie)
        os.replace(written, server.authority)
        while server.process.poll() is None and time.monotonic() < deadline:
            left = max(0.1, deadline - time.monotonic())
            told, server.keeper = connect(server.display, server.cookie, left)
            if server.keeper is not None and answer(server.display, old, left) in (0, 2):
                return True
            # No reset yet: the last run kept resources past its end (RetainPermanent) or let
            # every client in (access control off), or the server was resetting and closed
            # the connection unanswered. Connections that end as its only clients reset it.
            server.let_go()
            if told is not None and told != ACCEPTED:
                answer(server.display, old, left)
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
            server.let_go()
            stop(server.process)
        if folder:
            shutil.rmtree(folder, ignore_errors=True)

