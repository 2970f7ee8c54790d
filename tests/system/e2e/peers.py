"""Plain TCP peers that stand on the other end of a program's connection and check the bytes."""

import os
import socket
import time

from desktop import STEP_TIMEOUT, Timeout


class Peer:
    """One connected socket; every wait is bounded."""

    def __init__(self, sock):
        self.sock = sock
        self.received = b""

    @classmethod
    def connect(cls, port, host="127.0.0.1"):
        return cls(socket.create_connection((host, port), timeout=STEP_TIMEOUT))

    def send(self, data):
        self.sock.sendall(data)

    def receive_exactly(self, expected, timeout=STEP_TIMEOUT):
        """Waits until `expected` has arrived after what was already taken, and takes it."""
        deadline = time.monotonic() + timeout
        while len(self.received) < len(expected):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise Timeout(f"peer received {self.received!r}, waiting for {expected!r}")
            self.sock.settimeout(remaining)
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not chunk:
                raise AssertionError(f"connection closed after {self.received!r}, waiting for {expected!r}")
            self.received += chunk
        taken, self.received = self.received[: len(expected)], self.received[len(expected):]
        if taken != expected or self.received:
            raise AssertionError(f"peer received {taken + self.received!r}, expected {expected!r}")

    def wait_closed(self, timeout=STEP_TIMEOUT):
        """Waits for the other end to close; bytes that arrive first are a failure."""
        self.sock.settimeout(timeout)
        try:
            chunk = self.sock.recv(65536)
        except socket.timeout:
            raise Timeout("the connection is still open") from None
        except ConnectionResetError:
            return
        if chunk:
            raise AssertionError(f"expected the connection to close, received {chunk!r}")

    def close(self):
        self.sock.close()


class Listener:
    """A listener on 127.0.0.1 at a port the system chooses, standing in for a server."""

    def __init__(self):
        self.sock = socket.create_server(("127.0.0.1", 0))
        self.port = self.sock.getsockname()[1]

    def accept(self, timeout=STEP_TIMEOUT):
        self.sock.settimeout(timeout)
        try:
            conn, _ = self.sock.accept()
        except socket.timeout:
            raise Timeout("no connection arrived") from None
        return Peer(conn)

    def close(self):
        self.sock.close()


def listening_port(pid):
    """The TCP port process `pid` listens on, read from /proc, or None while it listens on none."""
    inodes = set()
    fd_dir = f"/proc/{pid}/fd"
    try:
        for fd in os.listdir(fd_dir):
            try:
                target = os.readlink(f"{fd_dir}/{fd}")
            except OSError:
                continue
            if target.startswith("socket:["):
                inodes.add(target[8:-1])
    except FileNotFoundError:
        return None
    # A listener on both families is in the IPv6 table; one on IPv4 alone in the other.
    for table_path in ("/proc/net/tcp6", "/proc/net/tcp"):
        try:
            table = open(table_path)
        except FileNotFoundError:  # a system without IPv6 has no IPv6 table
            continue
        with table:
            next(table)
            for row in table:
                fields = row.split()
                local, state, inode = fields[1], fields[3], fields[9]
                if state == "0A" and inode in inodes:  # 0A: LISTEN
                    return int(local.split(":")[-1], 16)
    return None
