"""The test case of the web page in one browser engine: the game's folder
served by nginx as it is deployed (stoptest.webserver), a browser of the
engine started for the test case, and the checks that a player's eye makes.

    class Play(WebTestCase):
        @classmethod
        def start(cls):
            cls.browser = cls.start_browser()
            cls.page = cls.load_page()

    class PlayInFirefox(Play):
        engine = "firefox"

STOP_WEB_FOLDER names the folder to serve (build-web/STOP), STOP_SCREENSHOT
the desktop game's tools/screenshot, which draws the window that the page
must match.

A browser may lose the process that ran its page (browsers.PageLost: it
crashed, or the system ended it); the engine's own fault, not the game's. A
test that meets it says so, and runs once more in a new browser, started as
the test case first started it; lost twice, it fails. A page lost as the
test case starts is started once more the same way.
"""
import contextlib
import functools
import os
import shutil
import tempfile
import unittest
import urllib.parse

from PIL import Image

from stoptest import browsers, webserver
from stoptest.webpage import (PERIODS, REPORT, SIZE, Page, References, agrees, differing, kept,
                              kept_whole_in_time, on_schedule, perfect_round, periods_at, play_round,
                              turning)
from stoptest.waiting import wait_until


def again_if_lost(test):
    @functools.wraps(test)
    def run(self):
        try:
            return test(self)
        except browsers.PageLost as lost:
            print("note: %s lost the page's process in %s (%s); it runs once more"
                  % (self.engine, self._testMethodName, lost), flush=True)
            type(self).restart()
            return test(self)
    return run


def named(variable):
    try:
        return os.environ[variable]
    except KeyError:
        raise RuntimeError("%s names nothing to test" % variable) from None


