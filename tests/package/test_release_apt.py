"""The release's APT repository as a player meets it: served by nginx on
127.0.0.1, in a fresh Debian 12 root and a fresh Debian 13 root (debootstrap,
as tools/debian13 makes its roots), one deb822 .sources file with Signed-By
naming the release's public key, `apt-get install stop-game`, the game
opened on a virtual X server and ended by QUIT; then a newer build of the
repository (the next version, made for the test) served instead, and taken
by `apt-get upgrade`. Debian 13's apt checks the signatures with Sequoia's
sqv, which refuses weak keys and digests: it must take the repository with
no warning. And Debian's own installation tester, piuparts, on each:
installed and purged with nothing left behind and no maintainer script
failing, and upgraded from the release's version in the repository to the
next.

STOP_RELEASE_FOLDER names the release; STOP_RELEASE_GNUPGHOME the throw-away
key that signed it, which signs the next version too. As root."""
import glob
import os
import re
import subprocess
import unittest

from package.releasing import KEY_FILE, end_agent, folder, key_home, next_release, remove, run, scratch, version
from stoptest import design, repository, roots
from stoptest.case import GameTestCase

SOURCES = """Types: deb
URIs: %s
Suites: ./
Signed-By: /etc/apt/keyrings/%s
"""

_next = {}


def the_next_release():
    """The next version's release, made once for the module."""
    if "folder" not in _next:
        home = key_home()
        work = scratch("stop-release-next-")
        unittest.addModuleCleanup(remove, work)
        unittest.addModuleCleanup(end_agent, home)
        _next["folder"] = next_release(work, home)
    return _next["folder"]


class ThroughApt:
    """The test case for one Debian release (`release`)."""
    release = None

    @classmethod
    def setUpClass(cls):
        cls.folder = folder()
        cls.version = version(cls.folder)
        cls.next = the_next_release()
        cls.next_version = version(cls.next)
        cls.work = scratch("stop-release-apt-")
        cls.addClassCleanup(remove, cls.work)
        cls.root = cls.enterClassContext(roots.Root(cls.release))
        cls.enterClassContext(cls.root.mounted())
        cls.server = cls.enterClassContext(repository.serve(cls.folder, cls.work))
        cls.session = cls.open_session("x11")

    def apt(self, *arguments):
        done = self.root.apt(*arguments)
        self.assertEqual(done.returncode, 0, "apt-get %s:\n%s" % (" ".join(arguments), done.stdout[-3000:]
                                                                   + done.stderr[-3000:]))
        return done

    def installed(self):
        return self.root.run(["dpkg-query", "-W", "-f=${Version}", "stop-game"]).stdout.strip()

    def assertGameOpens(self):
        """The installed game, started in the root, opens its window on the
        session's X server (which the root reaches through the X server's
        abstract socket) and ends with QUIT."""
        game = self.play(self.session, command=["chroot", self.root.path, "/usr/games/stop-game"])
        window = game.window(timeout=60)
        self.assertEqual(window.title(), design.TITLE)
        self.assertEqual(window.size(), design.SIZE)
        window.click("QUIT")
        self.assertEndsCleanly(game, "QUIT")

    def test_aSourcesFileWithSignedByAndInstall(self):
        with open(os.path.join(self.folder, KEY_FILE)) as f:
            self.root.write("/etc/apt/keyrings/" + KEY_FILE, f.read())
        self.root.write("/etc/apt/sources.list.d/stop-game.sources", SOURCES % (self.server.url, KEY_FILE))
        updated = self.apt("update")
        warnings = [line for line in (updated.stdout + updated.stderr).splitlines()
                    if re.match(r"^(W|E|Err):", line)]
        self.assertEqual(warnings, [], "apt's warnings of the repository")
        self.apt("install", "stop-game")
        self.assertEqual(self.installed(), self.version)
        self.assertTrue([r for r in self.server.requests() if r.endswith("/InRelease")], self.server.requests())

    def test_theGameStarts(self):
        self.assertGameOpens()

    def test_theNextVersionIsTakenByAnUpgrade(self):
        self.server.publish(self.next)
        self.apt("update")
        upgraded = self.apt("upgrade")
        self.assertIn("stop-game", upgraded.stdout)
        self.assertEqual(self.installed(), self.next_version)
        self.assertGameOpens()


class ThroughAptOnDebian12(ThroughApt, GameTestCase):
    release = 12


class ThroughAptOnDebian13(ThroughApt, GameTestCase):
    release = 13

    def test_sqvChecksTheSignatures(self):
        """Debian 13's apt verifies with sqv, and took the repository above
        with no warning."""
        self.assertEqual(self.root.run(["dpkg-query", "-W", "-f=${Status}", "sqv"]).stdout, "install ok installed")
        self.assertNotEqual(self.installed(), "", "the repository was taken")


class Piuparts:
    """piuparts, as Debian runs it, on the next version's .deb: installed
    into a fresh root and purged, nothing left behind and no maintainer
    script failing; then the release's version installed from its
    repository and upgraded to the next, and purged."""
    release = None

    @classmethod
    def setUpClass(cls):
        cls.folder = folder()
        cls.next = the_next_release()
        cls.work = scratch("stop-piuparts-")
        cls.addClassCleanup(remove, cls.work)
        cls.root = cls.enterClassContext(roots.Root(cls.release))
        with open(os.path.join(cls.folder, KEY_FILE)) as f:
            cls.root.write("/etc/apt/keyrings/" + KEY_FILE, f.read())
        cls.server = cls.enterClassContext(repository.serve(cls.folder, cls.work))

    def test_installPurgeAndUpgrade(self):
        architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
        deb = glob.glob(os.path.join(self.next, "stop-game_*_%s.deb" % architecture))[0]
        log = os.path.join(self.work, "piuparts.log")
        command = ["piuparts", "-d", self.root.codename, "-m", roots.MIRROR, "--existing-chroot", self.root.path,
                   "--extra-repo", "deb [signed-by=/etc/apt/keyrings/%s] %s ./" % (KEY_FILE, self.server.url),
                   "--no-eatmydata", "--warn-on-others", "-l", log,
                   # Debian 13's debconf leaves its folder for templates behind
                   # whatever is installed; Debian 13's own piuparts (1.4 and
                   # later) ignores it, Debian 12's (1.1) not yet.
                   "--ignore=/var/cache/debconf/tmp.ci/", deb]
        done = subprocess.run(command, capture_output=True, text=True, timeout=2400)
        with open(log, errors="replace") as f:
            said = f.read()
        ending = "\n".join([line for line in said.splitlines() if re.search(r" (ERROR|FAIL): ", line)]
                           + said.splitlines()[-20:])
        print("piuparts on Debian %d: %s" % (self.release, said.splitlines()[-1] if said else "no log"))
        self.assertEqual(done.returncode, 0, ending)
        self.assertRegex(said, r"PASS: All tests\.")
        # Both tests ran: the upgrade found the release's version in its repository.
        self.assertRegex(said, r"(?i)upgrad")
        self.assertNotRegex(said, r"(?m)^\S+ \S+ (FAIL|ERROR):", ending)


class PiupartsOnDebian12(Piuparts, unittest.TestCase):
    release = 12


class PiupartsOnDebian13(Piuparts, unittest.TestCase):
    release = 13
