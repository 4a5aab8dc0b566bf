"""An X server without BIG-REQUESTS, for the tests: a proxy in front of a real server that
passes every byte through unchanged, except that the server's answer to "is BIG-REQUESTS
there?" says no. Xvfb cannot turn that extension off itself. Clients connect to the proxy's
display; each connection is relayed by two threads until either side closes."""

import os
import socket
import struct
import threading

SOCKET_DIRECTORY = "/tmp/.X11-unix"
QUERY_EXTENSION = 98
HIDDEN = b"BIG-REQUESTS"


def _read_exactly(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def _padded(length):
    return (length + 3) & ~3


class _Relay:
    """One client's connection: requests counted on the way in, replies patched on the way
    out."""

    def __init__(self, client, server):
        self.client = client
        self.server = server
        self.order = "<"
        self.hidden = set()
        self.lock = threading.Lock()

    def requests(self):
        setup = _read_exactly(self.client, 12)
        self.order = "<" if setup[0:1] == b"l" else ">"
        name_length, data_length = struct.unpack(self.order + "HH", setup[6:10])
        setup += _read_exactly(self.client, _padded(name_length) + _padded(data_length))
        self.server.sendall(setup)
        sequence = 0
        while True:
            header = _read_exactly(self.client, 4)
            length = struct.unpack(self.order + "H", header[2:4])[0]
            if length == 0:
                extended = _read_exactly(self.client, 4)
                header += extended
                body = _read_exactly(self.client,
                                     4 * struct.unpack(self.order + "I", extended)[0] - 8)
            else:
                body = _read_exactly(self.client, 4 * length - 4)
            sequence = (sequence + 1) & 0xFFFF
            if header[0] == QUERY_EXTENSION:
                name_length = struct.unpack(self.order + "H", body[0:2])[0]
                if body[4:4 + name_length] == HIDDEN:
                    with self.lock:
                        self.hidden.add(sequence)
            self.server.sendall(header + body)

    def replies(self):
        header = _read_exactly(self.server, 8)
        order = self.order
        additional = struct.unpack(order + "H", header[6:8])[0]
        self.client.sendall(header + _read_exactly(self.server, 4 * additional))
        while True:
            message = bytearray(_read_exactly(self.server, 32))
            kind = message[0] & 0x7F
            if kind == 1 or kind == 35:
                extra = 4 * struct.unpack(order + "I", bytes(message[4:8]))[0]
                if extra:
                    message += _read_exactly(self.server, extra)
            if message[0] == 1:
                sequence = struct.unpack(order + "H", bytes(message[2:4]))[0]
                with self.lock:
                    if sequence in self.hidden:
                        self.hidden.discard(sequence)
                        message[8] = 0
            self.client.sendall(bytes(message))

    def run(self, part):
        try:
            part()
        except (EOFError, OSError):
            pass
        finally:
            for end in (self.client, self.server):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass


class NoBigRequestsProxy:
    """Listens as display :number, relaying to the server of the real display name (":N")."""

    def __init__(self, real_display):
        self.target = os.path.join(SOCKET_DIRECTORY, "X" + real_display.lstrip(":").split(".")[0])
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(400, 500):
            # The lock file reserves the number, as an X server's does, so that no server
            # started meanwhile takes it.
            lock = "/tmp/.X%d-lock" % number
            try:
                descriptor = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
            except OSError:
                continue
            os.write(descriptor, b"%10d\n" % os.getpid())
            os.close(descriptor)
            path = os.path.join(SOCKET_DIRECTORY, "X%d" % number)
            try:
                if os.path.exists(path):
                    raise OSError
                self.listener.bind(path)
            except OSError:
                os.unlink(lock)
                continue
            self.lock = lock
            self.path = path
            self.display = ":%d" % number
            break
        else:
            raise RuntimeError("no free display number for the proxy")
        self.listener.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                server.connect(self.target)
            except OSError:
                client.close()
                continue
            relay = _Relay(client, server)
            threading.Thread(target=relay.run, args=(relay.requests,), daemon=True).start()
            threading.Thread(target=relay.run, args=(relay.replies,), daemon=True).start()

    def close(self):
        self.listener.close()
        for path in (self.path, self.lock):
            try:
                os.unlink(path)
            except OSError:
                pass
