"""Real browsers, driven as a player's hands drive them, for the web page's
test and its benchmarks: Debian's Chromium and WebKitGTK through WebDriver
(chromedriver, WebKitWebDriver), and Debian's Firefox ESR through the
WebDriver BiDi that it carries (Debian has no geckodriver).

    with browsers.start("firefox", work) as browser:
        browser.viewport(390, 844, scale=3, mobile=True)
        browser.open(url)
        browser.act(browsers.tap(100, 200))

One interface over the three: a page is opened, run script in, looked at
through a screenshot of its viewport, and played with W3C input actions, in
CSS pixels of the viewport. Each browser starts with a profile of its own in
`work`, and asks nothing of the network but the page.
"""
import base64
import contextlib
import io
import json
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

from PIL import Image

from stoptest.ports import free_port
from stoptest.waiting import Timeout, wait_until

ENGINES = ("chromium", "firefox", "webkit")
MINIBROWSER = "/usr/lib/%s/webkit2gtk-4.1/MiniBrowser"
# A phone's browser, as Chromium's own phone emulation names one.
PHONE_USER_AGENT = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 "
                    "(KHTML, like Gecko) Chrome/156.0.0.0 Mobile Safari/537.36")


# Input, as W3C WebDriver actions: one source a list, in the viewport's CSS
# pixels. WebDriver classic and BiDi take them alike.

def pointer(kind, steps):
    return {"type": "pointer", "id": kind, "parameters": {"pointerType": kind}, "actions": steps}


def press_at(x, y, hold_ms=0):
    steps = [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport", "duration": 0},
             {"type": "pointerDown", "button": 0}]
    if hold_ms:
        steps.append({"type": "pause", "duration": hold_ms})
    return steps + [{"type": "pointerUp", "button": 0}]


def click(*points):
    return [pointer("mouse", [s for x, y in points for s in press_at(x, y)])]


def tap(*points, hold_ms=0):
    return [pointer("touch", [s for x, y in points for s in press_at(x, y, hold_ms)])]


KEYS = {"Tab": "\ue004", "Space": "\ue00d", "Enter": "\ue007"}


def keys(*names):
    steps = []
    for name in names:
        value = KEYS.get(name, name)
        steps += [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]
    return [{"type": "key", "id": "keyboard", "actions": steps}]


class NotDrawing(RuntimeError):
    """A browser that started, but whose window draws no frames."""


class PageLost(RuntimeError):
    """The browser lost the process that ran the page: it crashed, or the
    system ended it. The browser's session ends with it, and nothing more can
    be asked of that page."""


class PageLeft(RuntimeError):
    """A script met the page as it went away (a reload, a link): that is
    the page being left, not a fault, and the next script goes to the page
    that comes next."""


# What the drivers say of a page that has gone, word for word: each error
# of theirs is told apart here alone.
SAID = [
    # WebKit's and Firefox's drivers, and Chromium's.
    (PageLeft, ("no such frame", "aborted by navigation")),
    # chromedriver and WebKitWebDriver, to the command after a crash; and
    # Firefox, whose tab shows its own page in the crashed one's place,
    # which runs in the browser's process, not the page's.
    (PageLost, ("page crash or hang", "parent process browsing context")),
]


def driver_error(said):
    """The exception for a driver's error message."""
    for kind, wordings in SAID:
        if any(words in said for words in wordings):
            return kind(said)
    return RuntimeError(said)


def read(path):
    with open(path, errors="replace") as f:
        return f.read()


