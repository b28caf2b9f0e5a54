"""What the release's test cases share: the release made before
(STOP_RELEASE_FOLDER, by tools/setup release), its files and their
checksums, the key that signed it, and releases made anew for a test: the
same commit again (test_release_twice), or the next version
(test_release_apt), each signed with the same throw-away key.

STOP_RELEASE_DEBS names the folders of Debian packages that the release
took, one a build (tools/setup's release_debs); STOP_RELEASE_GNUPGHOME the
GnuPG home of the key, which must be a throw-away one (tools/release
throw-away-key): a test signs releases that are never published."""
import email.utils
import glob
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from stoptest.roots import install_lock

SOURCE = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RELEASE_TOOL = os.path.join(SOURCE, "tools", "release")
KEY_FILE = "stop-game-archive-keyring.asc"
# What differs between two releases of one commit: the signatures, and the
# records of when and where each build ran.
VARYING = re.compile(r"(\.buildinfo|\.changes|\.asc|\.gpg|^InRelease|^SHA256SUMS)$")


def folder():
    try:
        return os.environ["STOP_RELEASE_FOLDER"]
    except KeyError:
        raise RuntimeError("STOP_RELEASE_FOLDER names no release to test") from None


def deb_folders():
    named = os.environ.get("STOP_RELEASE_DEBS", "").split()
    return [os.path.join(SOURCE, f) for f in named] or sorted(glob.glob(os.path.join(SOURCE, "build-release",
                                                                                       "debs-*")))


def run(command, **options):
    options.setdefault("capture_output", True)
    options.setdefault("text", True)
    return subprocess.run(command, **options)


def checksums(release):
    """SHA256SUMS of a release: each file's name and digest."""
    with open(os.path.join(release, "SHA256SUMS")) as f:
        return {line.split()[1]: line.split()[0] for line in f if line.strip()}


def version(release):
    dsc = glob.glob(os.path.join(release, "*.dsc"))[0]
    return re.match(r"stop-game_(.*)\.dsc$", os.path.basename(dsc)).group(1)


def named(release, pattern):
    found = sorted(glob.glob(os.path.join(release, pattern)))
    if not found:
        raise AssertionError("no %s in %s" % (pattern, release))
    return found


def key_home():
    """The throw-away key's GnuPG home; a test that needs it is skipped
    without it, and never signs with another."""
    home = os.environ.get("STOP_RELEASE_GNUPGHOME")
    if not home:
        raise unittest.SkipTest("STOP_RELEASE_GNUPGHOME names no throw-away key to sign test releases with")
    listed = run(["gpg", "--homedir", home, "--batch", "--with-colons", "--list-secret-keys"]).stdout
    if "(throw-away)" not in listed:
        raise unittest.SkipTest("the key in STOP_RELEASE_GNUPGHOME is not a throw-away key (tools/release"
                                " throw-away-key): no test signs a release with the project's own")
    return home


def end_agent(home):
    subprocess.run(["gpgconf", "--homedir", home, "--kill", "all"], capture_output=True)


def clone(work, name="stop"):
    """A fresh clone of the commit checked out, as tools/debian13 clones it."""
    commit = run(["git", "-C", SOURCE, "rev-parse", "HEAD"], check=True).stdout.strip()
    tree = os.path.join(work, name)
    run(["git", "clone", "-q", "--no-checkout", SOURCE, tree], check=True)
    run(["git", "-C", tree, "checkout", "-q", "--detach", commit], check=True)
    return tree


def commit_time(tree):
    return run(["git", "-C", tree, "log", "-1", "--format=%ct"], check=True).stdout.strip()


def build_debs(tree, out, env, architecture=None):
    """tools/debpackage in `tree`, without the widget tests (the release's
    own build and the suite run them): this machine's packages and the
    source package, or the arm64 packages alone, cross-built."""
    env = dict(env, DEB_BUILD_OPTIONS="nocheck parallel=%d" % os.cpu_count())
    cross = ["--arm64"] if architecture == "arm64" else []
    # As tools/setup release-package builds: while no install runs beside it,
    # as the .buildinfo records what is installed.
    with install_lock():
        built = run([os.path.join(tree, "tools", "debpackage")] + cross + [out], cwd=tree, env=env)
    if built.returncode != 0:
        raise AssertionError("tools/debpackage failed in %s:\n%s" % (tree, (built.stdout + built.stderr)[-5000:]))


