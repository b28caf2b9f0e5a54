"""A new build of the game on the server, after a player's visit: the next
visit plays it, the browser then keeps it and deletes the old build, and
offline the newer build starts, always one whole build."""
import base64
import glob
import os
import re
import shutil
import subprocess

from stoptest.webcase import WebTestCase
from stoptest.webpage import kept_whole_in_time, versions_loaded

WEB_SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "app", "web")


def next_build(folder, work):
    """The next build of the game, as a release makes it: the same program,
    its style sheet changed by a comment, stamped anew by the build's own
    stamp.cmake (a new version, a new service worker). What changed lies
    beside itself uncompressed only."""
    out = os.path.join(work, "next-build")
    sources = os.path.join(work, "next-build-sources")
    for made in (out, sources):
        shutil.rmtree(made, ignore_errors=True)
    shutil.copytree(folder, out)
    # The page's templates from this tree; the script that they name, as
    # the folder serves it.
    os.makedirs(sources)
    for name in ("index.html.in", "manifest.webmanifest.in", "service-worker.js.in", "stamp.cmake"):
        shutil.copy(os.path.join(WEB_SOURCES, name), sources)
    shutil.copy(os.path.join(folder, "stop.js"), sources)
    with open(os.path.join(out, "stop.css"), "a") as f:
        f.write("/* The next release. */\n")
    with open(os.path.join(folder, "index.html")) as f:
        html = f.read()
    width, height = re.search(r'data-width="(\d+)" data-height="(\d+)"', html).groups()
    colour = re.search(r'name="theme-color" content="([^"]+)"', html).group(1)
    still = os.path.join(work, "next-build-still.png")
    with open(still, "wb") as f:
        f.write(base64.b64decode(re.search(r'src="data:image/png;base64,([^"]+)"', html).group(1)))
    icons = sorted(glob.glob(os.path.join(folder, "stop-game-*.png")))
    subprocess.run(["cmake", "-DPAGE_DIR=" + sources, "-DOUT_DIR=" + out,
                    "-DSTYLE=" + os.path.join(out, "stop.css"), "-DPROGRAM_DIR=" + folder,
                    "-DTAB_ICON=" + os.path.join(folder, "stop-game.png"), "-DAPP_ICONS=" + ";".join(icons),
                    "-DSTILL=" + still, "-DBASE64=/usr/bin/base64",
                    "-DWINDOW_WIDTH=" + width, "-DWINDOW_HEIGHT=" + height, "-DPAGE_COLOUR=" + colour,
                    "-P", os.path.join(sources, "stamp.cmake")], check=True, stdout=subprocess.DEVNULL)
    for name in ("index.html", "manifest.webmanifest", "service-worker.js", "stop.css"):
        for compressed in (".gz", ".br"):
            os.remove(os.path.join(out, name + compressed))
    return out


class Update(WebTestCase):

    @classmethod
    def start(cls):
        cls.first = cls.start_with_the_build_kept("to update")
        cls.server.publish(next_build(cls.folder, cls.work))
        cls.addClassCleanup(cls.server.publish, cls.folder)

    def test_theNextVisitPlaysTheNewBuild(self):
        self.page.load()
        type(self).second = self.page.ask("version")
        self.assertNotEqual(self.second, self.first)
        self.assertEqual(versions_loaded(self.page), [self.second], "the builds that the page's files are of")

    def test_theBrowserKeepsItAndItAlone(self):
        kept_whole_in_time(self.page, self.second)

    def test_offlineTheNewBuildStarts(self):
        with self.server.offline():
            self.page.load()
            self.assertEqual((self.page.ask("version"), versions_loaded(self.page)), (self.second, [self.second]))
            self.assertPlaysARound(self.page, "mouse", "the new build, offline")
        self.assertConsoleClean(self.browser, "across an update")


class UpdateInChromium(Update):
    engine = "chromium"


class UpdateInFirefox(Update):
    engine = "firefox"


class UpdateInWebKit(Update):
    engine = "webkit"


del Update
