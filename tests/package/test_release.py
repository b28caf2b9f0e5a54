"""The release made by tools/setup release (tools/release), as a player or
a distribution checks it: the signature of its checksums, by an Ed25519
key, and every checksum; every artefact there; the web folder's archive made
as a reproducible tar; the APT repository signed; the software bill of
materials naming what each artefact is built from; and Debian's own checkers
on its packages: lintian, pedantic, showing no tag but those overridden
with a reason, AppStream's and the desktop entry's validators, strict, and
hardening-check on every program. tools/setup release-test runs these on
Debian 12 and in a Debian 13 root, each with its own tools.

STOP_RELEASE_FOLDER names the release."""
import glob
import json
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from package.releasing import (KEY_FILE, SOURCE, checksums, deb_folders, debian_release, folder, named, overrides,
                               run, unexplained, version)
from package.test_metadata import APP_ID, appstream_findings


class ReleaseFolder(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.folder = folder()
        cls.version = version(cls.folder)
        cls.upstream = cls.version.rsplit("-", 1)[0]
        cls.sums = checksums(cls.folder)
        cls.home = tempfile.mkdtemp(prefix="stop-verify-")
        cls.addClassCleanup(shutil.rmtree, cls.home, True)
        cls.addClassCleanup(subprocess.run, ["gpgconf", "--homedir", cls.home, "--kill", "all"],
                            capture_output=True)
        cls.keyring = os.path.join(cls.home, "keyring.gpg")
        run(["gpg", "--homedir", cls.home, "--batch", "--no-default-keyring", "--keyring", cls.keyring,
             "--import", os.path.join(cls.folder, KEY_FILE)], check=True)

    def gpgv(self, *files):
        return run(["gpgv", "--keyring", self.keyring] + list(files))

    def test_signedByAnEd25519Key(self):
        shown = run(["gpg", "--homedir", self.home, "--batch", "--with-colons", "--show-keys",
                     os.path.join(self.folder, KEY_FILE)], check=True).stdout
        primary = next(line.split(":") for line in shown.splitlines() if line.startswith("pub:"))
        # Field 4 is the algorithm (22: EdDSA), field 17 the curve.
        self.assertEqual((primary[3], primary[16]), ("22", "ed25519"), shown)
        self.assertNotIn("sec", shown.split("\n")[0], "the public key alone")
        self.assertNotIn("PRIVATE KEY", open(os.path.join(self.folder, KEY_FILE)).read())

    def test_theChecksumsSignatureAndEveryChecksum(self):
        checked = self.gpgv(os.path.join(self.folder, "SHA256SUMS.asc"), os.path.join(self.folder, "SHA256SUMS"))
        self.assertEqual(checked.returncode, 0, checked.stderr)
        # As the README tells a player: with only some of the files downloaded.
        summed = run(["sha256sum", "-c", "--ignore-missing", "SHA256SUMS"], cwd=self.folder)
        self.assertEqual(summed.returncode, 0, summed.stdout + summed.stderr)
        self.assertEqual(sorted(self.sums), sorted(set(os.listdir(self.folder)) - {"SHA256SUMS", "SHA256SUMS.asc"}),
                         "SHA256SUMS names every other file")

    def test_everyArtefact(self):
        names = set(self.sums)
        architectures = sorted(re.sub(r".*_([^_]+)\.deb$", r"\1", n) for n in names
                               if n.startswith("stop-game_") and n.endswith(".deb"))
        self.assertLessEqual({subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                             text=True).stdout.strip(), "arm64"}, set(architectures))
        expected = {"stop-game_%s.dsc" % self.version, "stop-game_%s.orig.tar.xz" % self.upstream,
                    "stop-game_%s.debian.tar.xz" % self.version, "stop-game-%s-web.tar.xz" % self.upstream,
                    "stop-game-%s-windows-x64.exe" % self.upstream, "stop-game-%s.spdx.json" % self.upstream,
                    "Packages", "Sources", "Release", "InRelease", KEY_FILE}
        for architecture in architectures:
            expected |= {"stop-game_%s_%s.%s" % (self.version, architecture, kind)
                         for kind in ("deb", "buildinfo", "changes")}
        self.assertEqual(expected - names, set())

    def test_theWebFolderAsAReproducibleTar(self):
        epoch = int(os.environ.get("SOURCE_DATE_EPOCH") or run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"],
                                                               check=True).stdout)
        with tarfile.open(os.path.join(self.folder, "stop-game-%s-web.tar.xz" % self.upstream), "r:xz") as tar:
            members = tar.getmembers()
        names = [m.name for m in members]
        top = "stop-game-%s-web" % self.upstream
        self.assertIn(top + "/index.html", names)
        self.assertIn(top + "/stop-game.wasm", names)
        self.assertEqual({(m.mtime, m.uid, m.gid, m.uname, m.gname) for m in members}, {(epoch, 0, 0, "", "")},
                         "every file of the commit's date, owned by root")
        self.assertEqual({m.mode & 0o022 for m in members}, {0}, "writable by its owner alone")
        # tar --sort=name: each folder's entries in the order of their names.
        for parent in {os.path.dirname(n) for n in names}:
            children = [n for n in names if os.path.dirname(n) == parent]
            self.assertEqual(children, sorted(children), "the entries of %s in order" % parent)

    def test_theAptRepositorySigned(self):
        checked = self.gpgv(os.path.join(self.folder, "InRelease"))
        self.assertEqual(checked.returncode, 0, checked.stderr)
        checked = self.gpgv(os.path.join(self.folder, "Release.gpg"), os.path.join(self.folder, "Release"))
        self.assertEqual(checked.returncode, 0, checked.stderr)
        with open(os.path.join(self.folder, "Release")) as f:
            release = f.read()
        sha256 = release.split("SHA256:\n", 1)[1]
        for index in ("Packages", "Packages.xz", "Sources", "Sources.xz"):
            with self.subTest(index):
                self.assertRegex(sha256, r"(?m)^ %s +%d %s$" % (self.sums[index],
                                                                 os.path.getsize(os.path.join(self.folder, index)),
                                                                 re.escape(index)))
        with open(os.path.join(self.folder, "Packages")) as f:
            packages = f.read()
        for deb in (n for n in self.sums if n.endswith(".deb")):
            with self.subTest(deb):
                self.assertRegex(packages, r"Filename: (\./)?%s\n(?:.*\n)*?SHA256: %s" % (re.escape(deb),
                                                                                      self.sums[deb]))

    def test_theBillOfMaterials(self):
        with open(os.path.join(self.folder, "stop-game-%s.spdx.json" % self.upstream)) as f:
            bill = json.load(f)
        self.assertEqual((bill["spdxVersion"], bill["dataLicense"], bill["SPDXID"]),
                         ("SPDX-2.3", "CC0-1.0", "SPDXRef-DOCUMENT"))
        for field in ("name", "documentNamespace", "creationInfo", "packages", "relationships"):
            self.assertIn(field, bill)
        # Only SPDX 2.3's own fields, as its JSON schema allows.
        self.assertLessEqual(set(bill), {"SPDXID", "annotations", "comment", "creationInfo", "dataLicense",
                                         "externalDocumentRefs", "hasExtractedLicensingInfos", "name",
                                         "spdxVersion", "documentNamespace", "packages", "files", "snippets",
                                         "relationships"})
        fields = {"SPDXID", "annotations", "attributionTexts", "builtDate", "checksums", "comment", "copyrightText",
                  "description", "downloadLocation", "externalRefs", "filesAnalyzed", "homepage",
                  "licenseComments", "licenseConcluded", "licenseDeclared", "licenseInfoFromFiles", "name",
                  "originator", "packageFileName", "packageVerificationCode", "primaryPackagePurpose",
                  "releaseDate", "sourceInfo", "summary", "supplier", "validUntilDate", "versionInfo"}
        for package in bill["packages"]:
            self.assertLessEqual(set(package), fields, package["SPDXID"])
            for checksum in package.get("checksums", []):
                self.assertEqual(set(checksum), {"algorithm", "checksumValue"}, package["SPDXID"])
            for reference in package.get("externalRefs", []):
                self.assertEqual(set(reference), {"referenceCategory", "referenceType", "referenceLocator"})
        packages = {p["SPDXID"]: p for p in bill["packages"]}
        self.assertEqual(len(packages), len(bill["packages"]), "every SPDX identifier once")
        for spdxid in packages:
            self.assertRegex(spdxid, r"^SPDXRef-[A-Za-z0-9.-]+$")
        for package in bill["packages"]:
            for field in ("name", "downloadLocation", "versionInfo"):
                self.assertIn(field, package, package["SPDXID"])
        for relation in bill["relationships"]:
            for end in (relation["spdxElementId"], relation["relatedSpdxElement"]):
                self.assertIn(end, set(packages) | {"SPDXRef-DOCUMENT"}, relation)

        def related(kind, to):
            return {r["spdxElementId"] for r in bill["relationships"]
                    if r["relationshipType"] == kind and r["relatedSpdxElement"] == to}

        def related_from(element, kind):
            return {r["relatedSpdxElement"] for r in bill["relationships"]
                    if r["relationshipType"] == kind and r["spdxElementId"] == element}

        def made_from(to):
            return {r["relatedSpdxElement"] for r in bill["relationships"]
                    if r["spdxElementId"] == to and r["relationshipType"] in ("GENERATED_FROM", "CONTAINS",
                                                                             "STATIC_LINK")}

        artefacts = {p["packageFileName"]: p for p in bill["packages"] if "packageFileName" in p}
        commit = run(["git", "-C", SOURCE, "rev-parse", "HEAD"], check=True).stdout.strip()
        self.assertIn(commit, packages["SPDXRef-Source"]["sourceInfo"])
        for name, digest in self.sums.items():
            if re.search(r"\.(deb|dsc|tar\.xz|exe)$", name):
                with self.subTest(name):
                    self.assertIn(name, artefacts)
                    self.assertEqual(artefacts[name]["checksums"], [{"algorithm": "SHA256", "checksumValue": digest}])
                    self.assertIn(artefacts[name]["SPDXID"], related_from("SPDXRef-DOCUMENT", "DESCRIBES"))
                    self.assertIn("SPDXRef-Source", made_from(artefacts[name]["SPDXID"]))

        def names_of(ids):
            return {packages[i]["name"] + " " + packages[i]["versionInfo"] for i in ids}

        with open(os.path.join(SOURCE, "build-release", "built-with.json")) as f:
            built_with = json.load(f)["packages"]
        for kind, patches, tools in (("windows-x64.exe", [os.path.join(SOURCE, "tools", "harfbuzz-as-one.patch")],
                                      ["g++-mingw-w64-x86-64-posix", "nsis", "fonts-ipafont-gothic"]),
                                     ("web.tar.xz", sorted(glob.glob(os.path.join(SOURCE, "tools", "web", "*.patch"))),
                                      ["emscripten", "fonts-ipafont-gothic", "fonts-dejavu-core"])):
            with self.subTest(kind):
                artefact = artefacts["stop-game-%s-%s" % (self.upstream, kind)]["SPDXID"]
                qt = [i for i in made_from(artefact) if packages[i]["name"].startswith("Qt ")]
                self.assertEqual(len(qt), 1, "one Qt in %s" % kind)
                self.assertEqual(packages[qt[0]]["versionInfo"], re.sub(r"[+~-].*", "", built_with["qt6-base-dev-tools"]))
                self.assertIn("qt6-base %s" % built_with["qt6-base-dev-tools"], packages[qt[0]]["sourceInfo"])
                applied = {packages[i]["name"] for i in related("PATCH_APPLIED", qt[0])}
                self.assertTrue({os.path.relpath(p, SOURCE) for p in patches} <= applied, applied)
                tools_used = names_of(related("BUILD_DEPENDENCY_OF", artefact))
                for tool in tools:
                    self.assertIn("%s %s" % (tool, built_with[tool]), tools_used)
        for buildinfo in named(self.folder, "*.buildinfo"):
            architecture = re.sub(r".*_([^_]+)\.buildinfo$", r"\1", buildinfo)
            with open(buildinfo) as f:
                installed = re.search(r"^Installed-Build-Depends:\n((?: .*\n)+)", f.read(), re.M).group(1)
            wanted = {"%s %s" % m for m in re.findall(r"^ ([^ :]+)(?::[^ ]+)? \(= ([^)]+)\)", installed, re.M)}
            for deb in (n for n in artefacts if n.endswith("_%s.deb" % architecture)):
                with self.subTest(deb):
                    self.assertEqual(names_of(related("BUILD_DEPENDENCY_OF", artefacts[deb]["SPDXID"])), wanted)
                    self.assertTrue(any(w.startswith("fonts-ipafont-gothic ") for w in wanted))


