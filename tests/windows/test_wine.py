"""The game built for Windows, run under Wine on a virtual X server with a
window manager, as a Windows user meets it; and its installer, in a Wine
prefix of its own, as on a machine that never had the game.

STOP_WINE_RUN names the build's Wine launcher (wine-run), STOP_GAME_EXE the
game, STOP_INSTALLER the installer."""
import os
import re
import time

from stoptest import design, game, x11
from stoptest.case import GameTestCase
from stoptest.shortcut import Shortcut
from stoptest.waiting import wait_until
from stoptest.wine import Prefix

# Wine names a program's windows after its file.
WINDOW_CLASS = "stop-game.exe"
CAPTIONS = ["Label2", "Label3", "Label4", "Label5", "Label6"]
PALE_YELLOW = "ffffc0"


def named(variable):
    try:
        return os.environ[variable]
    except KeyError:
        raise RuntimeError("%s names nothing to test" % variable) from None


class WindowsGame(GameTestCase):
    """The window, titled STOP, with a client area of the design's size that
    cannot be resized, minimized or maximized; a perfect round and a losing
    round played with synthetic input, each verdict checked against the
    three pictures that the reels stopped on; QUIT and the close request
    each ending it with status 0; its command line answered as on Linux;
    and nothing written to the Wine prefix, file or registry."""

    # What the game answers on its command line, without a window: its
    # status, and the lines (patterns) that its standard output (help,
    # version) or error (a refusal) holds, the other stream empty. Wine
    # hands a program of the Windows subsystem, as the game is, the
    # standard output and error that it was started with (a console
    # program started without a console gets one of its own instead:
    # tools/windows/wine-run).
    ANSWERS = [
        (["--help"], 0, "stdout", [r"^Usage: stop-game \[OPTION\]\.\.\.$", r"^ +--speed=FACTOR ", r"^ +--switch "]),
        (["--version"], 0, "stdout", [r"^stop-game \d+\.\d+\.\d+$"]),
        (["--bogus"], 2, "stderr", [r"^stop-game: unrecognized option '--bogus' "]),
        (["--speed=2"], 2, "stderr", [r"^stop-game: --speed takes a factor from 0\.25 to 1, not '2' "]),
    ]

    @classmethod
    def setUpClass(cls):
        cls.command = [named("STOP_WINE_RUN"), named("STOP_GAME_EXE")]
        cls.session = cls.open_session("x11")
        cls.prefix = cls.enterClassContext(Prefix(cls.session))
        # File times have whole seconds on some file systems.
        time.sleep(1.1)
        cls.before = time.time()
        cls.game = cls.start_game(cls.session, command=cls.command, window_class=WINDOW_CLASS)
        cls.window = cls.game.window(timeout=60)

    def test_aFixedWindowWithACloseBox(self):
        self.assertEqual(self.window.title(), design.TITLE)
        self.assertEqual(self.window.size(), design.SIZE)
        # What Wine tells the window manager of the window's frame, from its Windows styles.
        _, functions, decorations = self.window.motif_hints()
        self.assertTrue(functions & x11.FUNC_CLOSE, "a close box")
        self.assertFalse(functions & (x11.FUNC_RESIZE | x11.FUNC_MINIMIZE | x11.FUNC_MAXIMIZE),
                         "resizing, minimize or maximize")
        self.assertFalse(decorations & (x11.DECOR_RESIZEH | x11.DECOR_MINIMIZE | x11.DECOR_MAXIMIZE),
                         "a resize handle, a minimize or maximize box")
        self.window.maximize()
        self.assertEqual(self.window.size(), design.SIZE, "after a maximize request")

    def test_theCaptionsAreDrawnAsGlyphs(self):
        # Not as the boxes that stand for missing ones: a box is the same for
        # every character, so the three one-character captions would look
        # alike, and 二男 like 長男. Wine finds the IPA fonts through
        # fontconfig, where a Windows user has MS Gothic or Yu Gothic.
        dump = self.window.dump()
        second_son, me, daughter, wife, eldest_son = (dump.shape(design.rect(label), PALE_YELLOW)
                                                      for label in CAPTIONS)
        shapes = [second_son, me, daughter, wife, eldest_son]
        self.assertNotIn(None, shapes, "a caption not drawn")
        self.assertEqual(len({me, daughter, wife}), 3, "私, 娘 and 妻 drawn alike")
        self.assertNotEqual(second_son, eldest_son, "二男 and 長男 drawn alike")

    def test_stop3BeforeAnyRoundAsksForAnother(self):
        # Before any round the faces show three different portraits.
        self.window.keys("Tab", "Tab", "Tab", "space", "Tab", "Tab")  # the focus back on Start
        time.sleep(0.5)
        self.assertEqual(game.verdict(self.window), "again")

    def test_aPerfectRoundSaysPerfect(self):
        # Synthetic input through Wine is late by a varying few milliseconds,
        # so a round aimed at perfect is played again until one is, and every
        # verdict is checked against the faces.
        for attempt in range(1, 7):
            faces = game.play_by_keys(self.window, game.aim_at(game.DAUGHTER, game.DAUGHTER, game.DAUGHTER))
            shown = game.verdict(self.window)
            expected = "perfect" if game.same_pictures(faces) else "again"
            self.assertEqual(shown, expected, "round %d: the verdict against the faces %s" % (attempt, faces))
            if shown == "perfect":
                return
        self.fail("no perfect round in six aimed at one")

    def test_aLosingRoundAsksForAnother(self):
        faces = game.play_by_keys(self.window, game.aim_at(game.DAUGHTER, game.WIFE, game.SECOND_SON))
        self.assertEqual(game.verdict(self.window), "again")
        self.assertFalse(game.same_pictures(faces), "its faces show one portrait: %s" % (faces,))

    def test_quitEndsTheGame(self):
        self.window.click("QUIT")
        self.assertEndsCleanly(self.game, "QUIT")

    def test_theCloseBoxEndsTheGame(self):
        again = self.play(self.session, command=self.command, window_class=WINDOW_CLASS)
        again.window(timeout=60).close()
        self.assertEndsCleanly(again, "the close box")

    def test_theCommandLineIsAnswered(self):
        for arguments, status, stream, lines in self.ANSWERS:
            with self.subTest(arguments=arguments):
                done = self.session.run(self.command + arguments, timeout=60)
                said = {"stdout": done.stdout, "stderr": done.stderr}
                self.assertEqual(done.returncode, status, "the exit status; it said: %s" % (said,))
                for line in lines:
                    self.assertRegex(said[stream].replace("\r\n", "\n"), re.compile(line, re.MULTILINE),
                                     "on its %s" % stream)
                self.assertEqual(said["stderr" if stream == "stdout" else "stdout"], "", "on its other stream")

    def test_nothingWrittenInThePrefix(self):
        # Wine keeps its registry in the prefix's .reg files and writes them
        # when its server ends; the game's own files would be under drive_c.
        self.prefix.settle()
        written = []
        for folder, _, names in os.walk(self.prefix.drive_c()):
            if "/windows" in folder[len(self.prefix.drive_c()):] + "/":
                continue
            written += [os.path.join(folder, n) for n in names
                        if os.path.getmtime(os.path.join(folder, n)) >= self.before]
        self.assertEqual(written, [], "files written")
        registry = [name for name, text in self.prefix.registry().items()
                    if re.search(r"stop-game|\\\\STOP\]", text, re.IGNORECASE)]
        self.assertEqual(registry, [], "the game's keys in the registry")


