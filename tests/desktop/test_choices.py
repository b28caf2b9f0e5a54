"""What a player may choose as the game starts, in a real session (a virtual
X server with a window manager): the command line answered as GNU programs
answer theirs; a slower game, whose reels turn at the periods chosen, read
from the window as a round aimed at them; and a round played with one
switch, the same key pressed four times, won with the speed chosen too.

A choice lasts for the start that made it: each test case starts the game
with its own, the slower game and the one switch as the desktop's menu
starts them, by the desktop entry's actions."""
import configparser
import glob
import os
import re

from stoptest import design, game
from stoptest.case import GameTestCase, program

SOURCE = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def menu_action(action):
    """The arguments that the desktop entry's `action` starts the game with,
    as the desktop's launcher reads its Exec line."""
    entry = configparser.RawConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(glob.glob(os.path.join(SOURCE, "app", "desktop", "*.desktop")), encoding="utf-8")
    command = entry["Desktop Action %s" % action]["Exec"].split()
    if command[0] != "stop-game" or action not in entry["Desktop Entry"]["Actions"].split(";"):
        raise AssertionError("the action %s starts %s, listed in %s" % (action, command,
                                                                     entry["Desktop Entry"]["Actions"]))
    return command[1:]


# Rounds aimed at a perfect one are played again until one is: a press that
# a loaded machine delivers late may miss the picture aimed at.
TRIES = 5


