"""A program's window on an X display, as the window manager and the player
meet it: what it tells the window manager, what it shows, and synthetic
input to it (xprop, xwininfo, wmctrl, xdotool and xwd, run in the session).
"""
import re
import time

from stoptest import design
from stoptest.pixels import Dump
from stoptest.waiting import wait_until

# _MOTIF_WM_HINTS: the frame that a window asks the window manager for.
FUNC_ALL, FUNC_RESIZE, FUNC_MINIMIZE, FUNC_MAXIMIZE, FUNC_CLOSE = 0x1, 0x2, 0x8, 0x10, 0x20
DECOR_ALL, DECOR_RESIZEH, DECOR_TITLE, DECOR_MINIMIZE, DECOR_MAXIMIZE = 0x1, 0x4, 0x8, 0x20, 0x40


def find_window(session, window_class, timeout=20):
    """The client window of `window_class` that the window manager lists as
    a client, once it is mapped. A compositor that draws title bars in a
    client of its own (mutter 44 and later) gives each frame the title of
    the window it frames, so a window titled STOP may well be that frame
    and not the program's."""
    def mapped():
        clients = session.output(["xprop", "-root", "_NET_CLIENT_LIST"]) or ""
        for window in re.findall(r"0x[0-9a-f]+", clients):
            said = session.output(["xprop", "-id", window, "WM_CLASS"]) or ""
            if '"%s"' % window_class in said and "Map State: IsViewable" in (
                    session.output(["xwininfo", "-id", window]) or ""):
                return Window(session, window)
        return None
    return wait_until("a mapped window of class %s" % window_class, mapped, timeout=timeout)


class Window:
    """One window: `id`, on the session's display."""

    def __init__(self, session, window_id):
        self.session = session
        self.id = window_id

    def property(self, name):
        return self.session.output(["xprop", "-id", self.id, name]) or ""

    def info(self):
        return self.session.output(["xwininfo", "-id", self.id]) or ""

    def size(self):
        """The client area's size, (width, height)."""
        info = self.info()
        return tuple(int(re.search(r"%s: +(\d+)" % what, info).group(1)) for what in ("Width", "Height"))

    def origin(self):
        """Where the client area lies on the screen."""
        info = self.info()
        return tuple(int(re.search(r"Absolute upper-left %s: +(-?\d+)" % axis, info).group(1)) for axis in "XY")

    def title(self):
        """The title, as the window manager reads it (_NET_WM_NAME)."""
        said = re.search(r'_NET_WM_NAME\(UTF8_STRING\) = "(.*)"', self.property("_NET_WM_NAME"))
        return said.group(1) if said else None

    def normal_hints(self):
        return self.property("WM_NORMAL_HINTS")

    def motif_hints(self):
        """(flags, functions, decorations) of _MOTIF_WM_HINTS."""
        values = self.property("_MOTIF_WM_HINTS").split("=")[-1].split(",")
        return tuple(int(v, 0) for v in values[:3])

    def icon_sizes(self):
        """The sizes of the icons that the window carries (_NET_WM_ICON)."""
        return sorted({int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", self.property("_NET_WM_ICON"))
                       if w == h})

    def allowed_actions(self):
        return set(re.findall(r"_NET_WM_ACTION_\w+", self.property("_NET_WM_ALLOWED_ACTIONS")))

    # ---- What the player does ----

    def activate(self):
        self.session.run(["xdotool", "windowactivate", "--sync", self.id])

    def click_at(self, x, y):
        self.session.run(["xdotool", "mousemove", "--window", self.id, str(x), str(y), "click", "1"])

    def click(self, name):
        """A click on the control that a screen reader calls `name`, where
        the design puts it."""
        self.click_at(*design.centre(name))

    def keys(self, *keys):
        """Keys typed into the window, each as xdotool names it; a number is
        a pause of that many seconds."""
        command = []
        for key in keys:
            if isinstance(key, (int, float)):
                command += ["sleep", "%.3f" % key]
            else:
                command += ["key", "--window", self.id, "--delay", "1", key]
        self.session.run(["xdotool"] + command)

    def drag(self, start, end, steps=2):
        """A press at `start`, on the screen, dragged to `end`."""
        (x0, y0), (x1, y1) = start, end
        moves = []
        for i in range(1, steps + 1):
            moves += ["mousemove", str(x0 + (x1 - x0) * i // steps), str(y0 + (y1 - y0) * i // steps)]
        self.session.run(["xdotool", "mousemove", str(x0), str(y0), "mousedown", "1"] + moves + ["mouseup", "1"])

    def resize(self, width, height):
        self.session.run(["xdotool", "windowsize", self.id, str(width), str(height)])

    def maximize(self):
        """Asks the window manager to maximize the window, and gives it a moment."""
        self.session.run(["wmctrl", "-i", "-r", self.id, "-b", "add,maximized_vert,maximized_horz"])
        time.sleep(0.5)

    def close(self):
        """The window manager's close request: its close box."""
        self.session.run(["wmctrl", "-i", "-c", self.id])

    # ---- What it shows ----

    def dump(self):
        """Its pixels, now."""
        done = self.session.run(["xwd", "-silent", "-id", self.id], text=False)
        if done.returncode != 0 or not done.stdout:
            raise RuntimeError("xwd could not dump the window %s: %s" % (self.id, done.stderr))
        return Dump(done.stdout)
