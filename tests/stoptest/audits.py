"""The web's own auditors of a page: axe-core, run in the page by a browser
of the tests, and Lighthouse, which starts a Chromium of its own. Both come
from npm, pinned by tests/web/package-lock.json and installed beside it by
`npm ci` (tools/setup does it for the web test and the web benchmarks);
neither is ever part of the web folder.

    violations(browser)                # axe's findings on the page open in it
    report = lighthouse(url, key, work, ["accessibility"])
    scores(report), failing(report)
"""
import json
import os
import subprocess

PACKAGES = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
NODE_MODULES = os.path.join(PACKAGES, "node_modules")
AXE = os.path.join(NODE_MODULES, "axe-core", "axe.min.js")
LIGHTHOUSE = os.path.join(NODE_MODULES, "lighthouse", "cli", "index.js")
CHROMIUM = "/usr/bin/chromium"


class NotInstalled(RuntimeError):
    """The auditors are not where npm ci puts them."""


def installed(path):
    if not os.path.exists(path):
        raise NotInstalled("%s is missing: `npm ci` in %s installs the auditors (tools/setup web-test does)"
                           % (path, PACKAGES))
    return path


def violations(browser):
    """What axe finds on the page that `browser` shows, by its every rule
    (the page's own elements and those of the toolkit's shadow root): one
    line a rule, with its impact and the elements that it finds."""
    with open(installed(AXE)) as f:
        source = f.read()
    found = browser.run_async(source + """
        const results = await axe.run(document, {resultTypes: ['violations']});
        return results.violations.map(v => ({
            id: v.id, impact: v.impact, help: v.help,
            nodes: v.nodes.map(n => [].concat(...n.target).join(' ')),
        }));""")
    if isinstance(found, dict) and "error" in found:
        raise RuntimeError("axe did not run in the page: %s" % found["error"])
    return ["%s (%s, %s): %s" % (v["id"], v["impact"], v["help"], ", ".join(v["nodes"])) for v in found]


def lighthouse(url, trusted_key, work, categories):
    """Lighthouse's report (its JSON, read) of the page at `url`, with its
    mobile defaults (a phone's screen, a slow network and processor
    simulated), in a Chromium of its own that trusts the server's key
    (`trusted_key`, the digest of its public key), with a profile in `work`.
    `categories` are Lighthouse's ("performance", "accessibility",
    "best-practices", "seo")."""
    output = os.path.join(work, "lighthouse-%d.json" % len(os.listdir(work)))
    # Chromium as the tests start it: no connection of its own to anyone.
    flags = ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--ignore-certificate-errors-spki-list=" + trusted_key]
    # Chromium refuses to start as root with its sandbox; a player's never is.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    env = dict(os.environ, CHROME_PATH=CHROMIUM, HOME=work)
    done = subprocess.run(["node", installed(LIGHTHOUSE), url, "--quiet", "--output=json",
                           "--output-path=" + output, "--only-categories=" + ",".join(categories),
                           "--chrome-flags=" + " ".join(flags)],
                          env=env, capture_output=True, text=True, timeout=300)
    if done.returncode != 0 or not os.path.exists(output):
        raise RuntimeError("Lighthouse failed (status %d): %s" % (done.returncode, done.stderr.strip()[-2000:]))
    with open(output) as f:
        report = json.load(f)
    if report.get("runtimeError"):
        raise RuntimeError("Lighthouse could not audit %s: %s" % (url, report["runtimeError"]))
    return report


def scores(report):
    """Each category's score, 0 to 1, by its id."""
    return {name: category["score"] for name, category in report["categories"].items()}


def failing(report):
    """The audits that count towards a category's score and do not pass,
    one line each, with what Lighthouse says of them."""
    lines = []
    for name, category in report["categories"].items():
        for reference in category["auditRefs"]:
            audit = report["audits"][reference["id"]]
            if reference.get("weight") and audit.get("score") is not None and audit["score"] < 1:
                items = (audit.get("details") or {}).get("items") or []
                said = "; ".join(str((item.get("node") or {}).get("snippet") or item.get("description") or "")
                                 for item in items[:3])
                lines.append("%s: %s (%s)%s" % (name, audit["id"], audit["score"], " " + said if said else ""))
    return lines