class WebTestCase(unittest.TestCase):
    engine = None
    maxDiff = None

    @contextlib.contextmanager
    def subTest(self, *message, **params):
        """A sub-test as unittest's, but for a page that the engine lost in
        it: unittest would count that as the sub-test's error and go on with
        the next on a page that is gone, so it is carried out of the test,
        which runs once more in a new browser (again_if_lost)."""
        lost = None
        with super().subTest(*message, **params):
            try:
                yield
            except browsers.PageLost as error:
                lost = error
        if lost is not None:
            raise lost

    def __init_subclass__(cls, **options):
        super().__init_subclass__(**options)
        for name, test in list(vars(cls).items()):
            if name.startswith("test") and callable(test):
                setattr(cls, name, again_if_lost(test))

    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.realpath(named("STOP_WEB_FOLDER"))
        cls.work = tempfile.mkdtemp(prefix="stop-web-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        # The browsers keep what they keep of their user in the test's folder.
        cls.addClassCleanup(os.environ.__setitem__, "HOME", os.environ.get("HOME", "/"))
        os.environ["HOME"] = cls.work
        cls.references = References(named("STOP_SCREENSHOT"), cls.work)
        cls.server = cls.enterClassContext(webserver.serve(cls.folder, cls.work, first_script=REPORT))
        cls.browsers = contextlib.ExitStack()
        cls.addClassCleanup(cls.browsers.close)
        try:
            cls.start()
        except browsers.PageLost as lost:
            print("note: %s lost the page's process as %s started (%s); it starts once more"
                  % (cls.engine, cls.__name__, lost), flush=True)
            cls.restart()

    @classmethod
    def start(cls):
        """Starts what the test case's tests play with: its browser and page."""

    @classmethod
    def restart(cls):
        """The test case started again, in new browsers, after a lost page.
        What the lost page asked the server for is forgotten: a test counts
        what its own page asks for."""
        cls.browsers.close()
        cls.server.requests()
        cls.start()

    @classmethod
    def start_browser(cls, **options):
        """A browser of the test case's engine, ended with the test case."""
        return cls.browsers.enter_context(browsers.start(cls.engine, cls.work, cls.server, **options))

    @classmethod
    def start_with_the_build_kept(cls, to_do):
        """The test case's browser and page, after one visit, once the
        browser keeps the build whole for offline play: the build's version.
        Where the engine has no service workers here, the test case is
        skipped: it keeps no build `to_do` ("to update", "to start")."""
        cls.browser = cls.start_browser()
        cls.page = cls.load_page()
        if kept(cls.page) is None:
            raise unittest.SkipTest("%s has no service workers here: no build is kept %s" % (cls.engine, to_do))
        version = cls.page.ask("version")
        kept_whole_in_time(cls.page, version)
        return version

    @classmethod
    def load_page(cls, browser=None):
        page = Page(browser or cls.browser, cls.server.url)
        page.load()
        return page

    # ---- What the player's eye checks ----

    def assertLooksLikeTheDesktop(self, page_image, desktop_image, what, share=0.02):
        """The page's window matches the desktop's, but for the edges where
        two renderers' anti-aliasing differ."""
        differs = differing(page_image, desktop_image)
        self.assertLess(differs, share, "%s: %.2f%% of pixels differ from the desktop's window"
                        % (what, 100 * differs))
        return differs

    def assertSharp(self, page, what):
        """The window as drawn at the screen's own density: it matches the
        desktop's drawn at the same scale, and not the one drawn at one device
        pixel a pixel and stretched by the browser. Below one device pixel a
        pixel the desktop's toolkit draws nothing right, and a window drawn
        small is held to the desktop's made smaller, whose text is blended
        where the page's is drawn anew: up to a tenth of the pixels differ at
        their edges."""
        density = page.browser.run("return devicePixelRatio") * page.scale
        shot = page.grab()
        if density < 1:
            self.assertLooksLikeTheDesktop(shot, self.references.at(1).resize(shot.size, Image.LANCZOS),
                                           "%s, made smaller" % what, share=0.1)
            return
        exact = self.assertLooksLikeTheDesktop(shot, self.references.at(density), what)
        if abs(density - 1) < 0.01:
            return
        blurred = differing(shot, self.references.at(1).resize(shot.size, Image.BILINEAR))
        self.assertLess(2 * exact, blurred, "%s: drawn stretched, not sharp: %.2f%% of pixels differ from the "
                        "sharp window, %.2f%% from a stretched one" % (what, 100 * exact, 100 * blurred))

    def assertConsoleClean(self, browser, what, allowed=()):
        """Nothing written to the console but by the game on purpose: no
        error, no warning, no breach of the page's policy, and every request
        answered; but for the lines that hold one of `allowed`, which the
        test made the game write."""
        logged = []
        for request in self.server.requests():
            target = request["request"].split(" ")[1]
            if target.startswith("/report?"):
                fields = urllib.parse.parse_qs(target.split("?", 1)[1])
                kind, text = fields.get("kind", [""])[0], fields.get("text", [""])[0]
                if kind not in ("log", "info", "debug"):
                    logged.append("%s: %s" % (kind, text))
            elif request["status"] >= 400:
                logged.append("HTTP %d for %s" % (request["status"], target))
        logged += [m for m in browser.console()
                   if not m.startswith(("INFO", "DEBUG", "info", "debug")) and "/report?" not in m]
        logged = [line for line in logged if not any(words in line for words in allowed)]
        self.assertEqual(logged, [], "%s: an error or a warning in the console" % what)

    def assertFits(self, page, width, height, what):
        """The whole window in the viewport, as large as it fits up to its
        designed size, centred, with nothing to scroll."""
        page.measure()
        x, y, w, h = page.box
        if not w or not h:
            # The game has gone from the page (it ended, or the page was
            # lost): the page's own words say which.
            page.describe()
            self.fail("%s (%d x %d): the window has gone from the page (it says %r)"
                      % (what, width, height, page.ask("message")))
        room = min(1.0, width / SIZE[0], height / SIZE[1])
        with self.subTest("%s: the window whole, as large as it fits" % what):
            self.assertTrue(x >= 0 and y >= 0 and x + w <= width and y + h <= height
                            and (room == 1.0 and (w, h) == SIZE or room < 1.0 and w >= SIZE[0] * room - 3),
                            "%d x %d: shown at %.3f of its size, %g x %g at %g, %g"
                            % (width, height, page.scale, w, h, x, y))
        with self.subTest("%s: keeping its shape" % what):
            self.assertLess(abs(h - w * SIZE[1] / SIZE[0]), 1, "%.4f against %.4f" % (h / w, SIZE[1] / SIZE[0]))
        with self.subTest("%s: in the middle" % what):
            self.assertTrue(abs(x - (width - w) / 2) <= 1 and abs(y - (height - h) / 2) <= 1, (x, y))
        with self.subTest("%s: nothing to scroll" % what):
            self.assertEqual(page.ask("scroll"), [0, 0])

    def assertPlaysARound(self, page, how, what, periods=PERIODS):
        """A round aimed at perfect, pressed one way, the reels turning at
        `periods`: the reels stop on what their turning predicted, and the
        verdict follows what they show."""
        prediction, shown, said = perfect_round(page, how, periods)
        self.assertTrue(all(p is None or p == s for p, s in zip(prediction, shown)),
                        "%s: it stopped on %s and shows %s" % (what, prediction, shown))
        self.assertEqual(said, "perfect" if len(set(shown)) == 1 else "again",
                         "%s: the verdict for the faces %s" % (what, shown))

    def assertJudgedRound(self, page, how, periods, what):
        """A round stopped in its second second, judged: the reels stand
        still on what their turning at `periods` predicted, and the verdict
        follows what they show."""
        prediction, shown, said = play_round(page, 1300, how, periods)
        self.assertTrue(None not in prediction and agrees(prediction, shown),
                        "%s: it shows the faces that its reels were seen to stop on (%s, %s)"
                        % (what, prediction, shown))
        self.assertEqual(page.changes_over(0.5), [0, 0, 0], "%s: the reels stand still after it" % what)
        self.assertEqual(said, "perfect" if len(set(shown)) == 1 else "again",
                         "%s: the verdict for the faces %s" % (what, shown))

    def assertTurnsAt(self, page, speed, what):
        """Start pressed, the reels watched for six periods of the slowest:
        each reel's changes on the schedule of `speed`, but for a frame
        that the page showed more than a period late."""
        periods = periods_at(speed)
        start, changes = turning(page, "mouse", 6 * max(periods) / 1000)
        counts = on_schedule(start, changes, periods)
        as_designed = on_schedule(start, changes, PERIODS)
        self.assertTrue(all(seen >= 4 and agreeing >= 0.75 * seen for agreeing, seen in counts),
                        "%s: of each reel's changes, those on the schedule at %g of the speed: %s (at the "
                        "designed speed: %s)" % (what, speed, counts, as_designed))

    def wait_until(self, what, condition, timeout=30, **options):
        return wait_until(what, condition, timeout, **options)