class Browser:
    """One browser with one page. Subclasses speak its protocol, and start
    the browser in `launch`: every process that it starts is the browser's
    own from then on, and `quit` ends them, however far it got."""

    engine = None
    # What the engine can do, where engines differ: whether it takes touch
    # input; whether it emulates any screen in its one window, and changes
    # it under an open page (`viewport`); whether it offers the DevTools
    # protocol (`cdp`), with its own accessibility tree and touches that it
    # cancels; whether it takes the languages that it prefers from its
    # start, rather than from the machine's locale alone; and whether it can
    # be told to trust a server's certificate by its key (`trusted_key`),
    # as a player's browser trusts their host's, rather than let it pass.
    touch = True
    emulates_screens = True
    devtools = False
    chooses_language = True
    trusts_keys = False
    # Seconds that a page has to load, and a script to run, unless a test
    # says otherwise; and that the browser's driver has to answer at all.
    PAGE_LOAD = 120
    ANSWER = 180

    def __init__(self, work):
        self.work = work
        self.processes = []

    def launch(self, **options): raise NotImplementedError

    # What each engine implements.
    # Opens `url` and waits for its page to load; for `timeout` seconds at
    # most, where given, then fails as any wait in vain fails
    # (waiting.Timeout).
    def open(self, url, timeout=None): raise NotImplementedError
    def run(self, body, *args): raise NotImplementedError
    def run_async(self, body): raise NotImplementedError
    def screenshot(self): raise NotImplementedError
    def act(self, sources): raise NotImplementedError
    def viewport(self, width, height, scale=1, mobile=False): raise NotImplementedError
    def console(self): return []

    def title(self):
        return self.run("return document.title")

    def draws_frames(self):
        """Whether the page is shown and its animation frames come: nothing
        draws on a page without them, a game's window least of all."""
        return self.run_async("""
            if (document.visibilityState !== 'visible')
                return false;
            return await new Promise(resolve => {
                requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)));
                setTimeout(() => resolve(false), 2000);
            });""") is True

    def logs(self):
        """The last lines of what the browser's own processes wrote."""
        said = []
        for name in sorted(os.listdir(self.work)):
            if name.endswith(".log"):
                with open(os.path.join(self.work, name), errors="replace") as f:
                    said += ["%s: %s" % (name, line.rstrip()) for line in f.readlines()[-15:]]
        return said

    def follow(self, body):
        """Runs `body`, which leaves the page (a button that reloads it, a
        link), and waits until scripts run in the page that comes next: a
        script, or input actions (`act`), as a player's click on a link. A
        script that meets the old page as it unloads is lost with it, and
        the driver says so; that is the page being left, not a fault, and
        the next script goes to the new page."""
        self.run("window.stopTestLeft = true")
        with contextlib.suppress(PageLeft):
            if isinstance(body, str):
                self.run(body)
            else:
                self.act(body)

        def arrived():
            try:
                return self.run("return !window.stopTestLeft && document.readyState === 'complete'")
            except PageLeft:
                return False
        wait_until("the next page", arrived, 60)

    def rect(self, selector):
        """The element's box, in CSS pixels of the viewport."""
        return self.run("""const r = document.querySelector(arguments[0]).getBoundingClientRect();
                           return [r.left, r.top, r.width, r.height];""", selector)

    def grab(self, rect):
        """The part of the viewport in `rect` (CSS pixels), at device pixels."""
        shot = self.screenshot()
        scale = self.run("return devicePixelRatio")
        x, y, w, h = rect
        return shot.crop((round(x * scale), round(y * scale),
                          round((x + w) * scale), round((y + h) * scale)))

    def quit(self):
        for process in reversed(self.processes):
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()

    def start_display(self, size, scale):
        """A virtual X server of the browser's own, of `size` CSS pixels at
        `scale`, with a window manager: its display's name. The server
        takes a display number that no other uses, and says which."""
        read, write = os.pipe()
        process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                    "%dx%dx24" % (size[0] * scale, size[1] * scale), "-nolisten", "tcp"],
                                   pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.processes.append(process)
        os.close(write)
        with os.fdopen(read) as said:
            number = said.readline().strip()
        if not number:
            raise RuntimeError("the virtual X server did not start")
        display = ":" + number
        env = dict(os.environ, DISPLAY=display)
        manager = None

        def managed():
            """Whether the window manager is there: it names itself on the
            root window. One that has ended before it did is started again."""
            nonlocal manager
            if manager is None or manager.poll() is not None:
                manager = self.spawn(["icewm"], env=env, log="icewm.log")
            return "window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                text=True).stdout
        wait_until("the window manager", managed, 60)
        return display

    def spawn(self, command, env=None, log=None):
        out = open(os.path.join(self.work, log), "w") if log else subprocess.DEVNULL
        process = subprocess.Popen(command, env=env, stdout=out, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        self.processes.append(process)
        return process


class WebDriverBrowser(Browser):
    """A browser behind a WebDriver server, spoken to over HTTP."""

    session = None

    def connect(self, port, capabilities):
        self.base = "http://127.0.0.1:%d" % port
        wait_until("the WebDriver server", lambda: self.status(), 30)
        value = self.http("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
        self.session = "/session/" + value["sessionId"]
        self.http("POST", self.session + "/timeouts", {"script": self.PAGE_LOAD * 1000,
                                                      "pageLoad": self.PAGE_LOAD * 1000})

    def status(self):
        try:
            return self.http("GET", "/status").get("ready", True)
        except OSError:
            return False

    def http(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=self.ANSWER) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as failure:
            value = json.load(failure)["value"]
            said = "%s %s: %s" % (method, path, value)
            if self.session and path.startswith(self.session) and self.lost_under(value):
                raise PageLost(said) from None
            raise driver_error(said) from None

    def lost_under(self, value):
        """Whether a command that failed with no word of why was under way as
        the page's process went. It gets an "unknown error" (WebKit's: "Could
        not parse script result" for a script whose result never came,
        nothing at all for a page being opened); the browser says what
        happened in its log, and the driver to the next command, each a
        moment later."""
        if not isinstance(value, dict) or value.get("error") != "unknown error":
            return False
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.crashed():
                return True
            try:
                urllib.request.urlopen(self.base + self.session + "/url", timeout=30).close()
            except urllib.error.HTTPError as failure:
                if isinstance(driver_error(str(json.load(failure)["value"])), PageLost):
                    return True
            except OSError:
                return False
            time.sleep(0.5)
        return False

    def crashed(self):
        """Whether the browser has said that the page's process crashed."""
        return False

    def command(self, method, what, body=None):
        return self.http(method, self.session + what, body)

    def open(self, url, timeout=None):
        if timeout is None:
            self.command("POST", "/url", {"url": url})
            return
        self.command("POST", "/timeouts", {"pageLoad": int(timeout * 1000)})
        try:
            self.command("POST", "/url", {"url": url})
        except RuntimeError as error:
            if "timeout" not in str(error):
                raise
            raise Timeout("gave up after %g s waiting for %s to load" % (timeout, url)) from None
        finally:
            self.command("POST", "/timeouts", {"pageLoad": self.PAGE_LOAD * 1000})

    def run(self, body, *args):
        return self.command("POST", "/execute/sync", {"script": body, "args": list(args)})

    def run_async(self, body):
        return self.command("POST", "/execute/async", {"script": """
            const done = arguments[arguments.length - 1];
            (async () => { %s })().then(done, e => done({error: String(e)}));""" % body, "args": []})

    def screenshot(self):
        return Image.open(io.BytesIO(base64.b64decode(self.command("GET", "/screenshot")))).convert("RGB")

    def act(self, sources):
        self.command("POST", "/actions", {"actions": sources})
        self.command("DELETE", "/actions")

    def quit(self):
        with contextlib.suppress(Exception):
            self.http("DELETE", self.session)
        super().quit()


class Chromium(WebDriverBrowser):
    engine = "chromium"
    devtools = True
    trusts_keys = True

    @staticmethod
    def arguments(width, height, scale, language, profile):
        return ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--window-size=%d,%d" % (width, height), "--force-device-scale-factor=%g" % scale,
                "--hide-scrollbars", "--ignore-certificate-errors", "--lang=" + language,
                "--user-data-dir=" + profile]

    def launch(self, scale=1, language="en-US", width=900, height=700, trusted_key=None):
        port = free_port()
        self.spawn(["/usr/bin/chromedriver", "--port=%d" % port], log="chromedriver.log")
        profile = tempfile.mkdtemp(prefix="chromium-", dir=self.work)
        # As the machine's probe starts it: no connection of its own to anyone.
        args = ["--headless=new"] + self.arguments(width, height, scale, language, profile)
        # A server's certificate that Chromium trusts, as one signed for it
        # would be, rather than lets pass: only then does it keep what the
        # server sends in its cache.
        if trusted_key:
            args.append("--ignore-certificate-errors-spki-list=" + trusted_key)
        self.connect(port, {
            "browserName": "chrome", "acceptInsecureCerts": True,
            "goog:chromeOptions": {"binary": "/usr/bin/chromium", "args": args,
                                   "prefs": {"intl.accept_languages": language}},
            "goog:loggingPrefs": {"browser": "ALL", "performance": "ALL"},
        })

    def cdp(self, method, params=None):
        return self.command("POST", "/goog/cdp/execute", {"cmd": method, "params": params or {}})

    def viewport(self, width, height, scale=1, mobile=False):
        self.cdp("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile,
            "screenOrientation": {"type": "portraitPrimary" if height >= width else "landscapePrimary",
                                  "angle": 0 if height >= width else 90}})
        self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": mobile, "maxTouchPoints": 5})
        self.cdp("Emulation.setUserAgentOverride", {"userAgent": PHONE_USER_AGENT if mobile else ""})

    def console(self):
        return ["%s %s" % (e["level"], e["message"])
                for e in self.command("POST", "/se/log", {"type": "browser"})]

    def requests(self):
        """The addresses of the requests that the page made since last asked."""
        urls = []
        for entry in self.command("POST", "/se/log", {"type": "performance"}):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                urls.append(message["params"]["request"]["url"])
        return urls


