"""The test case of the game in a session of its own, after KDE's GUI tests:
the session and the game started once for the test case, in setUpClass,
and ended with it; each test the player's steps; one way to wait.

    class WindowHints(GameTestCase):
        @classmethod
        def setUpClass(cls):
            session = cls.open_session("x11")
            cls.game = cls.start_game(session)

        def test_aTitle(self):
            self.assertEqual(self.game.window().title(), "STOP")

The program under test is the one that STOP_GAME names (ctest names the
build's; the package's own test the installed one).
"""
import os
import time
import unittest

from stoptest import game, sessions
from stoptest.waiting import wait_until


def program():
    """The game to test."""
    try:
        return os.environ["STOP_GAME"]
    except KeyError:
        raise RuntimeError("STOP_GAME names no game to test") from None


class GameTestCase(unittest.TestCase):
    maxDiff = None

    @classmethod
    def open_session(cls, kind, **options):
        """A session of `kind` for the whole test case (stoptest.sessions)."""
        return cls.enterClassContext(sessions.desktop(kind, **options))

    @classmethod
    def start_game(cls, session, env=None, command=None, window_class="stop-game"):
        """The game, started in `session` for the whole test case."""
        return cls.enterClassContext(game.Game(session, command or [program()], env, window_class))

    def play(self, session, env=None, command=None, window_class="stop-game"):
        """The game, started in `session` for this test alone."""
        return self.enterContext(game.Game(session, command or [program()], env, window_class))

    def wait_until(self, what, condition, timeout=30, **options):
        return wait_until(what, condition, timeout, **options)

    # ---- What a player checks ----

    def assertPlaysARound(self, window):
        """A round: Start (Space, as Start holds the focus as the window
        opens) sets the reels turning with no verdict yet; the three STOPs,
        clicked, give one."""
        window.activate()
        window.keys("space")
        time.sleep(0.3)
        self.assertEqual(window.dump().ink(game.VERDICT), 0, "a verdict before the third STOP")
        for name in ("STOP 1", "STOP 2", "STOP 3"):
            window.click(name)
        self.assertTrue(game.verdict_shown(window), "no verdict after the third STOP")

    def assertEndsCleanly(self, started, how):
        """The game, ended `how`, exits with status 0 and leaves nothing running."""
        status = started.exit_status()
        self.assertEqual(status, 0, "%s: the exit status (None: still running after 20 s); it said: %s"
                         % (how, started.said()))
        self.assertEqual(game.children_named("stop-game"), [], "%s: a game left running" % how)
