"""The game's web page in a real browser, as a player meets it: the page
loaded, the window found on it and read from screenshots, its buttons
pressed by mouse, touch or keyboard at the design's places, and a round's
reels followed frame by frame as the page showed them.

    page = Page(browser, server.url)
    page.load()
    prediction, shown, said = perfect_round(page, "mouse")

What runs inside the page is tests/web/probe.js, sent with each question
(Page.ask).
"""
import collections
import json
import math
import os
import subprocess
import time
import urllib.parse

from PIL import Image, ImageChops

from stoptest import design
from stoptest.browsers import click, keys, tap
from stoptest.verdicts import verdict as verdict_in
from stoptest.waiting import Timeout, wait_until

WEB_TESTS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "web")
with open(os.path.join(WEB_TESTS, "probe.js"), encoding="utf-8") as f:
    PROBE = f.read()
# The test's own first script of the page (webserver.Server's first_script).
REPORT = os.path.join(WEB_TESTS, "report.js")

SIZE = design.SIZE
PERIODS = tuple(design.PERIODS)
DOUBLED = tuple(2 * v for v in SIZE)
# The window's controls, in pixels of its client area, as designed: where
# presses land, and what the window's pictures are read from.
START = design.centre("スタート")
STOPS = [design.centre("STOP %d" % reel) for reel in (1, 2, 3)]
QUIT = design.centre("QUIT")
# The window's own pale yellow, below QUIT and above Start.
BACKGROUND = (START[0], (sum(design.rect("QUIT")[1::2]) + design.rect("スタート")[1]) // 2)
A_CAPTION = design.centre("Label4")
FACES = [design.rect("リール %d" % reel) for reel in (1, 2, 3)]
LEGEND = [design.rect("画像(%d)" % i) for i in range(5)]
VERDICT = design.inside("結果")
CAPTIONS = [design.rect("Label%d" % i) for i in range(2, 7)]
STOP_BUTTONS = [design.rect("STOP %d" % reel) for reel in (1, 2, 3)]

# The ways to press the window's buttons: the event that the page sees of
# each press; the driver's action on a list of presses; the presses of Start
# and of the three STOPs; and those that bring the focus back round to Start
# after a round. By keyboard, Start holds the focus as a round begins, Tab
# moves it on and Space presses. With one switch (the game's --switch, the
# page's ?switch=1), each press of Space, or each click on the window's own
# background, presses the round's next button, and the focus comes back
# round to Start by itself.
Way = collections.namedtuple("Way", "event action start stops back")
WAYS = {
    "mouse": Way("pointerup", lambda page, points: click(*map(page.at, points)), [START], STOPS, []),
    "touch": Way("pointerup", lambda page, points: tap(*map(page.at, points)), [START], STOPS, []),
    "keyboard": Way("keyup", lambda page, names: keys(*names), ["Space"], ["Tab", "Space"] * 3, ["Tab", "Tab"]),
    "one switch": Way("keyup", lambda page, names: keys(*names), ["Space"], ["Space"] * 3, []),
    "one switch by mouse": Way("pointerup", lambda page, points: click(*map(page.at, points)),
                               [BACKGROUND], [BACKGROUND] * 3, []),
}


class References:
    """The window as the desktop game draws it, at any scale (the desktop
    game's tools/screenshot): the image the page must match, within
    anti-aliasing."""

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

    def load(self, url=None, timeout=None):
        """Opens the page and waits for its window; for the page's own load,
        for `timeout` seconds at most, where given."""
        self.browser.open(url or self.url + "/", timeout)
        self.loaded()

    def ask(self, question, *args):
        """Asks the test's probe on the page (probe.js) a question."""
        return self.browser.run(PROBE + "\nreturn stopTest.%s(...arguments);" % question, *args)

    def ask_async(self, question, *args):
        """The same, for a question that the page answers in its own time."""
        return self.browser.run_async(PROBE + "\nreturn await stopTest.%s(...%s);" % (question, json.dumps(args)))

    def loaded(self):
        """Waits for the window of a page that is loading, as a player does,
        and watches it."""
        try:
            wait_until("the game's window on the page", lambda: self.ask("shown"), 60)
            self.measure()
            # The window is drawn once its first frame has reached the canvas.
            wait_until("its first frame", lambda: self.window().getextrema()[0][0] < 100, 30)
        except Timeout:
            self.describe()
            raise
        self.ask("watch", FACES, LEGEND[:4], SIZE[0])

    def refitted(self):
        """Waits for the window to fit a viewport that changed under it."""
        wait_until("the window refitted", lambda: self.browser.rect("#game")[2] != self.box[2], 10)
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

    def changes_over(self, seconds):
        """How often each reel's face changed over the next `seconds`, frame
        by frame as the page showed it: a turning reel ticks every 200 ms or
        more often, a stopped one never. Screenshots, which take a while of
        their own on a dense screen, could miss a turning reel's ticks by
        coming round at its own rhythm."""
        self.forget_presses()
        time.sleep(seconds)
        return [len(changes) for changes in self.changes()]

    def message(self):
        return self.ask("message")

    def end_shown(self):
        """Waits for the game's end on the page: what the page says, and the
        button that it offers."""
        wait_until("the game's end on the page", lambda: self.ask("ended"), 10)
        return self.message(), self.ask("again")


def box_of(rect):
    x, y, w, h = rect
    return (x, y, x + w, y + h)


def ink(image, rect):
    """How many columns of `rect` hold dark pixels: the text's width."""
    x, y, w, h = rect
    crop = image.crop(box_of(rect)).convert("L")
    return sum(1 for i in range(w) if min(crop.getpixel((i, j)) for j in range(h)) < 100)


def picture_on(image, face):
    """The legend picture that a face shows: the nearest at a common small size."""
    def small(rect):
        return image.crop(box_of(rect)).resize((12, 12), Image.BILINEAR)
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


def predicted(start, changes, periods=PERIODS):
    """Each reel's index where the game stopped it, all in ms on the page's
    clock, the reels turning at `periods`: after n ticks a reel shows
    picture (n - 1) mod 4. The ticks are
    counted as the page showed them after Start, where it showed each one: a
    browser busy elsewhere delivers a tick late, and a STOP pressed meanwhile
    stops the reel before it. Where a gap between two changes is not about one
    period long, one frame may have shown two ticks, and the index is the
    picture that the page showed last on the turning reel instead; None where
    it showed none."""
    indices = []
    for period, seen in zip(periods, changes):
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


def on_schedule(start, changes, periods):
    """For each reel, how many of its changes after `start` showed the
    picture that the ideal schedule at `periods` holds at the instant the
    page showed it, and of how many: after n whole periods a reel shows
    picture (n - 1) mod 4. A frame that the page showed late still shows
    what the schedule holds then, up to a period late; a reel that turns at
    another period shows another picture at most of its changes."""
    counts = []
    for period, seen in zip(periods, changes):
        seen = [(t, picture) for t, picture in seen if t > start]
        ticks = [(int((t - start) // period), picture) for t, picture in seen]
        counts.append((sum(1 for n, picture in ticks if n >= 1 and picture == (n - 1) % 4), len(seen)))
    return counts


def turning(page, how, seconds):
    """Start pressed one way (WAYS), and the reels watched for `seconds`:
    the instant of the press on the page's clock, and each face's changes
    since (Page.changes)."""
    way = WAYS[how]
    page.forget_presses()
    page.press(way, way.start)
    time.sleep(seconds)
    start = page.presses(way.event)[0]
    return start, page.changes()


def verdict(image):
    """The verdict that the window shows: perfect, again or none."""
    return verdict_in(image.crop(box_of(VERDICT)).getdata(), VERDICT[2])


def play_round(page, stop_at_ms, how, periods=PERIODS):
    """Start, then the three STOPs at `stop_at_ms` after it, pressed one way
    (WAYS), the reels turning at `periods`; returns the indices that the
    reels' turning as the page showed it predicts, the pictures that the
    window shows, and its verdict."""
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
    return predicted(start, changes, periods), shown, verdict(window)


def periods_at(speed):
    """The reels' periods at `speed`, as the game takes them: each designed
    period divided by it, to the nearest millisecond."""
    return tuple(math.floor(period / speed + 0.5) for period in PERIODS)


def first_agreement(periods=PERIODS):
    """When to stop a perfect round, in ms after Start. The three STOPs of one
    action land in turn, some milliseconds apart, so the round is aimed at
    the first instant when all three reels tick at once onto the same
    picture (after n ticks a reel shows picture (n - 1) mod 4): from there
    each STOP has longer on it than the one before. The aim is the middle of
    the first reel's time."""
    together = math.lcm(*periods)
    for instant in range(together, 100 * together, together):
        if len({(instant // period - 1) % 4 for period in periods}) == 1:
            return instant + periods[0] / 2
    raise ValueError("the reels never agree")


PERFECT = first_agreement()


def agrees(prediction, shown):
    return all(p is None or p == s for p, s in zip(prediction, shown))


def perfect_round(page, how, periods=PERIODS):
    """A round stopped where all three reels, turning at `periods`, show the
    same picture (first_agreement: PERIODS's is PERFECT); taken again where
    the presses fell outside that time, then aimed to make up for how late
    the page took the last ones: a busy machine delivers input late, and by
    much the same each time."""
    perfect = first_agreement(periods)
    aim = perfect
    for _ in range(6):
        prediction, shown, said = play_round(page, aim, how, periods)
        if None not in prediction and len(set(prediction)) == 1:
            return prediction, shown, said
        presses = page.presses(WAYS[how].event)
        if len(presses) > 1:
            # Where the middle of the three STOPs fell, after Start, on the page's clock.
            late = (presses[1] + presses[-1]) / 2 - presses[0] - aim
            aim = max(0, perfect - late)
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


# ---- What the browser keeps of the game for offline play ----

def kept(page, files=()):
    """The builds that the browser keeps for the page (probe.js), with those
    of `files` that each holds; None where it has no service workers."""
    return page.ask_async("kept", list(files))


def worker_done_trying(page, server, asked_for):
    """What the browser keeps once the page's service worker has tried to
    store the build: the server has answered a request for `asked_for`,
    and no worker is installing still."""
    asked = []
    wait_until("the request for " + asked_for.strip(),
               lambda: asked.extend(server.requests()) or any(asked_for in r["request"] for r in asked), 30)
    return wait_until("the service worker done trying",
                      lambda: (lambda state: None if state["installing"] else state)(kept(page)), 10)


def worker_done(state):
    """Whether, in what the browser keeps (kept), a service worker holds the
    page and is done with its build: none installing or waiting still."""
    return bool(state and state["active"] and not state["installing"] and not state["waiting"])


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
    # The page by any address, whatever it asks of the game (?speed=0.5), is
    # the one page.
    loaded = {"" if u.split("?")[0] in ("", "index.html") else u for u in loaded}
    state = kept(page, sorted(loaded))
    if not worker_done(state):
        return "no service worker done with it: %s" % state
    names = list(state["caches"])
    if len(names) != 1 or not names[0].endswith(" " + version):
        return "kept: %s" % names
    missing = loaded - set(state["caches"][names[0]])
    return "not kept: %s" % sorted(missing) if missing else None


def kept_whole_in_time(page, version, timeout=30):
    """Waits until the browser keeps the build `version` whole for the page
    (kept_whole), as it stores a build in its own time; a failure says what
    was still amiss."""
    wait_until("the build %s kept whole" % version, lambda: kept_whole(page, version) is None, timeout,
               poll=0.2, seen=lambda: kept_whole(page, version))


def versions_loaded(page):
    """The versions that the page's files were asked for with."""
    return sorted({urllib.parse.parse_qs(urllib.parse.urlsplit(u).query).get("v", [None])[0]
                   for u in page.ask("fetched")} - {None})
