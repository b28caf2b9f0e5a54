"""The game's web page in real browsers, played as a player plays it.

    page.py FOLDER WORK SCREENSHOT [ENGINE...]

FOLDER (build-web/STOP) is served by nginx under the game's own nginx.conf;
SCREENSHOT is the desktop game's tools/screenshot, which draws the window that
the page must match, at any scale. ENGINE is chromium, firefox or webkit, all
three unless named. Prints one PASS or FAIL line a check and a closing count,
and exits 1 on a failure.
"""
import base64
import collections
import contextlib
import glob
import json
import math
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse

from PIL import Image, ImageChops

from stoptest import browsers, webserver
from stoptest.browsers import click, keys, tap, wait_for
from stoptest.checks import check, finish
from stoptest.design import CAPTIONS as WHO, PERIODS, RECTS, SIZE, TRY_AGAIN, centre, inside
from stoptest.verdicts import verdict as verdict_in

HERE = os.path.dirname(os.path.abspath(__file__))
WEB_SOURCES = os.path.join(HERE, "..", "..", "app", "web")
with open(os.path.join(HERE, "probe.js"), encoding="utf-8") as f:
    PROBE = f.read()

# The window's controls, in pixels of its client area, as designed: where
# presses land, and what the window's pictures are read from.
START = centre("Command1")
STOP = [centre(name) for name in ("Command2", "Command3", "Command4")]
QUIT = centre("Command5")
# The window's own pale yellow, below QUIT and above Start.
BACKGROUND = (START[0], (sum(RECTS["Command5"][1::2]) + RECTS["Command1"][1]) // 2)
A_CAPTION = centre("Label4")
FACES = [RECTS[name] for name in ("Image1", "Image2", "Image3")]
LEGEND = [RECTS["画像(%d)" % i] for i in range(5)]
VERDICT = inside("Label1")
CAPTIONS = [RECTS["Label%d" % i] for i in range(2, 7)]
STOP_BUTTONS = [RECTS[name] for name in ("Command2", "Command3", "Command4")]
BUTTON_NAMES = {"スタート", "STOP 1", "STOP 2", "STOP 3", "QUIT"}
DOUBLED = tuple(2 * v for v in SIZE)

# The ways to press the window's buttons: the event that the page sees of
# each press; the driver's action on a list of presses; the presses of Start
# and of the three STOPs; and those that bring the focus back round to Start
# after a round. By keyboard, Start holds the focus as a round begins, Tab
# moves it on and Space presses.
Way = collections.namedtuple("Way", "event action start stops back")
WAYS = {
    "mouse": Way("pointerup", lambda page, points: click(*map(page.at, points)), [START], STOP, []),
    "touch": Way("pointerup", lambda page, points: tap(*map(page.at, points)), [START], STOP, []),
    "keyboard": Way("keyup", lambda page, names: keys(*names), ["Space"], ["Tab", "Space"] * 3,
                    ["Tab", "Tab"]),
}

# Screens that players open the page on: CSS pixels and device pixels a CSS
# pixel; `changed`, a screen that changes under a game already open on the
# screen before it in the list: the phone turned while a fresh game waits on
# it. WebKitGTK emulates no screen (browsers.Browser.emulates_screens): a
# phone cannot be turned under it, and its desktop window is made smaller
# than the game instead.
Screen = collections.namedtuple("Screen", "name width height scale changed")
SCREENS = [
    Screen("a phone", 390, 844, 3, False),
    Screen("the phone turned", 844, 390, 3, True),
    Screen("a small phone", 320, 480, 2, False),
    Screen("a tablet", 768, 1024, 2, False),
    Screen("a laptop", 1280, 800, 1, False),
    Screen("a small browser window", 400, 380, 1, False),
]
WITHOUT_EMULATION = [s for s in SCREENS if not s.changed] + [
    Screen("its window made smaller than the game", 480, 400, 1, True),
]


class References:
    """The window as the desktop game draws it, at any scale: the image the
    page must match, within anti-aliasing."""

    def __init__(self, screenshot, work):
        self.screenshot = screenshot
        self.work = work
        self.drawn = {}

    def at(self, scale):
        key = round(scale, 4)
        if key not in self.drawn:
            out = os.path.join(self.work, "desktop-%g.png" % key)
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_SCALE_FACTOR="%g" % scale,
                       XDG_RUNTIME_DIR=self.work)
            subprocess.run([self.screenshot, out], env=env, check=True)
            self.drawn[key] = Image.open(out).convert("RGB")
        return self.drawn[key]


class Page:
    """The game's page in one browser."""

    def __init__(self, browser, url):
        self.browser = browser
        self.url = url
        self.box = None

    def load(self, url=None):
        self.browser.open(url or self.url + "/")
        self.loaded()

    def ask(self, question, *args):
        """Asks the test's probe on the page (probe.js) a question."""
        return self.browser.run(PROBE + "\nreturn stopTest.%s(...arguments);" % question, *args)

    def loaded(self):
        """Waits for the window of a page that is loading, as a player does,
        and watches it."""
        try:
            wait_for(lambda: self.ask("shown"), 60, "game window on the page")
            self.measure()
            # The window is drawn once its first frame has reached the canvas.
            wait_for(lambda: self.window().getextrema()[0][0] < 100, 30, "first frame")
        except TimeoutError:
            self.describe()
            raise
        self.ask("watch", FACES, LEGEND[:4], SIZE[0])

    def refitted(self):
        """Waits for the window to fit a viewport that changed under it."""
        wait_for(lambda: self.browser.rect("#game")[2] != self.box[2], 10, "window refitted")
        time.sleep(0.3)

    def describe(self):
        """Says what the page holds, for a window that was not drawn."""
        state = self.ask("describe")
        print("the page as it stands: %s; the window's box %s; frames drawn: %s"
              % (state, self.box, self.browser.draws_frames()), flush=True)
        for line in self.browser.console() + self.browser.logs():
            print("  " + line, flush=True)
        if self.box:
            self.grab().save(os.path.join(self.browser.work, "undrawn-%s.png" % self.browser.engine))

    def measure(self):
        """Where the window is on the page, and at what scale."""
        self.box = self.browser.rect("#game")
        self.scale = self.box[2] / SIZE[0]

    def grab(self):
        """The window as the screen shows it, in device pixels."""
        return self.browser.grab(self.box)

    def window(self):
        """The window, one image pixel a pixel of the window."""
        image = self.grab()
        return image if image.size == SIZE else image.resize(SIZE, Image.LANCZOS)

    def at(self, point):
        """The viewport's CSS pixel on the middle of the window's `point`."""
        return (self.box[0] + (point[0] + 0.5) * self.scale, self.box[1] + (point[1] + 0.5) * self.scale)

    def press(self, way, presses):
        """Presses, one way (WAYS)."""
        if presses:
            self.browser.act(way.action(self, presses))

    def click(self, *points):
        self.press(WAYS["mouse"], points)

    def tap(self, *points, hold_ms=0):
        self.browser.act(tap(*(self.at(p) for p in points), hold_ms=hold_ms))

    def presses(self, event):
        """The instants of the presses seen so far, of one event."""
        self.browser.run("return 0")  # lets the page take its input first
        return self.ask("presses", event)

    def forget_presses(self):
        """Forgets the presses and changes seen so far, and watches the faces."""
        self.ask("forget")

    def changes(self):
        """Each face's changes since presses were last forgotten: the instant
        in ms, and the legend picture that the face then showed. The faces are
        watched no longer."""
        changes, legend = self.ask("changes")
        return [[(t, nearest(points, legend)) for t, points in face] for face in changes]

    def message(self):
        return self.ask("message")

    def end_shown(self):
        """Waits for the game's end on the page: what the page says, and the
        button that it offers."""
        wait_for(lambda: self.ask("ended"), 10, "end")
        return self.message(), self.ask("again")


