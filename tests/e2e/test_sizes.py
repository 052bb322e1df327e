#!/usr/bin/env python3
"""pakshow's menu at the sizes people's terminals have, one after another in
one run, resized under it in tmux: every cell of the pane against the
pack's menu image placed as the size rule places it (centred where the
terminal is larger, cut at the right and bottom where it is smaller, the
last row a notice in reverse video below 80x24, the notice alone below
20x5), and a key at each size, which moves the selection wherever any of the
screen is seen and nowhere at the notice alone; Esc still leaves there.
"""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell, rgb  # noqa: E402
from common import PACK, PAKSHOW, PC_RGB, catalogue, glyph, require  # noqa: E402

NAMES = [display for display, _ in catalogue()]


def in_field(x, y):
    """The list and the two info fields, which the program writes over the image."""
    return (12 <= y <= 20 and 7 <= x <= 18) or (y == 14 and 46 <= x <= 57) or (y == 15 and 46 <= x <= 69)


class Sizes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(os.path.join(PACK, "MENU.BIN"), "rb") as f:
            cls.image = f.read(4000)

    def expected_problems(self, sc, step):
        """Where the pane differs from the image as this size shows it."""
        cols, rows, left, top, shown_cols, shown_rows, notice = step
        problems = []
        for ty in range(rows):
            for tx in range(cols):
                c = sc.cell(tx, ty)
                x, y = tx - left, ty - top
                if notice and ty == rows - 1:
                    continue  # the notice, checked by itself
                if not (0 <= x < shown_cols and 0 <= y < shown_rows):
                    if (c.ch, c.bg) != (" ", None):
                        problems.append(f"{tx},{ty} outside the screen is {c}")
                    continue
                ch, attr = self.image[(y * 80 + x) * 2], self.image[(y * 80 + x) * 2 + 1]
                if rgb(c.bg) != PC_RGB[(attr >> 4) & 7]:
                    problems.append(f"{tx},{ty} (screen {x},{y}) background {c.bg}")
                if in_field(x, y) or attr & 0x80:
                    continue
                if c.ch != glyph(ch) or (c.ch != " " and rgb(c.fg) != PC_RGB[attr & 15]):
                    problems.append(f"{tx},{ty} (screen {x},{y}) is {c.ch!r} {c.fg}, image {glyph(ch)!r}")
        return problems

    def selected(self, s, step):
        cols, rows, left, top, shown_cols, shown_rows, notice = step
        row = s.text().split("\n")[16 + top]
        name = row[left + 7:left + 19]
        return NAMES.index(name) if name in NAMES else None

    def test_sizes_cells_and_keys(self):
        # (columns, rows, where screen cell 0,0 stands, how much of it shows, notice line)
        steps = [
            (80, 25, 0, 0, 80, 25, False),
            (80, 24, 0, 0, 80, 24, False),
            (79, 25, 0, 0, 79, 24, True),
            (60, 20, 0, 0, 60, 19, True),
            (132, 43, 26, 9, 80, 25, False),
        ]  # fmt: skip
        with Shell(cwd=PACK, env={"COLORTERM": "truecolor"}) as s:
            s.launch([PAKSHOW])
            for entry, step in enumerate(steps):
                cols, rows = step[:2]
                with self.subTest(f"{cols}x{rows}"):
                    s.resize(cols, rows)
                    s.wait_until(lambda: s.size() == (cols, rows) and self.selected(s, step) == entry,
                                 timeout=10, what=f"the menu at {cols}x{rows}")
                    want = f"Needs an 80x25 terminal (now {cols}x{rows}); Esc leaves"[:cols]
                    # The notice is the last thing a frame draws: tmux may show
                    # the rest before it has read that far.
                    notice_shown = lambda: not step[6] or s.text().split("\n")[rows - 1].rstrip() == want.rstrip()  # noqa
                    s.wait_until(lambda: notice_shown() and not self.expected_problems(s.screen(), step), timeout=3,
                                 what=f"the image placed for {cols}x{rows}")
                    self.assertEqual(self.expected_problems(s.screen(), step), [])
                    sc = s.screen()
                    if step[6]:
                        self.assertTrue(all(sc.cell(x, rows - 1).reverse for x in range(len(want))))
                    else:
                        self.assertIsNone(sc.find("Needs"))
                    s.send_keys("Down")
                    s.wait_until(lambda: self.selected(s, step) == entry + 1, what=f"Down at {cols}x{rows}")

            # Too small for any of it: the notice alone, and only Esc goes through.
            s.resize(10, 4)
            s.wait_until(lambda: " ".join(s.text().split()) == "Needs 80x25; Esc leaves", what="the notice alone")
            s.send_keys("Down", "Enter")
            time.sleep(0.3)
            s.resize(80, 25)
            back = steps[0]
            s.wait_until(lambda: self.selected(s, back) == len(steps), what="the menu as it was left")
            time.sleep(0.3)
            self.assertEqual(self.selected(s, back), len(steps), "a key at the notice alone reached the menu")
            s.resize(10, 4)
            s.wait_until(lambda: "Needs" in s.text(), what="the notice alone again")
            s.send_keys("Escape")
            s.wait_ended()
            s.resize(80, 25)
            s.assert_restored(0)


if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main(verbosity=2)
