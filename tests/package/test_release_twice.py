"""The release made again from the same commit, apart from the first, as
reproducible builds vary a build: in a fresh clone in another, longer
folder, three days later (every program it starts runs under faketime's
clock), in another time zone, locale and umask. The Debian packages are
built anew there; the Windows installer and the web folder, which
windows-reproducible and web-reproducible show to be the same when built
again, are copied anew, so that each file has a new date and mode, as a
build made anew gives. Every artefact must have the same checksum as in the
first release, but for the signatures and the .buildinfo and .changes files,
which record when and where each build ran.

STOP_RELEASE_FOLDER names the first release; STOP_RELEASE_GNUPGHOME the
throw-away key that signed it, which signs the second too."""
import glob
import os
import re
import shutil
import subprocess
import unittest

from package.releasing import (SOURCE, VARYING, build_debs, checksums, clone, commit_time, deb_folders, end_agent,
                               folder, key_home, make_release, remove, run, scratch)


def faked_environment(offset):
    """What faketime sets before it starts a command (tools/setup's
    build_in does the same): its library preloaded, and the offset."""
    listed = run(["faketime", "-f", offset, "env", "-0"], check=True).stdout.split("\0")
    faked = dict(entry.split("=", 1) for entry in listed
                 if entry.startswith(("LD_PRELOAD=", "FAKETIME")) and not entry.startswith("FAKETIME_SHARED="))
    if len(faked) < 2:
        raise RuntimeError("faketime gave no environment to fake the date with")
    # The files' own dates as the file system keeps them, as reprotest
    # fakes the date: a build tool that compares them with dates it set
    # itself would otherwise rebuild for ever.
    faked["NO_FAKE_STAT"] = "1"
    return faked


class MadeAgainApart(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.first = folder()
        home = key_home()
        cls.addClassCleanup(end_agent, home)
        cls.work = scratch("stop-release-made-again-in-a-longer-folder-")
        cls.addClassCleanup(remove, cls.work)
        tree = clone(cls.work)
        # The inputs that are not built here, copied anew.
        old_mask = os.umask(0o002)
        try:
            inputs = os.path.join(cls.work, "inputs")
            os.makedirs(inputs)
            windows = glob.glob(os.path.join(SOURCE, "build-release", "windows", "stop-game-*.exe"))
            web = os.path.join(SOURCE, "build-release", "web", "STOP")
            built_with = os.path.join(SOURCE, "build-release", "built-with.json")
            copied_windows = os.path.join(inputs, os.path.basename(windows[0]))
            shutil.copyfile(windows[0], copied_windows)
            copied_web = os.path.join(inputs, "web", "STOP")
            shutil.copytree(web, copied_web, copy_function=shutil.copyfile)
            shutil.copyfile(built_with, os.path.join(inputs, "built-with.json"))
        finally:
            os.umask(old_mask)

        env = dict(os.environ, TZ="Pacific/Kiritimati", LC_ALL="fr_FR.UTF-8", LANGUAGE="fr",
                   SOURCE_DATE_EPOCH=commit_time(tree), STOP_RELEASE_GNUPGHOME=home)
        env.update(faked_environment("+3d"))
        debs = []
        for built in deb_folders():
            again = os.path.join(cls.work, os.path.basename(built))
            build_debs(tree, again, env, os.path.basename(built).split("-", 1)[1])
            debs.append(again)
        cls.second = os.path.join(cls.work, os.path.basename(cls.first))
        old_mask = os.umask(0o002)
        try:
            make_release(tree, cls.second, debs, env, windows=copied_windows, web=copied_web,
                         built_with=os.path.join(inputs, "built-with.json"))
        finally:
            os.umask(old_mask)

    def test_everyArtefactTheSame(self):
        first, second = checksums(self.first), checksums(self.second)
        self.assertEqual(sorted(first), sorted(second), "the same files")
        differing = sorted(n for n in first if first[n] != second[n] and not VARYING.search(n))
        if differing:
            for name in differing:
                if shutil.which("diffoscope"):
                    shown = subprocess.run(["diffoscope", "--text", "-", os.path.join(self.first, name),
                                            os.path.join(self.second, name)], capture_output=True, text=True)
                    print(shown.stdout[-6000:])
        self.assertEqual(differing, [], "artefacts that differ between the two releases")
        self.assertTrue({n for n in first if not VARYING.search(n)} >= {
            n for n in first if re.search(r"\.(deb|dsc|tar\.xz|exe|spdx\.json)$", n)})

    def test_theSecondBuildRanLater(self):
        """The .buildinfo files say when each build ran: three days apart."""
        def build_date(release):
            path = glob.glob(os.path.join(release, "*_%s.buildinfo" % run(
                ["dpkg", "--print-architecture"]).stdout.strip()))[0]
            with open(path) as f:
                return re.search(r"^Build-Date: (.*)$", f.read(), re.M).group(1)
        self.assertNotEqual(build_date(self.first), build_date(self.second))

    def test_theSecondVerifies(self):
        verified = run([os.path.join(SOURCE, "tools", "release"), "verify", self.second])
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)


if __name__ == "__main__":
    unittest.main()
