"""The game as its Debian package installs it, opened from where it was
installed on a virtual X server with a window manager: the window is seen,
titled STOP, at its designed size, and QUIT ends it with status 0. The
package's autopkgtest (debian/tests) runs it against the installed package,
with STOP_GAME naming the installed program."""
import os
import subprocess

from stoptest import design
from stoptest.case import GameTestCase, program


class InstalledGame(GameTestCase):

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session("x11")

    def test_installedByThePackage(self):
        owner = subprocess.run(["dpkg", "-S", program()], capture_output=True, text=True)
        self.assertTrue(owner.stdout.startswith("stop-game:"), owner.stdout + owner.stderr)
        self.assertTrue(os.access(program(), os.X_OK), "it cannot be run")

    def test_itsWindowOpensAndQuitEndsIt(self):
        game = self.play(self.session)
        window = game.window()
        self.assertEqual(window.title(), design.TITLE)
        self.assertEqual(window.size(), design.SIZE)
        window.click("QUIT")
        self.assertEndsCleanly(game, "QUIT")
