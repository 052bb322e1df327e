#!/usr/bin/env python3
"""Where pakshow reads its art when it is not started in the pack: the
build's own pack from an empty folder; an installed copy found beside the
executable (copied here into a prefix of our own, as cmake --install lays it
out); the current folder first whenever it holds any of the pack. An entry
whose file is missing gets a notice on the last row that names the file and
the folder, stays about three seconds or until a key, and leaves the menu
as it was; the key that takes it away reaches the menu.
"""
import os
import shutil
import sys
import tempfile
import time
import unicodedata
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell  # noqa: E402
from common import PAKSHOW, Viewer, catalogue, require  # noqa: E402


class ArtFolder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakshow-art-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.empty = os.path.join(self.tmp, "empty")
        os.mkdir(self.empty)

    def test_from_an_empty_folder_the_builds_pack(self):
        with Shell(cwd=self.empty, env={"COLORTERM": "truecolor"}) as s:
            v = Viewer(s)
            s.launch([PAKSHOW])
            v.wait_selected(0, timeout=10)
            v.open_tall_picture()
            s.send_keys("Escape")
            v.wait_selected(v.tall)
            s.send_keys("Escape")
            s.assert_restored(0)

    def install(self):
        """A prefix with the program in bin and one art file in share/pakshow."""
        prefix = os.path.join(self.tmp, "prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(os.path.join(prefix, "share", "pakshow"))
        shutil.copy2(PAKSHOW, os.path.join(prefix, "bin", "pakshow"))
        self.put(os.path.join(prefix, "share", "pakshow"), self.first, "FROM INSTALLED")
        return prefix

    def put(self, folder, name, text):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"\x1b[1;33m" + text.encode() + b"\x1b[0m\r\n")

    def test_installed_copy_current_folder_first_and_the_missing_file(self):
        entries = catalogue()
        self.first, missing = entries[0][1], entries[1][1]
        prefix = self.install()
        installed = os.path.join(prefix, "share", "pakshow")
        here = os.path.join(self.tmp, "here")
        os.mkdir(here)
        # Unpacked on Unix, in lower case: still the pack.
        self.put(here, self.first.lower(), "FROM HERE")
        # (started in, what entry 0 shows, the folder the notice names)
        cases = [
            (self.empty, "FROM INSTALLED", installed),
            (here, "FROM HERE", here),
        ]
        for cwd, shows, folder in cases:
            with self.subTest(cwd=cwd), Shell(cwd=cwd, env={"COLORTERM": "truecolor"}) as s:
                v = Viewer(s)
                s.launch([os.path.join(prefix, "bin", "pakshow")])
                v.wait_selected(0, timeout=10)
                s.send_keys("Enter")
                s.wait_for_text(shows)
                s.send_keys("x")
                v.wait_selected(0)
                s.send_keys("Down")
                v.wait_selected(1)
                menu = s.text().split("\n")

                notice = "Cannot open '%s' in '%s': No such file or directory" % (missing, folder)
                last = lambda: s.text().split("\n")[24]  # noqa: E731
                s.send_keys("Enter")
                t0 = time.monotonic()
                s.wait_until(lambda: last().startswith(notice[:80]), what="the notice")
                self.assertEqual(s.text().split("\n")[:24], menu[:24], "the menu above the notice changed")
                # It goes by itself, and the menu's own last row is back.
                s.wait_until(lambda: last() == menu[24], timeout=15, what="the notice to go")
                self.assertGreater(time.monotonic() - t0, 2.0, "the notice went too soon")
                self.assertEqual(s.text().split("\n"), menu)

                # A key takes it away sooner, and is the menu's.
                s.send_keys("Enter")
                s.wait_until(lambda: last().startswith(notice[:80]), what="the notice again")
                s.send_keys("Down")
                v.wait_selected(2)
                self.assertEqual(last(), menu[24])
                s.send_keys("Escape")
                s.assert_restored(0)

    def test_notice_of_a_folder_in_wide_characters(self):
        # CJK characters take two columns each: the notice is cut at the
        # terminal's width by columns, before a character that would not
        # fit, and the screen above it never scrolls.
        entries = catalogue()
        self.first, missing = entries[0][1], entries[1][1]
        # The same folder of CJK characters, one byte deeper each time, so
        # that the 80th column falls on each half of a wide character.
        cases = ["\u827a\u672f\u56fe\u7247" * 8, "x" + "\u827a\u672f\u56fe\u7247" * 8]
        for name in cases:
            with self.subTest(name):
                here = os.path.join(self.tmp, name)
                os.mkdir(here)
                self.put(here, self.first, "FROM HERE")
                notice = "Cannot open '%s' in '%s': No such file or directory" % (missing, here)
                shown, cols = "", 0
                for ch in notice:
                    w = 2 if unicodedata.east_asian_width(ch) in "WF" else 1
                    if cols + w > 80:
                        break
                    shown += ch
                    cols += w
                with Shell(cwd=here, env={"COLORTERM": "truecolor", "LC_ALL": "C.UTF-8"}) as s:
                    v = Viewer(s)
                    s.launch([PAKSHOW])
                    v.wait_selected(0, timeout=10)
                    s.send_keys("Down")
                    v.wait_selected(1)
                    menu = s.text().split("\n")
                    last = lambda: s.text().split("\n")[24]  # noqa: E731
                    s.send_keys("Enter")
                    s.wait_until(lambda: last().startswith(notice[:20]), what="the notice")
                    time.sleep(0.3)
                    self.assertEqual(last().rstrip(), shown.rstrip())
                    self.assertEqual(s.text().split("\n")[:24], menu[:24], "the screen above the notice moved")
                    s.send_keys("Escape")
                    s.assert_restored(0)


if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main(verbosity=2)
