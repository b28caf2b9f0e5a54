"""The house style, checked by the tools rather than by memory. Each check
finds its files in the source tree for itself, outside the build folders.
The build names the tools, one version of each on every release
(clang-format 22 and clang-tidy 22, which Debian 12 and 13 both carry: each
version of clang-format lays out some lines in its own way); a check whose
tool is missing is skipped, and says which it lacks.

    STOP_CLANG_FORMAT, STOP_CLANG_TIDY, STOP_SHELLCHECK, STOP_PYFLAKES   the tools
    STOP_BUILD        the build folder, whose compile commands clang-tidy reads
    STOP_TIDY_PART    program or tests: which C++ files clang-tidy checks
"""
import os
import re
import subprocess
import unittest

SOURCE = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
# Files that name their kind by their first line, not their name.
NOT_SCRIPTS = (".cpp", ".h", ".sh", ".py", ".md", ".txt", ".png", ".bmp", ".xml")


def tree_files():
    """Every file of the source tree, outside the build folders (build*/,
    and obj-*/ where dpkg-buildpackage builds), Git's own and the packages
    that npm installs for the web test (node_modules/), as paths from its
    top."""
    found = []
    for folder, folders, names in os.walk(SOURCE):
        top = os.path.relpath(folder, SOURCE)
        if top == ".":
            folders[:] = [f for f in folders if not (f.startswith(("build", "obj-")) or f == ".git")]
        folders[:] = [f for f in folders if f not in ("__pycache__", "node_modules")]
        found += [os.path.normpath(os.path.join(top, name)) for name in names]
    return sorted(found)


def scripts(suffix, interpreter):
    """The files of a kind: by their name, or by their first line."""
    found = []
    for path in tree_files():
        if path.endswith("." + suffix):
            found.append(path)
        elif not path.endswith(NOT_SCRIPTS):
            with open(os.path.join(SOURCE, path), "rb") as f:
                first = f.read(64).split(b"\n")[0].decode(errors="replace")
            if re.match(r"#!.*\b%s\b" % interpreter, first):
                found.append(path)
    return found


def tool(variable, name):
    path = os.environ.get(variable)
    if not path:
        raise unittest.SkipTest("%s is not installed; tools/setup test installs it" % name)
    return path


class StyleCase(unittest.TestCase):
    def assertToolPasses(self, command, files):
        self.assertTrue(files, "no files to check")
        print("%d files" % len(files), flush=True)
        done = subprocess.run(command + files, cwd=SOURCE, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout[-20000:] + done.stderr[-20000:])


class Format(StyleCase):
    """Every C++ file in the tree is as clang-format writes it."""

    def test_everyCppFileIsFormatted(self):
        self.assertToolPasses([tool("STOP_CLANG_FORMAT", "clang-format-22"), "--dry-run", "--Werror"],
                              [f for f in tree_files() if f.endswith((".cpp", ".h"))])


class Tidy(StyleCase):
    """Every C++ file of the program (outside tests/) or of the tests passes
    clang-tidy, with the settings of .clang-tidy and the build's commands.
    The files at the top of each folder: those further down (bench/web/)
    are built for the browser alone, with its own compiler, and the host's
    build has no commands for them. Headers are checked through the files
    that include them."""

    def test_everyCppFilePassesClangTidy(self):
        part = os.environ["STOP_TIDY_PART"]
        files = [f for f in tree_files() if re.fullmatch(r"[^/]+/[^/]+\.cpp", f)
                 and f.startswith("tests/") == (part == "tests")]
        self.assertToolPasses([tool("STOP_CLANG_TIDY", "clang-tidy-22"), "-p", os.environ["STOP_BUILD"], "--quiet"],
                              files)


class Shell(StyleCase):
    """Every shell script in the tree passes shellcheck, with the settings
    of .shellcheckrc."""

    def test_everyScriptPassesShellcheck(self):
        self.assertToolPasses([tool("STOP_SHELLCHECK", "shellcheck")], scripts("sh", "(ba)?sh"))


class Python(StyleCase):
    """Every Python file in the tree passes pyflakes: no name unused,
    undefined or imported twice."""

    def test_everyPythonFilePassesPyflakes(self):
        self.assertToolPasses([tool("STOP_PYFLAKES", "pyflakes3")], scripts("py", "python3?"))

