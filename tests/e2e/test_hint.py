#!/usr/bin/env python3
"""The pack's menu in an 80x24 terminal, which never shows the menu's last
row and so never its key hint: the hint stands on the terminal's last row
for about three seconds or until the first key, and is the terminal's title
while pakshow runs, the title it had given back at the end. At 80x25 the
hint is on the screen and neither happens.

Run with PAKSHOW_BUILD naming the build folder.
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell  # noqa: E402
from common import PAKSHOW, PACK, require  # noqa: E402

HINT = "Enter views, Esc quits"
TITLE = "pakshow: " + HINT


def menu_row(row):
    """What the menu image holds on a row, as the pane shows it."""
    with open(os.path.join(PACK, "MENU.BIN"), "rb") as f:
        menu = f.read()
    return menu[row * 160:(row + 1) * 160:2].decode("cp437")


class Hint(unittest.TestCase):
    def start(self, height):
        s = Shell(height=height, cwd=PACK)
        s.start(self)
        s.type_line("printf '\\033]2;before\\007'")
        s.wait_until(lambda: s.display("#{pane_title}") == "before", what="the title set")
        s.launch([PAKSHOW])
        return s

    def last_row(self, s):
        return s.text().split("\n")[23].rstrip()

    def test_at_80x24_a_notice_for_three_seconds_and_the_title(self):
        s = self.start(24)
        shown = s.wait_span(lambda: self.last_row(s) == HINT, timeout=15,
                            what="the hint on the last row", since=s.launched)
        self.assertEqual(s.display("#{pane_title}"), TITLE)
        cell = s.screen().cell(0, 23)
        self.assertTrue(cell.reverse, "the notice is not in reverse video")
        # Then the menu's own row 23, whole.
        gone = s.wait_span(lambda: self.last_row(s) == menu_row(23).rstrip(), timeout=15,
                           what="the menu's row 23 again")
        # Its three seconds, as near as the looks at the pane can tell.
        self.assertGreater(gone[1] - shown[0], 2.5, "the notice went too soon")
        self.assertEqual(s.display("#{pane_title}"), TITLE, "the title lasts")
        s.send_keys("Escape")
        s.assert_restored(0)
        self.assertEqual(s.display("#{pane_title}"), "before")

    def test_the_first_key_takes_the_notice_away_and_goes_to_the_menu(self):
        s = self.start(24)
        s.wait_until(lambda: self.last_row(s) == HINT, what="the hint on the last row")
        start = time.monotonic()
        s.send_keys("Down")
        gone = s.wait_span(lambda: self.last_row(s) == menu_row(23).rstrip(), timeout=10,
                           what="the notice gone")
        # At the key, not at the end of the notice's three seconds.
        self.assertLess(gone[0] - start, 1.5, "the notice stayed after the key")
        # The Down moved the selection too (the list's middle row names the
        # second entry).
        s.wait_until(lambda: "LANTERN .NFO" in s.text().split("\n")[16], what="the second entry")
        s.send_keys("Escape")
        s.assert_restored(0)
        self.assertEqual(s.display("#{pane_title}"), "before")

    def test_at_80x25_the_hint_is_seen_and_nothing_is_added(self):
        s = self.start(25)
        s.wait_until(lambda: HINT in s.text().split("\n")[24], what="the menu's last row")
        time.sleep(0.5)
        self.assertEqual(s.display("#{pane_title}"), "before")
        self.assertEqual(s.text().split("\n")[23].rstrip(), menu_row(23).rstrip())
        s.send_keys("Escape")
        s.assert_restored(0)


if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main()
