#!/usr/bin/env python3
"""`cmake --install` from the build folder into a prefix of its own, as a
person installs: the two programs, their man pages and the pack's art, and
nothing else; the installed programs run, and the installed pakshow, its
prefix moved elsewhere and started from an empty folder, reads the art
installed beside it; the man pages render without a warning and document
every option the programs' --help lists.

Run with PAKSHOW_BUILD naming the build folder.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell  # noqa: E402
from common import BUILD, PACK, PAKCAT, PAKSHOW, Viewer, catalogue, installed, require  # noqa: E402

GROFF = installed("groff", "groff-base")
# The cmake that made the build installs it; by hand, the one on PATH.
CMAKE = os.environ.get("CMAKE") or installed("cmake", "cmake")


def installed_tree(prefix):
    files = set()
    for root, _, names in os.walk(prefix):
        for name in names:
            files.add(os.path.relpath(os.path.join(root, name), prefix))
    return files


def render(page):
    """The man page as man shows it in 80 columns, and groff's warnings about it."""
    r = subprocess.run([GROFF, "-t", "-mandoc", "-Tutf8", "-ww", "-rLL=78n", page],
                       capture_output=True, timeout=30, env={**os.environ, "LC_ALL": "C.UTF-8"})
    text = re.sub(r".\x08", "", r.stdout.decode("utf-8"))  # overstrike bold and underline
    return r.returncode, text, r.stderr.decode("utf-8", "replace")


def options_in_help(program):
    """Every option a program's --help lists: -h, --color, ..."""
    out = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=10).stdout
    found = set()
    for line in out.splitlines():
        m = re.match(r"\s+((?:-\w, )?--[\w-]+)", line)
        if m:
            found.update(m.group(1).split(", "))
    return found


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        require(PAKSHOW, PAKCAT)
        cls.prefix = tempfile.mkdtemp(prefix="pakshow-install-")
        cls.result = subprocess.run([CMAKE, "--install", BUILD, "--prefix", cls.prefix],
                                    capture_output=True, text=True, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.result.returncode, 0, self.result.stdout + self.result.stderr)

    def test_installs_the_programs_pages_and_art_only(self):
        in_pack = {name.upper(): name for name in os.listdir(PACK)}
        art = [in_pack[name.upper()] for _, name in catalogue()]
        self.assertEqual(len(set(art)), 27)
        want = {"bin/pakshow", "bin/pakcat", "share/man/man1/pakshow.1",
                "share/man/man1/pakcat.1"} | {"share/pakshow/" + name for name in art}
        self.assertEqual(installed_tree(self.prefix), want)
        for name in art:
            with open(os.path.join(PACK, name), "rb") as a, \
                 open(os.path.join(self.prefix, "share", "pakshow", name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        for program in ("pakshow", "pakcat"):
            self.assertTrue(os.access(os.path.join(self.prefix, "bin", program), os.X_OK))

    def test_installed_programs_run(self):
        bin_dir = os.path.join(self.prefix, "bin")
        for built, name in ((PAKSHOW, "pakshow"), (PAKCAT, "pakcat")):
            installed = os.path.join(bin_dir, name)
            want = subprocess.run([built, "--version"], capture_output=True, timeout=10)
            got = subprocess.run([installed, "--version"], capture_output=True, timeout=10)
            self.assertEqual((got.returncode, got.stdout), (0, want.stdout))
        # The installed pakcat prints an installed piece as the built one does.
        piece = os.path.join(self.prefix, "share", "pakshow", sorted(os.listdir(
            os.path.join(self.prefix, "share", "pakshow")))[0])
        args = ["--color=256", "--glyphs=utf8", piece]
        self.assertEqual(subprocess.run([os.path.join(bin_dir, "pakcat")] + args,
                                        capture_output=True, timeout=30).stdout,
                         subprocess.run([PAKCAT] + args, capture_output=True, timeout=30).stdout)

    def test_installed_pakshow_moved_and_started_anywhere_reads_its_own_art(self):
        root = tempfile.mkdtemp(prefix="pakshow-moved-")
        self.addCleanup(shutil.rmtree, root, True)
        moved = os.path.join(root, "elsewhere")
        shutil.copytree(self.prefix, moved, symlinks=True)
        empty = os.path.join(root, "empty")
        os.mkdir(empty)
        # Entry 0 marked in the moved copy alone: seeing the mark proves the
        # art came from there, not from the source tree the build knows.
        first = catalogue()[0][1]
        art = os.path.join(moved, "share", "pakshow")
        name = next(n for n in os.listdir(art) if n.upper() == first.upper())
        with open(os.path.join(art, name), "wb") as f:
            f.write(b"\x1b[1;33mFROM THE MOVED PREFIX\x1b[0m\r\n")
        with Shell(cwd=empty, env={"COLORTERM": "truecolor"}) as s:
            v = Viewer(s)
            s.launch([os.path.join(moved, "bin", "pakshow")])
            v.wait_selected(0, timeout=10)
            s.send_keys("Enter")
            s.wait_for_text("FROM THE MOVED PREFIX")
            s.send_keys("Escape")
            v.wait_selected(0)
            s.send_keys("Escape")
            s.assert_restored(0)

    def test_man_pages_render_and_document_every_option(self):
        pages = os.path.join(self.prefix, "share", "man", "man1")
        for built, name, sections in (
            (PAKSHOW, "pakshow", ["KEYS", "THE PACK FOLDER", "TERMINAL SIZE", "OPTIONS",
                                  "ENVIRONMENT", "EXIT STATUS"]),
            (PAKCAT, "pakcat", ["OPTIONS", "Options that go together", "EXIT STATUS",
                                "ENVIRONMENT"]),
        ):
            with self.subTest(page=name):
                status, text, warnings = render(os.path.join(pages, name + ".1"))
                self.assertEqual((status, warnings), (0, ""))
                for heading in sections:
                    self.assertTrue(re.search(r"(?m)^ *" + re.escape(heading) + "$", text),
                                    "%s.1 has no section %s" % (name, heading))
                options = options_in_help(built)
                self.assertIn("--help", options)
                for option in options:
                    self.assertTrue(re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", text),
                                    "%s --help lists %s, its man page does not" % (name, option))
                for line in text.splitlines():
                    self.assertLessEqual(len(line), 80, line)


if __name__ == "__main__":
    unittest.main()
