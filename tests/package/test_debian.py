"""The Debian source and binary packages, built as Debian builds them
(tools/debpackage: dpkg-buildpackage from debian/): what the game's .deb
holds and depends on, and that Debian's own package checker passes the .deb
and the .dsc. A plain install into a prefix must give the same files.

STOP_BUILD names the build folder whose plain install is compared. The
widget tests are not run again in the package's build
(DEB_BUILD_OPTIONS=nocheck): the suite that runs this runs them."""
import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

from package.releasing import unexplained
from package.test_metadata import SOURCE, APP_ID, appstream_findings

FILES = """./usr/games/stop-game
./usr/share/applications/org.stopgame.Stop.desktop
./usr/share/doc/stop-game/changelog.Debian.gz
./usr/share/doc/stop-game/changelog.gz
./usr/share/doc/stop-game/copyright
./usr/share/icons/hicolor/128x128/apps/org.stopgame.Stop.png
./usr/share/icons/hicolor/256x256/apps/org.stopgame.Stop.png
./usr/share/icons/hicolor/48x48/apps/org.stopgame.Stop.png
./usr/share/icons/hicolor/64x64/apps/org.stopgame.Stop.png
./usr/share/lintian/overrides/stop-game
./usr/share/man/man6/stop-game.6.gz
./usr/share/metainfo/org.stopgame.Stop.metainfo.xml""".split("\n")
# What debhelper adds to the game's own install: Debian's copy of the
# release history, which a package that is not native carries, and the
# lintian overrides, each with its reason (debian/stop-game.lintian-overrides).
FROM_DEBHELPER = ["./usr/share/doc/stop-game/changelog.Debian.gz", "./usr/share/lintian/overrides/stop-game"]


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, **options)


