"""How soon the game shows on a network that takes the connection and never
answers (a weak signal, a captive portal, a hung server), after one visit:

    hanging.py STOP_FOLDER BENCH_FOLDER [RUNS]

The page is visited once on the machine's own network, and the build
stored by its service worker; then, with nginx stopped and a socket of the
benchmark's own holding every connection on its port without a byte
(webserver.Server.hanging), the page is opened again RUNS times (5 unless
given), in Chromium, Firefox and WebKit. For each engine: the median and the
range, in ms from the navigation's start, of the still picture of the
window on the screen (its largest-contentful-paint entry) and of the
window's first frame on the canvas, as figures.py measures them (WebKit
has no largest-contentful-paint entries: its first frame alone); or how
long the benchmark waited in vain.
"""
import shutil
import statistics
import sys
import tempfile

from stoptest import browsers, webserver
from stoptest.waiting import Timeout, wait_until

from figures import served_folders

ENGINES = ["chromium", "firefox", "webkit"]
# How long a load is waited for: the page that the browser waits for with no
# deadline of its own shows nothing for minutes.
GIVE_UP_S = 60


def stored(browser):
    return browser.run_async("""
        const registration = await navigator.serviceWorker.getRegistration();
        return Boolean(registration && registration.active && !registration.installing
                       && (await caches.keys()).length);""")


def reloads(browser, server, url, runs):
    """The still picture and the first frame, ms from the navigation's
    start, of each of `runs` loads on a network that never answers."""
    browser.open(url)
    wait_until("the first frame", lambda: browser.run("return window.firstFrameMs"), 60)
    wait_until("the build kept by the service worker", lambda: stored(browser), 60)
    shown = []
    with server.hanging():
        for _ in range(runs):
            try:
                browser.open(url, GIVE_UP_S)
                frame = wait_until("the first frame", lambda: browser.run("return window.firstFrameMs"),
                                   GIVE_UP_S)
            except Timeout:
                return shown, "nothing within %d s" % GIVE_UP_S
            # The still picture's entry may come after the first frame, which
            # comes a few frames after it.
            if browser.run("return PerformanceObserver.supportedEntryTypes.includes('largest-contentful-paint')"):
                wait_until("the still picture", lambda: "still" in browser.run("return window.programMs"), 10)
            shown.append((browser.run("return window.programMs").get("still"), frame))
    return shown, None


def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return "none measured"
    return "median %.0f ms (%.0f to %.0f)" % (statistics.median(values), min(values), max(values))


def main(argv):
    stop, bench = argv[1], argv[2]
    runs = int(argv[3]) if len(argv) > 3 else 5
    work = tempfile.mkdtemp()
    try:
        root = served_folders(stop, bench, work)
        with webserver.serve(root, work) as server:
            for engine in ENGINES:
                with browsers.start(engine, work, server=server) as browser:
                    shown, failed = reloads(browser, server, server.url + "/", runs)
                print("%s, a network that never answers, %d loads: the still picture %s, the first frame %s%s"
                      % (engine, len(shown), summary([s for s, _ in shown]), summary([f for _, f in shown]),
                         "; then %s" % failed if failed else ""))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main(sys.argv)
