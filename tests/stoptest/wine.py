"""Wine, with a prefix of the test's own, in a session: like a Windows
machine that never ran the game.

    with Prefix(session) as prefix:    # made on the session's display
        prefix.run(["wine", installer, "/S"])
        prefix.settle()                # Wine's server ends, its registry written
    # every Windows program of the prefix, and its server, ended
"""
import os
import subprocess


class Prefix:
    """A fresh Wine prefix in the session's folder, its programs run on the
    session's display. `changes`: more of the environment for each."""

    def __init__(self, session, changes=None):
        self.session = session
        self.path = os.path.join(session.folder, "prefix")
        session.env.update(WINEPREFIX=self.path, WINEDEBUG="-all", **(changes or {}))
        self.run(["wineboot", "--init"])
        self.settle()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        # Whatever of the prefix still runs, however far the test got: its
        # programs and its server, which outlives the last of them a while.
        self.session.run(["wineserver", "-k"], timeout=60)

    def run(self, command, timeout=300):
        """Runs a Windows program (or Wine's own) to its end: its status."""
        return self.session.run(command, timeout=timeout, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, capture_output=False).returncode

    def settle(self):
        """Waits for Wine's server to end, as it does once its last program
        has: only then is the registry written to the prefix's files."""
        self.session.run(["wineserver", "-w"], timeout=300)

    def restart(self):
        """Windows restarted: what was asked to happen at the next start (the
        start-up keys of the registry, files to remove) happens."""
        self.run(["wineboot", "--restart"])
        self.settle()

    def drive_c(self, *parts):
        return os.path.join(self.path, "drive_c", *parts)

    def registry(self):
        """The registry's files, as text, by name."""
        files = {}
        for name in os.listdir(self.path):
            if name.endswith(".reg"):
                with open(os.path.join(self.path, name), errors="replace") as f:
                    files[name] = f.read()
        return files

    def snapshot(self):
        """Every file of the prefix but Wine's own, and every registry key."""
        files = set()
        for folder, _, names in os.walk(self.drive_c()):
            relative = os.path.relpath(folder, self.drive_c())
            if relative == "windows" or relative.startswith("windows" + os.sep):
                continue
            files.update(os.path.join(relative, name) for name in names)
        keys = {line.rsplit(" ", 1)[0] if line.rsplit(" ", 1)[-1].isdigit() else line
                for text in self.registry().values() for line in text.splitlines() if line.startswith("[")}
        return files | keys
