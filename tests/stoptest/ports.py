"""Ports on 127.0.0.1 for the servers that the tests start: one that is free,
and the wait for a server that is starting to take connections on its own.

    port = free_port()
    process = subprocess.Popen(["nginx", ...])
    listening("nginx", port, process, lambda: what_it_said)
"""
import socket

from stoptest.waiting import wait_until


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(what, port, process, said, timeout=10):
    """Waits until `process`, the server `what` as it starts, takes
    connections on `port`. Where it ends first, a RuntimeError with what it
    said (`said()`, asked only then)."""
    def taking():
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return True
        if process.poll() is not None:
            raise RuntimeError("%s did not start: %s" % (what, said()))
        return False
    wait_until("%s to take connections on port %d" % (what, port), taking, timeout, poll=0.05)
