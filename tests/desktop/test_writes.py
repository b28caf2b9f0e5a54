"""The real program, traced while a round is played and ended by QUIT: it
opens no file for writing, creates or removes nothing, opens no network
socket and says nothing on the terminal. Its only connection is the one to
the X display. So too where the session names no runtime folder of the
user's own.

The session here has no message bus, as a bare X session or a remote
display has none, and the machine has dbus-x11, with which the bus library
could start one of its own: the game starts no program, so no bus, and
leaves its home folder as it found it."""
import os
import re
import shutil
import tempfile

from stoptest.case import GameTestCase, program

TRACED = ("open,openat,creat,truncate,mkdir,mkdirat,rmdir,rename,renameat,renameat2,unlink,unlinkat,"
          "link,linkat,symlink,symlinkat,socket,connect,bind,execve")
CHANGES = re.compile(r"\b(creat|truncate|mkdir|mkdirat|rmdir|rename|renameat|renameat2|unlink|unlinkat|link|linkat"
                     r"|symlink|symlinkat)\(.*= 0$")
# The display's socket; and, without a runtime folder, the toolkit looks the
# user's name up, and the C library asks the name service's cache, where one
# runs, before the files.
ALLOWED_PEERS = re.compile(r'sun_path=@?"/tmp/\.X11-unix/X[0-9]+"|sun_path="/var/run/nscd/socket"')


class NoWritesOrConnections(GameTestCase):

    @classmethod
    def setUpClass(cls):
        cls.session = cls.open_session("x11")
        cls.temporary = tempfile.mkdtemp(prefix="stop-temporary-")
        cls.addClassCleanup(shutil.rmtree, cls.temporary, True)

    def traced_round(self, env=None):
        """Plays a round under the tracer, ended by QUIT: the trace, and what
        was said on the terminal. `env`: what differs from the session's
        environment."""
        trace = os.path.join(self.session.folder, "trace-%s.log" % self._testMethodName)
        # LeakSanitizer cannot run under a tracer; the untraced tests check leaks.
        asan = os.environ.get("ASAN_OPTIONS")
        env = dict(env or {}, ASAN_OPTIONS=(asan + ":" if asan else "") + "detect_leaks=0")
        game = self.play(self.session, env=env,
                         command=["strace", "-f", "-qq", "-o", trace, "-e", "trace=" + TRACED, program()])
        window = game.window()
        self.assertPlaysARound(window)
        window.click("QUIT")
        self.assertEqual(game.exit_status(), 0, "the traced game's exit status")
        with open(trace) as f:
            lines = f.read().splitlines()
        said = [line for line in game.said().splitlines() if not line.startswith("strace: ")]
        return lines, said

    def assertWritesNothing(self, lines, said):
        with self.subTest("the trace saw files opened"):
            self.assertTrue(any("openat(" in line for line in lines))
        with self.subTest("no file opened for writing"):
            self.assertEqual([line for line in lines if re.search(r"\b(open|openat)\(", line)
                              and re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND", line)
                              and '"/dev/null"' not in line], [])
        with self.subTest("nothing created, renamed or removed"):
            self.assertEqual([line for line in lines if CHANGES.search(line)], [])
        with self.subTest("no network socket"):
            self.assertEqual([line for line in lines if "socket(" in line and "socket(AF_UNIX" not in line], [])
        with self.subTest("no connection but the display's"):
            self.assertEqual([line for line in lines if re.search(r"\b(connect|bind)\(", line)
                              and not ALLOWED_PEERS.search(line)], [])
        with self.subTest("no program started"):
            self.assertEqual([line for line in lines if "execve(" in line
                              and 'execve("%s"' % program() not in line], [])
        with self.subTest("nothing said on the terminal"):
            self.assertEqual(said, [])

    def test_dbusX11IsThereToStartABus(self):
        self.assertTrue(os.access("/usr/bin/dbus-launch", os.X_OK), "dbus-x11 is installed")

    def test_inTheSession(self):
        self.assertWritesNothing(*self.traced_round())

    def test_withoutARuntimeFolder(self):
        # As after su, or in some remote sessions. The toolkit would make one
        # in the temporary folder.
        self.assertWritesNothing(*self.traced_round({"XDG_RUNTIME_DIR": None, "TMPDIR": self.temporary}))

    def test_withAnothersRuntimeFolder(self):
        self.assertWritesNothing(*self.traced_round({"XDG_RUNTIME_DIR": "/", "TMPDIR": self.temporary}))

    def test_nothingMadeInTheTemporaryFolderOrTheHome(self):
        for folder in (self.temporary, self.session.home):
            with self.subTest(folder):
                self.assertEqual(os.listdir(folder), [])
