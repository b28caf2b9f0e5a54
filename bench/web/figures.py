"""Figures of the web game, measured in one run in headless Chromium:

    figures.py STOP_FOLDER BENCH_FOLDER

- bytes: what the page loads, compressed as a web server sends it (gzip -9);
- start-up: from the page's navigation to its window's first frame on the
  canvas, the game against an empty window of the same Qt (the median of
  five loads each, the browser's cache warm, as on a second visit, and of the
  first, cold one);
- ticks: the reels' lateness against their ideal schedule over 20 s of play.
"""
import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import page  # noqa: E402

LOADED = ["index.html", "stop.js", "stop-game.png", "stop-game.js", "qtloader.js", "stop-game.wasm"]


def compressed_bytes(folder):
    sizes = {}
    for name in LOADED:
        with open(os.path.join(folder, name), "rb") as f:
            sizes[name] = len(gzip.compress(f.read(), 9))
    return sizes


def first_frames(driver, origin, program, entry, loads):
    times = []
    for _ in range(loads):
        driver.get("%s/bench.html?program=%s&entry=%s" % (origin, program, entry))
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            ms = driver.execute_script("return window.firstFrameMs")
            if ms:
                times.append(ms)
                break
            time.sleep(0.05)
    return times


def main(argv):
    stop, bench = argv[1], argv[2]
    sizes = compressed_bytes(stop)
    total = sum(sizes.values())
    print("bytes: %d in all, gzip -9 (%.2f MiB); %s" % (
        total, total / 2**20, ", ".join("%s %d" % kv for kv in sizes.items())))

    work = tempfile.mkdtemp()
    try:
        served = os.path.join(work, "served")
        shutil.copytree(bench, served)
        for name in ("stop-game.js", "stop-game.wasm"):
            shutil.copy(os.path.join(stop, name), served)
        server = page.Server(served)
        driver = page.browser(work, 1)
        try:
            results = {}
            for program, entry in (("bench_web_empty", "createBenchProgram"),
                                   ("stop-game", "createStopGame")):
                times = first_frames(driver, server.origin, program, entry, 6)
                results[program] = (times[0], statistics.median(times[1:]))
                print("first frame, %s: cold %.0f ms, warm median %.0f ms (%s)" % (
                    program, times[0], results[program][1],
                    " ".join("%.0f" % t for t in times)))
            print("start-up: the game takes %.2f times as long as the empty window (warm), "
                  "%.2f (cold)" % (results["stop-game"][1] / results["bench_web_empty"][1],
                                   results["stop-game"][0] / results["bench_web_empty"][0]))

            driver.get_log("browser")
            driver.get("%s/bench.html?program=bench_web_ticks&entry=createBenchProgram&arg=20"
                       % server.origin)
            line = None
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and not line:
                time.sleep(0.5)
                for entry in driver.get_log("browser"):
                    if "stop-bench" in entry["message"]:
                        line = entry["message"]
            print("ticks in the browser:", line.split("stop-bench", 1)[1].strip().strip('\\n"')
                  if line else "no figures")
        finally:
            driver.quit()
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main(sys.argv)
