"""The game's window in real desktop sessions: what it tells the window
manager, rounds played with synthetic input and ended both ways, GNOME's
own session, a dark theme, and a start with no display at all."""
import subprocess
import time
import unittest

from stoptest import design, x11
from stoptest.case import GameTestCase, program
from stoptest.waiting import wait_until

SIZE = design.SIZE


class WindowHints(GameTestCase):
    """What the window tells a real X11 window manager: a fixed size, a
    title, its own icon, and a close box without minimize or maximize."""

    @classmethod
    def setUpClass(cls):
        session = cls.open_session("x11")
        cls.window = cls.start_game(session).window()

    def test_aFixedSizeThatTheWindowSystemPlaces(self):
        hints = self.window.normal_hints()
        self.assertIn("minimum size: %d by %d" % SIZE, hints)
        self.assertIn("maximum size: %d by %d" % SIZE, hints)
        self.assertNotIn("location", hints, "the window system chooses the position")

    def test_itsOwnIconAndTitle(self):
        self.assertLessEqual({16, 32, 48, 64}, set(self.window.icon_sizes()))
        self.assertEqual(self.window.title(), design.TITLE)

    def test_aCloseBoxOnly(self):
        flags, functions, decorations = self.window.motif_hints()
        with self.subTest("functions and decorations are both given"):
            self.assertEqual(flags & 0x3, 3)
        with self.subTest("a close function"):
            self.assertTrue(functions & x11.FUNC_CLOSE)
        with self.subTest("no minimize or maximize function"):
            self.assertFalse(functions & (x11.FUNC_ALL | x11.FUNC_MINIMIZE | x11.FUNC_MAXIMIZE))
        with self.subTest("a title bar"):
            self.assertTrue(decorations & x11.DECOR_TITLE)
        with self.subTest("no minimize or maximize button"):
            self.assertFalse(decorations & (x11.DECOR_ALL | x11.DECOR_MINIMIZE | x11.DECOR_MAXIMIZE))

    def test_theWindowManagerHoldsItsSize(self):
        self.assertEqual(self.window.size(), SIZE, "as it opens")
        # Dragging the frame's bottom-right corner, or asking to maximize it, changes nothing.
        x, y = self.window.origin()
        corner = (x + SIZE[0] + 2, y + SIZE[1] + 2)
        self.window.drag(corner, (corner[0] + 100, corner[1] + 100))
        self.assertEqual(self.window.size(), SIZE, "after dragging the frame's corner")
        self.window.maximize()
        self.assertEqual(self.window.size(), SIZE, "after a maximize request")


class PlayedAndEnded(GameTestCase):
    """The real program on a virtual X server with a window manager: a round
    played with synthetic X input, ended once by QUIT and once by the window
    manager's close request. Each time the process exits with status 0 and
    leaves nothing running."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session("x11")

    def test_aRoundEndedByQuit(self):
        game = self.play(self.session)
        self.assertPlaysARound(game.window())
        game.window().click("QUIT")
        self.assertEndsCleanly(game, "QUIT")

    def test_aRoundEndedByTheCloseBox(self):
        game = self.play(self.session)
        self.assertPlaysARound(game.window())
        game.window().close()
        self.assertEndsCleanly(game, "the close box")


class WithoutADisplay(unittest.TestCase):
    """Started with no display of either kind named, as from a text console
    or a remote shell without X forwarding, the game says so in one line and
    exits with status 1, without the toolkit's abort."""

    def test_oneLineAndStatusOne(self):
        done = subprocess.run([program()], env={"HOME": "/nonexistent", "PATH": "/usr/bin:/bin"},
                              capture_output=True, text=True, timeout=30)
        said = done.stdout + done.stderr
        self.assertEqual(done.returncode, 1, said)
        self.assertEqual(len(said.splitlines()), 1, said)
        self.assertIn("no display", said)


