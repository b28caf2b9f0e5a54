"""The game on a network that is there but does not answer: after one
visit, a network that takes the connection and never answers (a weak
signal, a captive portal, a hung server) starts the build that the browser
keeps, which plays a round, one whole build; and a network that answers
slowly but surely still brings a new build on the server, which the next
visit plays, and the browser then keeps it alone."""
import os
import re

from stoptest.webcase import WebTestCase
from stoptest.webpage import kept, kept_whole_in_time, versions_loaded, worker_done
from web.test_update import next_build

# How long the page's own load may take on such a network: many times what
# the page takes once it is stored, but less than what the engines' own
# networks take to give up on a connection that never answers, after which
# the worker falls back to the store as when there is no network at all
# (Chromium 30 s here; Firefox more than a minute; WebKitGTK 10 s, so that
# there the test cannot tell the deadline from the engine's own).
LOADED_S = 20
# How late every answer of the slow network comes: longer than the page
# waits for the network before it starts the build it keeps.
SLOW_S = 3


class Hanging(WebTestCase):
    """After one visit, a network that takes the connection and never
    answers: the kept build starts and plays a round, every file of it of
    that one build, and so it does again; and once the network answers, the
    game is the network's again."""

    @classmethod
    def start(cls):
        cls.version = cls.start_with_the_build_kept("to start")

    def test_theKeptBuildStartsAndPlays(self):
        with self.server.hanging():
            for visit in ("the first visit", "the next visit"):
                self.page.load(timeout=LOADED_S)
                self.assertEqual((self.page.ask("version"), versions_loaded(self.page)),
                                 (self.version, [self.version]),
                                 "%s on a network that never answers: the build that starts, and the builds "
                                 "that its files are of" % visit)
                self.assertPlaysARound(self.page, "mouse", "%s on a network that never answers" % visit)
        self.page.load()
        self.assertEqual(versions_loaded(self.page), [self.version], "the network's again")
        kept_whole_in_time(self.page, self.version)


def version_of(folder):
    with open(os.path.join(folder, "service-worker.js")) as f:
        return re.search(r"const VERSION = '([^']+)';", f.read()).group(1)


def stored_alone(page, version):
    """Whether the browser keeps the build `version` alone, by a service
    worker done with it, whatever the page that is open loaded."""
    state = kept(page)
    return worker_done(state) and list(state["caches"]) and all(name.endswith(" " + version)
                                                                for name in state["caches"])


def stored(page, version):
    """Whether a service worker done storing keeps the build `version`,
    beside the one that the page open came from, if another."""
    state = kept(page)
    return worker_done(state) and any(name.endswith(" " + version) for name in state["caches"])


class Slow(WebTestCase):
    """A new build on the server, and a network that answers slowly but
    surely: the visit on it starts the kept build, one whole build, while
    the browser stores the new one; the next visit plays the new build, one
    whole build, and the browser then keeps it alone."""

    @classmethod
    def start(cls):
        cls.first = cls.start_with_the_build_kept("to update")
        second = next_build(cls.folder, cls.work)
        cls.second = version_of(second)
        cls.server.publish(second)
        cls.addClassCleanup(cls.server.publish, cls.folder)

    def test_theNextVisitPlaysTheNewBuild(self):
        with self.server.slow(SLOW_S):
            # The network's answer comes after the page has stopped waiting
            # for it.
            self.page.load(timeout=LOADED_S)
            self.assertEqual((self.page.ask("version"), versions_loaded(self.page)), (self.first, [self.first]),
                             "the visit on a slow network: the build that starts, and the builds that its "
                             "files are of")
            self.wait_until("the new build %s stored" % self.second, lambda: stored(self.page, self.second), 90,
                            poll=0.5, seen=lambda: kept(self.page))
            # The new build's worker has taken over the page of the first
            # build, which may have been loading still: a file of its own
            # build that it asks for is that build's, though the server's is
            # the new build's (stop.css, changed) and the browser's HTTP
            # cache is passed by.
            with open(os.path.join(self.folder, "stop.css")) as f:
                style = f.read()
            self.assertEqual(self.browser.run_async("return await (await fetch('stop.css?v=%s', {cache: 'no-store'}))"
                                                    ".text();" % self.first), style,
                             "the first build's style sheet, asked for by its page once the new build's worker "
                             "has taken over")
            self.page.load(timeout=LOADED_S)
            self.assertEqual((self.page.ask("version"), versions_loaded(self.page)), (self.second, [self.second]),
                             "the next visit on a slow network: the build that starts, and the builds that its "
                             "files are of")
            self.assertPlaysARound(self.page, "mouse", "the new build on a slow network")
            self.wait_until("the new build %s kept alone" % self.second,
                            lambda: stored_alone(self.page, self.second), 30, poll=0.5,
                            seen=lambda: kept(self.page))
        kept_whole_in_time(self.page, self.second)


class HangingInChromium(Hanging):
    engine = "chromium"


class HangingInFirefox(Hanging):
    engine = "firefox"


class HangingInWebKit(Hanging):
    engine = "webkit"


class SlowInChromium(Slow):
    engine = "chromium"


class SlowInFirefox(Slow):
    engine = "firefox"


class SlowInWebKit(Slow):
    engine = "webkit"


del Hanging, Slow
