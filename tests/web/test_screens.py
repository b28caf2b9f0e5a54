"""The game's page on the screens that players open it on: a dense screen,
phones, tablets and laptops, with the window fitted and drawn sharp, the
line of choices beside it where there is room, and a phone's touch; what a screen reader finds on the page; and the window's
still picture while the program downloads."""
import collections
import contextlib
import os
import time

from stoptest import browsers, design
from stoptest.browsers import tap
from stoptest.webcase import WebTestCase
from stoptest.webpage import (A_CAPTION, BACKGROUND, DOUBLED, SIZE, START, STOP_BUTTONS, STOPS, Page, box_of,
                              differing, held_still)

BUTTON_NAMES = set(design.BUTTONS)

# Screens that players open the page on: CSS pixels and device pixels a CSS
# pixel; `changed`, a screen that changes under a game already open on the
# screen before it in the list: the phone turned while a fresh game waits on
# it; and where the line of choices lies, under the window or beside it,
# where the screen has room for it, or nowhere. WebKitGTK emulates no screen
# (browsers.Browser.emulates_screens): a phone cannot be turned under it, and
# its desktop window is made smaller than the game instead.
Screen = collections.namedtuple("Screen", "name width height scale changed line")
SCREENS = [
    Screen("a phone", 390, 844, 3, False, "under"),
    Screen("the phone turned", 844, 390, 3, True, "beside"),
    Screen("a small phone", 320, 480, 2, False, "under"),
    Screen("a tablet", 768, 1024, 2, False, "under"),
    Screen("a laptop", 1280, 800, 1, False, "under"),
    Screen("a small browser window", 400, 380, 1, False, None),
]
WITHOUT_EMULATION = [s for s in SCREENS if not s.changed] + [
    Screen("its window made smaller than the game", 480, 400, 1, True, None),
]


class DenseScreen(WebTestCase):
    """Two device pixels a CSS pixel, as most laptops and every phone have;
    and what a screen reader finds there."""

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser(scale=2)
        cls.page = cls.load_page()

    def test_theWindowIsDrawnSharpAtTwiceItsSize(self):
        shot = self.page.grab()
        shot.save(os.path.join(self.work, "page-%s-2.png" % self.engine))
        self.assertEqual(shot.size, DOUBLED)
        self.assertSharp(self.page, "at two device pixels a pixel")

    def test_aScreenReaderFindsTheFiveButtonsByName(self):
        # Qt offers a screen reader a button that turns the game's
        # accessibility on; then the window's buttons are on the page.
        self.assertTrue(self.page.ask("screenReaderButton", True), "the page's button for a screen reader")
        time.sleep(0.5)
        names = self.page.ask("buttonNames")
        self.assertLessEqual(BUTTON_NAMES, set(names), names)
        if self.browser.devtools:
            tree = self.browser.cdp("Accessibility.getFullAXTree")["nodes"]
            buttons = {n.get("name", {}).get("value", "") for n in tree
                       if n.get("role", {}).get("value") == "button" and not n.get("ignored")}
            self.assertLessEqual(BUTTON_NAMES, buttons, "in Chromium's own accessibility tree")

    def test_theVerdictInALiveRegionAndEachReelDescribed(self):
        # The verdict, as STOP 3 gives it, in a live region of the page that a
        # screen reader speaks as it changes and reads on request, named as
        # the result label is; and what each reel shows, as its picture's
        # description.
        self.page.click(STOPS[2])
        region = self.wait_until("the verdict in a live region", lambda: self.page.ask("liveRegion"), 10)
        self.assertEqual(region, {"text": design.TRY_AGAIN, "name": "結果", "live": "polite", "atomic": "true"})
        captions = design.CAPTIONS
        self.assertEqual(self.page.ask("faceDescriptions"), [captions[0], captions[2], captions[4]])
        if not self.browser.devtools:
            return
        tree = self.browser.cdp("Accessibility.getFullAXTree")["nodes"]
        status = [n for n in tree if n.get("role", {}).get("value") == "status" and not n.get("ignored")]
        live = [p.get("value", {}).get("value") for n in status for p in n.get("properties", [])
                if p.get("name") == "live"]
        texts = {n.get("name", {}).get("value", "") for n in tree
                 if n.get("role", {}).get("value") in ("StaticText", "staticText", "text")}
        self.assertEqual(([n.get("name", {}).get("value") for n in status], live), (["結果"], ["polite"]),
                         "in Chromium's own accessibility tree: a status named 結果, live")
        self.assertIn(design.TRY_AGAIN, texts, "its text in Chromium's own accessibility tree")

    def test_consoleClean(self):
        self.assertConsoleClean(self.browser, "at two device pixels a pixel")


