"""Desktop sessions of the test's own, as users log into them, for the tests
of the real program:

    with sessions.desktop("x11", accessibility=True) as session:
        game = session.start([program])

    x11        a virtual X server (Xvfb) with a window manager (IceWM)
    gnome      GNOME's compositor (mutter, headless): a Wayland session with
               its Xwayland and a session bus, as GNOME runs it
    wayland    a Wayland compositor with no X server at all (weston)

`bus` adds a D-Bus session bus, as every desktop session has one (GNOME's
has its own); `accessibility` the accessibility bus that screen readers
read. Each session has a runtime folder and a home of its own, and an
environment that holds only what it started: nothing of the caller's own
desktop reaches the program. Everything it started is ended as it closes.
"""
import contextlib
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile

from stoptest.processes import Processes
from stoptest.waiting import wait_until

# What a caller's own desktop session sets, which a test's session does not.
DESKTOP_VARIABLES = (
    "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP",
    "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME",
    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "GTK_THEME",
)
SCREEN = (1024, 768)


class Session:
    """One session: its folders, its environment (`env`), its processes."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="stop-session-")
        os.chmod(self.folder, 0o700)
        self.home = tempfile.mkdtemp(prefix="stop-home-")
        self.env = {k: v for k, v in os.environ.items() if k not in DESKTOP_VARIABLES}
        self.env.update(XDG_RUNTIME_DIR=self.folder, HOME=self.home)
        self.processes = Processes(self.folder)
        self.accessibility_address = None

    def environment(self, changes=None):
        """The session's environment, changed by `changes`: a name with None
        is left out."""
        env = dict(self.env)
        for name, value in (changes or {}).items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        return env

    def start(self, command, log=None, env=None, **popen):
        """Starts a program in the session, owned by it."""
        return self.processes.start(command, log=log, env=self.environment(env), **popen)

    def run(self, command, env=None, timeout=30, **options):
        """Runs a program in the session to its end: its CompletedProcess,
        with its output as text."""
        options.setdefault("capture_output", True)
        options.setdefault("text", True)
        return subprocess.run(command, env=self.environment(env), timeout=timeout, **options)

    def output(self, command, env=None):
        """What a program run in the session prints, or None where it fails."""
        done = self.run(command, env=env)
        return done.stdout if done.returncode == 0 else None

    def close(self):
        self.processes.close()
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)

    # ---- The kinds of session ----

    def x11(self):
        """A virtual X server with a window manager. The server takes a
        display number that no other X server on the machine listens on, and
        says which once it listens (-displayfd): it tries each number until
        it can listen on both of its sockets, the socket file, which is this
        root's, and the abstract socket, which X clients try first and which
        is the machine's, shared with every root on it (a Debian 13 root's
        tests run beside this one's). A number chosen by its lock file alone
        could be another root's server, whose display the test would then
        drive. -noreset: the server would otherwise reset whenever its last
        client leaves, and turn away the next while it does."""
        read, write = os.pipe()
        try:
            self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN,
                        "-nolisten", "tcp", "-noreset"], log="xvfb.log", pass_fds=(write,))
        finally:
            os.close(write)
        with os.fdopen(read) as said:
            ready = select.select([said], [], [], 30)[0]
            number = said.readline().strip() if ready else ""
        if not number.isdigit():
            raise RuntimeError("no virtual X server would start: %s" % self.processes.log("xvfb.log"))
        self.env["DISPLAY"] = ":" + number
        self.start(["icewm"], log="icewm.log")
        wait_until("the window manager", lambda: self.output(["wmctrl", "-m"]) is not None,
                   seen=lambda: self.processes.log("icewm.log"))

    def session_bus(self):
        """A D-Bus session bus, as every desktop session has."""
        read, write = os.pipe()
        try:
            self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=%d" % write],
                       log="dbus.log", pass_fds=(write,))
        finally:
            os.close(write)
        with os.fdopen(read) as said:
            ready = select.select([said], [], [], 30)[0]
            address = said.readline().strip() if ready else ""
        if not address:
            raise RuntimeError("no session bus would start: %s" % self.processes.log("dbus.log"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def gnome(self):
        """GNOME's compositor, headless, with its Xwayland and the session
        bus it runs on."""
        self.session_bus()
        socket = "stop-test-%d" % os.getpid()
        self.start(["mutter", "--headless", "--wayland", "--virtual-monitor", "%dx%d" % SCREEN,
                    "--wayland-display", socket], log="mutter.log")
        # mutter names the X display that its Xwayland serves, and puts the
        # key to it in the runtime folder.
        said = wait_until("mutter's Xwayland", lambda: re.search(
            r"Using public X11 display (:\d+)", self.processes.log("mutter.log")),
            seen=lambda: self.processes.log("mutter.log")[-2000:])
        keys = [n for n in os.listdir(self.folder) if n.startswith(".mutter-Xwaylandauth.")]
        self.env.update(WAYLAND_DISPLAY=socket, XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME",
                        DISPLAY=said.group(1))
        if keys:
            self.env["XAUTHORITY"] = os.path.join(self.folder, keys[0])
        wait_until("mutter's Wayland socket", lambda: os.path.exists(os.path.join(self.folder, socket)))
        wait_until("mutter's X display", lambda: self.output(["xdpyinfo"]) is not None)

    def weston(self):
        """A Wayland compositor with no X server at all."""
        socket = "stop-test-%d" % os.getpid()
        self.start(["weston", "--backend=headless-backend.so", "--socket=" + socket, "--idle-time=0"],
                   log="weston.log")
        self.env.update(WAYLAND_DISPLAY=socket, XDG_SESSION_TYPE="wayland")
        wait_until("weston's Wayland socket", lambda: os.path.exists(os.path.join(self.folder, socket)),
                   seen=lambda: self.processes.log("weston.log")[-2000:])

    def accessibility_bus(self):
        """The accessibility bus that screen readers read, on the session's
        bus. The toolkit then talks to it whether or not a screen reader has
        asked for it yet (QT_LINUX_ACCESSIBILITY_ALWAYS_ON)."""
        self.start(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], log="at-spi.log")
        self.accessibility_address = wait_until("the accessibility bus's address", self.ask_accessibility_address)
        self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"

    def ask_accessibility_address(self):
        said = self.output(["dbus-send", "--session", "--print-reply=literal", "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.a11y.Bus.GetAddress"])
        return said.strip() if said else None

    def held_accessibility_address(self):
        """A session bus of its own for the programs started after this,
        where the desktop's accessibility service is slow to say where the
        accessibility bus is (stoptest.heldbus): as on a busy machine, a
        program joins the bus late. Call it once the accessibility bus and
        whatever should stay on the session's own bus (Orca) have started."""
        return HeldAddress(self)