class InstalledChromium(Chromium):
    """Chromium as a desktop runs it, with a window on a screen of its own
    (a virtual X server), where the page can be installed as an app and
    started from there, in a window of its own, as a player starts it from
    the home screen (`install`). Installing goes through the browser's own
    DevTools pipe: its PWA domain answers no other client. The driver is
    then attached to the running browser."""

    def launch(self, width=900, height=700, trusted_key=None):
        display = self.start_display((1280, 1024), 1)
        env = dict(os.environ, DISPLAY=display)
        env.pop("WAYLAND_DISPLAY", None)
        profile = tempfile.mkdtemp(prefix="chromium-", dir=self.work)
        args = (["/usr/bin/chromium"] + self.arguments(width, height, 1, "en-US", profile)
                + ["--remote-debugging-pipe", "--remote-debugging-port=0"])
        if trusted_key:
            args.append("--ignore-certificate-errors-spki-list=" + trusted_key)
        self.pipe = DevToolsPipe()
        process = subprocess.Popen(args + ["about:blank"], env=env, stdout=open(
            os.path.join(self.work, "chromium.log"), "w"), stderr=subprocess.STDOUT, start_new_session=True,
            **self.pipe.for_child())
        self.processes.append(process)
        self.pipe.opened()
        active = os.path.join(profile, "DevToolsActivePort")
        wait_until("Chromium's DevTools", lambda: os.path.exists(active) and open(active).read().split(), 30)
        with open(active) as f:
            devtools = int(f.read().split()[0])
        port = free_port()
        self.spawn(["/usr/bin/chromedriver", "--port=%d" % port], log="chromedriver.log")
        self.connect(port, {
            "browserName": "chrome",
            "goog:chromeOptions": {"debuggerAddress": "127.0.0.1:%d" % devtools},
            "goog:loggingPrefs": {"browser": "ALL", "performance": "ALL"},
        })

    def install(self):
        """Installs the open page as an app, with the display that its
        manifest asks for, and starts it from there, as a player does from
        the home screen: the driver then drives the app's window."""
        handle = self.command("GET", "/window")
        session = self.pipe.call("Target.attachToTarget", {"targetId": handle, "flatten": True})["sessionId"]
        self.manifest = self.pipe.call("Page.getAppId", session=session)["appId"]
        self.pipe.call("PWA.install", {"manifestId": self.manifest}, session=session)
        # Chromium on a desktop opens an installed app in a tab until its
        # user asks for a window of its own; a home screen's app always is.
        self.pipe.call("PWA.changeAppUserSettings", {"manifestId": self.manifest, "displayMode": "standalone"})
        self.start_app()

    def start_app(self, url=None):
        """Starts the installed app in a window of its own, as from the home
        screen; at `url`, as a shortcut on its icon starts it. The driver
        then drives that window."""
        tabs = set(self.command("GET", "/window/handles"))
        self.pipe.call("PWA.launch", dict({"manifestId": self.manifest}, **({"url": url} if url else {})))
        app = wait_until("the app's window", lambda: set(self.command("GET", "/window/handles")) - tabs, 30)
        self.command("POST", "/window", {"handle": app.pop()})

    def quit(self):
        super().quit()
        if getattr(self, "pipe", None):
            self.pipe.close()


