"""The game's folder served as a host serves it, under the game's own
nginx.conf: asked by hand, over HTTPS and plain HTTP; and as each engine's
page asks for it as it loads."""
from stoptest.webcase import WebTestCase


class ServedOverHttps(WebTestCase):
    """The site asked by hand: plain HTTP sends the browser on to HTTPS; the
    page comes with the headers of a well-kept site, from a server that does
    not name its version; and a file that is not there is never kept, even
    when asked for with a version."""

    def test_plainHttpSendsTheBrowserOnToHttps(self):
        status, headers, _ = self.server.fetch(self.server.plain_url + "/stop.css?v=1")
        self.assertEqual((status, headers.get("location")), (301, "https://127.0.0.1/stop.css?v=1"))

    def test_thePageComesWithTheHeadersOfAWellKeptSite(self):
        status, headers, _ = self.server.fetch(self.server.url + "/")
        self.assertEqual(status, 200)
        with self.subTest("HTTPS for good, and it opens and lends to no other site"):
            wanted = {"strict-transport-security": "max-age=63072000",
                      "cross-origin-opener-policy": "same-origin",
                      "cross-origin-resource-policy": "same-origin"}
            self.assertEqual({k: headers.get(k) for k in wanted}, wanted)
        with self.subTest("it grants the browser's devices and sensors to nothing"):
            self.assertIn("permissions-policy", headers)
            self.assertEqual([p for p in headers["permissions-policy"].split(", ") if not p.endswith("=()")], [])
        with self.subTest("the server does not name its version"):
            self.assertEqual(headers.get("server"), "nginx")
        with self.subTest("it loads its app manifest and service worker from the site alone"):
            policy = dict((d.split(" ", 1) + [""])[:2] for d in headers.get("content-security-policy", "").split("; "))
            self.assertEqual((policy.get("manifest-src"), policy.get("worker-src")), ("'self'", "'self'"))

    def test_theServiceWorkerIsAskedForAnewEveryTime(self):
        status, headers, _ = self.server.fetch(self.server.url + "/service-worker.js")
        self.assertEqual((status, headers.get("cache-control")), (200, "no-cache"))

    def test_aFileThatIsNotThereIsNotKept(self):
        status, headers, body = self.server.fetch(self.server.url + "/no-such-file?v=1")
        self.assertEqual((status, headers.get("cache-control")), (404, "no-store"), "asked for with a version")
        self.assertNotIn(b"nginx/", body, "its error page names a version")


class ServedToTheBrowser(WebTestCase):
    """How nginx answered the page's requests as it loaded: each file with
    its type, the program compressed with Brotli, and kept by the browser
    for good but for the page."""

    @classmethod
    def start(cls):
        cls.browser = cls.start_browser()
        cls.load_page()
        # The page's own requests, up to its service worker's: once the game
        # is live, the worker stores the build, from the browser's HTTP cache
        # where its engine lends it that.
        requests = cls.server.requests()
        targets = [r["request"].split(" ")[1] for r in requests]
        worker = targets.index("/service-worker.js") if "/service-worker.js" in targets else len(requests)
        cls.seen, cls.fetched = {}, 0
        for request in requests[:worker]:
            path = request["request"].split(" ")[1].split("?")[0]
            cls.seen.setdefault(path, request)
            cls.fetched += path == "/stop-game.wasm"
        again = [t for t in targets[worker:] if "/stop-game.wasm" in t]
        if again:
            print("NOTE: %s's service worker downloaded the program once more (%s): its fetches do not share "
                  "the page's HTTP cache here" % (cls.engine, again), flush=True)

    def test_theProgramArrivesAsWebAssemblyCompressedWithBrotli(self):
        wasm = self.seen.get("/stop-game.wasm")
        self.assertIsNotNone(wasm, "the program was not asked for")
        self.assertEqual((wasm["type"], wasm["encoding"]), ("application/wasm", "br"))
        self.assertEqual(self.fetched, 1, "how often the page asked for it")
        self.assertEqual(wasm["protocol"], "HTTP/2.0")
        self.assertIn("immutable", wasm["cache"], "it may be kept for good")

    def test_thePageIsAskedForAnewEveryTimeUnderTheSitesSecurityHeaders(self):
        page = self.seen.get("/") or self.seen.get("/index.html")
        self.assertIsNotNone(page, "the page was not asked for")
        self.assertEqual(page["cache"], "no-cache")
        self.assertIn("frame-ancestors", page["policy"])
        self.assertEqual((page["nosniff"], page["referrer"]), ("nosniff", "no-referrer"))


class ServedToChromium(ServedToTheBrowser):
    engine = "chromium"


class ServedToFirefox(ServedToTheBrowser):
    engine = "firefox"


class ServedToWebKit(ServedToTheBrowser):
    engine = "webkit"


del ServedToTheBrowser
