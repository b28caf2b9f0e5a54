"""The game as an app on a phone's home screen: the page names its web app
manifest, and Chromium installs it as an app and starts it in a window of
its own, as a player starts it from the home screen."""
from stoptest.webcase import WebTestCase


class AnApp(WebTestCase):
    """The page names its web app manifest, whose start and scope are the
    game's folder, under any path, shown standalone in the page's own
    colour, with icons of the sizes that it says, one of them opaque for a
    home screen to cut to its shape; and iOS's own icon, which iOS takes
    from the page."""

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


class Installed(WebTestCase):
    """Started from the home screen. Chromium installs the page as an app,
    on a desktop as on a phone, and starts it in a window of its own with
    the display that the manifest asks for: standalone, with no browser bar
    to lose room to. The window is shown there as in a tab, fitted to the
    app's whole viewport, drawn as the desktop draws it, and a round plays."""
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


class AnAppInChromium(AnApp):
    engine = "chromium"

    def test_chromiumParsesTheManifestAndFindsTheGameInstallable(self):
        parsed = self.browser.cdp("Page.getAppManifest")
        self.assertEqual((parsed.get("url"), parsed.get("errors")), (self.app["url"], []), "parsed without a word")
        self.assertEqual(self.browser.cdp("Page.getInstallabilityErrors").get("installabilityErrors"), [])


class AnAppInFirefox(AnApp):
    engine = "firefox"


class AnAppInWebKit(AnApp):
    engine = "webkit"


del AnApp
