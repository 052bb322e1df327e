#!/usr/bin/env python3
"""The demo pack as a person browses it, in a real terminal (tmux).

pakshow runs in the pack folder itself. From the menu we open three pieces
with the keys a person would use and look at what each shows, glyphs and
colours: the one-screen city that stands still, the 250-line dive that
scrolls, and the desert whose file clears away a first picture before it
draws the real one. Each display is ended a different way (a letter, Down,
Esc) and the menu afterwards is checked for what that key should leave.

Run with PAKSHOW_BUILD naming the build folder and PAKSHOW_SOURCE the
source folder.
"""
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell, rgb, samples  # noqa: E402
from common import PAKSHOW, PACK, PC_RGB, catalogue, require  # noqa: E402

# The PC colours the pieces use, as the true-colour terminal shows them.
WHITE, YELLOW, BROWN, BLACK = PC_RGB[15], PC_RGB[14], PC_RGB[6], PC_RGB[0]

# A depth mark on the diver's line: picture line = 14 + depth / 2.
DEPTH = re.compile(r"\u251c\u2500(\d+)m")


class DemoPack(unittest.TestCase):
    def setUp(self):
        self.names = [display for display, _ in catalogue()]
        self.s = Shell(cwd=PACK, env={"COLORTERM": "truecolor"})
        self.s.start(self)
        self.s.launch([PAKSHOW])

    def fg(self, screen, x, y):
        return rgb(screen.cell(x, y).fg, WHITE)

    def bg(self, screen, x, y):
        return rgb(screen.cell(x, y).bg, BLACK)

    def wait_selected(self, name):
        """The menu with name on the highlighted row, in bright white."""
        def shown():
            sc = self.s.screen()
            return sc if sc.text(16)[7:19] == name else None
        sc = self.s.wait_until(shown, what="the menu with %s selected" % name.strip())
        self.assertEqual(self.fg(sc, 7, 16), WHITE)
        return sc

    def test_three_pieces_from_the_menu(self):
        s = self.s
        self.wait_selected(self.names[0])

        # The city: one screen of 25 lines. It shows and stands still.
        s.send_keys("Down", "Down", "Down")
        self.wait_selected("SKYLINE .ANS")
        s.send_keys("Enter")
        s.wait_for_text("SKYLINE \u2500 the river at two in the morning")
        first = s.screen()
        self.assertEqual(first.find("SKYLINE"), (1, 24))
        self.assertEqual(self.fg(first, 1, 24), WHITE)
        self.assertEqual(first.text(24)[67:79], "moth/lantern")
        # lit windows are small squares in yellow, brown or white, on black
        windows = [(x, y) for y in range(25) for x in range(80) if first.cell(x, y).ch == "\u25a0"
                   and self.fg(first, x, y) in (YELLOW, BROWN, WHITE)]
        self.assertGreater(len(windows), 10, "no lit windows")
        # the mast lights blink, so they are left out of the comparison
        def still(sc):
            return sc.all_text().replace("\u2022", " ")
        time.sleep(0.4)
        self.assertEqual(still(s.screen()), still(first), "a 25-line picture moved")
        # a letter ends the display and the menu comes back on the same entry
        s.send_keys("x")
        self.wait_selected("SKYLINE .ANS")

        # The dive: 250 lines. The marks on the diver's line climb the screen
        # as it scrolls down, and the hundreds are in yellow.
        s.send_keys("Down", "Down")
        self.wait_selected("DESCENT .ANS")
        s.send_keys("Enter")
        s.wait_until(lambda: DEPTH.search(s.text()), what="the depth marks")
        tops = []
        for _, sc in samples(s, 1.2):
            for y in range(25):
                m = DEPTH.search(sc.text(y))
                if m:
                    depth = int(m.group(1))
                    tops.append(14 + depth // 2 - y)
                    if depth % 100 == 0:
                        self.assertEqual(self.fg(sc, m.start() + 2, y), YELLOW, "the %dm mark" % depth)
                    break
        self.assertEqual(tops, sorted(tops), "the dive went back up before its end: %r" % tops)
        self.assertGreater(tops[-1] - tops[0], 5, "the dive does not scroll: %r" % tops)
        # Down ends the display; its scan code then moves the menu down one
        s.send_keys("Down")
        sc = self.wait_selected("PALETTE .ANS")
        self.assertEqual(sc.text(14)[46:58].rstrip(), "Vesper")
        self.assertEqual(sc.text(15)[46:70].rstrip(), "All colours, bold, blink")

        # The desert: its file draws a night, clears it in sand, then draws
        # the day. The night never shows; the sand does.
        s.send_keys("PgDn")
        self.wait_selected("MIRAGE  .ANS")
        s.send_keys("Enter")
        s.wait_until(lambda: "catalogue" not in s.text() and "MIRAGE" in s.text(), what="the desert")
        sand = 0
        for _, sc in samples(s, 0.6):
            self.assertIsNone(sc.find("if you can see this"), "the cleared night shows")
            sand = max(sand, sum(1 for y in range(25) for x in range(80) if self.bg(sc, x, y) == BROWN))
        self.assertGreater(sand, 200, "no sand")
        # Esc ends only the display; a second Esc ends the program
        s.send_keys("Escape")
        self.wait_selected("MIRAGE  .ANS")
        s.send_keys("Escape")
        s.assert_restored(0)


if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main()
