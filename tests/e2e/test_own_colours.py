#!/usr/bin/env python3
"""Art whose cells name 24-bit colours of their own (TundraDraw, PabloDraw's
sequences in ANSI) in a real terminal (tmux) that has true colour: `pakshow
FILE` and a made list's viewer show every cell in the file's own colours,
cells without them in the PC's, and the made list's menu comes back exactly
as it was.

Run with PAKSHOW_BUILD naming the build folder.
"""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell, rgb  # noqa: E402
from common import PAKSHOW, PC_RGB, glyph, require, visible  # noqa: E402

TRUE_COLOUR = {"COLORTERM": "truecolor"}
LINES = 4


def own_fg(x, y):
    return (1 + x * 3, 2 + y * 50, 3)


def own_bg(x, y):
    return (200 - y * 40, 1 + x, 7)


def tundra():
    """Every cell a letter in a foreground and background of its own: the
    file's bytes and the (character, foreground, background) it shows."""
    data = b"\x18TUNDRA24"
    grid = []
    for y in range(LINES):
        row = []
        for x in range(80):
            ch = ord("A") + (x + y) % 26
            data += bytes([6, ch, 0, *own_fg(x, y), 0, *own_bg(x, y)])
            row.append((ch, own_fg(x, y), own_bg(x, y)))
        grid.append(row)
    return data, grid


def pablo():
    """Runs of ten: every other one in PabloDraw's colours (foreground by
    ESC[1;R;G;Bt, background by ESC[0;R;G;Bt), the rest light grey on blue
    in the sixteen alone; a full line wraps to the next."""
    data = b""
    grid = []
    for y in range(LINES):
        row = []
        for run in range(8):
            x = run * 10
            if (run + y) % 2 == 0:
                data += b"\x1b[1;%d;%d;%dt\x1b[0;%d;%d;%dt" % (*own_fg(x, y), *own_bg(x, y))
                colours = (own_fg(x, y), own_bg(x, y))
            else:
                data += b"\x1b[0;37;44m"
                colours = (PC_RGB[7], PC_RGB[1])
            for k in range(10):
                ch = ord("a") + (x + k + y) % 26
                data += bytes([ch])
                row.append((ch, *colours))
        grid.append(row)
    return data + b"\x1b[0m", grid


CASES = [("OWN.TND", *tundra()), ("PABLO.ANS", *pablo())]


def differences(screen, grid):
    """The cells of the screen's top rows that do not show the grid."""
    bad = []
    for y, row in enumerate(grid):
        for x, (ch, fg, bg) in enumerate(row):
            c = screen.cell(x, y)
            got = (c.ch, rgb(c.fg), rgb(c.bg))
            if got != (glyph(ch), fg, bg):
                bad.append(f"({x},{y}) {got} for {(glyph(ch), fg, bg)}")
    return bad


class OwnColours(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pakshow-own-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        for name, data, _ in CASES:
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(data)

    def wait_shows(self, s, name, grid):
        last = []

        def shown():
            last[:] = differences(s.screen(), grid)
            return not last

        try:
            s.wait_until(shown, timeout=10, what=name)
        except AssertionError:
            self.fail(f"{name}: {len(last)} cells differ: {last[:4]}")

    def test_pakshow_file(self):
        for name, _, grid in CASES:
            with self.subTest(name), Shell(cwd=self.dir, env=TRUE_COLOUR) as s:
                s.launch([PAKSHOW, name])
                self.wait_shows(s, name, grid)
                s.send_keys("q")
                s.assert_restored(0)

    def test_made_list(self):
        with Shell(cwd=self.dir, env=TRUE_COLOUR) as s:
            s.launch([PAKSHOW, "--pack", "."])
            # The list is in name order, as the cases are.
            for n, (name, _, grid) in enumerate(CASES):
                if n > 0:
                    s.send_keys("Down")
                s.wait_until(lambda: s.text().split("\n")[16][7:19].replace(" ", "") == name,
                             timeout=10, what=f"the menu with {name} selected")
                menu = visible(s.screen())
                s.send_keys("Enter")
                self.wait_shows(s, name, grid)
                s.send_keys("Escape")
                s.wait_until(lambda: visible(s.screen()) == menu, what=f"the menu as it was after {name}")
            s.send_keys("Escape")
            s.assert_restored(0)

if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main()
