#!/usr/bin/env python3
"""Viewing a picture in a real terminal (tmux), from a copy of the demo pack.

In the copy, the third entry's file is a tall picture of numbered lines of
our own, so that every screen says which line stands in its top row, and the
fourth entry's file is taken away. Enter on the third shows the picture and
it scrolls, one line per frame; Down ends the display and the menu acts on
the Down; Enter on the fourth, whose file is gone, brings the menu back by
itself with the same entry selected, under a notice on the last row that
names the file, and then the whole menu once the notice has gone.

Run with PAKSHOW_BUILD naming the build folder and PAKSHOW_SOURCE the
source folder.
"""
import os
import re
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell, timed_read  # noqa: E402
from common import PAKSHOW, PACK, catalogue, require, visible  # noqa: E402


TALL = 2      # the entry whose file becomes our picture
MISSING = 3   # the entry whose file is taken away
LINES = 150   # lines of the picture: MAXY 149, so the top line runs 0..125

LABEL = re.compile(r"L(\d{3}) ")


def numbered_picture():
    """Each line: its number, then colour that changes along the line."""
    out = []
    for n in range(LINES):
        out.append("\x1b[0;%dmL%03d \x1b[1;%d;%dm%s" % (
            30 + n % 8, n, 30 + (n + 3) % 8, 40 + n % 8, "=" * 40))
    return "\r\n".join(out).encode("ascii")


class View(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.entries = catalogue()
        cls.names = [display for display, _ in cls.entries]

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.pack = os.path.join(self.tmp.name, "pack")
        shutil.copytree(PACK, self.pack)
        with open(os.path.join(self.pack, self.entries[TALL][1]), "wb") as f:
            f.write(numbered_picture())
        missing = os.path.join(self.pack, self.entries[MISSING][1])
        if os.path.exists(missing):
            os.remove(missing)
        self.s = Shell(cwd=self.pack)
        self.s.start(self)
        self.s.launch([PAKSHOW])

    # -- what the pane shows --

    def rows(self):
        return self.s.text().split("\n")[:25]

    def selected(self, rows=None):
        """The entry on the list's highlighted row, or None when no menu shows."""
        rows = rows or self.rows()
        name = rows[16][7:19] if len(rows) > 16 else ""
        return self.names.index(name) if name in self.names else None

    def wait_selected(self, entry):
        self.s.wait_until(lambda: self.selected() == entry, timeout=15,
                          what="the menu with %s selected" % self.names[entry].strip())

    def top_line(self, rows=None):
        """The picture's line in the top row when all 25 rows show the 25
        lines from it in order; None for any other screen (a menu, a frame
        caught half drawn)."""
        rows = rows or self.rows()
        if len(rows) < 25:
            return None
        numbers = []
        for row in rows:
            m = LABEL.match(row)
            if not m:
                return None
            numbers.append(int(m.group(1)))
        top = numbers[0]
        return top if numbers == list(range(top, top + 25)) else None

    # -- the cases --

    def test_tall_picture_scrolls_and_down_ends_it(self):
        self.wait_selected(0)
        self.s.send_keys(*["Down"] * TALL)
        self.wait_selected(TALL)
        entered = time.monotonic()
        self.s.send_keys("Enter")
        self.s.wait_until(lambda: self.top_line() is not None, timeout=15, what="the picture")

        # Screens until the picture could have reached its end, at one line
        # per frame of at least 25 ms: the top line keeps moving down, never
        # back up. A read of the pane is only known to have been made between
        # the times it began and ended, which a busy machine sets far apart.
        end = entered + (LINES - 25) * 0.025
        seen = []
        while time.monotonic() < end:
            began, ended, rows = timed_read(self.rows)
            top = self.top_line(rows)
            if top is not None and ended < end:
                seen.append((began, ended, top))
            time.sleep(0.01)
        tops = [top for _, _, top in seen]
        self.assertGreater(len(tops), 10, "too few whole screens of the picture: %r" % tops)
        self.assertEqual(tops, sorted(tops), "the top line went back up: %r" % tops)
        changes = sum(1 for a, b in zip(tops, tops[1:]) if a != b)
        self.assertGreater(changes, 5, "the picture does not scroll: %r" % tops)
        most = seen[-1][1] - seen[0][0]
        moved = tops[-1] - tops[0]
        self.assertLessEqual(moved, most / 0.025 + 2,
                             "faster than one line per 25 ms: %d lines in %.2f s at most" % (moved, most))

        self.s.send_keys("Down")
        self.wait_selected(TALL + 1)
        rows = self.rows()
        self.assertEqual(rows[15][7:19], self.names[TALL])
        self.assertEqual(rows[17][7:19], self.names[TALL + 2])
        self.assertIsNone(LABEL.match(rows[0]), "the picture is still on the screen")

        self.s.send_keys("Escape")
        self.s.assert_restored(0)

    def test_missing_file_returns_to_the_menu_by_itself(self):
        self.wait_selected(0)
        self.s.send_keys(*["Down"] * MISSING)
        self.wait_selected(MISSING)
        # The menu as it stands once drawn whole: two reads a moment apart agree.
        shown = [None]

        def settled():
            now = self.s.screen()
            same = shown[0] is not None and visible(now) == visible(shown[0])
            shown[0] = now
            return same
        self.s.wait_until(settled, timeout=15, interval=0.2, what="the menu to settle")
        before = shown[0]

        self.s.send_keys("Enter")
        # The screen goes black for a moment at most; then the menu is back,
        # cell for cell as it is seen, and stays, with no key pressed: at
        # once above the notice, and whole once it has gone.
        def menu_back(rows=25):
            return visible(self.s.screen())[:rows] == visible(before)[:rows]
        self.s.wait_until(lambda: menu_back(24) and self.entries[MISSING][1] in self.s.screen().text(24),
                          timeout=15, what="the menu again, with the notice")
        self.s.wait_until(menu_back, timeout=20, what="the whole menu again")
        time.sleep(0.5)
        self.assertTrue(menu_back(), "the menu did not stay")
        self.assertEqual(self.selected(), MISSING)

        # The menu takes keys again: the view was not left waiting for one.
        self.s.send_keys("Up")
        self.wait_selected(MISSING - 1)
        self.s.send_keys("Escape")
        self.s.assert_restored(0)


if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main()
