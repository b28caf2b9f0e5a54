"""Figures of the web game, measured in one run in headless Chromium, the page
served by nginx as the game's own nginx.conf serves it:

    figures.py STOP_FOLDER BENCH_FOLDER [PLAY_MINUTES]

- bytes: what the page loads, as nginx sends it: each file's Brotli and gzip
  forms from the folder, and the icon as it is;
- start-up: from the page's navigation to the still picture of the window
  on the screen, and to its window's first frame on the canvas, the game
  against an empty window of the same Qt in the same page, the browser's
  cache cold (a first visit), warm (the median of five more) and from the
  service worker's cache alone after one visit (five more, the HTTP cache
  emptied before each), on the machine's own network and over two emulated
  ones: 10 Mbit/s with a 40 ms round trip, and 1.6 Mbit/s with 150 ms; and
  what the game's cold wait was made of: when its program was asked for,
  had all arrived, was compiled and was started;
- ticks: the reels' lateness against their ideal schedule over 20 s;
- memory: the most that the game holds while it is played for PLAY_MINUTES
  (1 unless given), a round every three seconds, on the densest screen.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from stoptest import browsers, webserver
from stoptest.waiting import wait_until

HERE = os.path.dirname(os.path.abspath(__file__))

LOADED = ["index.html", "stop.css", "stop.js", "stop-game.js", "qtloader.js", "stop-game.wasm"]
NETWORKS = [("the machine's own network", None), ("10 Mbit/s, 40 ms", (10e6, 40)),
            ("1.6 Mbit/s, 150 ms", (1.6e6, 150))]


def sent_bytes(folder):
    sizes = {}
    for name in LOADED:
        path = os.path.join(folder, name)
        sizes[name] = {form: os.path.getsize(path + suffix)
                       for form, suffix in (("raw", ""), ("gzip", ".gz"), ("brotli", ".br"))}
    icon = os.path.getsize(os.path.join(folder, "stop-game.png"))
    sizes["stop-game.png"] = {"raw": icon, "gzip": icon, "brotli": icon}
    return sizes


def compress(path):
    subprocess.run("gzip -9 -n -c '%s' > '%s.gz'" % (path, path), shell=True, check=True)
    subprocess.run(["brotli", "-q", "11", "-f", "-o", path + ".br", path], check=True)


def served_folders(stop, bench, work):
    """The game's page, the same page with the empty window in the game's
    place, and the benchmark programs' page, each noting its first frame."""
    root = os.path.join(work, "served")
    shutil.copytree(stop, root)
    empty = os.path.join(root, "empty")
    shutil.copytree(stop, empty)
    # The empty window's program in the game's place, under the game's names.
    shutil.copy(os.path.join(bench, "bench_web_empty.js"), os.path.join(empty, "stop-game.js"))
    shutil.copy(os.path.join(bench, "bench_web_empty.wasm"), os.path.join(empty, "stop-game.wasm"))
    for name in ("stop-game.js", "stop-game.wasm"):
        compress(os.path.join(empty, name))
    for folder in (root, empty):
        index = os.path.join(folder, "index.html")
        with open(index) as f:
            html = f.read()
        with open(index, "w") as f:
            f.write(html.replace("<head>", '<head>\n<script src="/firstframe.js"></script>', 1))
        # Its service worker keeps the page and the program as served here.
        worker = os.path.join(folder, "service-worker.js")
        with open(worker) as f:
            kept = webserver.worker_keeping(
                f.read(), {name: os.path.join(folder, "index.html" if name == "./" else name)
                           for name in ("./", "stop-game.js", "stop-game.wasm")},
                {"/firstframe.js": os.path.join(HERE, "firstframe.js")})
        with open(worker, "w") as f:
            f.write(kept)
        for suffix in (".gz", ".br"):
            os.remove(index + suffix)
            os.remove(worker + suffix)
    shutil.copy(os.path.join(HERE, "firstframe.js"), root)
    shutil.copytree(bench, os.path.join(root, "bench"))
    for name in ("stop.css", "qtloader.js"):
        shutil.copy(os.path.join(stop, name), os.path.join(root, "bench"))
    return root


