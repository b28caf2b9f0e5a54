"""Orca, the screen reader, in a session, with its debug file as the record
of every line that it speaks.

    with Orca(session) as orca:
        before = orca.lines()
        ...
        orca.wait_to_say("STOP 1", after=before)

Orca runs once a user, machine-wide: one started beside another (the
user's own, another test's) ends at once, and one started with --replace
ends the other. So it runs in a PID namespace of its own, where it sees no
other; the buses, the display and the files that it uses are the session's
all the same. It speaks to no speech server here; what it would say is in
its debug file all the same. Without braille, it waits for no braille
display. The debug file is written on a terminal of its own, which takes
each line as it comes (a file would wait for whole blocks), and recorded
from there.

Orca has started once it waits for events (Orca 43 says "Starting
registry", 48 "Starting Atspi main event loop"), not as soon as it says
"Screen reader on": a window that opens in between is one that it finds for
itself as it starts, not one that it sees appear, and it names neither the
window nor its focus.
"""
import os
import re
import signal
import subprocess
import time

from stoptest.waiting import Timeout, wait_until

STARTED = ("ORCA: Starting registry", "ORCA: Starting Atspi main event loop")
# What Orca's record says of how it followed the desktop: each application
# that arrived, each window and focus event, which window it took as the
# active one and which events it dropped, and what it spoke.
STORY = re.compile(r"EVENT MANAGER: object:children-changed:add for \[desktop frame"
                   r"|EVENT MANAGER: (window:[a-z]+|object:state-changed:(active|focused)|focus:) for "
                   r"|active window|Ignoring event|SPEECH OUTPUT")


class Orca:
    """Orca in `session`, started as the context opens (it may take two
    minutes on a loaded machine), ended with everything it started as the
    context closes."""

    def __init__(self, session, start_timeout=120):
        self.session = session
        self.record = os.path.join(session.folder, "orca.debug")
        self.start_timeout = start_timeout
        self.namespace = None

    def __enter__(self):
        as_user = [] if os.geteuid() == 0 else ["--map-current-user"]
        # The namespace's first process is a shell, which reaps every process
        # left to it as the first process must (script would spin on them).
        # Its /proc, where pgrep looks, is the namespace's own, mounted in a
        # copy of the machine's mounts: propagation is left as it is, which a
        # chroot, whose root is no mount, needs; the new /proc is private all
        # the same. Python's fault handler prints where each of Orca's
        # threads is when it is sent SIGABRT, to the record (see `stuck`).
        # unshare ignores SIGTERM while it waits for the namespace, and
        # passes nothing on: only its own end, by SIGKILL, ends what runs
        # there (--kill-child); so it has no time to end politely.
        self.namespace = self.session.start(
            ["unshare"] + as_user + ["--pid", "--mount-proc", "--propagation", "unchanged", "--kill-child",
                                     "bash", "-c", 'script -qfec "exec orca --debug-file=/dev/tty --disable=braille" '
                                     '"$1" & wait', "_", self.record],
            env={"PYTHONFAULTHANDLER": "1"}, grace=0)
        try:
            wait_until("Orca to start", lambda: any(s in self.text() for s in STARTED) or self.ended(),
                       timeout=self.start_timeout)
            if self.ended():
                raise RuntimeError("Orca ended as it started: %s" % self.text()[-1000:])
        except BaseException as failure:
            self.stuck(failure)
            self.__exit__()
            raise
        return self

    def __exit__(self, *_):
        if self.namespace is not None:
            self.session.processes.end(self.namespace)
            self.namespace = None

    def ended(self):
        return self.namespace.poll() is not None

    def text(self):
        try:
            with open(self.record, "rb") as f:
                return f.read().decode(errors="replace").replace("\r", "")
        except FileNotFoundError:
            return ""

    def lines(self):
        """Every line that Orca has spoken so far."""
        spoken = []
        for line in self.text().splitlines():
            if "SPEECH OUTPUT: " in line:
                spoken.append(re.sub(r"' *\{.*$", "", line.rsplit("SPEECH OUTPUT: '", 1)[-1]))
        return spoken

    def said_since(self, before):
        """The lines spoken after the first `before` lines, as a list."""
        return self.lines()[len(before) if isinstance(before, list) else before:]

    def says(self, texts, before=0):
        """Whether Orca has spoken a line holding one of `texts` after the
        first `before` lines (a number, or the lines as they stood)."""
        texts = [texts] if isinstance(texts, str) else texts
        return any(text in line for line in self.said_since(before) for text in texts)

    def story(self, last=60):
        """How Orca followed the desktop, each event once (Orca 48 says each
        again with its priority)."""
        told = [line[:240] for line in self.text().splitlines()
                if STORY.search(line) and "has priority level" not in line]
        return told[-last:]

    def wait_to_say(self, texts, before=0, timeout=30):
        """Waits until Orca speaks a line holding one of `texts` after the
        first `before` lines. A failure says what Orca spoke instead, what it
        was told and what it made of it, and what it was doing when it fell
        silent."""
        try:
            wait_until("Orca to say %s" % " or ".join(map(repr, [texts] if isinstance(texts, str) else texts)),
                       lambda: self.says(texts, before), timeout=timeout)
        except Timeout as failure:
            lines = self.text().splitlines()
            raise Timeout("%s\nOrca spoke: %s\nOrca saw:\n  %s\nOrca's last words:\n  %s" % (
                failure, self.said_since(before), "\n  ".join(self.story()), "\n  ".join(lines[-6:]))) from None

    def wait_quiet(self, seconds=1.0, timeout=30):
        """Waits until Orca has spoken nothing new for `seconds`: done with
        what it had to say, as a player waits before pressing its keys."""
        heard = {"count": len(self.lines()), "since": time.monotonic()}

        def quiet():
            count = len(self.lines())
            if count != heard["count"]:
                heard.update(count=count, since=time.monotonic())
            return time.monotonic() - heard["since"] >= seconds
        wait_until("Orca to fall quiet for %g s" % seconds, quiet, timeout, seen=lambda: self.lines()[-5:])

    def stuck(self, failure):
        """Where an Orca that did not start stands: its record, whether the
        display that it opens on answers, each process of its namespace with
        what it waits on and the processor time it has had, and where Orca
        itself is in its code. Printed for the log."""
        said = ["Orca did not start (%s); it said: %s" % (failure, self.text().splitlines()[-5:])]
        display = self.session.run(["xdpyinfo"], timeout=5) if "DISPLAY" in self.session.env else None
        said.append("the display %s %s" % (self.session.env.get("DISPLAY"),
                                           "answers" if display and display.returncode == 0 else "does not answer"))
        table = subprocess.run(["ps", "-e", "-o", "pid,ppid,stat,wchan:24,etime,time,args"],
                               capture_output=True, text=True).stdout.splitlines()
        parents = {int(line.split()[0]): int(line.split()[1]) for line in table[1:]}
        mine = [table[0]]
        orca = None
        for line in table[1:]:
            pid = int(line.split()[0])
            while pid in parents and pid != self.namespace.pid:
                pid = parents[pid]
            if pid == self.namespace.pid:
                mine.append(line)
                if orca is None and re.search(r"python3 .*orca --debug-file", line):
                    orca = int(line.split()[0])
        said += mine
        if orca:
            try:
                os.kill(orca, signal.SIGABRT)
                time.sleep(2)
                said += ["where Orca was:"] + self.text().splitlines()[-40:]
            except ProcessLookupError:
                pass
        print("\n".join(said), flush=True)
