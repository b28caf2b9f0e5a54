"""The game as an app on a phone's home screen: the page names its web app
manifest, with shortcuts to a slower game and to play with one switch, and
Chromium installs it as an app and starts it in a window of its own, as a
player starts it from the home screen, and from a shortcut."""
from stoptest.webcase import WebTestCase

# The app's shortcuts: a slower game and play with one switch, by their
# names, short names and addresses within the game's folder.
SHORTCUTS = [("A slower game", "Slower", "?speed=0.5"), ("Play with one switch", "One switch", "?switch=1")]


class AnApp(WebTestCase):
    """The page names its web app manifest, whose start and scope are the
    game's folder, under any path, shown standalone in the page's own
    colour, with icons of the sizes that it says, one of them opaque for a
    home screen to cut to its shape, and shortcuts that a home screen
    offers on the app's icon; and iOS's own icon, which iOS takes from the
    page."""

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser()
        cls.page = cls.load_page()
        cls.app = cls.page.ask_async("app")

    def test_itsManifestServedAsSuch(self):
        self.assertNotIn("error", self.app, "the manifest is not read")
        self.assertEqual((self.app["status"], self.app["type"]), (200, "application/manifest+json"))

    def test_theAppStopShownStandaloneInThePagesColour(self):
        manifest = self.app["manifest"]
        self.assertEqual((manifest.get("name"), manifest.get("short_name"), manifest.get("display")),
                         ("STOP", "STOP", "standalone"))
        self.assertEqual((self.app["startUrl"], self.app["scope"]), (self.app["folder"], self.app["folder"]),
                         "started from, and kept to, the game's own folder")
        colours = [manifest.get("background_color"), manifest.get("theme_color"), self.app["theme"], self.app["page"]]
        self.assertEqual(len(set(colours)), 1, "background, theme, the page's theme, the page: %s" % colours)

    def test_itsIcons(self):
        drawn = sorted((i["purpose"], i["sizes"], "%dx%d" % tuple(i["drawn"]["size"]), i["drawn"]["opaque"])
                       for i in self.app["icons"])
        self.assertEqual([(p, s) for p, s, _, _ in drawn],
                         [("any", "192x192"), ("any", "512x512"), ("maskable", "512x512")])
        self.assertTrue(all(s == d for _, s, d, _ in drawn), "icons of the sizes that it says: %s" % drawn)
        self.assertTrue(all(o for p, _, _, o in drawn if p == "maskable"), "the home screen's opaque: %s" % drawn)
        self.assertEqual(self.app["touchIcon"], {"size": [180, 180], "opaque": True}, "iOS's icon")

    def test_itsShortcutsToASlowerGameAndOneSwitch(self):
        # Each leads to the game's page with the choice in its address, under
        # an icon that the manifest already names, drawn at the size it says.
        shortcuts = [(s.get("name"), s.get("short_name"), s["url"]) for s in self.app["shortcuts"]]
        self.assertEqual(shortcuts, SHORTCUTS)
        named = {i["src"] for i in self.app["manifest"]["icons"]}
        icons = [(i["src"] in named, i["sizes"], "%dx%d" % tuple(i["drawn"]["size"]))
                 for s in self.app["shortcuts"] for i in s["icons"]]
        self.assertTrue(len(icons) == len(SHORTCUTS) and all(n and s == d for n, s, d in icons),
                        "each shortcut's icon, one of the app's, of the size that it says: %s" % icons)


class Installed(WebTestCase):
    """Started from the home screen. Chromium installs the page as an app,
    on a desktop as on a phone, and starts it in a window of its own with
    the display that the manifest asks for: standalone, with no browser bar
    to lose room to. The window is shown there as in a tab, fitted to the
    app's whole viewport, drawn as the desktop draws it, and a round plays;
    its shortcut starts a slower game there."""
    engine = "chromium"
    SIZES = "return [innerWidth, innerHeight, outerWidth, outerHeight]"

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser(installed=True)
        cls.page = cls.load_page()
        cls.tab = cls.browser.run(cls.SIZES)
        cls.browser.install()
        cls.page.loaded()

    def test_startsStandaloneWithNoBrowserBar(self):
        self.assertIs(self.browser.run("return matchMedia('(display-mode: standalone)').matches"), True)
        app, tab = self.browser.run(self.SIZES), self.tab
        self.assertLess(app[3] - app[1], tab[3] - tab[1], "the page has all of the window's height but its title "
                        "bar (%d of %d, where a tab of it has %d of %d)" % (app[1], app[3], tab[1], tab[3]))

    def test_theWindowFitsTheAppsViewport(self):
        app = self.browser.run(self.SIZES)
        self.assertFits(self.page, app[0], app[1], "in the app's viewport")
        self.assertLooksLikeTheDesktop(self.page.grab(), self.references.at(1), "installed")

    def test_aRoundPlays(self):
        self.assertPlaysARound(self.page, "mouse", "installed")
        self.assertConsoleClean(self.browser, "installed as an app")

    def test_itsShortcutStartsASlowerGame(self):
        # As a home screen starts it from the shortcut on the app's icon.
        folder = self.browser.run("return new URL('./', location.href).href")
        self.browser.start_app(folder + SHORTCUTS[0][2])
        self.page.loaded()
        self.assertEqual(self.browser.run("return [location.search, matchMedia('(display-mode: standalone)')"
                                          ".matches]"), [SHORTCUTS[0][2], True])
        self.assertTurnsAt(self.page, 0.5, "started from the shortcut")
        self.assertConsoleClean(self.browser, "started from the shortcut")


class AnAppInChromium(AnApp):
    engine = "chromium"

    def test_chromiumParsesTheManifestAndFindsTheGameInstallable(self):
        parsed = self.browser.cdp("Page.getAppManifest")
        self.assertEqual((parsed.get("url"), parsed.get("errors")), (self.app["url"], []), "parsed without a word")
        self.assertEqual(self.browser.cdp("Page.getInstallabilityErrors").get("installabilityErrors"), [])
        shortcuts = [(s.get("name"), s.get("url")) for s in parsed.get("manifest", {}).get("shortcuts", [])]
        self.assertEqual(shortcuts, [(name, self.app["folder"] + url) for name, _, url in SHORTCUTS],
                         "the shortcuts as Chromium reads them")


class AnAppInFirefox(AnApp):
    engine = "firefox"


class AnAppInWebKit(AnApp):
    engine = "webkit"


del AnApp