class DevToolsPipe:
    """The DevTools protocol over the pipe that Chromium reads and writes
    as its descriptors 3 and 4 (--remote-debugging-pipe): messages of JSON,
    each ended by a zero byte. The events that come meanwhile are kept, in
    `events`."""

    def __init__(self):
        self.theirs = os.pipe()  # what Chromium reads
        self.ours = os.pipe()    # what it writes
        self.next_id = 0
        self.buffer = b""
        self.events = []

    def for_child(self):
        """What subprocess.Popen takes to hand the pipe to the browser."""
        read, write = self.theirs[0], self.ours[1]

        def as_three_and_four():
            os.dup2(read, 3)
            os.dup2(write, 4)
        return {"preexec_fn": as_three_and_four, "pass_fds": (3, 4, read, write)}

    def opened(self):
        """Once the browser has its ends: this side keeps only its own."""
        os.close(self.theirs[0])
        os.close(self.ours[1])

    def close(self):
        """Closes this side's ends, once the browser has ended."""
        for end in (self.theirs[1], self.ours[0]):
            with contextlib.suppress(OSError):
                os.close(end)

    def call(self, method, params=None, session=None, seconds=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.theirs[1], json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + seconds
        while True:
            while b"\0" not in self.buffer:
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([self.ours[0]], [], [], left)[0]:
                    raise TimeoutError("no answer from Chromium to %s" % method)
                chunk = os.read(self.ours[0], 1 << 20)
                if not chunk:
                    raise RuntimeError("Chromium closed its DevTools pipe")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(line)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError("%s: %s" % (method, answer["error"]))
                return answer["result"]
            if "method" in answer:
                self.events.append(answer)


class WebKit(WebDriverBrowser):
    """WebKitGTK's MiniBrowser on a virtual X server of its own, with a window
    manager: it has no headless mode. With a `screen` size, its window fills
    a screen of that size, without the browser's own bar: the viewport of a
    phone."""
    engine = "webkit"
    emulates_screens = False
    chooses_language = False

    def launch(self, scale=1, language=None, width=900, height=700, screen=None):
        self.scale = scale
        display = self.start_display(screen or (1280, 1024), scale)
        # Skia paints the page and its canvas on the processor, as WebKitGTK
        # does where it cannot use a GPU; WebKit's own compositor still puts
        # the layers together with OpenGL. Skia's GPU painting compiles its
        # shaders from text, and its shader compiler reads a number as too
        # large whenever errno is set as the number is read
        # ("error: 1: integer is too large: 2"). JavaScriptCore stops and
        # resumes the page's threads with a signal whose handler leaves errno
        # at EINTR (it waits in sigsuspend), so now and then a shader failed,
        # and the page's canvas was never shown.
        env = dict(os.environ, DISPLAY=display, GDK_SCALE=str(scale), GDK_DPI_SCALE="1",
                   WEBKIT_SKIA_ENABLE_CPU_RENDERING="1")
        env.pop("WAYLAND_DISPLAY", None)
        port = free_port()
        self.spawn(["/usr/bin/WebKitWebDriver", "--port=%d" % port], env=env, log="webkitdriver.log")
        arch = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True,
                              text=True).stdout.strip() or "x86_64-linux-gnu"
        # Full screen, the browser leaves out its own bar. The page's canvas
        # is painted on the processor too (see above).
        args = ["--automation", "--enable-2d-canvas-acceleration=false"]
        args += ["--full-screen"] if screen else []
        self.connect(port, {
            "acceptInsecureCerts": True,
            "webkitgtk:browserOptions": {"binary": MINIBROWSER % arch, "args": args},
        })
        self.open("about:blank")
        if screen:
            self.command("POST", "/window/fullscreen", {})
            wait_until("the window filling the screen",
                       lambda: self.run("return [innerWidth, innerHeight]") == list(screen), 10)
        else:
            self.window(width, height)
        # WebKitGTK takes touch input only where the machine has a touch screen.
        self.touch = self.run("return navigator.maxTouchPoints > 0")
        try:
            wait_until("frames drawn in the browser's window", self.draws_frames, 20)
        except Timeout as error:
            raise NotDrawing(str(error)) from None

    def window(self, width, height):
        """A window whose viewport is `width` x `height` CSS pixels (at least
        as wide as the browser's own bar)."""
        rect = self.command("POST", "/window/rect", {"width": width, "height": height})
        inner = self.run("return [innerWidth, innerHeight]")
        self.command("POST", "/window/rect", {"width": rect["width"] + width - inner[0],
                                              "height": rect["height"] + height - inner[1]})

    def crashed(self):
        return any(line.endswith("WebProcess CRASHED") for line in self.logs())

    def viewport(self, width, height, scale=1, mobile=False):
        if scale != self.scale or mobile:
            raise ValueError("WebKitGTK sets its scale and a phone's screen as it starts")
        self.window(width, height)


