#!/usr/bin/env python3
"""Builds the Debian package from the build tree and checks it as dpkg sees it.
    test_package.py <build directory> <plug-in URIs, comma-separated> <version>

The package unpacked into a throw-away root must hold the VST3, the LV2 and the
tool where a user's hosts and shell find them (both LV2 builds, stereo and mono), the manual page and the licence;
every library the binaries link must come from a package the .deb depends on,
and so must the web view's engine, which JUCE opens at run time. lv2ls, pointed
at the unpacked LV2 folder, must list the plug-ins, and the unpacked tool must
run.
"""
import gzip
import os
import re
import subprocess
import sys
import tempfile
import unittest

BUILD, URIS, VERSION = sys.argv[1], sys.argv[2].split(","), sys.argv[3]
del sys.argv[1:4]

PACKAGE_PATHS = [
    "usr/lib/vst3/Halvorine.vst3/Contents/x86_64-linux/Halvorine.so",
    "usr/lib/lv2/Halvorine.lv2/manifest.ttl",
    "usr/lib/lv2/Halvorine.lv2/libHalvorine.so",
    "usr/lib/lv2/HalvorineMono.lv2/manifest.ttl",
    "usr/lib/lv2/HalvorineMono.lv2/libHalvorineMono.so",
    "usr/bin/halvorine-measure",
    "usr/share/man/man1/halvorine-measure.1.gz",
    "usr/share/doc/halvorine/copyright",
]
# Opened with dlopen by JUCE's web view, so no linker records it.
RUN_TIME_PACKAGES = {"libwebkit2gtk-4.1-0", "libgtk-3-0"}


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout


def depended_packages(control_depends):
    """Package names in a Depends field, alternatives included."""
    names = set()
    for clause in control_depends.split(","):
        for alternative in clause.split("|"):
            names.add(re.sub(r"\(.*?\)|:\S+", "", alternative).strip())
    return names - {""}


def providing_package(library):
    """The installed Debian package that ships a shared library, by its soname."""
    path = run("/sbin/ldconfig", "-p")
    match = re.search(r"^\s*" + re.escape(library) + r" \(libc6,x86-64\) => (\S+)$", path, re.MULTILINE)
    if not match:
        raise AssertionError(f"{library} is not installed on this machine")
    real = os.path.realpath(match.group(1))
    for candidate in (match.group(1), real):
        found = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0]
    # /lib is a link to /usr/lib on a merged-/usr system; dpkg knows one spelling.
    alternative = real.replace("/usr/lib/", "/lib/", 1) if real.startswith("/usr/lib/") else "/usr" + real
    return run("dpkg", "-S", alternative).split(":")[0]


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory(prefix="halvorine-package-")
        run("cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.work.name)
        cls.deb = os.path.join(cls.work.name, f"halvorine_{VERSION}_amd64.deb")
        cls.root = os.path.join(cls.work.name, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)
        cls.depends = depended_packages(run("dpkg-deb", "-f", cls.deb, "Depends"))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def test_holds_each_part_where_hosts_and_the_shell_look(self):
        for path in PACKAGE_PATHS:
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)
        with gzip.open(os.path.join(self.root, next(p for p in PACKAGE_PATHS if p.endswith(".1.gz"))), "rt") as page:
            manual = page.read()
        self.assertIn(".TH HALVORINE-MEASURE", manual)
        self.assertIn(r"\-\-merge", manual)
        self.assertIn("±1.0 LU", manual, "the tool's own text, characters intact")

    def test_control_data_names_the_package_and_its_architecture(self):
        self.assertEqual(run("dpkg-deb", "-f", self.deb, "Package").strip(), "halvorine")
        self.assertEqual(run("dpkg-deb", "-f", self.deb, "Version").strip(), VERSION)
        self.assertEqual(run("dpkg-deb", "-f", self.deb, "Architecture").strip(), "amd64")

    def test_depends_on_every_library_it_needs(self):
        self.assertLessEqual(RUN_TIME_PACKAGES, self.depends)
        binaries = [os.path.join(self.root, p) for p in PACKAGE_PATHS if p.endswith(".so") or "/bin/" in p]
        for binary in binaries:
            needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", run("readelf", "-d", binary))
            self.assertTrue(needed, binary)
            for library in needed:
                with self.subTest(binary=os.path.basename(binary), library=library):
                    self.assertIn(providing_package(library), self.depends)

    def test_lv2ls_finds_the_unpacked_plug_ins(self):
        listed = run("lv2ls", env=dict(os.environ, LV2_PATH=os.path.join(self.root, "usr/lib/lv2")))
        self.assertEqual(sorted(listed.split()), sorted(URIS))

    def test_unpacked_tool_runs(self):
        help_text = run(os.path.join(self.root, "usr/bin/halvorine-measure"), "--help")
        self.assertIn("--merge", help_text)


if __name__ == "__main__":
    unittest.main(verbosity=2)
