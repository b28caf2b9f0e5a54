"""The game's web page in headless Chromium, played as a player plays it.

    page.py FOLDER WORK

FOLDER is served from 127.0.0.1; WORK holds desktop-1.png and desktop-2.png,
the desktop game's window at one and two device pixels to the pixel. Prints
one PASS or FAIL line a check and a closing count, and exits 1 on a failure.
"""
import functools
import http.server
import io
import json
import os
import sys
import threading
import time

from PIL import Image, ImageChops
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from checks import check, finish  # noqa: E402

# The window's controls, in pixels of its client area (the design's twips / 15).
START = (464, 296)
STOP = [(72, 208), (200, 210), (328, 208)]
QUIT = (448, 32)
FACES = [(24, 48, 97, 89), (152, 48, 88, 88), (280, 48, 95, 85)]
LEGEND = [(24, 320, 65, 65), (104, 320, 65, 65), (184, 320, 65, 65),
          (264, 320, 57, 65), (336, 320, 65, 65)]
VERDICT = (88, 248, 265, 33)
CAPTIONS = [(32, 296, 57, 17), (112, 296, 41, 17), (192, 296, 57, 17),
            (272, 296, 41, 17), (336, 296, 57, 17)]
PERIODS = [100, 150, 200]
SIZE = (511, 416)