class Firefox(Browser):
    """Firefox ESR, headless, through WebDriver BiDi. Headless Firefox draws
    WebGL, which the game's window needs, only when told to twice over."""
    engine = "firefox"
    socket = None  # WebDriver BiDi, once Firefox offers it

    PREFERENCES = {
        "webgl.force-enabled": True,
        "browser.shell.checkDefaultBrowser": False,
        "browser.startup.homepage_override.mstone": "ignore",
        "browser.startup.page": 0,
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        "app.update.disabledForTesting": True,
        "app.normandy.enabled": False,
        "browser.safebrowsing.malware.enabled": False,
        "browser.safebrowsing.phishing.enabled": False,
        "browser.safebrowsing.downloads.enabled": False,
        "extensions.update.enabled": False,
        "extensions.getAddons.cache.enabled": False,
        "network.connectivity-service.enabled": False,
        "network.captive-portal-service.enabled": False,
        "services.settings.server": "http://127.0.0.1:9/",
        "browser.region.network.url": "",
        "remote.prefs.recommended": True,
    }

    def launch(self, scale=1, language="en-US", width=900, height=700, preferences=None):
        """`preferences`: more of Firefox's own, a browser turned as a
        player may have turned theirs."""
        profile = tempfile.mkdtemp(prefix="firefox-", dir=self.work)
        preferences = dict(self.PREFERENCES, **{"intl.accept_languages": language,
                                               "layout.css.devPixelsPerPx": str(scale)},
                           **(preferences or {}))
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in preferences.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        env = dict(os.environ, MOZ_WEBGL_FORCE_EGL="1", MOZ_HEADLESS_WIDTH=str(width),
                   MOZ_HEADLESS_HEIGHT=str(height))
        self.spawn(["firefox-esr", "--headless", "--no-remote", "--profile", profile,
                    "--remote-debugging-port=0", "about:blank"], env=env, log="firefox.log")
        url = wait_until("WebDriver BiDi from Firefox",
                         lambda: re.search(r"ws://[\d.:]+", read(os.path.join(self.work, "firefox.log"))), 60).group(0)
        import websocket  # Debian: python3-websocket
        self.socket = websocket.create_connection(url + "/session", timeout=self.ANSWER, suppress_origin=True)
        self.next_id = 0
        self.logged = []
        self.bidi("session.new", {"capabilities": {"alwaysMatch": {"acceptInsecureCerts": True}}})
        self.context = self.bidi("browsingContext.getTree", {})["contexts"][0]["context"]
        self.bidi("session.subscribe", {"events": ["log.entryAdded"]})
        self.viewport(width, height, scale)

    def bidi(self, method, params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("type") == "event":
                if message["method"] == "log.entryAdded":
                    entry = message["params"]
                    self.logged.append("%s %s" % (entry.get("level"), entry.get("text")))
                continue
            if message.get("id") != self.next_id:
                continue
            if message.get("type") == "error":
                raise driver_error("%s: %s: %s" % (method, message["error"], message.get("message")))
            return message["result"]

    def open(self, url, timeout=None):
        if timeout is None:
            self.bidi("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})
            return
        import websocket
        # Its answer, if it ever comes, is passed over by the next command.
        self.socket.settimeout(timeout)
        try:
            self.bidi("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})
        except websocket.WebSocketTimeoutException:
            raise Timeout("gave up after %g s waiting for %s to load" % (timeout, url)) from None
        finally:
            self.socket.settimeout(self.ANSWER)

    def evaluate(self, function, args=()):
        result = self.bidi("script.callFunction", {
            "functionDeclaration": function, "awaitPromise": True,
            "arguments": [{"type": "string", "value": json.dumps(a)} for a in args],
            "target": {"context": self.context}, "resultOwnership": "none"})
        if result["type"] == "exception":
            raise RuntimeError("script: %s" % result["exceptionDetails"]["text"])
        value = result["result"]
        return json.loads(value["value"]) if value["type"] == "string" else None

    def run(self, body, *args):
        # WebDriver classic hands a script its arguments as `arguments`.
        return self.evaluate("""async function (...given) {
            const result = await (function () { %s }).apply(null, given.map(a => JSON.parse(a)));
            return JSON.stringify(result === undefined ? null : result);
        }""" % body, args)

    def run_async(self, body):
        return self.evaluate("""async function () {
            try { return JSON.stringify(await (async () => { %s })()); }
            catch (e) { return JSON.stringify({error: String(e)}); }
        }""" % body)

    def screenshot(self):
        data = self.bidi("browsingContext.captureScreenshot", {"context": self.context, "origin": "viewport"})
        return Image.open(io.BytesIO(base64.b64decode(data["data"]))).convert("RGB")

    def act(self, sources):
        self.bidi("input.performActions", {"context": self.context, "actions": sources})
        self.bidi("input.releaseActions", {"context": self.context})

    def viewport(self, width, height, scale=1, mobile=False):
        self.bidi("browsingContext.setViewport", {"context": self.context,
                                                  "viewport": {"width": width, "height": height},
                                                  "devicePixelRatio": scale})

    def console(self):
        logged, self.logged = self.logged, []
        return logged

    def quit(self):
        if self.socket:
            with contextlib.suppress(Exception):
                self.bidi("session.end", {})
            self.socket.close()
        super().quit()


KINDS = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}


@contextlib.contextmanager
def start(engine, work, server=None, **options):
    """A browser of `engine`, started with its own profile under `work`;
    one that can trusts the certificate of `server` (webserver.Server)."""
    folder = tempfile.mkdtemp(prefix=engine + "-", dir=work)
    kind = InstalledChromium if options.pop("installed", False) else KINDS[engine]
    if server is not None and kind.trusts_keys:
        options["trusted_key"] = server.key_digest
    # Made, then started: a browser that fails to start ends what it started.
    # One whose window draws nothing on a blank page is started once more,
    # and says so: the page under test has not been opened in it yet. Its
    # profile goes with it, however it ends.
    try:
        for attempt in (1, 2):
            browser = kind(folder)
            try:
                browser.launch(**options)
                break
            except NotDrawing as error:
                print("note: %s started, but %s; its logs: %s" % (engine, error, browser.logs()),
                      flush=True)
                browser.quit()
                if attempt == 2:
                    raise
            except BaseException:
                said_last(browser)
                browser.quit()
                raise
        try:
            yield browser
        except BaseException:
            said_last(browser)
            raise
        finally:
            browser.quit()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def said_last(browser):
    """Prints what the browser's own processes said last, before its folder
    goes: a browser that failed, or lost its page, says there why."""
    print("note: what %s's own processes said last:" % browser.engine, flush=True)
    for line in browser.logs():
        print("  " + line, flush=True)
