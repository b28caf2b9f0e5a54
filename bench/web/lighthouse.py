"""Lighthouse's performance figures of the web game: its score and the
metrics that make it, with Lighthouse's mobile defaults (a phone's screen, a
slow 4G network and a processor four times slower, simulated), the page
served by nginx over HTTPS as the game's own nginx.conf serves it, a first
visit each run:

    lighthouse.py STOP_FOLDER [RUNS]

Each of RUNS runs (3 unless given) is printed, then their median. The score
depends on how busy the machine is, which is why it is measured here and
not held to a figure in a test; the page's accessibility, best practices
and search-engine audits are (tests/web/test_audits.py).
"""
import statistics
import sys
import tempfile

from stoptest import audits, webserver

METRICS = [("first contentful paint", "first-contentful-paint"),
           ("largest contentful paint", "largest-contentful-paint"),
           ("total blocking time", "total-blocking-time"), ("speed index", "speed-index"),
           ("cumulative layout shift", "cumulative-layout-shift"), ("interactive", "interactive")]


def main(argv):
    folder = argv[1]
    runs = int(argv[2]) if len(argv) > 2 else 3
    work = tempfile.mkdtemp()
    scores, metrics = [], {key: [] for _, key in METRICS}
    with webserver.serve(folder, work) as server:
        for run in range(runs):
            report = audits.lighthouse(server.url + "/", server.key_digest, work, ["performance"])
            scores.append(audits.scores(report)["performance"])
            for _, key in METRICS:
                metrics[key].append(report["audits"][key]["numericValue"])
            print("run %d: performance %.2f; %s" % (run + 1, scores[-1], "; ".join(
                "%s %s" % (name, report["audits"][key]["displayValue"]) for name, key in METRICS)))
            print("  not passing:", "; ".join(audits.failing(report)) or "nothing")
    print("median of %d: performance %.2f; %s" % (runs, statistics.median(scores), "; ".join(
        "%s %.0f ms" % (name, statistics.median(metrics[key])) if key != "cumulative-layout-shift"
        else "%s %.3f" % (name, statistics.median(metrics[key])) for name, key in METRICS)))


if __name__ == "__main__":
    main(sys.argv)
