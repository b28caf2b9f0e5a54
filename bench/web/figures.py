"""Figures of the web game, measured in one run in headless Chromium, the page
served by nginx as the game's own nginx.conf serves it:

    figures.py STOP_FOLDER BENCH_FOLDER [PLAY_MINUTES]

- bytes: what the page loads, as nginx sends it: each file's Brotli and gzip
  forms from the folder, and the icon as it is;
- start-up: from the page's navigation to its window's first frame on the
  canvas, the game against an empty window of the same Qt in the same page,
  the browser's cache cold (a first visit) and warm (the median of five more),
  on the machine's own network and over two emulated ones: 10 Mbit/s with a
  40 ms round trip, and 1.6 Mbit/s with 150 ms; and what the game's cold
  wait was made of: when its program was asked for, had all arrived, was
  compiled and was started;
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
        for suffix in (".gz", ".br"):
            os.remove(index + suffix)
    shutil.copy(os.path.join(HERE, "firstframe.js"), root)
    shutil.copytree(bench, os.path.join(root, "bench"))
    for name in ("stop.css", "qtloader.js"):
        shutil.copy(os.path.join(stop, name), os.path.join(root, "bench"))
    return root


def first_frames(browser, url, network, loads=6):
    """Milliseconds to the first frame: the first load with the cache cold,
    then the others warm; and what the cold one's wait was made of."""
    browser.cdp("Network.enable")
    if network:
        rate, rtt = network
        browser.cdp("Network.emulateNetworkConditions", {
            "offline": False, "latency": rtt, "downloadThroughput": rate / 8, "uploadThroughput": rate / 8})
    else:
        browser.cdp("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    browser.cdp("Network.clearBrowserCache")
    times = []
    for _ in range(loads):
        browser.open("about:blank")
        browser.open(url)
        times.append(browsers.wait_for(lambda: browser.run("return window.firstFrameMs"), 180,
                                       "first frame"))
        if len(times) == 1:
            cold = browser.run("return window.programMs")
    return times[0], statistics.median(times[1:]), cold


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
                print("first frame, %s: the game cold %.0f ms, warm %.0f ms; the empty window cold "
                      "%.0f ms, warm %.0f ms; the game %.2f x (cold), %.2f x (warm)" % (
                          name, game[0], game[1], empty[0], empty[1], game[0] / empty[0],
                          game[1] / empty[1]))
                print("  the game's cold load, ms:", wait_made_of(game[2], game[0]))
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