class DebianPackage(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="stop-package-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        out = os.path.join(cls.work, "out")
        env = dict(os.environ, DEB_BUILD_OPTIONS="nocheck parallel=%d" % os.cpu_count())
        built = run(os.path.join(SOURCE, "tools", "debpackage"), out, env=env)
        if built.returncode != 0:
            raise AssertionError("tools/debpackage failed:\n" + built.stdout[-5000:] + built.stderr[-5000:])
        cls.out = out
        cls.debs = glob.glob(os.path.join(out, "stop-game_*.deb"))
        cls.deb = cls.debs[0] if cls.debs else None
        cls.root = os.path.join(cls.work, "root")
        if cls.deb:
            subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)
        cls.usr = os.path.join(cls.root, "usr")

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).stdout.strip()

    def test_oneBinaryPackageFromASourcePackage(self):
        self.assertEqual(len(self.debs), 1, os.listdir(self.out))
        self.assertEqual(len(glob.glob(os.path.join(self.out, "stop-game_*.dsc"))), 1, "a source package")

    def test_everyFileAndNothingElse(self):
        listed = run("dpkg-deb", "-c", self.deb).stdout.splitlines()
        files = sorted(line.split()[5] for line in listed if not line.split()[5].endswith("/"))
        self.assertEqual(files, FILES)

    def test_theGameInGamesOnEveryUsersPath(self):
        game = os.path.join(self.usr, "games", "stop-game")
        self.assertTrue(os.access(game, os.X_OK), "the game in games/, as Debian keeps games")
        # The menu starts the game by name: on Debian games/ is on every user's PATH.
        entry = os.path.join(self.usr, "share", "applications", APP_ID + ".desktop")
        with open(entry) as f:
            text = f.read()
        command = re.search(r"^Exec=(.*)$", text, re.MULTILINE).group(1)
        with open("/etc/login.defs") as f:
            login_path = re.search(r"^ENV_PATH\s+PATH=(.*)$", f.read(), re.MULTILINE).group(1)
        found = shutil.which(command, path=login_path.replace("/usr", self.usr))
        self.assertEqual(found, game, "the menu's command %s on a user's PATH %s" % (command, login_path))

    def test_itsDesktopEntryAndMetadata(self):
        entry = os.path.join(self.usr, "share", "applications", APP_ID + ".desktop")
        validated = run("desktop-file-validate", entry)
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        with open(entry) as f:
            self.assertIn("\nCategories=Game;ArcadeGame;\n", f.read(), "in the Game category")
        report, unexpected = appstream_findings(os.path.join(self.usr, "share", "metainfo", APP_ID + ".metainfo.xml"))
        self.assertEqual(unexpected, [], report)

    def test_itsIconAtEverySize(self):
        for size in (48, 64, 128, 256):
            with self.subTest(size):
                path = os.path.join(self.usr, "share", "icons", "hicolor", "%dx%d" % (size, size), "apps",
                                    APP_ID + ".png")
                with open(path, "rb") as f:
                    header = f.read(24)
                # PNG: width and height are big-endian at bytes 16 and 20.
                self.assertEqual(struct.unpack(">II", header[16:24]), (size, size))

    def test_theManualPage(self):
        page = os.path.join(self.usr, "share", "man", "man6", "stop-game.6.gz")
        rendered = run("man", "--warnings", "-l", page, env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual(rendered.stderr, "", "the manual page renders with a warning")
        with gzip.open(page, "rt") as f:
            self.assertRegex(f.read(), r"(?m)^stop-game \\- ", "the manual page names the game")

    def test_theReleaseHistoryAndTheCopyright(self):
        changelog = os.path.join(self.work, "changelog")
        with gzip.open(os.path.join(self.usr, "share", "doc", "stop-game", "changelog.gz"), "rb") as f, \
                open(changelog, "wb") as out:
            out.write(f.read())
        newest = run("dpkg-parsechangelog", "-l", changelog, "-S", "Version").stdout.strip()
        self.assertEqual(newest, self.field("Version"), "the changelog's newest entry")
        with open(os.path.join(self.usr, "share", "doc", "stop-game", "copyright")) as f:
            self.assertIn("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", f.read(),
                          "the copyright file is machine-readable")

    def test_itsDependencies(self):
        depends = self.field("Depends")
        for what, pattern in (("the Japanese fonts", r"fonts-ipafont-gothic"),
                              ("Qt's Wayland plugin", r"qt6-wayland"),
                              ("Qt Widgets, found by shlibdeps", r"libqt6widgets6 \(>= [0-9.]+\)"),
                              ("the C library, found by shlibdeps", r"libc6 \(>= [0-9.]+\)")):
            with self.subTest(what):
                self.assertRegex(depends, pattern)

    def test_noInventedAddress(self):
        # Mail goes to the reserved .invalid domain until the owner fills in
        # a real one, and no web address is given at all.
        self.assertEqual(self.field("Homepage"), "")
        invented = run("grep", "-rIlE", r"https?://[^ ]*stopgame|@stopgame", self.root).stdout.split()
        self.assertEqual(invented, [])

    def test_lintianPassesTheSourceAndTheBinaryPackages(self):
        # No error and no warning, but one: Debian 13's lintian warns of
        # appstream-metadata-validation-failed for every finding of its
        # appstreamcli, url-homepage-missing included; that warning passes
        # only while the package's tree, validated as lintian validates it,
        # has no other.
        changes = glob.glob(os.path.join(self.out, "stop-game_*.changes"))[0]
        checked = run("lintian", "--fail-on", "none", "--display-info", changes)
        report = "\n".join(line for line in (checked.stdout + checked.stderr).splitlines()
                           if "running with root privileges" not in line)
        print("lintian: %s" % (report or "no tags"))
        self.assertEqual(checked.returncode, 0, report)
        with open(changes) as f:
            listed = f.read()
        self.assertRegex(listed, r" stop-game_[^ ]*\.dsc\n", "the .dsc named to lintian")
        self.assertRegex(listed, r" stop-game_[^ ]*_amd64\.deb\n", "the .deb named to lintian")
        # The overrides that only the other Debian release's lintian needs
        # may be called unused, or alien (package.releasing).
        report = "\n".join(unexplained(report.splitlines()))
        tags = set(re.findall(r"^[EW]: [^ ]+: ([^ \n]+)", report, re.MULTILINE))
        self.assertEqual(tags - {"appstream-metadata-validation-failed"}, set(), report)
        if "appstream-metadata-validation-failed" in tags:
            tree_report, unexpected = appstream_findings(self.root)
            self.assertEqual(unexpected, [], tree_report)

    def test_aPlainInstallGivesTheSameFiles(self):
        plain = os.path.join(self.work, "plain")
        installed = run("cmake", "--install", os.environ["STOP_BUILD"], "--prefix", "/usr",
                        env=dict(os.environ, DESTDIR=plain))
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        files = sorted("./" + os.path.relpath(os.path.join(folder, name), plain)
                       for folder, _, names in os.walk(plain) for name in names)
        self.assertEqual(files, [f for f in FILES if f not in FROM_DEBHELPER])