def ink(image, rect):
    """How many columns of `rect` hold dark pixels: the text's width."""
    x, y, w, h = rect
    crop = image.crop((x, y, x + w, y + h)).convert("L")
    return sum(1 for i in range(w) if min(crop.getpixel((i, j)) for j in range(h)) < 100)


def picture_on(image, face):
    """The legend picture that a face shows: the nearest at a common small size."""
    def small(rect):
        x, y, w, h = rect
        return image.crop((x, y, x + w, y + h)).resize((12, 12), Image.BILINEAR)
    shown = small(FACES[face])
    distances = []
    for rect in LEGEND:
        diff = ImageChops.difference(shown, small(rect))
        distances.append(sum(v * v for px in diff.getdata() for v in px))
    return distances.index(min(distances))


def nearest(points, legend):
    """The legend picture whose nine points are nearest a face's."""
    distances = [sum((a - b) ** 2 for a, b in zip(points, picture)) for picture in legend]
    return distances.index(min(distances))


def predicted(start, changes):
    """Each reel's index where the game stopped it, all in ms on the page's
    clock: after n ticks a reel shows picture (n - 1) mod 4. The ticks are
    counted as the page showed them after Start, where it showed each one: a
    browser busy elsewhere delivers a tick late, and a STOP pressed meanwhile
    stops the reel before it. Where a gap between two changes is not about one
    period long, one frame may have shown two ticks, and the index is the
    picture that the page showed last on the turning reel instead; None where
    it showed none."""
    indices = []
    for period, seen in zip(PERIODS, changes):
        seen = [(t, picture) for t, picture in seen if t > start]
        instants = [t for t, _ in seen]
        gaps = [b - a for a, b in zip([start] + instants, instants)]
        if not seen:
            indices.append(None)
        elif gaps[0] < 2 * period and all(0.5 * period < g < 1.5 * period for g in gaps[1:]):
            indices.append((len(seen) - 1) % 4)
        else:
            indices.append(seen[-1][1])
    return indices


def verdict(image):
    """The verdict that the window shows: perfect, again or none."""
    x, y, w, h = VERDICT
    return verdict_in(image.crop((x, y, x + w, y + h)).getdata(), w)


def play_round(page, stop_at_ms, how):
    """Start, then the three STOPs at `stop_at_ms` after it, pressed one way
    (WAYS); returns the indices that the reels' turning as the page showed it
    predicts, and what the window shows."""
    way = WAYS[how]
    page.forget_presses()
    page.press(way, way.start)
    began = time.monotonic()
    time.sleep(max(0.0, stop_at_ms / 1000 - (time.monotonic() - began)))
    page.press(way, way.stops)
    time.sleep(0.3)
    start = page.presses(way.event)[0]
    changes = page.changes()
    window = page.window()
    shown = [picture_on(window, k) for k in range(3)]
    return predicted(start, changes), shown, verdict(window)


