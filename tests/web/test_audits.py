"""The page as the web's own auditors judge it. axe-core, in the page, finds
nothing against it as the page opens, nor once a screen reader's player has
pressed the toolkit's "Enable Screen Reader", which puts the window's
controls and texts in the page; and then the window's texts are there for a
screen reader as the player reads them. Lighthouse's accessibility, best
practices and search-engine audits all pass, on the page served as a host
serves it. (Lighthouse's performance score is a figure of the machine's
load: bench/web has it.)"""
from stoptest import audits, design
from stoptest.webcase import WebTestCase
from stoptest.webpage import play_round


class Axe(WebTestCase):

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser()
        cls.page = cls.load_page()

    def test_nothingFoundAsThePageOpens(self):
        self.page.load()
        self.assertEqual(audits.violations(self.browser), [])

    def test_nothingFoundWithTheScreenReaderOn(self):
        self.page.load()
        self.assertTrue(self.page.ask("screenReaderButton", True), "no button that turns on the screen reader")
        # The legend's captions, each the text that the window shows.
        self.wait_until("the legend's captions as texts of the page",
                        lambda: all(caption in self.page.ask("readTexts") for caption in design.CAPTIONS), 30,
                        seen=lambda: self.page.ask("readTexts"))
        self.assertEqual(audits.violations(self.browser), [], "with the window's texts in the page")
        # And once a round is judged, the verdict too.
        _, _, said = play_round(self.page, 1300, "mouse")
        verdict = {"perfect": design.PERFECT, "again": design.TRY_AGAIN}[said]
        self.wait_until("the verdict in the page's live region",
                        lambda: (self.page.ask("liveRegion") or {}).get("text") == verdict, 10,
                        seen=lambda: self.page.ask("liveRegion"))
        self.assertEqual(audits.violations(self.browser), [], "with the verdict in the page")


class Lighthouse(WebTestCase):
    engine = "chromium"

    def test_accessibilityBestPracticesAndSearchAllPass(self):
        report = audits.lighthouse(self.server.url + "/", self.server.key_digest, self.work,
                                   ["accessibility", "best-practices", "seo"])
        self.assertEqual(audits.scores(report), {"accessibility": 1, "best-practices": 1, "seo": 1},
                         "what does not pass: %s" % audits.failing(report))


class AxeInChromium(Axe):
    engine = "chromium"


class AxeInFirefox(Axe):
    engine = "firefox"


class AxeInWebKit(Axe):
    engine = "webkit"


del Axe
