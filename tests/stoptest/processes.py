"""Processes that a fixture starts, owned from the moment each starts.

    with Processes(folder) as processes:
        server = processes.start(["Xvfb", ...], log="xvfb.log")
        ...
    # every process ended, the last started first, however far it got

Each process starts in a process group of its own, so that ending it ends
what it started in turn. A process that a fixture could not end (the test
run stopped under it) is ended by `end_every_process`, which the test
runner calls last.
"""
import contextlib
import os
import signal
import subprocess

# Every group started and not yet ended, across fixtures: the runner's last resort.
_running = []


def _end(process, grace=10):
    """Ends a process and its group: politely, then for good."""
    with contextlib.suppress(ProcessLookupError, PermissionError):
        os.killpg(process.pid, signal.SIGTERM)
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        with contextlib.suppress(ProcessLookupError, PermissionError):
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    # Helpers that the process left behind in its group.
    with contextlib.suppress(ProcessLookupError, PermissionError):
        os.killpg(process.pid, signal.SIGKILL)
    if process in _running:
        _running.remove(process)


def end_every_process():
    for process in reversed(list(_running)):
        _end(process, grace=2)


class Processes:
    """The processes of one fixture, their logs in `folder`."""

    def __init__(self, folder, env=None):
        self.folder = folder
        self.env = env
        self.started = []

    def start(self, command, log=None, env=None, grace=10, **popen):
        """Starts `command`, its output to the file `log` in the folder (or
        nowhere), and owns it. `grace`: how long it has to end when asked."""
        if log is not None:
            out = open(os.path.join(self.folder, log), "w")
            popen.setdefault("stdout", out)
            popen.setdefault("stderr", subprocess.STDOUT)
        else:
            popen.setdefault("stdout", subprocess.DEVNULL)
            popen.setdefault("stderr", subprocess.DEVNULL)
        popen.setdefault("stdin", subprocess.DEVNULL)
        try:
            process = subprocess.Popen(command, env=env if env is not None else self.env,
                                       start_new_session=True, **popen)
        finally:
            if log is not None:
                out.close()
        process.grace = grace
        self.started.append(process)
        _running.append(process)
        return process

    def log(self, name):
        """What the process that writes the log `name` has written so far."""
        try:
            with open(os.path.join(self.folder, name), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def end(self, process):
        _end(process, process.grace)

    def close(self):
        for process in reversed(self.started):
            _end(process, process.grace)
        self.started = []

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()
