"""The game as an app that plays offline: after one visit the browser keeps
the build, whole, and the game starts and plays a round with no network,
every file of that one build, a slower game and one switch too; a build
that cannot be kept whole is not kept at all; and a browser that keeps
nothing plays from the network."""
import os
import shutil
import unittest

from stoptest import browsers
from stoptest.webcase import WebTestCase
from stoptest.webpage import (PERIODS, Page, kept, kept_whole_in_time, nothing_of_it_kept, versions_loaded,
                              worker_done_trying)


class Offline(WebTestCase):
    """After one visit the browser keeps the build, and the game starts and
    plays a round with no network, with either choice that the page's
    address asks for as well; a build's cache cleared away, as a browser
    short of space may clear it, is stored again on the next visit."""

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser()
        cls.page = cls.load_page()
        if kept(cls.page) is None:
            raise unittest.SkipTest("%s has no service workers here: the game is not kept for offline play"
                                    % cls.engine)
        cls.version = cls.page.ask("version")

    def assertPlaysOffline(self, what):
        with self.server.offline():
            self.page.load()
            self.assertEqual((self.page.ask("version"), versions_loaded(self.page)), (self.version, [self.version]),
                             "%s: offline, the build that starts, and the builds that its files are of" % what)
            self.assertPlaysARound(self.page, "mouse", "%s, offline" % what)

    def test_theBuildIsKeptWholeAfterOneVisit(self):
        kept_whole_in_time(self.page, self.version)

    def test_theGameStartsAndPlaysOffline(self):
        self.assertPlaysOffline("the game")

    def test_eitherChoiceStartsAndPlaysOffline(self):
        # The page that an address with a choice asks for (?speed=0.5) is
        # the one page of the build: the browser keeps it once, under its
        # own address, and no copy of it under the choice's.
        self.page.load(self.server.url + "/?speed=0.5")
        kept_whole_in_time(self.page, self.version)
        held = kept(self.page, ["", "?speed=0.5", "?switch=1"])
        self.assertEqual(list(held["caches"].values()), [[""]], "the page as the browser keeps it: %s" % held)
        with self.server.offline():
            self.page.load(self.server.url + "/?speed=0.5")
            self.assertTurnsAt(self.page, 0.5, "a slower game, offline")
            self.page.load(self.server.url + "/?switch=1")
            self.assertJudgedRound(self.page, "one switch", PERIODS, "one switch, offline")
        self.page.load()

    def test_clearedAwayItIsKeptAgainOnTheNextVisit(self):
        self.page.ask_async("clearCaches")
        self.page.load()
        kept_whole_in_time(self.page, self.version)
        self.assertPlaysOffline("the game kept again")
        self.assertConsoleClean(self.browser, "kept for offline play")


def changed_by_a_byte(path):
    with open(path, "ab") as f:
        f.write(b"\0")


class Unkept(WebTestCase):
    """A build whose files cannot all be kept whole is not kept at all: no
    service worker takes the page, nothing of the build is stored, and the
    game plays from the network as it does on a first visit. The build is
    spoiled as a host may hold one: a file of the build's that the page
    itself does not load (so that only the service worker asks for it)
    missing, or not as the build made it."""

    SPOILED = "stop-game-home-180.png"

    def spoiled_build(self, spoil):
        spoiled = os.path.join(self.work, "spoiled-build")
        shutil.rmtree(spoiled, ignore_errors=True)
        shutil.copytree(self.folder, spoiled)
        spoil(os.path.join(spoiled, self.SPOILED))
        self.server.publish(spoiled)
        self.addCleanup(self.server.requests)
        self.addCleanup(self.server.publish, self.folder)

    def assertNothingKept(self, what):
        browser = self.enterContext(browsers.start(self.engine, self.work, self.server))
        page = Page(browser, self.server.url)
        page.load()
        if kept(page) is None:
            self.skipTest("%s has no service workers here: nothing to keep" % self.engine)
        state = worker_done_trying(page, self.server, self.SPOILED)
        self.assertTrue(nothing_of_it_kept(state), "%s: kept: %s, by the service worker %s"
                        % (what, state["caches"], state["active"]))
        page.load()
        self.assertPlaysARound(page, "mouse", "%s: the next visit, from the network" % what)

    def test_aFileOfItMissingFromTheServer(self):
        self.spoiled_build(os.remove)
        self.assertNothingKept("a file of it missing from the server")

    def test_aFileOfItNotAsTheBuildMadeIt(self):
        self.spoiled_build(changed_by_a_byte)
        self.assertNothingKept("a file of it not as the build made it")


class NothingKept(WebTestCase):
    """A browser that keeps nothing for offline play, as a player may have
    turned Firefox (`preferences`): the game plays from the network as on a
    first visit, and says nothing of it but a word to the console's log."""
    engine = "firefox"
    preferences = None

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser(preferences=cls.preferences)
        cls.page = cls.load_page()

    def test_nothingIsKept(self):
        state = kept(self.page) and worker_done_trying(self.page, self.server, " /service-worker.js ")
        self.assertTrue(nothing_of_it_kept(state), "kept: %s" % state)

    def test_theGamePlaysFromTheNetwork(self):
        self.page.load()
        self.assertPlaysARound(self.page, "mouse", "from the network")
        self.assertConsoleClean(self.browser, "keeping nothing")


class PrivateWindow(WebTestCase):
    """Firefox in a private window (its profile always private, as a player
    may set it): the game plays as anywhere else, and what the window keeps
    for offline play, it keeps whole."""
    engine = "firefox"

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser(preferences={"browser.privatebrowsing.autostart": True})
        cls.page = cls.load_page()

    def test_theGamePlays(self):
        self.assertPlaysARound(self.page, "mouse", "in a private window")

    def test_whatItKeepsItKeepsWhole(self):
        if kept(self.page) is None:
            self.skipTest("%s has no service workers in a private window" % self.engine)
        version = self.page.ask("version")
        kept_whole_in_time(self.page, version)
        self.assertConsoleClean(self.browser, "in a private window")


class OfflineInChromium(Offline):
    engine = "chromium"


class OfflineInFirefox(Offline):
    engine = "firefox"


class OfflineInWebKit(Offline):
    engine = "webkit"


class UnkeptInChromium(Unkept):
    engine = "chromium"


class UnkeptInFirefox(Unkept):
    engine = "firefox"


class UnkeptInWebKit(Unkept):
    engine = "webkit"


class NothingKeptWithoutServiceWorkers(NothingKept):
    preferences = {"dom.serviceWorkers.enabled": False}


class NothingKeptWithTooLittleStorage(NothingKept):
    # Its storage too small for the build (a megabyte, in kilobytes), as on a full phone.
    preferences = {"dom.quotaManager.temporaryStorage.fixedLimit": 1024}


del Offline, Unkept, NothingKept
