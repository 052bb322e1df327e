#!/usr/bin/env python3
"""pakcat in a real terminal (tmux): demo pieces printed with colours the
terminal can show, read back from the pane cell by cell and held against the
cell dump pakcat makes of the same file.

Glyphs are checked against code page 437 as Python knows it, with the
pictures of the control codes, which Python's codec does not have.

Run with PAKSHOW_BUILD naming the build folder and PAKSHOW_SOURCE the
source folder.
"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, xterm256_rgb  # noqa: E402
from common import PAKCAT, PACK, PC_RGB, glyph  # noqa: E402

# A piece of every colour with bold and blink, and the glyph chart.
PIECES = ["PALETTE.ANS", "CP437.ANS"]


def cell_dump(piece):
    r = subprocess.run([PAKCAT, "--cells", piece], cwd=PACK, capture_output=True, timeout=20)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.decode("ascii").splitlines()
    maxy = int(lines[0].split()[1])
    return maxy, [[(int(line[i:i + 2], 16), int(line[i + 2:i + 4], 16)) for i in range(0, 320, 4)]
                  for line in lines[1:maxy + 2]]


def exact(shown, want):
    return shown == want


def nearest_fixed(shown, want):
    # a 256-colour index of the cube or the grey ramp, within a few steps
    return (isinstance(shown, int) and shown >= 16
            and all(abs(a - b) <= 12 for a, b in zip(xterm256_rgb(shown), want)))


# The environment pakcat finds in the pane, and how its colours must look.
TERMINALS = [
    ("truecolor", {"COLORTERM": "truecolor"}, exact),
    ("256 colours", {"COLORTERM": None}, nearest_fixed),
]


@unittest.skipUnless(os.access(PAKCAT, os.X_OK), "pakcat is not built in PAKSHOW_BUILD")
class PakcatInTmux(unittest.TestCase):
    def test_pieces_show_their_glyphs_and_colours(self):
        for piece in PIECES:
            maxy, grid = cell_dump(piece)
            for name, env, colour_ok in TERMINALS:
                with self.subTest(piece=piece, terminal=name):
                    # tmux can drop the last output of a pane whose program
                    # ends at once, so a shell stays in the pane and says
                    # when pakcat has ended, on the line below the picture
                    command = ["sh", "-c", '"$0" "$1"; echo "pakcat ended: $?"; exec sleep 60',
                               os.path.abspath(PAKCAT), piece]
                    with Session(command, width=80, height=maxy + 3, env=env, cwd=PACK) as s:
                        s.wait_for_text("pakcat ended: ")
                        screen = s.screen()
                    self.assertEqual(screen.text(maxy + 1).rstrip(), "pakcat ended: 0")
                    for y in range(maxy + 1):
                        self.assertEqual(screen.text(y), "".join(glyph(ch) for _, ch in grid[y]),
                                         "line %d" % y)
                        for x in range(80):
                            attr = grid[y][x][0]
                            c = screen.cell(x, y)
                            where = "line %d column %d, attribute %02X" % (y, x, attr)
                            self.assertTrue(colour_ok(c.fg, PC_RGB[attr & 15]), "fg %s at %s" % (c.fg, where))
                            self.assertTrue(colour_ok(c.bg, PC_RGB[(attr >> 4) & 7]), "bg %s at %s" % (c.bg, where))
                            self.assertEqual(c.blink, attr >= 0x80, where)


if __name__ == "__main__":
    unittest.main()