class Server:
    """The folder, served on 127.0.0.1 as any static web server serves it."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def browser(work, scale):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=900,700",
                 "--force-device-scale-factor=%d" % scale, "--hide-scrollbars",
                 "--user-data-dir=" + os.path.join(work, "profile-%d-%f" % (scale, time.time()))):
        options.add_argument(flag)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
    service = Service(executable_path="/usr/bin/chromedriver")
    return webdriver.Chrome(options=options, service=service)


class Page:
    """One page of the game in one browser."""

    def __init__(self, driver, origin):
        self.driver = driver
        self.origin = origin
        self.scale = 1

    def load(self):
        self.driver.get(self.origin + "/index.html")
        self.game = self.driver.find_element(By.ID, "game")
        WebDriverWait(self.driver, 60).until(lambda d: self.game.is_displayed())
        # The window is drawn once its first frame has reached the canvas.
        WebDriverWait(self.driver, 30, poll_frequency=0.2).until(
            lambda d: self.window().getextrema()[0][0] < 100)
        self.driver.execute_script("""
            window.stopTest = {presses: []};
            for (const type of ['pointerup', 'keyup'])
                document.addEventListener(type, e => stopTest.presses.push(
                    {type, t: performance.now(), x: e.offsetX, y: e.offsetY, key: e.key}), true);
        """)

    def window(self):
        """The game's window as the page shows it, one image pixel per CSS pixel."""
        image = Image.open(io.BytesIO(self.game.screenshot_as_png)).convert("RGB")
        if image.size != SIZE:
            image = image.resize(SIZE, Image.LANCZOS)
        return image

    def screenshot(self):
        return Image.open(io.BytesIO(self.game.screenshot_as_png)).convert("RGB")

    def click(self, point):
        x, y = point
        ActionChains(self.driver).move_to_element_with_offset(
            self.game, x - SIZE[0] // 2, y - SIZE[1] // 2).click().perform()

    def clicks(self, points, pause=0.0):
        """Several clicks in one go, as fast as the browser takes them."""
        chain = ActionChains(self.driver, duration=0)
        for x, y in points:
            chain.move_to_element_with_offset(self.game, x - SIZE[0] // 2, y - SIZE[1] // 2)
            chain.click()
            if pause:
                chain.pause(pause)
        chain.perform()

    def taps(self, points):
        actions = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_TOUCH, "finger"),
                                duration=0)
        for x, y in points:
            actions.pointer_action.move_to(self.game, x - SIZE[0] // 2, y - SIZE[1] // 2)
            actions.pointer_action.pointer_down()
            actions.pointer_action.pointer_up()
        actions.perform()

    def keys(self, *keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def presses(self):
        return self.driver.execute_script("return stopTest.presses")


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


def predicted(start, stops):
    """Each reel's index at its STOP press, `stops` in ms from Start; None
    where a press fell within 4 ms of a tick, too close to call."""
    indices = []
    for period, t in zip(PERIODS, stops):
        elapsed = t - start
        ticks = int(elapsed // period)
        if ticks < 1 or abs(elapsed - round(elapsed / period) * period) < 4:
            indices.append(None)
        else:
            indices.append((ticks - 1) % 4)
    return indices


def verdict(image):
    width = ink(image, VERDICT)
    if width == 0:
        return ""
    return "perfect" if width < 90 else "again"


def play_round(page, stop_at_ms, how):
    """Start, then the three STOPs at `stop_at_ms` after it; returns the
    indices that the presses' instants predict and what the window shows."""
    if how == "touch":
        page.taps([START])
    elif how == "keyboard":
        page.keys(Keys.SPACE)
    else:
        page.click(START)
    began = time.monotonic()
    time.sleep(max(0.0, stop_at_ms / 1000 - (time.monotonic() - began)))
    if how == "touch":
        page.taps(STOP)
    elif how == "keyboard":
        page.keys(Keys.TAB, Keys.SPACE, Keys.TAB, Keys.SPACE, Keys.TAB, Keys.SPACE)
    else:
        page.clicks(STOP)
    time.sleep(0.3)
    presses = [p["t"] for p in page.presses() if p["type"] == ("keyup" if how == "keyboard" else "pointerup")]
    if how == "keyboard":
        presses = presses[0:1] + presses[2::2]  # Space presses; the Tabs between
    start, stops = presses[0], presses[1:4]
    window = page.window()
    shown = [picture_on(window, k) for k in range(3)]
    return predicted(start, stops), shown, verdict(window)


def agrees(prediction, shown):
    return all(p is None or p == s for p, s in zip(prediction, shown))


def perfect_round(page, how):
    """A round stopped 2450 ms after Start, inside the window where all three
    reels show picture 3; taken again where the presses fell outside it."""
    for _ in range(4):
        page.driver.execute_script("stopTest.presses = []")
        prediction, shown, said = play_round(page, 2450, how)
        if None not in prediction and len(set(prediction)) == 1:
            return prediction, shown, said
        if how == "keyboard":
            page.keys(Keys.TAB, Keys.TAB)  # from STOP 3 past QUIT, round to Start
    return prediction, shown, said


def differing(a, b):
    """The share of pixels whose brightness differs by more than 16 of 255:
    the edges of text and lines, where two renderers' anti-aliasing differ."""
    diff = ImageChops.difference(a, b).convert("L")
    return sum(1 for v in diff.getdata() if v > 16) / (diff.width * diff.height)


def compare(page_image, desktop_image, what):
    share = differing(page_image, desktop_image)
    check("%s: the page's window matches the desktop's (%.2f%% of pixels differ)"
          % (what, 100 * share), share < 0.02)
    return share


def main(argv):
    folder, work = argv[1], argv[2]
    server = Server(folder)

    driver = browser(work, 1)
    try:
        page = Page(driver, server.origin)
        page.load()
        check("the page's title is STOP", driver.title == "STOP")
        icon = driver.execute_script("return document.querySelector('link[rel=icon]').href")
        check("the page has the game's icon (%s)" % icon, icon.endswith("stop-game.png"))
        loading = driver.execute_script("return document.getElementById('status').hidden")
        check("the loading notice is gone once the window is there", loading is True)

        window = page.window()
        window.save(os.path.join(work, "page-1.png"))
        desktop = Image.open(os.path.join(work, "desktop-1.png")).convert("RGB")
        check("the window is 511 x 416", desktop.size == SIZE)
        compare(window, desktop, "at one device pixel a pixel")
        for i, rect in enumerate(CAPTIONS):
            check("caption %d is drawn as glyphs" % i, ink(window, rect) >= 8)
        check("before Start the faces show pictures 0, 2 and 4",
              [picture_on(window, k) for k in range(3)] == [0, 2, 4])

        prediction, shown, said = perfect_round(page, "mouse")
        check("a round stopped inside the perfect window, by mouse, stops on %s and shows %s"
              % (prediction, shown), prediction == shown and len(set(shown)) == 1)
        check("...and says 完璧! (%s)" % said, said == "perfect")

        page.driver.execute_script("stopTest.presses = []")
        prediction, shown, said = play_round(page, 650, "mouse")
        check("a losing round by mouse shows the faces its instant predicts (%s, %s)"
              % (prediction, shown), agrees(prediction, shown) and len(set(shown)) > 1)
        check("...and asks to try again (%s)" % said, said == "again")

        page.driver.execute_script("stopTest.presses = []")
        prediction, shown, said = play_round(page, 650, "touch")
        check("a losing round by touch shows the faces its instant predicts (%s, %s)"
              % (prediction, shown), agrees(prediction, shown) and len(set(shown)) > 1)
        check("...and asks to try again (%s)" % said, said == "again")

        # The keyboard, once the page has the focus: Start holds it as the
        # window opens, Tab moves it on, Space presses. A click on the window's
        # background gives the page the focus and leaves it on Start.
        page.load()
        page.click((480, 120))
        page.driver.execute_script("stopTest.presses = []")
        prediction, shown, said = perfect_round(page, "keyboard")
        check("a round by keyboard stops on %s and shows %s" % (prediction, shown),
              agrees(prediction, shown))
        check("...and its verdict follows (%s)" % said,
              said == ("perfect" if len(set(shown)) == 1 else "again"))

        stored = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => done({
                cookies: document.cookie,
                local: localStorage.length,
                session: sessionStorage.length,
                databases: (await indexedDB.databases()).length,
                caches: (await caches.keys()).length,
            }))();
        """)
        check("nothing is stored: %s" % json.dumps(stored),
              stored == {"cookies": "", "local": 0, "session": 0, "databases": 0, "caches": 0})

        # Every request that the page made, and nothing of the browser's own.
        urls = []
        for entry in driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if (message["method"] == "Network.requestWillBeSent"
                    and message["params"].get("documentURL", "").startswith(server.origin)):
                urls.append(message["params"]["request"]["url"])
        foreign = [u for u in urls if not u.startswith(server.origin + "/")
                   and not u.startswith(("data:", "blob:"))]
        check("nothing is fetched from another origin%s" % (": %s" % foreign if foreign else ""),
              urls and not foreign)

        page.click(QUIT)
        WebDriverWait(driver, 10).until(
            lambda d: d.execute_script("return document.getElementById('game').hidden"))
        message = driver.find_element(By.ID, "message").text
        check("QUIT ends the game and the page says so (%s)" % message,
              message == "The game has ended.")
        again = driver.find_element(By.CSS_SELECTOR, "#status button")
        check("...with a way to play again", again.text == "Play again")
        again.click()
        page.load()
        check("...which opens the game anew", page.window().size == SIZE)
    finally:
        driver.quit()

    driver = browser(work, 2)
    try:
        page = Page(driver, server.origin)
        page.load()
        shot = page.screenshot()
        shot.save(os.path.join(work, "page-2.png"))
        check("at two device pixels a pixel the window is drawn at 1022 x 832 (%d x %d)"
              % shot.size, shot.size == (1022, 832))
        desktop = Image.open(os.path.join(work, "desktop-2.png")).convert("RGB")
        if shot.size == desktop.size:
            sharp = compare(shot, desktop, "at two device pixels a pixel")
            # A window drawn at one device pixel a pixel and stretched by the
            # browser differs from the sharp one at every edge of its text.
            stretched = Image.open(os.path.join(work, "desktop-1.png")).convert("RGB").resize(
                desktop.size, Image.BILINEAR)
            blurred = differing(shot, stretched)
            check("...drawn sharp, not stretched: %.2f%% of pixels differ from the sharp "
                  "window, %.2f%% from a stretched one" % (100 * sharp, 100 * blurred),
                  2 * sharp < blurred)

        # A screen reader: Qt offers the page's readers a button that turns
        # its accessibility on; then the window's buttons are there by name.
        enabled = driver.execute_script("""
            const root = document.getElementById('qt-shadow-container').shadowRoot;
            const button = [...root.querySelectorAll('button')]
                .find(b => /screen reader/i.test(b.textContent + (b.getAttribute('aria-label') || '')));
            if (!button)
                return false;
            button.click();
            return true;
        """)
        check("the page offers a screen reader the game's accessibility", enabled)
        time.sleep(0.5)
        tree = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        buttons = sorted(n.get("name", {}).get("value", "") for n in tree
                         if n.get("role", {}).get("value") == "button" and not n.get("ignored"))
        check("a screen reader finds the five buttons by name: %s" % buttons,
              {"スタート", "STOP 1", "STOP 2", "STOP 3", "QUIT"} <= set(buttons))
    finally:
        driver.quit()

    # A browser without WebAssembly, as an old one or one with it turned off
    # by policy: one plain sentence, and no window.
    driver = browser(work, 1)
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                               {"source": "delete window.WebAssembly;"})
        driver.get(server.origin + "/index.html")
        WebDriverWait(driver, 10).until(
            lambda d: "WebAssembly" in d.find_element(By.ID, "message").text)
        message = driver.find_element(By.ID, "message").text
        check("without WebAssembly the page says so in one sentence (%s)" % message,
              "WebAssembly" in message and message.count(".") == 1
              and driver.execute_script("return document.getElementById('game').hidden"))
    finally:
        driver.quit()

    return finish()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