class HeldAddress:
    """The stand-in for the desktop's accessibility service, on a bus of its
    own for what starts from now on: `asked` says whether the address has
    been asked for, `release` lets the answer go."""

    def __init__(self, session):
        self.session = session
        address = session.accessibility_address
        if not address:
            raise RuntimeError("the accessibility bus comes first")
        session.session_bus()
        here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        self.process = session.start([sys.executable, "-m", "stoptest.heldbus", address], log="heldbus.log",
                                     env={"PYTHONPATH": here})
        wait_until("the stand-in for the accessibility service",
                   lambda: "ready" in session.processes.log("heldbus.log").split(),
                   seen=lambda: session.processes.log("heldbus.log"))

    def asked(self):
        return "asked" in self.session.processes.log("heldbus.log").split()

    def release(self):
        os.kill(self.process.pid, signal.SIGUSR1)


KINDS = {"x11": Session.x11, "gnome": Session.gnome, "wayland": Session.weston}


@contextlib.contextmanager
def desktop(kind, bus=False, accessibility=False):
    """A session of `kind` (x11, gnome, wayland), with a session bus and the
    accessibility bus where asked; ended however far it got."""
    session = Session()
    try:
        KINDS[kind](session)
        if (bus or accessibility) and "DBUS_SESSION_BUS_ADDRESS" not in session.env:
            session.session_bus()
        if accessibility:
            session.accessibility_bus()
        yield session
    finally:
        session.close()