def make_release(tree, out, debs, env, windows=None, web=None, built_with=None):
    command = [os.path.join(tree, "tools", "release"), "make", out]
    for folder_ in debs:
        command += ["--debs", folder_]
    if windows:
        command += ["--windows", windows]
    if web:
        command += ["--web", web]
    if built_with:
        command += ["--built-with", built_with]
    made = run(command, cwd=tree, env=env)
    if made.returncode != 0:
        raise AssertionError("tools/release make failed:\n" + (made.stdout + made.stderr)[-5000:])
    return out


def next_release(work, home):
    """The next version of the game, as an upgrade meets it: a clone of the
    commit with one more changelog entry (1.0.0-1 is followed by 1.0.1-1),
    committed there, its Debian packages built and released with the same
    key. Returns the release's folder."""
    tree = clone(work, "next")
    changelog = os.path.join(tree, "debian", "changelog")
    current = run(["dpkg-parsechangelog", "-l", changelog, "-S", "Version"], check=True).stdout.strip()
    upstream, revision = current.rsplit("-", 1)
    parts = upstream.split(".")
    parts[-1] = str(int(parts[-1]) + 1)
    newer = "%s-1" % ".".join(parts)
    with open(changelog) as f:
        history = f.read()
    with open(changelog, "w") as f:
        f.write("stop-game (%s) unstable; urgency=medium\n\n"
                "  * The next version, made by the release's tests for an upgrade to take.\n\n"
                " -- The STOP developers <developers@stop-game.invalid>  %s\n\n%s"
                % (newer, email.utils.formatdate(time.time(), usegmt=True).replace("GMT", "+0000"), history))
    run(["git", "-C", tree, "-c", "user.name=STOP tests", "-c", "user.email=tests@stop-game.invalid",
         "commit", "-q", "-a", "-m", "The next version, for the tests"], check=True)
    env = dict(os.environ, SOURCE_DATE_EPOCH=commit_time(tree), STOP_RELEASE_GNUPGHOME=home)
    env.pop("STOP_RELEASE_KEY", None)
    debs = os.path.join(work, "next-debs")
    build_debs(tree, debs, env)
    return make_release(tree, os.path.join(work, "stop-game-next"), [debs], env)


def scratch(prefix):
    """A folder for a test case's work, on the disk (a release is large)."""
    work = tempfile.mkdtemp(prefix=prefix, dir="/var/tmp")
    return work


def remove(work):
    shutil.rmtree(work, ignore_errors=True)


def debian_release():
    with open("/etc/os-release") as f:
        return re.search(r'^VERSION_ID="?([0-9]+)', f.read(), re.M).group(1)


def overrides():
    """Each lintian override of the packages (debian/), and the comment
    above it that gives its reason."""
    found = []
    for path in sorted(glob.glob(os.path.join(SOURCE, "debian", "*lintian-overrides")) +
                       glob.glob(os.path.join(SOURCE, "debian", "source", "lintian-overrides"))):
        reason = []
        with open(path) as f:
            for line in f:
                if line.startswith("#"):
                    reason.append(line[1:].strip())
                elif line.strip():
                    found.append((line.split()[0].split(":")[-1] if ":" in line.split()[0] else line.split()[0],
                                  " ".join(reason)))
                    reason = []
    return found


def unexplained(report):
    """lintian's lines but those of the overrides that the other Debian
    release's lintian needs (their reason says "For Debian N's lintian"),
    which this one may call unused, or alien where it does not know the tag."""
    others = [tag for tag, reason in overrides()
              if re.search(r"For Debian (\d+)'s lintian", reason)
              and re.search(r"For Debian (\d+)'s", reason).group(1) != debian_release()]
    if not others:
        return list(report)
    skew = re.compile(r"^[EWIP]: [^:]+: (unused-override|alien-tag) (%s)\b" % "|".join(map(re.escape, others)))
    return [line for line in report if not skew.match(line)]
