"""The game's choices, asked for in the page's address: a slower game
(?speed=0.5), play with one switch (?switch=1), or both. The page starts
the game with them, and it plays so: its reels change on the schedule of
the speed asked for, and with one switch a whole round is four presses of
Space, or four clicks on the window's own background. What an address asks
that the page does not take, the page says in the line beside the window,
and the game plays as designed; for a speed that the game itself refuses,
the page shows the game's own line in the window's place. The line offers
the choices to a player who knows neither, and the normal game once one is
in force, in the page's language; its links lead there."""
import collections
import time

from stoptest.browsers import click
from stoptest.webcase import WebTestCase
from stoptest.webpage import BACKGROUND, Page, periods_at

SLOWER, ONE_SWITCH, NORMAL = "A slower game", "Play with one switch", "The normal game"
# The links of a page with no choice in force, each with where it leads.
NONE_IN_FORCE = [(SLOWER, "?speed=0.5"), (ONE_SWITCH, "?switch=1")]
NOT_A_SPEED = "speed=%s is not a game speed: from 0.25 to 1"
NOT_A_SWITCH = "switch=%s is not a way to play: switch=1 plays with one switch"

# An address's query; the speed and the switch that the game then plays
# with; the line's links, each with where it leads; what the line says the
# page did not take, if anything; and the ways in which a round is played
# there (webpage.WAYS), judged.
Asked = collections.namedtuple("Asked", "what query speed one_switch offered note rounds")
ASKED = [
    Asked("a slower game", "?speed=0.5", 0.5, False,
          [(NORMAL, ""), (ONE_SWITCH, "?speed=0.5&switch=1")], None, ["mouse"]),
    Asked("one switch", "?switch=1", 1, True,
          [(NORMAL, ""), (SLOWER, "?speed=0.5&switch=1")], None, ["one switch", "one switch by mouse"]),
    Asked("both", "?speed=0.5&switch=1", 0.5, True, [(NORMAL, "")], None, ["one switch"]),
    Asked("a quarter of the speed, written long", "?speed=0.250", 0.25, False,
          [(NORMAL, ""), (ONE_SWITCH, "?speed=0.25&switch=1")], None, []),
    Asked("a name that is another's, beside a choice", "?from=a-link&switch=1", 1, True,
          [(NORMAL, ""), (SLOWER, "?speed=0.5&switch=1")], None, []),
    Asked("a speed that is a word", "?speed=fast", 1, False, NONE_IN_FORCE, NOT_A_SPEED % "fast", []),
    # Each of these the game itself would take, or take otherwise, were it
    # passed on as written.
    Asked("a speed with an option after it", "?speed=0.5%20--switch", 1, False, NONE_IN_FORCE,
          NOT_A_SPEED % "0.5 --switch", []),
    Asked("a speed after a space", "?speed=%200.5", 1, False, NONE_IN_FORCE, NOT_A_SPEED % " 0.5", []),
    Asked("a speed as a power of ten", "?speed=5e-1", 1, False, NONE_IN_FORCE, NOT_A_SPEED % "5e-1", []),
    Asked("a speed given twice", "?speed=0.5&speed=0.75", 1, False, NONE_IN_FORCE,
          "speed is given more than once: the game takes it once", []),
    Asked("a long value, shown cut short", "?speed=" + "9" * 40, 1, False, NONE_IN_FORCE,
          NOT_A_SPEED % ("9" * 16 + "\u2026"), []),
    Asked("a switch other than 1, beside a speed taken", "?switch=yes&speed=0.5", 0.5, False,
          [(NORMAL, ""), (ONE_SWITCH, "?speed=0.5&switch=1")], NOT_A_SWITCH % "yes", []),
]

# Speeds that are plain numbers, outside the game's range: the game refuses
# them, in its own words, which the page shows in the window's place.
REFUSED = [("?speed=0.1", "0.1"), ("?speed=2", "2")]
REFUSAL = "stop-game: --speed takes a factor from 0.25 to 1, not '%s' (stop-game --help lists the options)"


