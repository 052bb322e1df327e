"""The catalogue menu in a real terminal (tmux, 80x25), run from the pack
folder the program was built for, as a person runs it: the menu image with
the list window and the info fields in bright white and dark grey, a walk
through the list with the real keys, and Esc, after which the program has
ended and the terminal is as it was.

The catalogue rows are taken from the real pack generator (pakgen --check),
the menu image from the pack's MENU.BIN. It also measures how long the first
full menu takes to show and how long a key takes to show the redrawn list,
and prints both.
"""

import os
import statistics
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell, rgb  # noqa: E402
from common import PAKSHOW, PAKGEN, PC_RGB, glyph, pack_folder, require  # noqa: E402

BLACK, DARK_GREY, BRIGHT_WHITE = PC_RGB[0], PC_RGB[8], PC_RGB[15]


PACK = pack_folder()


def catalogue():
    """(display name, author, description) of the 27 entries, as glyphs."""
    out = subprocess.run([PAKGEN, "--check", PACK], capture_output=True, check=True).stdout
    rows = []
    for line in out.split(b"\n")[:27]:
        name, author, desc, _ = line.split(b"|")
        rows.append(tuple("".join(glyph(b) for b in f) for f in (name, author, desc)))
    return rows


def in_field(x, y):
    return (12 <= y <= 20 and 7 <= x <= 18) or (y == 14 and 46 <= x <= 57) or (y == 15 and 46 <= x <= 69)


class Menu(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = catalogue()
        with open(os.path.join(PACK, "MENU.BIN"), "rb") as f:
            cls.image = f.read(4000)

    def window_text(self, num):
        """What rows 12 to 20 and the two info fields show with entry num selected."""
        blank = " " * 12
        rows = [self.rows[num + k][0] if 0 <= num + k < 27 else blank for k in range(-4, 5)]
        return rows, self.rows[num][1], self.rows[num][2]

    def shown(self, sc):
        rows = [sc.text(y)[7:19] for y in range(12, 21)]
        return rows, sc.text(14)[46:58], sc.text(15)[46:70]

    def shown_text(self, text):
        lines = text.split("\n")
        if len(lines) < 21:
            return None
        return [lines[y][7:19] for y in range(12, 21)], lines[14][46:58], lines[15][46:70]

    def wait_selected(self, s, num, timeout=10.0):
        """Waits, looking at the text alone (the quickest look tmux gives),
        until entry num is selected; then the whole screen, colours and all."""
        want = self.window_text(num)
        s.wait_until(lambda: self.shown_text(s.text()) == want, timeout, interval=0.001,
                     what=f"entry {num} selected")
        return s.screen()

    def assert_colours(self, sc, num):
        for y in range(12, 21):
            want = BRIGHT_WHITE if y == 16 else DARK_GREY
            for x in range(7, 19):
                c = sc.cell(x, y)
                self.assertEqual(rgb(c.bg), BLACK, f"list cell {x},{y} background")
                if c.ch != " ":
                    self.assertEqual(rgb(c.fg), want, f"list cell {x},{y} with entry {num}")
        for x, y in [(x, 14) for x in range(46, 58)] + [(x, 15) for x in range(46, 70)]:
            c = sc.cell(x, y)
            self.assertEqual(rgb(c.bg), BLACK, f"info cell {x},{y} background")
            if c.ch != " ":
                self.assertEqual(rgb(c.fg), BRIGHT_WHITE, f"info cell {x},{y}")

    def assert_image_elsewhere(self, sc):
        for y in range(25):
            for x in range(80):
                if in_field(x, y):
                    continue
                ch, attr = self.image[(y * 80 + x) * 2], self.image[(y * 80 + x) * 2 + 1]
                c = sc.cell(x, y)
                self.assertEqual(rgb(c.bg), PC_RGB[(attr >> 4) & 7], f"menu cell {x},{y} background")
                if attr & 0x80:
                    continue  # blinking: lit or hidden, as the phase has it
                self.assertEqual(c.ch, glyph(ch), f"menu cell {x},{y}")
                if c.ch != " ":
                    self.assertEqual(rgb(c.fg), PC_RGB[attr & 15], f"menu cell {x},{y} colour")

    def test_menu_walk_and_esc(self):
        with Shell(cwd=PACK, env={"COLORTERM": "truecolor"}) as s:
            s.launch([PAKSHOW])
            sc = self.wait_selected(s, 0, timeout=10)
            first_frame = time.monotonic() - s.launched
            self.assert_colours(sc, 0)
            self.assert_image_elsewhere(sc)

            # (tmux key, selection after it)
            walk = [("Down", 1), ("Down", 2), ("Down", 3), ("Down", 4), ("End", 26), ("Up", 25),
                    ("Up", 24), ("Up", 23), ("PageUp", 14), ("PageDown", 23), ("PageDown", 26),
                    ("Home", 0), ("Up", 0), ("PageDown", 9), ("P", 10), ("p", 10), ("Down", 11),
                    ("O", 26), ("I", 17), ("H", 16), ("G", 0), ("Q", 9), ("PageUp", 0)]
            key_times = []  # (at the soonest, as seen) from the key to the list redrawn
            for key, num in walk:
                before = self.shown_text(s.text())
                t0 = time.monotonic()
                s.send_keys(key)
                if before == self.window_text(num):
                    # Nothing to see change: give the key time to act wrongly.
                    time.sleep(0.1)
                    sc = self.wait_selected(s, num)
                else:
                    want = self.window_text(num)
                    soonest, seen = s.wait_span(lambda: self.shown_text(s.text()) == want, 10,
                                                interval=0.001, what=f"entry {num} selected")
                    key_times.append((soonest - t0, seen - t0))
                    sc = s.screen()
                self.assert_colours(sc, num)
            self.assert_image_elsewhere(s.screen())
            t0 = time.monotonic()
            for _ in range(10):
                self.shown_text(s.text())
            capture = (time.monotonic() - t0) / 10

            s.send_keys("Escape")
            s.assert_restored(0)
            # Back on the main screen, which holds nothing of the menu.
            self.assertIsNone(s.screen().find(self.rows[0][0]))

            seen_after = [seen for _, seen in key_times]
            median = statistics.median(seen_after)
            print(f"\nmenu in tmux: first full menu frame {first_frame * 1000:.0f} ms after start; "
                  f"key to redrawn list: median {median * 1000:.1f} ms, max {max(seen_after) * 1000:.1f} ms "
                  f"over {len(key_times)} keys; one look at the screen (capture-pane) takes "
                  f"{capture * 1000:.1f} ms of each",
                  file=sys.stderr)
            # The feel of the PC: a key shows at once, the menu without a wait.
            self.assertLess(first_frame, 3.0)
            # (Each look at the pane may take long on a busy machine: the key
            # is slow only if the list was not redrawn before the last look
            # that missed it began.)
            self.assertLess(statistics.median(soonest for soonest, _ in key_times), 0.25)


if __name__ == "__main__":
    require(PAKSHOW, PAKGEN)
    unittest.main()
