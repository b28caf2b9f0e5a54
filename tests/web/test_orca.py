"""The web game as a player who uses a screen reader hears it in the browser:
Orca reading Firefox ESR, in a session of its own on a virtual X server,
its debug file the record of every line that it speaks. The player finds
the page's button that turns the game's accessibility on, then the STOP
buttons, by Orca's own keys, and presses STOP 3: the verdict, a live region
of the page, is spoken, in the label's words. (Orca speaks a live region's
text only when it differs from what it last spoke there: the same verdict
twice over is spoken once in a browser, where the desktop game has it
spoken again.)"""
import json
import os
import sys
import unittest
import urllib.request

from stoptest import design, sessions
from stoptest.browsers import Firefox
from stoptest.ports import free_port
from stoptest.orca import Orca
from stoptest.waiting import succeeds, wait_until
from stoptest.webcase import named

# Firefox with a profile of its own, asking nothing of the network.
PREFERENCES = {name: value for name, value in Firefox.PREFERENCES.items()
               if name not in ("webgl.force-enabled", "remote.prefs.recommended")}


class OrcaReadsFirefox(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        folder = named("STOP_WEB_FOLDER")
        cls.session = cls.enterClassContext(sessions.desktop("x11", accessibility=True))
        # A screen reader turns the page's accessibility on by its own arrival.
        del cls.session.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
        cls.orca = cls.enterClassContext(Orca(cls.session))
        # The folder, served on this machine's loopback address, where a
        # browser runs WebAssembly as on any secure page.
        port = free_port()
        cls.session.start([sys.executable, "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder,
                           str(port)], log="http.log")
        url = "http://127.0.0.1:%d/" % port
        wait_until("the page served", succeeds(lambda: urllib.request.urlopen(url, timeout=5).close() or True))
        profile = os.path.join(cls.session.folder, "firefox")
        os.makedirs(profile)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in PREFERENCES.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        cls.session.start(["firefox-esr", "--no-remote", "--profile", profile, url], log="firefox.log")

    def keys(self, *keys):
        # Keys go to the focused window, as typed: Firefox ignores those sent to it.
        self.session.run(["xdotool", "key"] + list(keys))

    def next_button(self, name):
        """Moves on by buttons (Orca's B) until Orca names `name`."""
        for _ in range(8):
            before = self.orca.lines()
            self.keys("b")
            try:
                self.orca.wait_to_say("button", before)
            except AssertionError:
                continue
            if self.orca.says(name, before):
                return
        self.fail("Orca never named the button %s: it said %s" % (name, self.orca.lines()[-12:]))

    def test_orcaReadsThePageWithTheGamesWindowInFocus(self):
        self.orca.wait_to_say("Finished loading STOP", timeout=60)
        # The game's window takes the keyboard as the page opens. Orca says
        # so either way it may: it names the window, by its title, as the
        # application that takes the keys itself (Orca's "embedded") as the
        # focus reaches it, or, where the focus came while it was still
        # reading the page, says only that it has gone over to focus mode,
        # which the focused application alone brings.
        self.orca.wait_to_say(["%s embedded" % design.TITLE, "Focus mode"])
        window = self.session.output(["xdotool", "search", "--onlyvisible", "--class", "firefox"]).split()[0]
        self.session.run(["xdotool", "windowactivate", "--sync", window])

    def browse_mode(self):
        """Orca's browse mode: Orca key + A goes from focus mode to browse
        mode and back, and Orca says which; pressed until it says browse
        mode, as a player would. Orca may still be reading the page as its
        game starts, and go over to focus mode by itself as the game's window
        takes the keyboard: the keys wait until it has fallen quiet."""
        for _ in range(3):
            self.orca.wait_quiet()
            before = self.orca.lines()
            self.keys("Insert+a")
            try:
                self.orca.wait_to_say(["Browse mode", "Focus mode"], before, timeout=10)
            except AssertionError:
                continue
            if self.orca.says("Browse mode", before):
                return
        self.fail("Orca never went over to browse mode: it said %s" % self.orca.lines()[-12:])

    def test_stop3ByOrcasOwnKeysSpeaksTheVerdict(self):
        # In browse mode, B for the next button.
        self.browse_mode()
        self.next_button("Enable Screen Reader")
        self.keys("Return")
        self.next_button("STOP 3")
        before = self.orca.lines()
        self.keys("Return")
        self.orca.wait_to_say(design.TRY_AGAIN, before)