class Screens(WebTestCase):
    """Phones, tablets and laptops: the page fits the window to the screen,
    drawn sharp, with the line of choices beside it where the screen has
    room, and a phone's touch plays it there. An engine that emulates
    screens shows them all in one browser, one after the other; one that
    does not is started anew on each, its window filling a screen of the
    size."""

    @classmethod
    def start(cls):
        cls.emulates = browsers.KINDS[cls.engine].emulates_screens
        cls.shared = cls.start_browser() if cls.emulates else None

    def open_on(self, screen, stack):
        """The page on `screen`, in the shared browser or one of its own,
        which `stack` ends."""
        browser = self.shared or stack.enter_context(browsers.start(
            self.engine, self.work, self.server,
            **({} if screen.changed else {"scale": screen.scale, "screen": (screen.width, screen.height)})))
        page = Page(browser, self.server.url)
        if screen.changed:
            page.load()
            browser.viewport(screen.width, screen.height, screen.scale, mobile=screen.scale > 1)
            page.refitted()
        else:
            if self.emulates:
                browser.viewport(screen.width, screen.height, screen.scale, mobile=screen.scale > 1)
            page.load()
        return page

    def test_theWindowFitsEveryScreenDrawnSharp(self):
        for screen in SCREENS if self.emulates else WITHOUT_EMULATION:
            with self.subTest(screen.name), contextlib.ExitStack() as stack:
                page = self.open_on(screen, stack)
                what = "on %s" % screen.name
                self.assertFits(page, screen.width, screen.height, what)
                self.assertSharp(page, what)
                self.assertLineOfChoices(page, screen, what)
                if screen.name == "a phone":
                    self.on_a_phone(page)
                self.assertConsoleClean(page.browser, what)

    def assertLineOfChoices(self, page, screen, what):
        """The line of choices outside the window's box, under it or beside
        it, whole on the screen; where the screen has room for neither, not
        shown, and the window keeps all of its box."""
        line = page.ask("choices")["rect"]
        if line is None:
            self.assertIsNone(screen.line, "%s: the line of choices is not shown" % what)
            return
        x, y, w, h = page.box
        left, top, width, height = line
        where = "under" if top >= y + h else "beside" if left >= x + w else "over the window"
        whole = left >= 0 and top >= 0 and left + width <= screen.width and top + height <= screen.height
        self.assertEqual((where, whole), (screen.line, True), "%s: the line of choices at %s, the window at %s"
                         % (what, line, page.box))

    def on_a_phone(self, page):
        """A whole round at the phone's scale, by taps where the browser
        takes them; a double tap zooms nothing, a long press selects nothing
        and opens no menu, and a touch that the browser cancels presses
        nothing and leaves nothing held."""
        how = "touch" if page.browser.touch else "mouse"
        self.assertPlaysARound(page, how, "a round by %s on a phone" % how)
        if not page.browser.touch:
            return

        page.ask("countMenus")
        x, y = page.at(BACKGROUND)
        page.browser.act(tap((x, page.box[1] / 2), (x, page.box[1] / 2)))
        page.tap(BACKGROUND, BACKGROUND)
        time.sleep(0.5)
        zoom = page.browser.run("return visualViewport ? visualViewport.scale : 1")
        self.assertEqual(zoom, 1, "a double tap beside and on the window zooms")
        page.tap(STOPS[0], hold_ms=1200)
        page.tap(A_CAPTION, hold_ms=1200)
        time.sleep(0.3)
        self.assertEqual(page.ask("held"), ["", 0], "a long press selects something or opens a menu")

        if not page.browser.devtools:
            return
        # A touch that the browser cancels, as a system swipe does: it lands
        # on STOP 1 while the reels turn, and is taken back.
        page.tap(START)
        time.sleep(0.3)
        before = page.window().crop(box_of(STOP_BUTTONS[0]))
        x, y = page.at(STOPS[0])
        page.browser.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        time.sleep(0.2)
        page.browser.cdp("Input.dispatchTouchEvent", {"type": "touchCancel", "touchPoints": []})
        time.sleep(0.3)
        # Over a whole second, a turning reel changes five times or more: a
        # page that the loaded machine draws late still shows it turning.
        seen = page.changes_over(1.0)
        self.assertGreaterEqual(seen[0], 2, "a cancelled touch on STOP 1 stopped reel 1: its face changed %d "
                                "times in a second" % seen[0])
        self.assertLess(differing(page.window().crop(box_of(STOP_BUTTONS[0])), before), 0.02,
                        "a button held down")
        page.tap(STOPS[0])
        time.sleep(0.3)
        seen = page.changes_over(1.0)
        self.assertTrue(seen[0] == 0 and seen[1] >= 2, "a touch stuck: the next tap stops reel 1, and only "
                        "reel 1 (the faces changed %s times in a second)" % seen)


