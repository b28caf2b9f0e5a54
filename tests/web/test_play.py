"""The game's web page played as a player plays it, on a desktop's browser
at one device pixel a pixel: the window as designed, rounds by mouse, touch
and keyboard, QUIT and Play again, a fault of the program's own; the page's
own words in Japanese; and a browser without WebAssembly."""
import os

from stoptest import webpage
from stoptest.webcase import WebTestCase
from stoptest.webpage import BACKGROUND, CAPTIONS, QUIT, SIZE, Page, ink, picture_on, play_round, perfect_round


class Play(WebTestCase):

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser()
        cls.page = cls.load_page()

    def test_theTitleIconAndLoadingNotice(self):
        self.assertEqual(self.browser.title(), "STOP")
        icon = self.page.ask("icon")
        self.assertIn("/stop-game.png", icon or "", "the page's icon")
        self.assertIs(self.page.ask("noticeGone"), True, "the loading notice is still there with the window")

    def test_theWindowAsDesigned(self):
        window = self.page.window()
        window.save(os.path.join(self.work, "page-%s-1.png" % self.engine))
        self.assertEqual(tuple(self.page.box[2:]), SIZE, "the window's CSS pixels")
        self.assertLooksLikeTheDesktop(self.page.grab(), self.references.at(1), "at one device pixel a pixel")
        for i, rect in enumerate(CAPTIONS):
            with self.subTest("caption %d is drawn as glyphs" % i):
                self.assertGreaterEqual(ink(window, rect), 8)
        self.assertEqual([picture_on(window, k) for k in range(3)], [0, 2, 4], "the faces before Start")

    def test_aPerfectRoundByMouse(self):
        prediction, shown, said = perfect_round(self.page, "mouse")
        self.assertTrue(prediction == shown and len(set(shown)) == 1,
                        "stopped inside the perfect window, it stops on %s and shows %s" % (prediction, shown))
        self.assertEqual(said, "perfect")

    def assertLosingRound(self, how):
        prediction, shown, said = play_round(self.page, 650, how)
        self.assertTrue(webpage.agrees(prediction, shown) and len(set(shown)) > 1,
                        "it shows the faces that its reels were seen to stop on (%s, %s)" % (prediction, shown))
        self.assertEqual(said, "again")

    def test_aLosingRoundByMouse(self):
        self.assertLosingRound("mouse")

    def test_aLosingRoundByTouch(self):
        if not self.browser.touch:
            self.skipTest("%s takes no touch input on a machine without a touch screen" % self.engine)
        self.assertLosingRound("touch")

    def test_aRoundByKeyboard(self):
        # The keyboard, once the page has the focus: Start holds it as the
        # window opens, Tab moves it on, Space presses. A click on the
        # window's background gives the page the focus and leaves it on Start.
        self.page.load()
        self.page.click(BACKGROUND)
        prediction, shown, said = perfect_round(self.page, "keyboard")
        self.assertTrue(webpage.agrees(prediction, shown), "it stops on %s and shows %s" % (prediction, shown))
        self.assertEqual(said, "perfect" if len(set(shown)) == 1 else "again", "the verdict for %s" % shown)

    def test_nothingStoredButTheGameNorFetchedFromElsewhere(self):
        # Nothing is kept of the player but the game itself, for offline
        # play (the service worker's caches, named by the game's folder).
        stored = self.page.ask_async("stored")
        ours = "STOP %s/ " % self.server.url
        self.assertEqual(dict(stored, caches=[]),
                         {"cookies": "", "local": 0, "session": 0, "databases": 0, "caches": []})
        self.assertTrue(all(name.startswith(ours) for name in stored["caches"]), stored["caches"])
        fetched = self.page.ask("fetched")
        self.assertTrue(fetched)
        self.assertEqual([u for u in fetched if not u.startswith(self.server.url + "/")
                          and not u.startswith(("data:", "blob:"))], [], "fetched from another origin")

    def test_quitEndsTheGameAndPlayAgainOpensItAnew(self):
        self.page.click(QUIT)
        message, again = self.page.end_shown()
        self.assertEqual(message, "The game has ended.")
        self.assertEqual(again, "Play again")
        self.assertFalse(self.page.ask("progressDrawn"), "the download's progress bar, once the game has ended")
        self.browser.follow("document.querySelector('#status button').click()")
        self.page.loaded()
        self.assertEqual(self.page.window().size, SIZE, "the game opened anew")
        self.assertConsoleClean(self.browser, "from load to QUIT and Play again")

    def test_aFaultOfTheProgramsOwnEndsTheGameAndThePageSaysSo(self):
        # A trap in one of the program's callbacks, as the browser reports
        # one: the page says so, with a way to play again, instead of a
        # window that no longer moves.
        self.browser.run("window.dispatchEvent(new ErrorEvent('error', {"
                         "error: new WebAssembly.RuntimeError('unreachable'), message: 'unreachable'}))")
        message, again = self.page.end_shown()
        self.assertEqual((message, again), ("The game stopped with an error: unreachable.", "Play again"))
        # The test's own report of the fault, sent as the page saw it, may arrive a moment later.
        self.wait_until("the test's report of the fault",
                        lambda: any("/report?kind=uncaught" in r["request"] for r in self.server.requests()), 10)


class InJapanese(WebTestCase):
    """A browser that prefers Japanese: the page's own sentences in
    Japanese. An engine that takes its languages from the machine's locale
    alone (WebKitGTK) is told in the page's address instead (report.js)."""

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser(language="ja")
        cls.page = Page(cls.browser, cls.server.url)
        cls.page.load(cls.server.url + ("/" if cls.browser.chooses_language else "/?languages=ja"))

    def test_thePageSaysSo(self):
        self.assertEqual(self.browser.run("return document.documentElement.lang"), "ja")

    def test_theScreenReadersButtonIsNamedInJapanese(self):
        self.assertEqual(self.page.ask("screenReaderButton", False), "スクリーンリーダーを有効にする")

    def test_theGamesEndInJapanese(self):
        self.page.click(QUIT)
        self.assertEqual(self.page.end_shown(), ("ゲームは終わりました。", "もう一度遊ぶ"))
        self.assertConsoleClean(self.browser, "preferring Japanese")


class WithoutWebAssembly(WebTestCase):
    """A browser without WebAssembly: one plain sentence, and no window."""

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser()

    def test_oneSentenceAndNoWindow(self):
        page = Page(self.browser, self.server.url)
        self.browser.open(self.server.url + "/?without-webassembly")
        self.wait_until("the page's sentence", lambda: "WebAssembly" in page.message(), 10)
        message = page.message()
        self.assertEqual(message.count("."), 1, message)
        self.assertTrue(page.ask("ended"), "the window is on the page")


class PlayInChromium(Play):
    engine = "chromium"


class PlayInFirefox(Play):
    engine = "firefox"


class PlayInWebKit(Play):
    engine = "webkit"


class InJapaneseInChromium(InJapanese):
    engine = "chromium"


class InJapaneseInFirefox(InJapanese):
    engine = "firefox"


class InJapaneseInWebKit(InJapanese):
    engine = "webkit"


class WithoutWebAssemblyInChromium(WithoutWebAssembly):
    engine = "chromium"


class WithoutWebAssemblyInFirefox(WithoutWebAssembly):
    engine = "firefox"


class WithoutWebAssemblyInWebKit(WithoutWebAssembly):
    engine = "webkit"


del Play, InJapanese, WithoutWebAssembly
