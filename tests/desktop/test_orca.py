"""The game as a player who uses a screen reader hears it: Orca, the screen
reader of GNOME and of Debian's desktops, run in a real session, with its
debug file as the record of every line that it speaks. The game is played
from the keyboard alone: each button is named as the focus reaches it, and
each verdict is spoken as soon as it is given, a losing one and a perfect
one, the same verdict twice over too, in the label's own words; while the
reels turn, nothing is spoken unasked.

Under X11 (a virtual X server with a window manager) and on a GNOME session,
where the game's window comes through Xwayland; and each where the game
joins the accessibility bus only after its window has opened and been
activated, as on a busy machine where the desktop is slow to say where that
bus is: Orca must still name the window and its focus as it opens."""
from stoptest import design, game
from stoptest.case import GameTestCase, program
from stoptest.orca import Orca
from stoptest.waiting import wait_until

# The names of what the reels show, which nothing may speak while they turn.
REEL_WORDS = ["リール"] + design.CAPTIONS


class WithOrca(GameTestCase):
    """The game started with `arguments` under Orca in a session of `kind`;
    `late`: the game joins the accessibility bus after its window has
    opened."""
    kind = None
    late = False
    arguments = []

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session(cls.kind, accessibility=True)
        # A screen reader turns the toolkit's accessibility on by its own arrival.
        del cls.session.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
        cls.orca = cls.enterClassContext(Orca(cls.session))
        held = cls.session.held_accessibility_address() if cls.late else None
        cls.game = cls.start_game(cls.session, command=[program()] + cls.arguments)
        cls.window = cls.game.window()
        cls.window.activate()
        if held:
            wait_until("the game to ask where the accessibility bus is", held.asked, 30)
            held.release()

    def assertSpeaks(self, texts, before):
        self.orca.wait_to_say(texts, before)


class HeardWithOrca(WithOrca):
    """The tests of each kind of session."""

    def test_namesTheWindowAndItsFocusAsItOpens(self):
        self.assertSpeaks(design.TITLE, before=0)
        self.assertSpeaks("スタート", before=0)

    def test_namesEachButtonAsTheFocusReachesIt(self):
        # Round to Start again.
        for name in design.BUTTONS[1:] + design.BUTTONS[:1]:
            with self.subTest(name):
                before = self.orca.lines()
                self.window.keys("Tab")
                self.assertSpeaks(name, before)

    def test_speaksTheVerdictBeforeAnyRoundAndAgainWhenItComesAgain(self):
        # Before any round the faces show three different pictures: STOP 3 says so.
        before = self.orca.lines()
        self.window.keys("Tab", "Tab", "Tab", "space")
        self.assertSpeaks(design.TRY_AGAIN, before)
        before = self.orca.lines()
        self.window.keys("space")
        self.assertSpeaks(design.TRY_AGAIN, before)
        self.window.keys("Tab", "Tab")

    def round(self, gaps):
        """A round by keys; the verdict that the window shows, once Orca has
        spoken it, and nothing spoken of the turning reels."""
        before = self.orca.lines()
        game.play_by_keys(self.window, gaps)
        shown = game.verdict(self.window)
        spoken = design.PERFECT if shown == "perfect" else design.TRY_AGAIN
        self.assertSpeaks(spoken, before)
        # The reels turned for some 700 ms between Start and the STOPs,
        # ticking a dozen times: none of that is spoken.
        turning = [line for line in self.orca.said_since(before)
                   if spoken not in line and any(word in line for word in REEL_WORDS)]
        self.assertEqual(turning, [], "spoken of the turning reels")
        return shown

    def test_speaksAPerfectVerdict(self):
        # Rounds aimed at all three reels on the daughter, played again
        # until one is perfect: each verdict that the window shows is the
        # one that Orca speaks.
        for _ in range(6):
            if self.round(game.aim_at(game.DAUGHTER, game.DAUGHTER, game.DAUGHTER)) == "perfect":
                return
        self.fail("no perfect round in six aimed at one")

    def test_speaksALosingVerdict(self):
        shown = self.round(game.aim_at(game.DAUGHTER, game.WIFE, game.SECOND_SON))
        self.assertEqual(shown, "again", "a round aimed at losing")

    def test_quitFromTheKeyboardEndsTheGame(self):
        self.window.keys("Shift+Tab", "space")
        self.assertEndsCleanly(self.game, "QUIT, from the keyboard")


class OrcaOnX11(HeardWithOrca):
    kind = "x11"


class OrcaOnGnome(HeardWithOrca):
    kind = "gnome"


class OrcaOnX11WithALateBus(HeardWithOrca):
    kind, late = "x11", True


class OrcaOnGnomeWithALateBus(HeardWithOrca):
    kind, late = "gnome", True


class OrcaWithOneSwitch(WithOrca):
    """Played with one switch (--switch): each press of Space moves the focus
    on to the round's next button by itself, and Orca names it as it gets
    the focus, after the verdict where the press was STOP 3's."""
    kind = "x11"
    arguments = ["--switch"]

    def test_namesEachNextButtonAsTheSwitchMovesOn(self):
        self.assertSpeaks("スタート", before=0)
        for coming in ("STOP 1", "STOP 2", "STOP 3"):
            with self.subTest(coming):
                before = self.orca.lines()
                self.window.keys("space")
                self.assertSpeaks(coming, before)
        before = self.orca.lines()
        self.window.keys("space")
        game.reels_stand(self.window)
        shown = game.verdict(self.window)
        self.assertSpeaks(design.PERFECT if shown == "perfect" else design.TRY_AGAIN, before)
        self.assertSpeaks("スタート", before)


del WithOrca, HeardWithOrca