def first_frames(browser, url, network, loads=5):
    """Milliseconds to the still picture and to the first frame: the first
    visit (the browser's cache cold, no service worker), then the median of
    `loads` more from the browser's HTTP cache (the service worker passed
    by), then of `loads` more from the service worker's cache alone (the
    HTTP cache emptied before each); and what the first visit's wait was
    made of."""
    browser.cdp("Network.enable")
    if network:
        rate, rtt = network
        browser.cdp("Network.emulateNetworkConditions", {
            "offline": False, "latency": rtt, "downloadThroughput": rate / 8, "uploadThroughput": rate / 8})
    else:
        browser.cdp("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    origin = url.split("/", 3)[:3]
    browser.cdp("Storage.clearDataForOrigin", {"origin": "/".join(origin),
                                               "storageTypes": "service_workers,cache_storage"})
    browser.cdp("Network.clearBrowserCache")

    def load():
        browser.open("about:blank")
        browser.open(url)
        frame = wait_until("the first frame", lambda: browser.run("return window.firstFrameMs"), 180)
        marks = browser.run("return window.programMs")
        return marks.get("still"), frame, marks

    browser.cdp("Network.setBypassServiceWorker", {"bypass": True})
    cold = load()
    warm = [load() for _ in range(loads)]
    browser.cdp("Network.setBypassServiceWorker", {"bypass": False})
    # The build stored by the worker that the first visit registered.
    wait_until("the build kept by the service worker", lambda: browser.run_async("""
        const registration = await navigator.serviceWorker.getRegistration();
        return Boolean(registration && registration.active && !registration.installing
                       && (await caches.keys()).length);"""), 60)
    kept = []
    for _ in range(loads):
        browser.cdp("Network.clearBrowserCache")
        kept.append(load())

    def median(runs, i):
        values = [run[i] for run in runs if run[i] is not None]
        return statistics.median(values) if values else float("nan")
    return {"still": (cold[0], median(warm, 0), median(kept, 0)),
            "frame": (cold[1], median(warm, 1), median(kept, 1)), "cold": cold[2]}


def wait_made_of(marks, first_frame):
    """The cold load's wait, moment by moment, in milliseconds from the page's
    navigation."""
    moments = [("program asked for", "requested"), ("all arrived", "arrived"),
               ("compiled", "compiled"), ("started", "started")]
    return ", ".join("%s %.0f" % (name, marks[key]) for name, key in moments if key in marks) + \
        ", first frame %.0f" % first_frame


def program_line(browser, url, timeout):
    browser.console()
    browser.open(url)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for message in browser.console():
            if "stop-bench" in message:
                return message.split("stop-bench", 1)[1].strip().strip('\\n"')
        time.sleep(1)
    return "no figures"


def main(argv):
    stop, bench = argv[1], argv[2]
    minutes = float(argv[3]) if len(argv) > 3 else 1
    sizes = sent_bytes(stop)
    for form in ("brotli", "gzip", "raw"):
        total = sum(s[form] for s in sizes.values())
        print("bytes, %s: %d in all (%.2f MiB); %s" % (
            form, total, total / 2**20, ", ".join("%s %d" % (n, s[form]) for n, s in sizes.items())))

    work = tempfile.mkdtemp()
    try:
        root = served_folders(stop, bench, work)
        with webserver.serve(root, work) as server, \
                browsers.start("chromium", work, server=server) as browser:
            for name, network in NETWORKS:
                results = {}
                for program, path in (("empty window", "/empty/"), ("game", "/")):
                    results[program] = first_frames(browser, server.url + path, network)
                game, empty = results["game"], results["empty window"]
                for what, key in (("still picture", "still"), ("first frame", "frame")):
                    print("%s, %s: the game cold %.0f ms, warm %.0f ms, from the service worker %.0f ms; "
                          "the empty window cold %.0f ms, warm %.0f ms, from the service worker %.0f ms"
                          % ((what, name) + game[key] + empty[key]))
                print("  the game %.2f x the empty window (cold), %.2f x (warm), %.2f x (service worker)"
                      % tuple(g / e for g, e in zip(game["frame"], empty["frame"])))
                print("  the game's cold load, ms:", wait_made_of(game["cold"], game["frame"][0]))
            browser.cdp("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            print("ticks in the browser:", program_line(
                browser, server.url + "/bench/bench.html?program=bench_web_ticks&arg=ticks&arg=20", 60))
        # Played where the window's picture takes the most memory: four
        # device pixels a CSS pixel, as the densest phones have, or a laptop's
        # screen at two with the page zoomed to twice its size.
        with webserver.serve(root, work) as server, \
                browsers.start("chromium", work, scale=4, server=server) as browser:
            seconds = int(minutes * 60)
            print("%g minutes of play, four device pixels a pixel:" % minutes, program_line(
                browser, server.url + "/bench/bench.html?program=bench_web_ticks&arg=play&arg=%d"
                % seconds, seconds + 60))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main(sys.argv)