class OnAGnomeSession(GameTestCase):
    """The game on GNOME's own compositor, started as it is from a GNOME
    Wayland session: WAYLAND_DISPLAY, DISPLAY for the session's Xwayland, a
    session bus, Qt's Wayland plugin installed, and no QT_QPA_PLATFORM. The
    window must be the one it is under X11: a close box only, a size that
    cannot change, a round that plays, and QUIT or the close box ending it
    with status 0. A QT_QPA_PLATFORM that the user set still wins."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session("gnome")
        cls.game = cls.start_game(cls.session)
        cls.window = cls.game.window()

    def test_throughX11NotAsANativeWaylandWindow(self):
        maps = self.game.maps()
        self.assertIn("platforms/libqxcb", maps)
        self.assertNotIn("platforms/libqwayland", maps)

    def test_itsOwnIconForTheTaskBar(self):
        self.assertLessEqual({16, 32, 48, 64}, set(self.window.icon_sizes()))

    def test_closedAndMovedButNeverResized(self):
        actions = self.window.allowed_actions()
        self.assertLessEqual({"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MOVE"}, actions)
        self.assertFalse(actions & {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                    "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE",
                                    "_NET_WM_ACTION_FULLSCREEN"}, actions)
        self.assertEqual(self.window.size(), SIZE, "as it opens")
        self.window.resize(700, 600)
        self.window.maximize()
        self.assertEqual(self.window.size(), SIZE, "after asking for another size and for maximizing")

    def test_aRoundEndedByQuit(self):
        self.assertPlaysARound(self.window)
        self.window.click("QUIT")
        self.assertEndsCleanly(self.game, "QUIT")

    def test_aRoundEndedByTheCloseBox(self):
        game = self.play(self.session)
        self.assertPlaysARound(game.window())
        game.window().close()
        self.assertEndsCleanly(game, "the close box")

    def test_theUsersOwnPlatformStillWins(self):
        game = self.play(self.session, env={"QT_QPA_PLATFORM": "wayland"})
        self.wait_until("a native Wayland window", lambda: "platforms/libqwayland" in game.maps())
        self.assertNotIn("platforms/libqxcb", game.maps(), "an X11 window too")


class UnderADarkTheme(GameTestCase):
    """The game under a dark desktop theme, as a GNOME user gets it: Qt's GTK
    platform theme with GTK_THEME=Adwaita:dark. The buttons follow the
    theme; the labels keep their fixed light backgrounds, so their text must
    stay dark enough to read there: at least 4.5:1 (WCAG AA) for the verdict
    and every caption."""

    @classmethod
    def setUpClass(cls):
        session = cls.open_session("x11")
        game = cls.start_game(session, env={"QT_QPA_PLATFORMTHEME": "gtk3", "GTK_THEME": "Adwaita:dark"})
        window = game.window()
        window.click("STOP 3")  # before any round: a verdict to read
        wait_until("a verdict", lambda: window.dump().ink(design.inside("結果")) > 0, 5)
        time.sleep(0.3)
        cls.dump = window.dump()

    def test_theDarkThemeIsInForce(self):
        # QUIT's face is dark, not the light default: read on a band of its
        # face above its text, clear of its frame.
        x, y, w, _ = design.rect("QUIT")
        contrast = self.dump.contrast((x + 14, y + 12, w - 29, 4), "000000")
        self.assertLessEqual(contrast, 3, "QUIT's face against black")

    def test_theVerdictAndEveryCaptionRead(self):
        with self.subTest("the verdict, on white"):
            self.assertGreaterEqual(self.dump.contrast(design.inside("結果"), "ffffff"), 4.5)
        for label, caption in zip(("Label2", "Label3", "Label4", "Label5", "Label6"), design.CAPTIONS):
            with self.subTest("the caption %s, on pale yellow" % caption):
                self.assertGreaterEqual(self.dump.contrast(design.rect(label), "ffffc0"), 4.5)

