"""The game as a screen reader meets it, in a real session with a session
bus and the accessibility bus: the roles and names of its window and
controls, and a round played only through the buttons' accessible actions,
with the verdict read back from the result label. QUIT, pressed the same
way, ends the game with exit status 0.

Under X11 (a virtual X server with a window manager); on Wayland (a
compositor with no X server, where the game opens a native Wayland window);
and on a GNOME session, where the toolkit loads GTK for the desktop's theme:
the screen reader still finds one game."""
import time

from stoptest import accessibility, design
from stoptest.accessibility import BUTTON, FRAME, IMAGE, LABEL, NOTIFICATION
from stoptest.case import GameTestCase
from stoptest.waiting import wait_until

APP_NAME = "stop-game"
# Role and name of every control of the window, in no particular order. The
# result label is a notification, which a screen reader speaks unasked.
EVERY_CONTROL = sorted(
    [(BUTTON, name) for name in design.BUTTONS]
    + [(IMAGE, "リール %d" % reel) for reel in (1, 2, 3)]
    + [(NOTIFICATION, "結果")]
    + [(LABEL, caption) for caption in design.CAPTIONS]
    + [(IMAGE, caption) for caption in design.CAPTIONS]
)


class AccessibilityTree(GameTestCase):
    """The tests of each kind of session. `kind` is the session's, `loads`
    what the toolkit loads there."""
    kind = loads = None

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(cls.kind, accessibility=True)
        cls.game = cls.start_game(cls.session)
        cls.bus = accessibility.Bus(cls.session.accessibility_address)
        cls.addClassCleanup(cls.bus.close)

        # The window joins the bus as it is shown and is named a moment later.
        def window_shown():
            return any(w.name == design.TITLE for app in cls.bus.applications(APP_NAME) for w in app.children())
        wait_until("the game's window on the accessibility bus", window_shown, 30)
        cls.apps = cls.bus.applications(APP_NAME)
        cls.window = cls.apps[0].children()[0]
        cls.controls = cls.window.children()

    def control(self, role, name):
        return next(c for c in self.controls if c.role == role and c.name == name)

    def faces(self):
        return [self.control(IMAGE, "リール %d" % reel).description for reel in (1, 2, 3)]

    def test_theToolkitLoadsWhatTheSessionAsks(self):
        self.assertIn(self.loads, self.game.maps())

    def test_oneGameWithOneWindow(self):
        # A screen reader lists applications by name: one game, not a second,
        # empty one from a toolkit that the game loaded only for its theme,
        # which has joined the bus by the time the window shows.
        self.assertEqual(len(self.apps), 1, [app.described() for app in self.apps])
        windows = self.apps[0].children()
        self.assertEqual([(w.role, w.name) for w in windows], [(FRAME, design.TITLE)], self.apps[0].described())

    def test_everyControlWithItsRoleAndName(self):
        self.assertEqual(sorted((c.role, c.name) for c in self.controls), EVERY_CONTROL, self.window.described())

    def test_theFacesOpenOnTheSecondSonTheDaughterAndTheEldestSon(self):
        self.assertEqual(self.faces(), [design.CAPTIONS[0], design.CAPTIONS[2], design.CAPTIONS[4]])
        result = self.control(NOTIFICATION, "結果")
        self.assertEqual((result.description, result.text()), ("", ""), "a verdict before any round")

    def test_stop3BeforeAnyRoundAsksForAnotherTry(self):
        # Before any round the faces show three different pictures.
        self.control(BUTTON, "STOP 3").press()
        result = self.control(NOTIFICATION, "結果")
        wait_until("the verdict %r" % design.TRY_AGAIN, lambda: result.description == design.TRY_AGAIN, 20,
                   seen=lambda: result.description)

    def test_aRoundThroughTheButtonsActions(self):
        self.control(BUTTON, "スタート").press()
        wait_until("reel 3 to leave 長男", lambda: self.faces()[2] != design.CAPTIONS[4], 20)
        time.sleep(0.4)  # the reels turn on a little, as a player would let them
        for name in ("STOP 1", "STOP 2", "STOP 3"):
            self.control(BUTTON, name).press()

        # A press through the accessible action lands a moment later, as a
        # click animated on screen. Once all three reels have held still for
        # several of their periods, they have stopped.
        def held_still():
            first = self.faces()
            time.sleep(0.8)
            return first if self.faces() == first else None
        stopped = wait_until("the three reels to stop", held_still, 20)
        result = self.control(NOTIFICATION, "結果")
        expected = design.PERFECT if len(set(stopped)) == 1 else design.TRY_AGAIN
        self.assertEqual(result.description, expected, "the verdict for the reels %s" % stopped)
        self.assertEqual(result.text(), expected, "the label's text")
        for caption in stopped:
            self.assertIn(caption, design.CAPTIONS[:4], "a stopped reel shows one of the four reel pictures")

    def test_quitPressedThroughItsActionEndsTheGame(self):
        self.control(BUTTON, "QUIT").press()
        self.assertEndsCleanly(self.game, "QUIT, pressed through its action")


class AccessibilityTreeOnX11(AccessibilityTree):
    kind, loads = "x11", "platforms/libqxcb"


class AccessibilityTreeOnWayland(AccessibilityTree):
    """A native Wayland window."""
    kind, loads = "wayland", "platforms/libqwayland"


class AccessibilityTreeOnGnome(AccessibilityTree):
    """GTK, loaded for the desktop's theme."""
    kind, loads = "gnome", "libgtk-3"


del AccessibilityTree
