"""Every frame that Chromium shows while the game's page loads, from the
navigation on, over two emulated networks, the browser's cache cold:

    paints.py STOP_FOLDER

For each frame, the time from the navigation's start, the share of its
pixels that are white, and its colour in a corner of the viewport (the page's
own colour where the page shows). Chromium records them (its trace's
screenshots) only for a window on a screen: it runs in one, on a virtual X
server of its own, driven over its DevTools pipe, the page served by nginx
as the game's own nginx.conf serves it. A frame from before the page's
first one is the browser's own: the blank page that it came from.
"""
import base64
import io
import sys
import tempfile
import time

from PIL import Image

from stoptest import browsers, webserver
from stoptest.waiting import wait_until

NETWORKS = [("10 Mbit/s, 40 ms", 10e6, 40), ("1.6 Mbit/s, 150 ms", 1.6e6, 150)]
# How long each load is traced: enough for the game's first frame.
TRACED_S = {10e6: 6, 1.6e6: 14}
SHOWN = 8


class Traced(browsers.InstalledChromium):
    """Chromium in its window (browsers.InstalledChromium), traced over its
    DevTools pipe, which keeps the trace's events as they come."""

    def launch(self, trusted_key):
        super().launch(trusted_key=trusted_key)
        page = wait_until("Chromium's page", lambda: [t for t in self.call("Target.getTargets")["targetInfos"]
                                                      if t["type"] == "page"], 30)[0]
        self.session = self.call("Target.attachToTarget", {"targetId": page["targetId"],
                                                           "flatten": True})["sessionId"]

    def call(self, method, params=None, on_page=False):
        return self.pipe.call(method, params, session=self.session if on_page else None, seconds=60)

    def frames(self, url, bits_per_s, round_trip_ms):
        """The frames shown while `url` loads, (ms from the navigation's
        start, image), and when the page's answer began to arrive (ms)."""
        self.call("Network.enable", on_page=True)
        self.call("Network.emulateNetworkConditions", {
            "offline": False, "latency": round_trip_ms,
            "downloadThroughput": bits_per_s / 8, "uploadThroughput": bits_per_s / 8}, on_page=True)
        self.call("Tracing.start", {"traceConfig": {"includedCategories": [
            "disabled-by-default-devtools.screenshot", "devtools.timeline", "loading", "blink.user_timing"]},
            "transferMode": "ReportEvents"}, on_page=True)
        self.call("Page.navigate", {"url": url}, on_page=True)
        time.sleep(TRACED_S[bits_per_s])
        self.call("Tracing.end", on_page=True)
        wait_until("the trace", lambda: self.call("Browser.getVersion") is not None and any(
            e.get("method") == "Tracing.tracingComplete" for e in self.pipe.events), 60)
        trace = [event for e in self.pipe.events if e.get("method") == "Tracing.dataCollected"
                 for event in e["params"]["value"]]
        start = min(e["ts"] for e in trace if e.get("name") == "navigationStart")
        answered = min(e["ts"] for e in trace if e.get("name") == "ResourceReceiveResponse"
                       and e["args"]["data"].get("mimeType") == "text/html")
        return [((e["ts"] - start) / 1000, Image.open(io.BytesIO(base64.b64decode(e["args"]["snapshot"]))))
                for e in sorted((e for e in trace if e.get("name") == "Screenshot"), key=lambda e: e["ts"])
                ], (answered - start) / 1000


def white(image):
    pixels = list(image.convert("RGB").getdata())
    return sum(1 for p in pixels if min(p) >= 250) / len(pixels)


def main(argv):
    folder = argv[1]
    work = tempfile.mkdtemp()
    with webserver.serve(folder, work) as server:
        for name, bits_per_s, round_trip_ms in NETWORKS:
            browser = Traced(tempfile.mkdtemp(dir=work))
            try:
                browser.launch(server.key_digest)
                frames, answered = browser.frames(server.url + "/", bits_per_s, round_trip_ms)
            finally:
                browser.quit()
            print("%s: the page's answer began at %.0f ms; %d frames, the first %d:"
                  % (name, answered, len(frames), min(SHOWN, len(frames))))
            for ms, image in frames[:SHOWN]:
                print("  %7.0f ms  %5.1f%% white  corner %s" % (ms, 100 * white(image),
                                                               image.convert("RGB").getpixel((5, 5))))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
