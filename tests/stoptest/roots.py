"""Fresh Debian roots for the tests, made as tools/debian13 makes its Debian
13 root: debootstrap's minimal system from Debian's archive, the packages
that it and apt download kept for the next time under
~/.cache/stop-game/debianN-debs (Debian 13's folder is tools/debian13's
own), and one install at a time into that folder (tools/setup's lock).

    with roots.Root(13) as root:       # made, nothing mounted in it yet
        root.write("/etc/apt/keyrings/stop.asc", key)
        with root.mounted():          # /proc, /dev and the package cache
            root.apt("install", "stop-game")
            root.run(["dpkg-query", "-W", "stop-game"])
    # everything that ran in it ended, every mount gone, the folder removed

A root holds nothing mounted until asked, so that piuparts can copy it as
the start of its own (--existing-chroot). Runs as root.
"""
import contextlib
import fcntl
import os
import signal
import subprocess
import tempfile
import time

CODENAMES = {12: "bookworm", 13: "trixie"}
KEPT = os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "stop-game")
MIRROR = os.environ.get("STOP_DEBIAN_MIRROR", "http://deb.debian.org/debian")
SECURITY = os.environ.get("STOP_DEBIAN_SECURITY_MIRROR", "http://deb.debian.org/debian-security")
PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"


@contextlib.contextmanager
def install_lock():
    """tools/setup's lock: one install at a time into the kept packages."""
    os.makedirs(KEPT, exist_ok=True)
    with open(os.path.join(KEPT, "setup.lock"), "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        try:
            yield
        finally:
            fcntl.flock(lock, fcntl.LOCK_UN)


class Root:
    def __init__(self, release):
        self.release = release
        self.codename = CODENAMES[release]
        self.cache = os.path.join(KEPT, "debian%d-debs" % release)
        self.path = tempfile.mkdtemp(prefix="stop-debian%d-" % release, dir="/var/tmp")
        self.mounts = []

    def __enter__(self):
        try:
            self.make()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *_):
        self.close()

    def make(self):
        os.makedirs(os.path.join(self.cache, "base"), exist_ok=True)
        os.makedirs(os.path.join(self.cache, "apt", "partial"), exist_ok=True)
        with install_lock():
            made = subprocess.run(["debootstrap", "--variant=minbase", "--cache-dir=%s" % os.path.join(self.cache, "base"),
                                   self.codename, self.path, MIRROR], capture_output=True, text=True)
        if made.returncode != 0:
            raise RuntimeError("debootstrap %s failed:\n%s" % (self.codename, (made.stdout + made.stderr)[-3000:]))
        self.write("/etc/apt/sources.list", "deb %(m)s %(c)s main\ndeb %(m)s %(c)s-updates main\n"
                   "deb %(s)s %(c)s-security main\n" % {"m": MIRROR, "s": SECURITY, "c": self.codename})
        # A root that is thrown away need not wait for the disk.
        self.write("/etc/dpkg/dpkg.cfg.d/unsafe-io", "force-unsafe-io\n")

    def write(self, path, text, mode=0o644):
        target = self.path + path
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w") as f:
            f.write(text)
        os.chmod(target, mode)

    def read(self, path):
        with open(self.path + path) as f:
            return f.read()

    def _mount(self, target, *options):
        where = self.path + target
        os.makedirs(where, exist_ok=True)
        subprocess.run(["mount"] + list(options) + [where], check=True)
        subprocess.run(["mount", "--make-private", where], check=True)
        self.mounts.append(where)

    @contextlib.contextmanager
    def mounted(self):
        """What programs in the root need mounted: /proc, /sys, /dev, a
        memory file system for shared memory, and the kept packages."""
        try:
            self._mount("/proc", "-t", "proc", "proc")
            self._mount("/sys", "-t", "sysfs", "sysfs")
            self._mount("/dev", "--bind", "/dev")
            self._mount("/dev/pts", "-t", "devpts", "-o", "newinstance,ptmxmode=0666,mode=620", "devpts")
            self._mount("/dev/shm", "-t", "tmpfs", "tmpfs")
            self._mount("/var/cache/apt/archives", "--bind", os.path.join(self.cache, "apt"))
            yield self
        finally:
            self.end_processes()
            self.unmount()

    def command(self, command):
        """`command` run in the root, with an environment of its own."""
        return ["chroot", self.path, "/usr/bin/env", "-i", "PATH=" + PATH, "HOME=/root", "LANG=C.UTF-8",
                "DEBIAN_FRONTEND=noninteractive"] + list(command)

    def run(self, command, timeout=600, check=False):
        done = subprocess.run(self.command(command), capture_output=True, text=True, timeout=timeout)
        if check and done.returncode != 0:
            raise AssertionError("%s in the Debian %d root failed:\n%s" % (" ".join(command), self.release,
                                                                           (done.stdout + done.stderr)[-4000:]))
        return done

    def apt(self, *arguments, timeout=900):
        """apt-get in the root, under the lock of the kept packages."""
        with install_lock():
            return self.run(["apt-get", "-y", "-q", "-o", "APT::Sandbox::User=root"] + list(arguments),
                            timeout=timeout)

    def processes(self):
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                with contextlib.suppress(OSError):
                    if os.readlink("/proc/%s/root" % entry) == self.path:
                        found.append(int(entry))
        return found

    def end_processes(self):
        for attempt in range(3):
            running = self.processes()
            if not running:
                return
            for pid in running:
                with contextlib.suppress(ProcessLookupError):
                    os.kill(pid, signal.SIGKILL)
            time.sleep(0.5)

    def unmount(self):
        for where in reversed(self.mounts):
            if subprocess.run(["umount", where], capture_output=True).returncode != 0:
                subprocess.run(["umount", "-l", where], capture_output=True)
        self.mounts = []

    def close(self):
        self.end_processes()
        self.unmount()
        # Whatever else is mounted beneath it (a test that stopped midway).
        with open("/proc/self/mounts") as f:
            beneath = [line.split()[1] for line in f if line.split()[1].startswith(self.path + "/")]
        for where in sorted(beneath, reverse=True):
            if subprocess.run(["umount", where], capture_output=True).returncode != 0:
                subprocess.run(["umount", "-l", where], capture_output=True)
        subprocess.run(["rm", "-rf", "--one-file-system", self.path])