class TheCommandLine(GameTestCase):
    """--help and --version answer and exit 0, in the session or without
    one; a choice that the game cannot take, an unknown option or an
    argument is refused in one line, with status 2, before any window opens
    (the game ends by itself, where a window would keep it running); and the
    toolkit's own options still reach it."""

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session("x11")

    def run_game(self, *arguments, env=None):
        return self.session.run([program()] + list(arguments), env=env, timeout=30)

    def test_helpAndVersionAnswer(self):
        for where, env in (("in a session", None), ("without a display", {"DISPLAY": None})):
            with self.subTest(where):
                for option in ("--help", "-h"):
                    done = self.run_game(option, env=env)
                    self.assertEqual((done.returncode, done.stderr), (0, ""), option)
                    self.assertTrue(done.stdout.startswith("Usage: stop-game [OPTION]...\n"), done.stdout)
                    for named in ("--speed=FACTOR", "--switch", "--help", "--version"):
                        self.assertIn(named, done.stdout)
                done = self.run_game("--version", env=env)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertRegex(done.stdout, r"^stop-game \d+\.\d+\.\d+\n$")

    def test_refusedInOneLineWithStatusTwo(self):
        for arguments, said in ((["--speed=fast"], "--speed takes a factor from 0.25 to 1, not 'fast'"),
                                (["--speed=0"], "not '0'"),
                                (["--speed=-0.5"], "not '-0.5'"),
                                (["--speed=1.5"], "not '1.5'"),
                                (["--speed"], "--speed needs a factor"),
                                (["--fast"], "unrecognized option '--fast'"),
                                (["-x"], "unrecognized option '-x'"),
                                (["round.txt"], "takes no file or other argument: 'round.txt'"),
                                (["--switch", "--speed=0.5", "--bogus"], "unrecognized option '--bogus'")):
            with self.subTest(" ".join(arguments)):
                done = self.run_game(*arguments)
                self.assertEqual(done.returncode, 2, done.stdout + done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertRegex(done.stderr, r"^stop-game: .*%s" % re.escape(said))

    def test_theToolkitsOwnOptionsReachIt(self):
        # With no display, the toolkit's -platform chooses where the window
        # opens, as the toolkit's own option: the game does not stop at the
        # missing display, and the option and its value are the toolkit's,
        # not refused; only what follows is.
        done = self.run_game("-platform", "offscreen", "--bogus", env={"DISPLAY": None})
        self.assertEqual(done.returncode, 2, done.stderr)
        self.assertEqual(done.stderr.splitlines(), [
            "stop-game: unrecognized option '--bogus' (stop-game --help lists the options)"])


class ASlowerGame(GameTestCase):
    """At half speed the reels show each picture for 200, 300 and 400 ms: a
    round aimed at half speed at pictures that the designed speed would show
    otherwise stops each reel on the picture aimed at, read from the window:
    each face's picture is the legend's picture of its colours. Started as
    the menu's "A Slower Game" starts it."""
    speed = 0.5

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session("x11")
        arguments = menu_action("slower")
        if arguments != ["--speed=%g" % cls.speed]:
            raise AssertionError("the menu's slower game is started with %s" % arguments)
        cls.game = cls.start_game(cls.session, command=[program()] + arguments)
        cls.window = cls.game.window()
        cls.window.activate()

    def test_theWindowIsAsDesigned(self):
        self.assertEqual(self.window.title(), design.TITLE)
        self.assertEqual(self.window.size(), design.SIZE)

    def test_theReelsTurnAtTheChosenSpeed(self):
        # Aimed at three different pictures, which the same presses would not
        # stop the reels on at the designed speed.
        aimed = [game.WIFE, game.ME, game.DAUGHTER]
        gaps = game.aim_at(*aimed, speed=self.speed)
        stops = [1000 * sum(gaps[:reel + 1]) + 10 * (reel + 1) for reel in range(3)]
        at_full_speed = [game.picture_after(period, ms) for period, ms in zip(design.PERIODS, stops)]
        self.assertNotEqual(at_full_speed, aimed, "an aim that the designed speed would meet as well")
        for _ in range(TRIES):
            game.play_by_keys(self.window, gaps)
            shown = game.pictures_shown(self.window)
            if shown == aimed:
                return
        self.fail("the reels stopped on %s, not on %s, in %d rounds aimed at half speed" % (shown, aimed, TRIES))


class StartedWith(GameTestCase):
    """The game started with `arguments` in a session of its own, for the
    whole test case."""
    arguments = []

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session("x11")
        cls.game = cls.start_game(cls.session, command=[program()] + cls.arguments)
        cls.window = cls.game.window()
        cls.window.activate()


class OneSwitch(StartedWith):
    """With --switch, Space pressed four times plays a round: Start and the
    three STOPs in turn, the focus moving on by itself, and the round judged;
    then Space starts the next, and Enter plays it as well. A click on the window where no control is
    is the switch too. Started as the menu's "Play with One Switch" starts
    it."""
    arguments = menu_action("one-switch")


    def test_aRoundByOneKeyPressedFourTimes(self):
        game.play_by_switch(self.window, (0.4, 0.3, 0.3))
        self.assertIn(game.verdict(self.window), ("perfect", "again"))
        # Once more, by the same key: the round begins again from Start.
        before = game.faces(self.window)
        self.window.keys("space")
        self.wait_until("the reels turning again", lambda: game.faces(self.window) != before, 5)
        # Enter is the switch as well. Space released and pressed again in
        # the same instant, as a test can type it and no hand can, is how X
        # tells a key held down: Qt takes it for one press held, not two.
        self.window.keys(0.2, "Return", "space", "Return")
        game.reels_stand(self.window)

    def test_aRoundByClicksOnTheWindow(self):
        # The window's top left corner, above the first reel and left of QUIT.
        x, y = 10, 10
        self.assertFalse(any(rx <= x < rx + w and ry <= y < ry + h for rx, ry, w, h in design.RECTS.values()))
        for gap in (0.4, 0.3, 0.3, 0):
            self.window.click_at(x, y)
            if gap:
                self.window.keys(gap)
        game.reels_stand(self.window)
        self.assertIn(game.verdict(self.window), ("perfect", "again"))


class OneSwitchAtAQuarterOfTheSpeed(StartedWith):
    """The two together: a whole round, and a perfect one, with one button,
    in a game of its own, whose focus no other round has moved."""
    arguments = ["--switch", "--speed=0.25"]


    def test_aPerfectRoundWithOneButton(self):
        gaps = game.aim_at(game.DAUGHTER, game.DAUGHTER, game.DAUGHTER, speed=0.25)
        rounds = []
        for _ in range(TRIES):
            game.play_by_switch(self.window, gaps)
            rounds.append((game.verdict(self.window), game.pictures_shown(self.window)))
            if rounds[-1][0] == "perfect":
                # On the daughter, as aimed at this speed: at the designed
                # speed the same presses land on another picture.
                self.assertEqual(rounds[-1][1], [game.DAUGHTER] * 3)
                return
        self.fail("no perfect round in %d aimed with one switch: %s" % (TRIES, rounds))


del StartedWith
