"""What the desktop and the package say of the game, as their own tools
read it: the AppStream metadata, as appstreamcli validates it on Debian 12
(0.16) and Debian 13 (1.x), and one version and one date wherever the game
says them."""
import datetime
import glob
import os
import re
import subprocess
import unittest

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
APP_ID = "org.stopgame.Stop"


def appstream_findings(path):
    """appstreamcli's report on the metadata file, or on the tree of an
    installed package (a folder, as lintian validates it), and the findings
    in it that are not let through: url-homepage-missing (1.x), as the
    project has no homepage yet (the owner adds it with the licence); and
    before 1.0, unknown-tag developer, as the <developer> form that 1.x asks
    for is newer than 0.16, which reads past it."""
    command = "validate-tree" if os.path.isdir(path) else "validate"
    done = subprocess.run(["appstreamcli", command, "--no-net", "--explain", path], capture_output=True, text=True)
    report = done.stdout + done.stderr
    version = re.search(r"[0-9][0-9.]*", subprocess.run(["appstreamcli", "--version"], capture_output=True,
                                                        text=True).stdout).group(0)
    allowed = {"url-homepage-missing"} | ({"unknown-tag developer"} if int(version.split(".")[0]) < 1 else set())
    # A finding: "W: org.stopgame.Stop:LINE: TAG [WHAT]".
    findings = re.findall(r"^[EWI]: [^:]*:[^:]*: (.*)$", report, re.MULTILINE)
    return report, [f for f in findings if f not in allowed]


class AppStreamMetadata(unittest.TestCase):

    def test_noFindingButThoseLetThrough(self):
        report, unexpected = appstream_findings(os.path.join(SOURCE, "app", "desktop", APP_ID + ".metainfo.xml"))
        self.assertRegex(report, r"Validation (was successful|failed)", "appstreamcli gave no verdict")
        self.assertEqual(unexpected, [], report)


class VersionSaidOnce(unittest.TestCase):
    """The build's own version (CMake's project(VERSION), which STOP_VERSION
    names) is the newest entry of the release history, debian/changelog,
    with that entry's date; the AppStream metadata's newest release and the
    manual page say the same version and date. The Windows version
    information is made from the build's version as it is built."""

    @classmethod
    def setUpClass(cls):
        cls.version = os.environ["STOP_VERSION"]
        changelog = os.path.join(SOURCE, "debian", "changelog")

        def field(name):
            return subprocess.run(["dpkg-parsechangelog", "-l", changelog, "-S", name], capture_output=True,
                                  text=True, check=True).stdout.strip()
        cls.released = field("Version")
        cls.date = datetime.datetime.strptime(field("Date"), "%a, %d %b %Y %H:%M:%S %z").astimezone(
            datetime.timezone.utc).strftime("%Y-%m-%d")

    def test_theChangelogsNewestEntry(self):
        # Debian's revision, after the last hyphen, is the package's own.
        self.assertEqual(self.released.rsplit("-", 1)[0], self.version)

    def test_theAppStreamMetadatasNewestRelease(self):
        with open(glob.glob(os.path.join(SOURCE, "app", "desktop", "*.metainfo.xml"))[0]) as f:
            newest = re.search(r"<release [^>]*>", f.read()).group(0)
        self.assertEqual(newest, '<release version="%s" date="%s"/>' % (self.version, self.date))

    def test_theManualPage(self):
        with open(os.path.join(SOURCE, "app", "doc", "stop-game.6")) as f:
            title = next(line.rstrip("\n") for line in f if line.startswith(".TH "))
        self.assertEqual(title, '.TH STOP-GAME 6 %s "stop-game %s" "Games Manual"' % (self.date, self.version))