class StillPicture(WebTestCase):
    """On screen at once, at two device pixels a pixel, the program sent
    slowly: while it downloads, the page shows the window's still picture at
    the window's place, drawn as the window draws itself, and how far the
    download has got; a press on the picture presses nothing, and the page
    says why. The live window then takes the picture's place, in the same
    box, its first frame matching the picture, and the progress had reached
    its end."""

    @classmethod
    def start(cls):
        cls.browsers.enter_context(cls.server.throttled("300k"))
        cls.browser = cls.start_browser(scale=2)
        cls.page = Page(cls.browser, cls.server.url)
        cls.browser.open(cls.server.url + "/")
        cls.early = cls.page.ask("loading")

    def test_whileTheProgramDownloads(self):
        early = self.early
        self.assertTrue(early["still"] is not None and not early["live"],
                        "the window's still picture (%s), and the game not live yet (%s)"
                        % (early["still"], early["live"]))
        picture = held_still(lambda: self.browser.grab(early["still"]))
        picture.save(os.path.join(self.work, "still-%s.png" % self.engine))
        self.assertLooksLikeTheDesktop(picture, self.references.at(2), "its still picture")

        def under_way():
            state = self.page.ask("loading")
            return state if state["progressShown"] and state["progress"] and 0 < state["progress"][0] else None
        moving = self.wait_until("the progress under way", under_way, 30)
        self.assertTrue(moving["progress"][0] < moving["progress"][1] and not moving["live"],
                        "how far the download has got: %d of %d bytes" % tuple(moving["progress"]))

        # A press on the picture's Start.
        self.page.box, self.page.scale = early["still"], early["still"][2] / SIZE[0]
        self.page.click(START)
        pressed = self.page.ask("loading")
        self.assertFalse(pressed["live"], "a press on the picture pressed something")
        self.assertIn("still loading", pressed["message"], "the page does not say why")
        self.assertTrue(pressed["asked"], "the page does not draw the eye to why")

        self.page.loaded()
        live = self.page.ask("loading")
        self.assertTrue(all(abs(a - b) <= 1 for a, b in zip(self.page.box, early["still"])),
                        "the live window takes the picture's place (%s, the picture's %s)"
                        % (self.page.box, early["still"]))
        # Before Start nothing moves: what the window shows now is its first frame.
        share = differing(self.page.grab(), picture)
        self.assertLess(share, 0.02, "its first frame against the picture: %.2f%% of pixels differ" % (100 * share))
        self.assertTrue(live["progress"] is not None and live["progress"][0] == live["progress"][1] > 0,
                        "the progress had not reached its end: %s" % live["progress"])

    def test_theGamePlaysOnceLive(self):
        self.assertPlaysARound(self.page, "mouse", "where the game plays")
        self.assertConsoleClean(self.browser, "while the game loads")


class DenseScreenInChromium(DenseScreen):
    engine = "chromium"


class DenseScreenInFirefox(DenseScreen):
    engine = "firefox"


class DenseScreenInWebKit(DenseScreen):
    engine = "webkit"


class ScreensInChromium(Screens):
    engine = "chromium"


class ScreensInFirefox(Screens):
    engine = "firefox"


class ScreensInWebKit(Screens):
    engine = "webkit"


class StillPictureInChromium(StillPicture):
    engine = "chromium"


class StillPictureInFirefox(StillPicture):
    engine = "firefox"


class StillPictureInWebKit(StillPicture):
    engine = "webkit"


del DenseScreen, Screens, StillPicture
