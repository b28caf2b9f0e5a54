"""The game's Debian package for arm64, cross-built on an amd64 machine
(tools/setup package-arm64), and run there under qemu-user: the package
holds nothing of the machine that built it, and the arm64 game, on arm64's
own Qt from the machine's multiarch folder (/usr/lib/aarch64-linux-gnu),
opens the same window as the amd64 game, pixel for pixel, and plays.

STOP_ARM64_PACKAGES names the folder of the arm64 .deb files (the game's
and its debug symbols'); STOP_GAME the amd64 game whose first frame the arm64
game must show."""
import glob
import gzip
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

from stoptest import design, game
from stoptest.case import GameTestCase, program
from stoptest.waiting import wait_until

# ELF's e_machine for 64-bit Arm, and what would give away the build machine
# in a file: its multiarch folder, and its loader's name.
EM_AARCH64 = 183
BUILD_MACHINE = (b"x86_64-linux-gnu", b"ld-linux-x86-64")
MULTIARCH = "/usr/lib/aarch64-linux-gnu"
QEMU = "qemu-aarch64-static"


def arm64_packages():
    """The arm64 .deb files, by their paths."""
    folder = os.environ.get("STOP_ARM64_PACKAGES")
    if not folder:
        raise RuntimeError("STOP_ARM64_PACKAGES names no folder of arm64 packages (tools/setup package-arm64)")
    debs = sorted(glob.glob(os.path.join(folder, "*_arm64.deb")))
    if not debs:
        raise RuntimeError("no arm64 package in %s" % folder)
    return debs


def unpacked(debs, into):
    """Each package's files, and its control files in DEBIAN/, unpacked into one tree."""
    for deb in debs:
        subprocess.run(["dpkg-deb", "-x", deb, into], check=True)
        control = os.path.join(into, "DEBIAN", os.path.basename(deb))
        os.makedirs(os.path.dirname(control), exist_ok=True)
        subprocess.run(["dpkg-deb", "-e", deb, control], check=True)
    return into


def files(tree):
    for folder, _, names in os.walk(tree):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.isfile(path) and not os.path.islink(path):
                yield path


def elf_machine(path):
    """(ELF class, e_machine) of an ELF file, or None for any other file."""
    with open(path, "rb") as f:
        header = f.read(20)
    if len(header) < 20 or header[:4] != b"\x7fELF":
        return None
    order = "<" if header[5] == 1 else ">"
    return header[4], struct.unpack(order + "H", header[18:20])[0]


def contents(path):
    """A file's bytes, a compressed one's uncompressed too."""
    with open(path, "rb") as f:
        data = f.read()
    if path.endswith(".gz"):
        data += gzip.decompress(data)
    return data


def drawn(window):
    """The window's pixels once it has drawn itself: the same in two dumps 0.3 s apart."""
    frames = []

    def steady():
        dump = window.dump()
        frames.append(list(dump.pixels((0, 0, dump.width, dump.height))))
        return dump if len(frames) >= 2 and frames[-1] == frames[-2] else None
    return wait_until("the window drawn, the same in two dumps", steady, timeout=30, poll=0.3)


class Arm64Package(unittest.TestCase):
    """What the cross build put in the packages: arm64 alone."""

    @classmethod
    def setUpClass(cls):
        cls.debs = arm64_packages()
        cls.root = tempfile.mkdtemp(prefix="stop-arm64-")
        cls.addClassCleanup(shutil.rmtree, cls.root, True)
        unpacked(cls.debs, cls.root)

    def test_eachPackageIsForArm64(self):
        for deb in self.debs:
            with self.subTest(os.path.basename(deb)):
                said = subprocess.run(["dpkg-deb", "-f", deb, "Architecture"], capture_output=True, text=True)
                self.assertEqual(said.stdout.strip(), "arm64")

    def test_everyProgramAndLibraryIsAarch64(self):
        elves = {os.path.relpath(path, self.root): elf_machine(path) for path in files(self.root)}
        elves = {path: machine for path, machine in elves.items() if machine}
        self.assertIn("usr/games/stop-game", elves, "the game is no ELF file")
        # 2: ELFCLASS64.
        self.assertEqual({path: machine for path, machine in elves.items() if machine != (2, EM_AARCH64)}, {},
                         "ELF files not for 64-bit Arm (class, machine)")

    def test_noFileNamesTheBuildMachine(self):
        found = {os.path.relpath(path, self.root): [w.decode() for w in BUILD_MACHINE if w in contents(path)]
                 for path in files(self.root)}
        self.assertEqual({path: said for path, said in found.items() if said}, {})


class Arm64GameUnderQemu(GameTestCase):
    """The arm64 game from its package, run by qemu-user on arm64's Qt, in
    an X session: its first frame is the amd64 game's, it plays a round,
    and QUIT ends it."""

    @classmethod
    def setUpClass(cls):
        root = tempfile.mkdtemp(prefix="stop-arm64-game-")
        cls.addClassCleanup(shutil.rmtree, root, True)
        unpacked([deb for deb in arm64_packages() if "-dbgsym_" not in deb], root)
        cls.session = cls.open_session("x11")
        # The amd64 game first, alone on the screen, as the arm64 one is after it.
        with game.Game(cls.session, [program()]) as amd64:
            cls.amd64_frame = drawn(amd64.window())
        # The loader and libraries of arm64 from the machine's own root (-L /).
        cls.game = cls.start_game(cls.session, command=[QEMU, "-L", "/", os.path.join(root, "usr/games/stop-game")])
        cls.window = cls.game.window(timeout=60)

    def test_itRunsOnArm64sQtFromTheMultiarchFolder(self):
        maps = self.game.maps()
        self.assertIn(MULTIARCH + "/libQt6Widgets.so.6", maps, "arm64's Qt is not loaded")
        self.assertNotIn("x86_64-linux-gnu/libQt6", maps, "the build machine's Qt is loaded")

    def test_itsWindowIsAsDesigned(self):
        self.assertEqual(self.window.title(), design.TITLE)
        self.assertEqual(self.window.size(), design.SIZE)

    def test_itsFirstFrameIsTheAmd64GamesPixelForPixel(self):
        frame = drawn(self.window)
        self.assertEqual((frame.width, frame.height), (self.amd64_frame.width, self.amd64_frame.height))
        box = (0, 0, frame.width, frame.height)
        differing = [(i % frame.width, i // frame.width, a, b) for i, (a, b) in
                     enumerate(zip(frame.pixels(box), self.amd64_frame.pixels(box))) if a != b]
        self.assertEqual(len(differing), 0, "pixels that differ from the amd64 game's (x, y, arm64, amd64), "
                         "the first of them: %s" % differing[:10])

    def test_itPlaysARound(self):
        self.assertPlaysARound(self.window)

    def test_quitEndsIt(self):
        self.window.click("QUIT")
        self.assertEndsCleanly(self.game, "QUIT")