class WindowsInstaller(GameTestCase):
    """Installed silently (/S), the game started from where it was
    installed, found in the Start menu as STOP and in the list of installed
    programs; beside it in the Start menu the slower game and one-switch
    play, each started as its shortcut says and played: a round at half
    speed judged by its faces, and a round by Space alone; then uninstalled
    silently, leaving the prefix's files and registry as they were before."""

    INSTALLED = "C:\\Program Files\\STOP"
    # The Start menu's entries in the installer's folder there: each the
    # installed game with the options named, in the installation folder,
    # with the game's icon.
    ENTRIES = [
        ("STOP.lnk", ""),
        ("STOP (slower game).lnk", "--speed=0.5"),
        ("STOP (one switch).lnk", "--switch"),
    ]

    FILES = ["stop-game.exe", "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "libstdc++-6.dll",
             "libgcc_s_seh-1.dll", "libwinpthread-1.dll", "platforms/qwindows.dll",
             "styles/qmodernwindowsstyle.dll", "Uninstall.exe"]

    @classmethod
    def setUpClass(cls):
        cls.installer = os.path.abspath(named("STOP_INSTALLER"))
        cls.session = cls.open_session("x11")
        # Wine's menu builder copies a prefix's Start menu into the Linux
        # desktop's menus and keeps its own records of that in the registry,
        # on its own time; the Start menu itself is what is checked here.
        cls.prefix = cls.enterClassContext(Prefix(cls.session, {"WINEDLLOVERRIDES": "winemenubuilder.exe=d"}))
        # The snapshot after the uninstall follows a restart of Windows (see
        # below), so this one does too: a restart runs the start-up keys of
        # the registry and makes those that the first start did not.
        cls.prefix.restart()
        cls.before = cls.prefix.snapshot()
        cls.folder = cls.prefix.drive_c("Program Files", "STOP")

    def test_installsSilently(self):
        self.assertEqual(self.prefix.run(["wine", self.installer, "/S"]), 0, "the installer's exit status")
        self.prefix.settle()
        for name in self.FILES:
            with self.subTest(name):
                self.assertTrue(os.path.isfile(os.path.join(self.folder, name)),
                                "not installed: Program Files/STOP/" + name)

    def test_inTheStartMenuAndTheInstalledPrograms(self):
        menus = [os.path.join(folder, "STOP.lnk") for folder, _, names in os.walk(self.prefix.drive_c())
                 if "Start Menu/Programs" in folder and "STOP.lnk" in names]
        self.assertTrue(menus, "a Start-menu entry named STOP")
        keys, key = [], None
        for line in self.prefix.registry().get("system.reg", "").splitlines():
            if line.startswith("["):
                key = line
            elif line == '"DisplayName"="STOP"' and re.search(r"CurrentVersion.*Uninstall", key or "", re.I):
                keys.append(key)
        self.assertTrue(keys, "in the list of installed programs as STOP")

    def start_menu(self):
        """The installer's folder in the Start menu, where its entry STOP is."""
        folders = [folder for folder, _, names in os.walk(self.prefix.drive_c())
                   if "Start Menu/Programs" in folder and "STOP.lnk" in names]
        self.assertEqual(len(folders), 1, "one Start-menu folder with the entry STOP")
        return folders[0]

    def test_theStartMenuEntriesNameTheGameAndItsOptions(self):
        folder = self.start_menu()
        game_exe = self.INSTALLED + "\\stop-game.exe"
        for name, arguments in self.ENTRIES:
            with self.subTest(name):
                link = Shortcut.read(os.path.join(folder, name))
                self.assertEqual(link.target.lower(), game_exe.lower(), "the program")
                self.assertEqual(link.arguments, arguments, "its arguments")
                self.assertEqual(link.working_folder.lower(), self.INSTALLED.lower(), "the folder it starts in")
                # No icon of its own is the target's.
                self.assertIn(link.icon.lower(), ("", game_exe.lower()), "the icon's file")
                self.assertEqual(link.icon_index, 0, "the icon, the game's first")

    def started_from(self, name):
        """The game that the Start-menu entry `name` starts: the program it
        names with its arguments. `wine start /wait` on the shortcut starts
        the same command line, but ends at once, with a status of its own
        (4), and leaves the game a child of no one here."""
        link = Shortcut.read(os.path.join(self.start_menu(), name))
        return self.play(self.session, command=["wine", link.target] + link.arguments.split(),
                         window_class=WINDOW_CLASS)

    def test_theSlowerEntryTurnsTheReelsAtHalfSpeed(self):
        # A round aimed at one portrait by the periods at half speed, where the
        # game at any other speed shows others (stoptest.game.SLOWER_ROUND); as
        # for a perfect round at the designed speed, synthetic input may be
        # late, so it is played again until one is perfect, and every verdict
        # is checked against the faces.
        slower = self.started_from("STOP (slower game).lnk")
        window = slower.window(timeout=60)
        for attempt in range(1, 7):
            faces = game.play_by_keys(window, game.SLOWER_ROUND)
            shown = game.verdict(window)
            expected = "perfect" if game.same_pictures(faces) else "again"
            self.assertEqual(shown, expected, "round %d: the verdict against the faces %s" % (attempt, faces))
            if shown == "perfect":
                break
        else:
            self.fail("no round in six stopped on one portrait where half speed shows one")
        window.click("QUIT")
        self.assertEndsCleanly(slower, "QUIT")

    def test_theOneSwitchEntryPlaysARoundBySpaceAlone(self):
        # Space alone: Start, then each STOP in turn, the focus moving on after
        # each; with no verdict until the fourth press. Without --switch, Space
        # would press Start each time.
        switch = self.started_from("STOP (one switch).lnk")
        window = switch.window(timeout=60)
        window.keys("space", 0.3, "space", 0.3, "space", 0.3)
        self.assertEqual(window.dump().ink(game.VERDICT), 0, "a verdict before the fourth press")
        window.keys("space")
        faces = game.reels_stand(window)
        self.assertTrue(game.verdict_shown(window), "no verdict after the fourth press")
        self.assertEqual(game.verdict(window), "perfect" if game.same_pictures(faces) else "again",
                         "the verdict against the faces %s" % (faces,))
        window.click("QUIT")
        self.assertEndsCleanly(switch, "QUIT")

    def test_theInstalledGameOpens(self):
        installed = self.play(self.session, command=["wine", "C:\\Program Files\\STOP\\stop-game.exe"],
                              window_class=WINDOW_CLASS)
        window = installed.window(timeout=60)
        self.assertEqual(window.title(), design.TITLE)
        window.click("QUIT")
        self.assertEndsCleanly(installed, "QUIT")

    def test_theUninstallerLeavesNothingBehind(self):
        self.prefix.run(["wine", "C:\\Program Files\\STOP\\Uninstall.exe", "/S"])
        # The uninstaller runs on from a copy of itself in the temporary
        # folder, which Windows removes at the next start, as it was asked to;
        # on a loaded machine that copy may still be at work once the first
        # has ended.
        self.prefix.settle()
        wait_until("the uninstaller to remove the game's folder", lambda: not os.path.exists(self.folder), 60,
                   seen=lambda: os.listdir(self.folder) if os.path.isdir(self.folder) else None)
        self.prefix.settle()
        self.prefix.restart()
        self.assertEqual(sorted(self.prefix.snapshot() - self.before), [], "left behind")