def first_agreement():
    """When to stop a perfect round, in ms after Start. The three STOPs of one
    action land in turn, some milliseconds apart, so the round is aimed at
    the first instant when all three reels tick at once onto the same
    picture (after n ticks a reel shows picture (n - 1) mod 4): from there
    each STOP has longer on it than the one before. The aim is the middle of
    the first reel's time."""
    together = math.lcm(*PERIODS)
    for instant in range(together, 100 * together, together):
        if len({(instant // period - 1) % 4 for period in PERIODS}) == 1:
            return instant + PERIODS[0] / 2
    raise ValueError("the reels never agree")


PERFECT = first_agreement()


def agrees(prediction, shown):
    return all(p is None or p == s for p, s in zip(prediction, shown))


def plays_a_round(page, how, what):
    """A round aimed at perfect, pressed one way (WAYS): the reels stop on
    what their turning predicted, and the verdict follows what they show."""
    prediction, shown, said = perfect_round(page, how)
    return check("%s: it stops on %s and shows %s (%s)" % (what, prediction, shown, said),
                 agrees(prediction, shown) and said == ("perfect" if len(set(shown)) == 1 else "again"))


def perfect_round(page, how):
    """A round stopped at PERFECT, where all three reels show the same
    picture; taken again where the presses fell outside that time, then
    aimed to make up for how late the page took the last ones: a busy machine
    delivers input late, and by much the same each time."""
    aim = PERFECT
    for _ in range(6):
        prediction, shown, said = play_round(page, aim, how)
        if None not in prediction and len(set(prediction)) == 1:
            return prediction, shown, said
        presses = page.presses(WAYS[how].event)
        if len(presses) > 1:
            # Where the middle of the three STOPs fell, after Start, on the page's clock.
            late = (presses[1] + presses[-1]) / 2 - presses[0] - aim
            aim = max(0, PERFECT - late)
            print("note: the STOPs fell outside the window (%s), %.0f ms after their aim; "
                  "aimed again at %.0f ms" % (prediction, late, aim), flush=True)
        page.press(WAYS[how], WAYS[how].back)
    return prediction, shown, said


def differing(a, b):
    """The share of pixels whose brightness differs by more than 16 of 255:
    the edges of text and lines, where two renderers' anti-aliasing differ."""
    if a.size != b.size:
        # A scale that does not fall on whole pixels may round a size either way.
        w, h = min(a.width, b.width), min(a.height, b.height)
        a, b = a.crop((0, 0, w, h)), b.crop((0, 0, w, h))
    diff = ImageChops.difference(a, b).convert("L")
    return sum(1 for v in diff.getdata() if v > 16) / (diff.width * diff.height)


def held_still(grab, seconds=10):
    """What `grab` takes of the screen once the screen holds it still: two
    grabs in a row alike. On a loaded machine a grab can come before the
    first paint of a picture that then stands is whole (seen once in
    WebKitGTK, which paints on the processor)."""
    last = grab()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        now = grab()
        if differing(now, last) == 0:
            return now
        last = now
    return last


def compare(page_image, desktop_image, what):
    share = differing(page_image, desktop_image)
    check("%s: the page's window matches the desktop's (%.2f%% of pixels differ)"
          % (what, 100 * share), share < 0.02)
    return share


def sharp(page, references, what):
    """The window as drawn at the screen's own density: it matches the
    desktop's drawn at the same scale, and not the one drawn at one device
    pixel a pixel and stretched by the browser. Below one device pixel a
    pixel the desktop's toolkit draws nothing right, and a window drawn small
    is held to the desktop's made smaller, whose text is blended where the
    page's is drawn anew: up to a tenth of the pixels differ at their edges."""
    density = page.browser.run("return devicePixelRatio") * page.scale
    shot = page.grab()
    if density < 1:
        share = differing(shot, references.at(1).resize(shot.size, Image.LANCZOS))
        check("%s: the page's window matches the desktop's made smaller (%.2f%% of pixels differ)"
              % (what, 100 * share), share < 0.1)
        return
    exact = compare(shot, references.at(density), what)
    if abs(density - 1) < 0.01:
        return
    stretched = references.at(1).resize(shot.size, Image.BILINEAR)
    blurred = differing(shot, stretched)
    check("...drawn sharp, not stretched: %.2f%% of pixels differ from the sharp window, "
          "%.2f%% from a stretched one" % (100 * exact, 100 * blurred), 2 * exact < blurred)


def console_is_clean(browser, server, what):
    """Nothing written to the console but by the game on purpose: no error,
    no warning, no breach of the page's policy, and every request answered."""
    logged = []
    for request in server.requests():
        target = request["request"].split(" ")[1]
        if target.startswith("/report?"):
            fields = urllib.parse.parse_qs(target.split("?", 1)[1])
            kind, text = fields.get("kind", [""])[0], fields.get("text", [""])[0]
            if kind not in ("log", "info", "debug"):
                logged.append("%s: %s" % (kind, text))
        elif request["status"] >= 400:
            logged.append("HTTP %d for %s" % (request["status"], target))
    logged += [m for m in browser.console()
               if not m.startswith(("INFO", "DEBUG", "info", "debug"))
               and "/report?" not in m]
    check("%s: no error or warning in the console%s" % (what, ": %s" % logged[:5] if logged else ""),
          not logged)


def served_as_deployed(server, browser):
    """How nginx answered the page's requests: each file with its type, the
    program compressed with Brotli, and kept by the browser for good but for
    the page."""
    seen = {}
    fetched = 0
    # The page's own requests, up to its service worker's: once the game is
    # live, the worker stores the build, from the browser's HTTP cache where
    # its engine lends it that.
    requests = server.requests()
    worker = [r["request"].split(" ")[1] for r in requests].index("/service-worker.js") \
        if any(" /service-worker.js " in r["request"] for r in requests) else len(requests)
    for request in requests[:worker]:
        path = request["request"].split(" ")[1].split("?")[0]
        seen.setdefault(path, request)
        fetched += path == "/stop-game.wasm"
    wasm = seen.get("/stop-game.wasm")
    check("%s: the program arrives as application/wasm, compressed with Brotli (%s, %s)"
          % (browser.engine, wasm and wasm["type"], wasm and wasm["encoding"]),
          wasm is not None and wasm["type"] == "application/wasm" and wasm["encoding"] == "br")
    check("...downloaded once (asked for %d times)" % fetched, fetched == 1)
    again = [r["request"].split(" ")[1] for r in requests[worker:] if "/stop-game.wasm" in r["request"]]
    if again:
        print("NOTE: %s's service worker downloaded the program once more (%s): its fetches do not share "
              "the page's HTTP cache here" % (browser.engine, again), flush=True)
    check("...over HTTP/2 (%s)" % (wasm and wasm["protocol"]), wasm is not None and wasm["protocol"] == "HTTP/2.0")
    check("...and may be kept for good (%s)" % (wasm and wasm["cache"]),
          wasm is not None and "immutable" in wasm["cache"])
    page = seen.get("/") or seen.get("/index.html")
    check("...while the page is asked for anew every time (%s)" % (page and page["cache"]),
          page is not None and page["cache"] == "no-cache")
    check("...under the site's security headers",
          page is not None and "frame-ancestors" in page["policy"] and page["nosniff"] == "nosniff"
          and page["referrer"] == "no-referrer")


def served_over_https(server):
    """The site as a host serves it, asked by hand: plain HTTP sends the
    browser on to HTTPS; the page comes with the headers of a well-kept
    site, from a server that does not name its version; and a file that is
    not there is never kept, even when asked for with a version."""
    status, headers, _ = server.fetch(server.plain_url + "/stop.css?v=1")
    check("plain HTTP sends the browser on to HTTPS (%d, %s)" % (status, headers.get("location")),
          status == 301 and headers.get("location") == "https://127.0.0.1/stop.css?v=1")
    status, headers, _ = server.fetch(server.url + "/")
    wanted = {"strict-transport-security": "max-age=63072000",
              "cross-origin-opener-policy": "same-origin",
              "cross-origin-resource-policy": "same-origin"}
    check("the page comes with HTTPS for good, and opens and lends to no other site: %s"
          % {k: headers.get(k) for k in wanted}, status == 200 and all(headers.get(k) == v for k, v in wanted.items()))
    granted = [p for p in headers.get("permissions-policy", "").split(", ") if not p.endswith("=()")]
    check("...grants the browser's devices and sensors to nothing (%s)" % headers.get("permissions-policy"),
          "permissions-policy" in headers and not granted)
    check("...and the server does not name its version (%s)" % headers.get("server"),
          headers.get("server") == "nginx")
    policy = dict((d.split(" ", 1) + [""])[:2] for d in headers.get("content-security-policy", "").split("; "))
    check("...and lets it load its app manifest and service worker from the site alone (%s, %s)"
          % (policy.get("manifest-src"), policy.get("worker-src")),
          policy.get("manifest-src") == policy.get("worker-src") == "'self'")
    status, headers, _ = server.fetch(server.url + "/service-worker.js")
    check("the service worker is asked for anew every time (%d, %s)" % (status, headers.get("cache-control")),
          status == 200 and headers.get("cache-control") == "no-cache")
    status, headers, body = server.fetch(server.url + "/no-such-file?v=1")
    check("a file that is not there, asked for with a version, is not kept (%d, %s)"
          % (status, headers.get("cache-control")), status == 404 and headers.get("cache-control") == "no-store")
    check("...and its error page names no version", b"nginx/" not in body)
    server.requests()


def as_an_app(page):
    """The page as an app on a phone's home screen: it names its web app
    manifest, whose start and scope are the game's folder, under any path,
    shown standalone in the page's own colour, with icons of the sizes that
    it says, one of them opaque for a home screen to cut to its shape; and
    iOS's own icon, which iOS takes from the page."""
    app = page.browser.run_async(PROBE + "\nreturn await stopTest.app();")
    if "error" in app:
        check("%s: the page's web app manifest is read (%s)" % (page.browser.engine, app["error"]), False)
        return
    manifest = app["manifest"]
    check("%s: the page names its web app manifest, served as such (%d, %s)"
          % (page.browser.engine, app["status"], app["type"]),
          app["status"] == 200 and app["type"] == "application/manifest+json")
    check("...the app STOP, shown standalone (%s, %s, %s)"
          % (manifest.get("name"), manifest.get("short_name"), manifest.get("display")),
          manifest.get("name") == manifest.get("short_name") == "STOP" and manifest.get("display") == "standalone")
    check("...started from, and kept to, the game's own folder (%s, %s)" % (app["startUrl"], app["scope"]),
          app["startUrl"] == app["scope"] == app["folder"])
    colours = [manifest.get("background_color"), manifest.get("theme_color"), app["theme"], app["page"]]
    check("...in the page's own colour (background, theme, the page's theme, the page: %s)" % colours,
          len(set(colours)) == 1)
    drawn = sorted((i["purpose"], i["sizes"], "%dx%d" % tuple(i["drawn"]["size"]), i["drawn"]["opaque"])
                   for i in app["icons"])
    check("...with icons of the sizes that it says, the home screen's opaque (%s)" % drawn,
          [(p, s) for p, s, _, _ in drawn] == [("any", "192x192"), ("any", "512x512"), ("maskable", "512x512")]
          and all(s == d for _, s, d, _ in drawn) and all(o for p, _, _, o in drawn if p == "maskable"))
    touch = app["touchIcon"]
    check("...and iOS's icon, 180 pixels and opaque (%s)" % touch, touch == {"size": [180, 180], "opaque": True})
    if not page.browser.devtools:
        return
    parsed = page.browser.cdp("Page.getAppManifest")
    check("Chromium parses the manifest without a word (%s)" % parsed.get("errors"),
          parsed.get("url") == app["url"] and parsed.get("errors") == [])
    installable = page.browser.cdp("Page.getInstallabilityErrors").get("installabilityErrors")
    check("...and finds the game installable (%s)" % installable, installable == [])


def nothing_stored_or_fetched(page, server):
    """Nothing is kept of the player but the game itself, for offline play
    (the service worker's caches, named by the game's folder)."""
    stored = page.browser.run_async(PROBE + "\nreturn await stopTest.stored();")
    ours = "STOP %s/ " % server.url
    check("nothing is stored but the game for offline play: %s" % stored,
          dict(stored, caches=[]) == {"cookies": "", "local": 0, "session": 0, "databases": 0, "caches": []}
          and all(name.startswith(ours) for name in stored["caches"]))
    fetched = page.ask("fetched")
    foreign = [u for u in fetched if not u.startswith(server.url + "/") and not u.startswith(("data:", "blob:"))]
    check("nothing is fetched from another origin%s" % (": %s" % foreign if foreign else ""),
          fetched and not foreign)


def screen_reader_buttons(page):
    """Qt offers a screen reader a button that turns the game's accessibility
    on; then the window's buttons are on the page, by name."""
    enabled = page.ask("screenReaderButton", True)
    check("the page offers a screen reader the game's accessibility (%s)" % enabled, bool(enabled))
    time.sleep(0.5)
    names = page.ask("buttonNames")
    check("a screen reader finds the five buttons by name: %s" % sorted(names),
          BUTTON_NAMES <= set(names))
    if page.browser.devtools:
        tree = page.browser.cdp("Accessibility.getFullAXTree")["nodes"]
        buttons = {n.get("name", {}).get("value", "") for n in tree
                   if n.get("role", {}).get("value") == "button" and not n.get("ignored")}
        check("...in Chromium's own accessibility tree too: %s" % sorted(buttons), BUTTON_NAMES <= buttons)
    verdict_in_live_region(page)


def verdict_in_live_region(page):
    """The verdict, as STOP 3 gives it, in a live region of the page that a
    screen reader speaks as it changes and reads on request, named as the
    result label is; and what each reel shows, as its picture's description."""
    page.click(STOP[2])
    region = wait_for(lambda: page.ask("liveRegion"), 10, "verdict in a live region")
    check("the verdict is in a live region of the page: %s" % region,
          region == {"text": TRY_AGAIN, "name": "結果", "live": "polite", "atomic": "true"})
    faces = page.ask("faceDescriptions")
    check("...and each reel's picture is described: %s" % faces, faces == [WHO[0], WHO[2], WHO[4]])
    if not page.browser.devtools:
        return
    tree = page.browser.cdp("Accessibility.getFullAXTree")["nodes"]
    status = [n for n in tree if n.get("role", {}).get("value") == "status" and not n.get("ignored")]
    live = [p.get("value", {}).get("value") for n in status for p in n.get("properties", [])
            if p.get("name") == "live"]
    texts = {n.get("name", {}).get("value", "") for n in tree if n.get("role", {}).get("value") in
             ("StaticText", "staticText", "text")}
    check("...in Chromium's own accessibility tree too: a status named %s, live %s, its text there (%s)"
          % ([n.get("name", {}).get("value") for n in status], live, TRY_AGAIN in texts),
          [n.get("name", {}).get("value") for n in status] == ["結果"] and live == ["polite"]
          and TRY_AGAIN in texts)


def desktop_checks(engine, server, references, work):
    """The page on a desktop's browser, at one device pixel a pixel: the
    window as designed, rounds by mouse, touch and keyboard, QUIT and Play
    again."""
    with browsers.start(engine, work, server) as browser:
        what = "%s" % engine
        page = Page(browser, server.url)
        page.load()
        check("%s: the page's title is STOP" % what, browser.title() == "STOP")
        icon = page.ask("icon")
        check("the page has the game's icon (%s)" % icon, icon is not None and "/stop-game.png" in icon)
        check("the loading notice is gone once the window is there", page.ask("noticeGone") is True)
        served_as_deployed(server, browser)
        as_an_app(page)

        window = page.window()
        window.save(os.path.join(work, "page-%s-1.png" % engine))
        check("the window is %d x %d CSS pixels (%g x %g)" % (SIZE + tuple(page.box[2:])),
              tuple(page.box[2:]) == SIZE)
        compare(page.grab(), references.at(1), "%s at one device pixel a pixel" % engine)
        for i, rect in enumerate(CAPTIONS):
            check("caption %d is drawn as glyphs" % i, ink(window, rect) >= 8)
        check("before Start the faces show pictures 0, 2 and 4",
              [picture_on(window, k) for k in range(3)] == [0, 2, 4])

        prediction, shown, said = perfect_round(page, "mouse")
        check("a round stopped inside the perfect window, by mouse, stops on %s and shows %s"
              % (prediction, shown), prediction == shown and len(set(shown)) == 1)
        check("...and says 完璧! (%s)" % said, said == "perfect")

        prediction, shown, said = play_round(page, 650, "mouse")
        check("a losing round by mouse shows the faces that its reels were seen to stop on (%s, %s)"
              % (prediction, shown), agrees(prediction, shown) and len(set(shown)) > 1)
        check("...and asks to try again (%s)" % said, said == "again")

        if browser.touch:
            prediction, shown, said = play_round(page, 650, "touch")
            check("a losing round by touch shows the faces that its reels were seen to stop on (%s, %s)"
                  % (prediction, shown), agrees(prediction, shown) and len(set(shown)) > 1)
            check("...and asks to try again (%s)" % said, said == "again")
        else:
            print("NOTE: %s takes no touch input on a machine without a touch screen" % engine)

        # The keyboard, once the page has the focus: Start holds it as the
        # window opens, Tab moves it on, Space presses. A click on the window's
        # background gives the page the focus and leaves it on Start.
        page.load()
        page.click(BACKGROUND)
        prediction, shown, said = perfect_round(page, "keyboard")
        check("a round by keyboard stops on %s and shows %s" % (prediction, shown),
              agrees(prediction, shown))
        check("...and its verdict follows (%s)" % said,
              said == ("perfect" if len(set(shown)) == 1 else "again"))

        nothing_stored_or_fetched(page, server)

        page.click(QUIT)
        message, again = page.end_shown()
        check("QUIT ends the game and the page says so (%s)" % message, message == "The game has ended.")
        check("...with a way to play again (%s)" % again, again == "Play again")
        browser.follow("document.querySelector('#status button').click()")
        page.loaded()
        check("...which opens the game anew", page.window().size == SIZE)
        console_is_clean(browser, server, "%s, from load to QUIT and Play again" % engine)

        # The program stopped by a fault of its own, a trap in one of its
        # callbacks, as the browser reports one: the page says so, with a
        # way to play again, instead of a window that no longer moves.
        browser.run("window.dispatchEvent(new ErrorEvent('error', {"
                    "error: new WebAssembly.RuntimeError('unreachable'), message: 'unreachable'}))")
        message, again = page.end_shown()
        check("a fault of the program's own ends the game, and the page says so (%s), with %s"
              % (message, again),
              message == "The game stopped with an error: unreachable." and again == "Play again")
        # The test's own report of the fault, which the next part must not
        # count: sent as the page saw it, it may arrive a moment later.
        wait_for(lambda: any("/report?kind=uncaught" in r["request"] for r in server.requests()), 10,
                 "the test's report of the fault")


def still_checks(engine, server, references, work):
    """On screen at once, at two device pixels a pixel, the program sent
    slowly: while it downloads, the page shows the window's still picture at
    the window's place, drawn as the window draws itself, and how far the
    download has got; a press on the picture presses nothing, and the page
    says why. The live window then takes the picture's place, in the same
    box, its first frame matching the picture, and the progress had reached
    its end."""
    with server.throttled("300k"), browsers.start(engine, work, server, scale=2) as browser:
        page = Page(browser, server.url)
        browser.open(server.url + "/")
        early = page.ask("loading")
        what = "%s while the game loads" % engine
        if not check("%s: the page shows the window's still picture (%s), and the game is not live yet (%s)"
                     % (what, early["still"], early["live"]), early["still"] is not None and not early["live"]):
            return
        picture = held_still(lambda: browser.grab(early["still"]))
        picture.save(os.path.join(work, "still-%s.png" % engine))
        compare(picture, references.at(2), "%s, its still picture" % what)
        def under_way():
            state = page.ask("loading")
            return state if state["progressShown"] and state["progress"] and 0 < state["progress"][0] else None
        moving = wait_for(under_way, 30, "the progress under way")
        check("...and how far the download has got (%d of %d bytes)" % tuple(moving["progress"]),
              moving["progress"][0] < moving["progress"][1] and not moving["live"])
        # A press on the picture's Start.
        page.box, page.scale = early["still"], early["still"][2] / SIZE[0]
        page.click(START)
        pressed = page.ask("loading")
        check("...a press on the picture presses nothing (live: %s), and the page says why (%r, drawn to the eye: %s)"
              % (pressed["live"], pressed["message"], pressed["asked"]),
              not pressed["live"] and "still loading" in pressed["message"] and pressed["asked"])
        page.loaded()
        live = page.ask("loading")
        check("the live window takes the picture's place (%s, the picture's %s)" % (page.box, early["still"]),
              all(abs(a - b) <= 1 for a, b in zip(page.box, early["still"])))
        # Before Start nothing moves: what the window shows now is its first frame.
        share = differing(page.grab(), picture)
        check("...its first frame matches the picture (%.2f%% of pixels differ)" % (100 * share), share < 0.02)
        check("...and the progress had reached its end (%s)" % live["progress"],
              live["progress"] is not None and live["progress"][0] == live["progress"][1] > 0)
        plays_a_round(page, "mouse", "...where the game plays")
        console_is_clean(browser, server, what)


def installed_checks(engine, server, references, work):
    """Started from the home screen. Chromium installs the page as an app,
    on a desktop as on a phone, and starts it in a window of its own with
    the display that the manifest asks for: standalone, with no browser bar
    to lose room to. The window is shown there as in a tab, fitted to the
    app's whole viewport, drawn as the desktop draws it, and a round plays."""
    if engine != "chromium":
        return
    with browsers.start(engine, work, server, installed=True) as browser:
        page = Page(browser, server.url)
        page.load()
        sizes = "return [innerWidth, innerHeight, outerWidth, outerHeight]"
        tab = browser.run(sizes)
        browser.install()
        page.loaded()
        standalone = browser.run("return matchMedia('(display-mode: standalone)').matches")
        check("installed, the game starts in a window of its own, standalone (%s)" % standalone,
              standalone is True)
        app = browser.run(sizes)
        check("...with no browser bar: the page has all of the window's height but its title bar "
              "(%d of %d, where a tab of it has %d of %d)" % (app[1], app[3], tab[1], tab[3]),
              app[3] - app[1] < tab[3] - tab[1])
        fits(page, app[0], app[1], "...the window fitted to the app's viewport")
        compare(page.grab(), references.at(1), "...drawn as the desktop draws it")
        plays_a_round(page, "mouse", "...and a round plays")
        console_is_clean(browser, server, "%s, installed as an app" % engine)


def dense_screen_checks(engine, server, references, work):
    """Two device pixels a CSS pixel, as most laptops and every phone have."""
    with browsers.start(engine, work, server, scale=2) as browser:
        page = Page(browser, server.url)
        page.load()
        shot = page.grab()
        shot.save(os.path.join(work, "page-%s-2.png" % engine))
        check("%s at two device pixels a pixel: the window is drawn at %d x %d (%d x %d)"
              % ((engine,) + DOUBLED + shot.size), shot.size == DOUBLED)
        sharp(page, references, "%s at two device pixels a pixel" % engine)
        screen_reader_buttons(page)
        console_is_clean(browser, server, "%s at two device pixels a pixel" % engine)


def fits(page, width, height, what):
    """The whole window in the viewport, as large as it fits up to its
    designed size, centred, with nothing to scroll."""
    page.measure()
    x, y, w, h = page.box
    if not w or not h:
        # The game has gone from the page (it ended, or the page was lost):
        # the page's own words say which.
        check("%s (%d x %d): the window is still on the page (it says %r)"
              % (what, width, height, page.ask("message")), False)
        page.describe()
        return
    room = min(1.0, width / SIZE[0], height / SIZE[1])
    check("%s (%d x %d): the window is shown whole, at %.3f of its size, %g x %g"
          % (what, width, height, page.scale, w, h),
          x >= 0 and y >= 0 and x + w <= width and y + h <= height
          and (room == 1.0 and (w, h) == SIZE or room < 1.0 and w >= SIZE[0] * room - 3))
    check("...keeping its shape (%.4f against %.4f)" % (h / w, SIZE[1] / SIZE[0]),
          abs(h - w * SIZE[1] / SIZE[0]) < 1)
    check("...in the middle (%g, %g)" % (x, y),
          abs(x - (width - w) / 2) <= 1 and abs(y - (height - h) / 2) <= 1)
    scroll = page.ask("scroll")
    check("...with nothing to scroll (%s)" % scroll, scroll == [0, 0])


def screen_checks(engine, server, references, work):
    """Phones, tablets and laptops: the page fits the window to the screen,
    drawn sharp, and a phone's touch plays it there. An engine that emulates
    screens shows them all in one browser, one after the other; one that
    does not is started anew on each, its window filling a screen of the
    size."""
    emulates = browsers.KINDS[engine].emulates_screens
    with contextlib.ExitStack() as every_screen:
        shared = every_screen.enter_context(browsers.start(engine, work, server)) if emulates else None
        for screen in SCREENS if emulates else WITHOUT_EMULATION:
            with contextlib.ExitStack() as this_screen:
                browser = shared or this_screen.enter_context(browsers.start(
                    engine, work, server, **({} if screen.changed else
                                     {"scale": screen.scale, "screen": (screen.width, screen.height)})))
                page = Page(browser, server.url)
                if screen.changed:
                    page.load()
                    browser.viewport(screen.width, screen.height, screen.scale, mobile=screen.scale > 1)
                    page.refitted()
                else:
                    if emulates:
                        browser.viewport(screen.width, screen.height, screen.scale, mobile=screen.scale > 1)
                    page.load()
                what = "%s on %s" % (engine, screen.name)
                fits(page, screen.width, screen.height, what)
                sharp(page, references, what)
                if screen.name == "a phone":
                    on_a_phone(page)
                console_is_clean(browser, server, what)


def on_a_phone(page):
    """A whole round at the phone's scale, by taps where the browser takes
    them; a double tap zooms nothing, a long press selects nothing and opens
    no menu, and a touch that the browser cancels presses nothing and leaves
    nothing held."""
    how = "touch" if page.browser.touch else "mouse"
    plays_a_round(page, how, "...a round by %s" % how)
    if not page.browser.touch:
        return

    page.ask("countMenus")
    x, y = page.at(BACKGROUND)
    page.browser.act(tap((x, page.box[1] / 2), (x, page.box[1] / 2)))
    page.tap(BACKGROUND, BACKGROUND)
    time.sleep(0.5)
    zoom = page.browser.run("return visualViewport ? visualViewport.scale : 1")
    check("...a double tap beside and on the window zooms nothing (%s)" % zoom, zoom == 1)
    page.tap(STOP[0], hold_ms=1200)
    page.tap(A_CAPTION, hold_ms=1200)
    time.sleep(0.3)
    held = page.ask("held")
    check("...a long press selects nothing and opens no menu (%s)" % held, held == ["", 0])

    if not page.browser.devtools:
        return
    # A touch that the browser cancels, as a system swipe does: it lands on
    # STOP 1 while the reels turn, and is taken back.
    page.tap(START)
    time.sleep(0.3)
    before = page.window().crop(box_of(STOP_BUTTONS[0]))
    x, y = page.at(STOP[0])
    page.browser.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    time.sleep(0.2)
    page.browser.cdp("Input.dispatchTouchEvent", {"type": "touchCancel", "touchPoints": []})
    time.sleep(0.3)
    # Over a whole second, a turning reel changes five times or more: a page
    # that the loaded machine draws late still shows it turning.
    seen = changes_over(page, 1.0)
    check("...a cancelled touch on STOP 1 does not stop reel 1 (its face changed %d times in a second)"
          % seen[0], seen[0] >= 2)
    check("...and leaves no button held down",
          differing(page.window().crop(box_of(STOP_BUTTONS[0])), before) < 0.02)
    page.tap(STOP[0])
    time.sleep(0.3)
    seen = changes_over(page, 1.0)
    check("...and no touch stuck: the next tap stops reel 1, and only reel 1 (the faces changed %s times "
          "in a second)" % seen, seen[0] == 0 and seen[1] >= 2)


def changes_over(page, seconds):
    """How often each reel's face changed over the next `seconds`, frame by
    frame as the page showed it: a turning reel ticks every 200 ms or more
    often, a stopped one never. Screenshots, which take a while of their own
    on a dense screen, could miss a turning reel's ticks by coming round at
    its own rhythm."""
    page.forget_presses()
    time.sleep(seconds)
    return [len(changes) for changes in page.changes()]


def box_of(rect):
    x, y, w, h = rect
    return (x, y, x + w, y + h)


def japanese_checks(engine, server, work):
    """A browser that prefers Japanese: the page's own sentences in Japanese.
    An engine that takes its languages from the machine's locale alone
    (WebKitGTK) is told in the page's address instead (report.js)."""
    with browsers.start(engine, work, server, language="ja") as browser:
        page = Page(browser, server.url)
        page.load(server.url + ("/" if browser.chooses_language else "/?languages=ja"))
        lang = browser.run("return document.documentElement.lang")
        check("%s preferring Japanese: the page says so (%s)" % (engine, lang), lang == "ja")
        name = page.ask("screenReaderButton", False)
        check("...its screen reader's button is named in Japanese (%s)" % name,
              name == "スクリーンリーダーを有効にする")
        page.click(QUIT)
        message, again = page.end_shown()
        check("...and the game's end in Japanese (%s, %s)" % (message, again),
              message == "ゲームは終わりました。" and again == "もう一度遊ぶ")
        console_is_clean(browser, server, "%s preferring Japanese" % engine)


def without_webassembly(engine, server, work):
    """A browser without WebAssembly: one plain sentence, and no window."""
    with browsers.start(engine, work, server) as browser:
        page = Page(browser, server.url)
        browser.open(server.url + "/?without-webassembly")
        wait_for(lambda: "WebAssembly" in page.message(), 10, "message")
        message = page.message()
        check("%s without WebAssembly: the page says so in one sentence (%s)" % (engine, message),
              message.count(".") == 1 and page.ask("ended"))
        server.requests()


def second_build(folder, work):
    """The next build of the game, as a release makes it: the same program,
    its style sheet changed by a comment, stamped anew by the build's own
    stamp.cmake (a new version, a new service worker). What changed lies
    beside itself uncompressed only."""
    out = os.path.join(work, "second-build")
    sources = os.path.join(work, "second-build-sources")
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
    still = os.path.join(work, "second-build-still.png")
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


def kept(page, files=()):
    """The builds that the browser keeps for the page (probe.js), with those
    of `files` that each holds."""
    return page.browser.run_async(PROBE + "\nreturn await stopTest.kept(%s);" % json.dumps(list(files)))


def worker_done_trying(page, server, asked_for):
    """What the browser keeps once the page's service worker has tried to
    store the build: the server has answered a request for `asked_for`,
    and no worker is installing still."""
    asked = []
    wait_for(lambda: asked.extend(server.requests()) or any(asked_for in r["request"] for r in asked), 30,
             "the request for " + asked_for.strip())
    return wait_for(lambda: (lambda state: None if state["installing"] else state)(kept(page)), 10,
                    "the worker done trying")


def nothing_of_it_kept(state):
    """Whether no service worker holds the page and nothing of a build is
    stored, not even an empty cache for it."""
    return state is None or (state["active"] is None and not state["caches"])


def kept_whole(page, version):
    """What is amiss with the build `version` as the browser keeps it for
    the page: None where it keeps that build alone, by a service worker that
    has finished with it, with the page and every file that the page loaded
    from its folder."""
    # The worker's own script, which WebKit counts among the page's loads,
    # the browser keeps with the worker.
    folder = urllib.parse.urljoin(page.browser.run("return location.href"), "./")
    loaded = {u[len(folder):] for u in page.ask("fetched")
              if u.startswith(folder) and not u[len(folder):].startswith(("report?", "service-worker.js"))}
    loaded = {"" if u in ("", "index.html") else u for u in loaded}
    state = kept(page, sorted(loaded))
    if not state or not state["active"] or state["installing"] or state["waiting"]:
        return "no service worker done with it: %s" % state
    names = list(state["caches"])
    if len(names) != 1 or not names[0].endswith(" " + version):
        return "kept: %s" % names
    missing = loaded - set(state["caches"][names[0]])
    return "not kept: %s" % sorted(missing) if missing else None


def settled(amiss, seconds=30):
    """What `amiss` finds amiss once nothing is, or once `seconds` have
    passed: the browser stores a build in its own time."""
    end = time.monotonic() + seconds
    found = amiss()
    while found is not None and time.monotonic() < end:
        time.sleep(0.2)
        found = amiss()
    return found


def versions_loaded(page):
    """The versions that the page's files were asked for with."""
    return sorted({urllib.parse.parse_qs(urllib.parse.urlsplit(u).query).get("v", [None])[0]
                   for u in page.ask("fetched")} - {None})


def offline_checks(engine, server, folder, work):
    """Offline, and always one whole build. After one visit the browser keeps
    the build, and the game starts and plays a round with no network, every
    file of the one build that its page names. A new build on the server is
    what the next visit plays, and the old build's files are then deleted;
    offline, the newer build starts."""
    with browsers.start(engine, work, server) as browser:
        page = Page(browser, server.url)
        page.load()
        if kept(page) is None:
            print("NOTE: %s has no service workers here: the game is not kept for offline play" % engine)
            return
        first = page.ask("version")
        amiss = settled(lambda: kept_whole(page, first))
        if not check("%s keeps the build that it played (%s), whole, after one visit%s"
                     % (engine, first, ": %s" % amiss if amiss else ""), amiss is None):
            return

        def round_offline(version, what):
            with server.offline():
                page.load()
                check("...offline, %s starts (%s), every file of that build (%s)"
                      % (what, page.ask("version"), versions_loaded(page)),
                      page.ask("version") == version and versions_loaded(page) == [version])
                plays_a_round(page, "mouse", "...and plays a round")
        round_offline(first, "the game")

        # The build's cache cleared away, as a browser short of space may:
        # the next visit, with a network, stores it again.
        page.browser.run_async(PROBE + "\nreturn await stopTest.clearCaches();")
        page.load()
        amiss = settled(lambda: kept_whole(page, first))
        check("...cleared away by the browser, it is kept again on the next visit%s"
              % (": %s" % amiss if amiss else ""), amiss is None)
        round_offline(first, "the game")

        # The next build, once on the server.
        server.publish(second_build(folder, work))
        page.load()
        second = page.ask("version")
        check("with a new build on the server, the next visit plays it (%s, after %s)" % (second, first),
              second != first and versions_loaded(page) == [second])
        amiss = settled(lambda: kept_whole(page, second))
        check("...and the browser keeps it, and it alone%s" % (": %s" % amiss if amiss else ""), amiss is None)
        round_offline(second, "the new build")
        server.publish(folder)
        console_is_clean(browser, server, "%s, kept for offline play" % engine)


# Builds that cannot be kept whole, as a host may hold one: a file of the
# build's, which the page itself does not load (so that only the service
# worker asks for it), missing, or not as the build made it.
SPOILED = "stop-game-home-180.png"
def changed_by_a_byte(path):
    with open(path, "ab") as f:
        f.write(b"\0")


UNKEEPABLE = [
    ("a file of it missing from the server", os.remove),
    ("a file of it not as the build made it", changed_by_a_byte),
]


def unkept_checks(engine, server, folder, work):
    """A build whose files cannot all be kept whole is not kept at all: no
    service worker takes the page, nothing of the build is stored, and the
    game plays from the network as it does on a first visit."""
    for what, spoil in UNKEEPABLE:
        spoiled = os.path.join(work, "spoiled-build")
        shutil.rmtree(spoiled, ignore_errors=True)
        shutil.copytree(folder, spoiled)
        spoil(os.path.join(spoiled, SPOILED))
        server.publish(spoiled)
        try:
            with browsers.start(engine, work, server) as browser:
                page = Page(browser, server.url)
                page.load()
                if kept(page) is None:
                    print("NOTE: %s has no service workers here: nothing to keep" % engine)
                    return
                state = worker_done_trying(page, server, SPOILED)
                check("%s, %s: nothing of the build is kept (%s), and no service worker takes the page (%s)"
                      % (engine, what, state["caches"], state["active"]), nothing_of_it_kept(state))
                page.load()
                plays_a_round(page, "mouse", "...the next visit plays from the network")
        finally:
            server.publish(folder)
            server.requests()


# Firefox turned, as a player may turn theirs, so that nothing can be kept
# for offline play.
UNKEEPING = [
    ("without service workers", {"dom.serviceWorkers.enabled": False}),
    # Its storage too small for the build (a megabyte, in kilobytes), as
    # on a full phone.
    ("with too little storage for the build", {"dom.quotaManager.temporaryStorage.fixedLimit": 1024}),
]


def nothing_kept_checks(engine, server, work):
    """A browser that keeps nothing for offline play: the game plays from
    the network as on a first visit, and says nothing of it but a word to
    the console's log."""
    if engine != "firefox":
        return
    for what, preferences in UNKEEPING:
        with browsers.start(engine, work, server, preferences=preferences) as browser:
            page = Page(browser, server.url)
            page.load()
            state = kept(page) and worker_done_trying(page, server, " /service-worker.js ")
            check("%s %s: nothing is kept (%s)" % (engine, what, state), nothing_of_it_kept(state))
            page.load()
            plays_a_round(page, "mouse", "...and the game plays from the network")
            console_is_clean(browser, server, "%s %s" % (engine, what))


def private_window_checks(engine, server, work):
    """Firefox in a private window (its profile always private, as a player
    may set it): the game plays as anywhere else, and what the window keeps
    for offline play, it keeps whole."""
    if engine != "firefox":
        return
    with browsers.start(engine, work, server, preferences={"browser.privatebrowsing.autostart": True}) as browser:
        page = Page(browser, server.url)
        page.load()
        plays_a_round(page, "mouse", "%s in a private window: the game plays" % engine)
        if kept(page) is None:
            print("NOTE: %s has no service workers in a private window" % engine)
        else:
            version = page.ask("version")
            amiss = settled(lambda: kept_whole(page, version))
            check("...and what it keeps of the build, it keeps whole%s" % (": %s" % amiss if amiss else ""),
                  amiss is None)
        console_is_clean(browser, server, "%s in a private window" % engine)


def main(argv):
    folder, work, screenshot = argv[1:4]
    engines = argv[4:] or list(browsers.ENGINES)
    references = References(screenshot, work)
    with webserver.serve(folder, work, first_script=os.path.join(HERE, "report.js")) as server:
        served_over_https(server)
        for engine in engines:
            print("== %s" % engine, flush=True)
            for part in (desktop_checks, installed_checks, still_checks, dense_screen_checks, screen_checks):
                again_if_lost(part, engine, server, references, work)
            for part in (japanese_checks, without_webassembly, nothing_kept_checks, private_window_checks):
                again_if_lost(part, engine, server, work)
            for part in (offline_checks, unkept_checks):
                again_if_lost(part, engine, server, folder, work)
    return finish()


def again_if_lost(part, engine, server, *args):
    """Runs one part of an engine's checks. A part whose page the browser
    lost, its process gone from under it, runs once more in a new browser,
    and says so; what it had found before stands. Lost twice, it fails. What
    the lost page asked the server for is forgotten: the part counts what its
    own page asks for."""
    try:
        part(engine, server, *args)
    except browsers.PageLost as error:
        print("note: %s lost the page's process in %s (%s); it runs once more"
              % (engine, part.__name__, error), flush=True)
        server.requests()
        part(engine, server, *args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