class Choices(WebTestCase):
    """One browser, the page opened at one address after another, as a
    player follows links to it."""

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser()
        cls.page = Page(cls.browser, cls.server.url)

    def open(self, query):
        self.page.load(self.server.url + "/" + query)
        return self.page

    def assertSwitch(self, page, one_switch, periods, what):
        """With one switch, a click on the window's own background presses
        the round's next button, Start, and the reels turn; without, it
        presses nothing, and they stand still. The faces are watched for two
        and a half of the slowest reel's periods: a reel's first tick after
        Start shows the strip's first picture, which its face may show
        already, so only its second is sure to change it."""
        page.forget_presses()
        page.click(BACKGROUND)
        time.sleep(2.5 * max(periods) / 1000)
        turned = [len(changes) for changes in page.changes()]
        self.assertTrue(min(turned) > 0 if one_switch else max(turned) == 0,
                        "%s: a click on the window's background, %s one switch: each reel's changes after it: %s"
                        % (what, "with" if one_switch else "without", turned))

    def test_eachAddressPlaysWhatItAsksAndSaysWhatItDidNotTake(self):
        # Each round ends with the focus back on Start, and Start pressed
        # anew starts the reels' periods afresh: one page serves each
        # address's rounds, its switch and its schedule in turn.
        for asked in ASKED:
            with self.subTest(asked.what):
                page = self.open(asked.query)
                line = page.ask("choices")
                self.assertEqual((line["note"], line["links"]), (asked.note, [list(o) for o in asked.offered]),
                                 "%s: what the line says the page did not take, and its links" % asked.what)
                for how in asked.rounds:
                    self.assertJudgedRound(page, how, periods_at(asked.speed), "%s, by %s" % (asked.what, how))
                self.assertSwitch(page, asked.one_switch, periods_at(asked.speed), asked.what)
                self.assertTurnsAt(page, asked.speed, asked.what)
        self.assertConsoleClean(self.browser, "at every address")

    def test_aSpeedThatTheGameRefusesIsShownInTheWindowsPlace(self):
        for query, written in REFUSED:
            with self.subTest(query):
                self.browser.open(self.server.url + "/" + query)
                message, _ = self.page.end_shown()
                self.assertEqual((message, self.page.ask("onward")), (REFUSAL % written, [NORMAL, ""]),
                                 "what the page says, and where it leads")
                self.assertIsNone(self.page.ask("choices")["rect"], "the line of choices without its window")
                self.assertFalse(self.page.ask("progressDrawn"), "the download's progress bar, once refused")
        # The game's line, as it went to the console too (quoted there as
        # each console quotes), is all that it said.
        self.assertConsoleClean(self.browser, "refused", allowed=[REFUSAL.split(" '")[0]])

    def test_theLinksLeadToTheChoicesAndBack(self):
        page = self.open("")
        self.assertLineBesideTheWindow(page, NONE_IN_FORCE, "the normal game")
        self.follow(page, SLOWER)
        self.assertEqual(self.browser.run("return location.search"), "?speed=0.5")
        self.assertLineBesideTheWindow(page, [(NORMAL, ""), (ONE_SWITCH, "?speed=0.5&switch=1")], "a slower game")
        self.follow(page, ONE_SWITCH)
        self.assertEqual(self.browser.run("return location.search"), "?speed=0.5&switch=1")
        self.assertSwitch(page, True, periods_at(0.5), "a slower game with one switch, by its link")
        self.follow(page, NORMAL)
        self.assertEqual(self.browser.run("return location.search"), "")
        self.assertLineBesideTheWindow(page, NONE_IN_FORCE, "the normal game, by its link")
        self.assertConsoleClean(self.browser, "following the links")

    def assertLineBesideTheWindow(self, page, offered, what):
        """The line under the window, outside its box, whole in the viewport,
        with the links `offered`; the window as designed, where it was."""
        line = page.ask("choices")
        self.assertEqual(line["links"], [list(o) for o in offered], what)
        view = self.browser.run("return [innerWidth, innerHeight]")
        x, y, w, h = line["rect"]
        self.assertTrue(y >= page.box[1] + page.box[3] and x >= 0 and x + w <= view[0] and y + h <= view[1],
                        "%s: the line at %s, the window at %s, in a viewport of %s" % (what, line["rect"],
                                                                                       page.box, view))
        self.assertFits(page, view[0], view[1], what)

    def follow(self, page, words):
        """Clicks the line's link of `words`, and waits for the game there."""
        links = page.ask("choices")["links"]
        index = [w for w, _ in links].index(words)
        x, y, w, h = self.browser.run(
            "const r = document.querySelectorAll('#choices a')[arguments[0]].getBoundingClientRect();"
            "return [r.left, r.top, r.width, r.height];", index)
        self.browser.follow(click((x + w / 2, y + h / 2)))
        page.loaded()


class InJapanese(WebTestCase):
    """A browser that prefers Japanese: the line beside the window in
    Japanese, and what it did not take. An engine that takes its languages
    from the machine's locale alone (WebKitGTK) is told in the page's
    address instead (report.js), a name that the page leaves alone."""

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser(language="ja")
        cls.page = Page(cls.browser, cls.server.url)
        cls.told = "" if cls.browser.chooses_language else "languages=ja&"

    def test_theLineInJapanese(self):
        self.page.load(self.server.url + "/?" + self.told + "speed=fast")
        line = self.page.ask("choices")
        self.assertEqual((line["language"], line["note"], line["links"]),
                         ("ja", "speed=fast はゲームの速さではありません（0.25 から 1 まで）",
                          [["ゆっくり遊ぶ", "?speed=0.5"], ["スイッチひとつで遊ぶ", "?switch=1"]]))
        self.page.load(self.server.url + "/?" + self.told + "switch=1")
        self.assertEqual(self.page.ask("choices")["links"],
                         [["ふつうに遊ぶ", ""], ["ゆっくり遊ぶ", "?speed=0.5&switch=1"]])
        self.assertConsoleClean(self.browser, "preferring Japanese")

    def test_theGamesRefusalInItsOwnWordsWithTheNormalGameInJapanese(self):
        self.browser.open(self.server.url + "/?" + self.told + "speed=0.1")
        self.assertEqual((self.page.end_shown()[0], self.page.ask("onward")), (REFUSAL % "0.1", ["ふつうに遊ぶ", ""]))
        self.assertEqual(self.browser.run("return document.getElementById('message').lang"), "en")


class ChoicesInChromium(Choices):
    engine = "chromium"


class ChoicesInFirefox(Choices):
    engine = "firefox"


class ChoicesInWebKit(Choices):
    engine = "webkit"


class InJapaneseInChromium(InJapanese):
    engine = "chromium"


class InJapaneseInFirefox(InJapanese):
    engine = "firefox"


class InJapaneseInWebKit(InJapanese):
    engine = "webkit"


del Choices, InJapanese