class DebianCheckers(unittest.TestCase):
    """Debian's checkers, on this system (Debian 12, or 13 in its root)."""
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.folder = folder()
        cls.work = tempfile.mkdtemp(prefix="stop-release-checks-")
        cls.addClassCleanup(shutil.rmtree, cls.work, True)
        cls.unpacked = {}
        for deb in named(cls.folder, "stop-game_*.deb"):
            target = os.path.join(cls.work, os.path.basename(deb))
            run(["dpkg-deb", "-x", deb, target], check=True)
            cls.unpacked[os.path.basename(deb)] = target

    def test_lintianPedanticShowsNoTag(self):
        """No tag, but for the overrides that the other Debian release's
        lintian needs, which this one may call unused, or alien where it
        does not know the tag."""
        for changes in named(self.folder, "*.changes"):
            with self.subTest(os.path.basename(changes)):
                checked = run(["lintian", "--display-info", "--pedantic", "--fail-on", "none", changes])
                report = [line for line in (checked.stdout + checked.stderr).splitlines()
                          if line.strip() and "running with root privileges" not in line
                          and not line.startswith("N: ")]
                print("lintian %s on Debian %s: %s" % (os.path.basename(changes), debian_release(),
                                                       "; ".join(report) or "no tag"))
                self.assertEqual(checked.returncode, 0, "\n".join(report))
                self.assertEqual(unexplained(report), [])

    def test_everyOverrideSaysWhy(self):
        for tag, reason in overrides():
            with self.subTest(tag):
                self.assertGreater(len(reason.split()), 8, "an override with no reason above it: " + tag)

    def test_appstreamValidatesStrictly(self):
        """Strictly, every finding counts, infos too, but for those that
        test_metadata lets through: url-homepage-missing until the owner
        gives a homepage, and on AppStream before 1.0 (Debian 12) the
        <developer> form that 1.x asks for."""
        for deb, root in self.unpacked.items():
            with self.subTest(deb):
                metadata = os.path.join(root, "usr", "share", "metainfo", APP_ID + ".metainfo.xml")
                checked = run(["appstreamcli", "validate", "--strict", "--no-net", "--explain", metadata])
                print("appstreamcli validate --strict on Debian %s: %s" % (
                    debian_release(), "; ".join(re.findall(r"^[EWIP]: \S+ (.*)$", checked.stdout, re.M))
                    or "no finding"))
                if checked.returncode != 0:
                    report, unexpected = appstream_findings(metadata)
                    self.assertEqual(unexpected, [], checked.stdout + checked.stderr)

    def test_theDesktopEntryValidates(self):
        for deb, root in self.unpacked.items():
            with self.subTest(deb):
                checked = run(["desktop-file-validate",
                               os.path.join(root, "usr", "share", "applications", APP_ID + ".desktop")])
                self.assertEqual((checked.returncode, checked.stdout + checked.stderr), (0, ""))

    def test_hardeningOfEveryProgram(self):
        """PIE, the stack protector, RELRO and BIND_NOW; and fortified
        functions. Where hardening-check finds no fortified call, the build
        log shows that every file was compiled with _FORTIFY_SOURCE and
        optimized, which fortifies every call whose buffer's size the
        compiler cannot prove: the game has none."""
        for deb, root in self.unpacked.items():
            programs = [os.path.join(folder_, name) for folder_, _, names in os.walk(root) for name in names
                        if open(os.path.join(folder_, name), "rb").read(4) == b"\x7fELF"]
            self.assertTrue(programs, "no program in %s" % deb)
            for program in programs:
                with self.subTest(os.path.relpath(program, root)):
                    checked = run(["hardening-check", "--nocfprotection", "--verbose", program])
                    report = checked.stdout + checked.stderr
                    for feature in ("Position Independent Executable", "Stack protected",
                                    "Read-only relocations", "Immediate binding"):
                        self.assertRegex(report, r"%s: yes" % feature)
                    if not re.search(r"Fortify Source functions: yes", report):
                        self.assertRegex(report, r"Fortify Source functions: no, only unprotected functions found")
                        self.assertFortifiedBuild(deb)

    def assertFortifiedBuild(self, deb):
        architecture = re.sub(r".*_([^_]+)\.deb$", r"\1", deb)
        logs = [log for folder_ in deb_folders() for log in glob.glob(os.path.join(folder_, "*build.log"))
                if os.path.exists(os.path.join(folder_, deb))]
        self.assertTrue(logs, "no build log beside %s to show its flags" % deb)
        with open(logs[0], errors="replace") as f:
            compiled = [line for line in f if re.search(r"\s-c\s\S+\.cpp\s*$", line)]
        self.assertTrue(compiled, "the build log of %s shows no compiler line" % architecture)
        for line in compiled:
            self.assertRegex(line, r"-D_FORTIFY_SOURCE=[23]\b")
            self.assertRegex(line, r"\s-O[23s]\s")
