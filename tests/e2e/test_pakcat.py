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
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell, xterm256_rgb  # noqa: E402
from common import PAKCAT, PACK, PC_RGB, glyph, pakcat_cells, require  # noqa: E402

# A piece of every colour with bold and blink, and the glyph chart.
PIECES = ["PALETTE.ANS", "CP437.ANS"]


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


class PakcatInTmux(unittest.TestCase):
    def test_pieces_show_their_glyphs_and_colours(self):
        for piece in PIECES:
            maxy, grid = pakcat_cells(piece, cwd=PACK)
            for name, env, colour_ok in TERMINALS:
                with self.subTest(piece=piece, terminal=name):
                    # Room below the picture for the shell's lines after it;
                    # its answer there also says all of pakcat's output is in.
                    with Shell(width=80, height=maxy + 5, env=env, cwd=PACK) as s:
                        s.launch([PAKCAT, "--dos", piece])
                        s.assert_restored(0)
                        screen = s.screen()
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


class ArtInTmux(unittest.TestCase):
    """The art reading printed in a real terminal: bright backgrounds for bit
    7 where SAUCE says iCE, in true colour and as 100-107 in sixteen colours,
    and a file's 24-bit colours in true colour."""

    def test_ice_and_24_bit_colours(self):
        record = (b"SAUCE00" + bytes(35 + 20 + 20) + b"20261225" + struct.pack("<IBBHHHHBB", 9, 1, 1, 80, 1, 0, 0, 0, 1)
                  + b"IBM VGA".ljust(22, b"\0"))
        ice = b"\x1b[5;47;34mA\x1b[5;41mB\x1a" + record
        pablo = b"\x1b[1;18;52;86t\x1b[0;200;100;50tC"
        with tempfile.TemporaryDirectory() as tmp:
            for name, data in (("ICE.ANS", ice), ("RGB.ANS", pablo)):
                with open(os.path.join(tmp, name), "wb") as f:
                    f.write(data)
            cases = [
                ("ICE.ANS", {"COLORTERM": "truecolor"}, [("A", (0xFF, 0xFF, 0xFF)), ("B", (0xFF, 0x55, 0x55))]),
                ("ICE.ANS", {"COLORTERM": None, "PAKSHOW_COLOR": "16"}, [("A", 15), ("B", 9)]),
                ("RGB.ANS", {"COLORTERM": "truecolor"}, [("C", (200, 100, 50))]),
            ]
            for name, env, want in cases:
                with self.subTest(name=name, env=env):
                    with Shell(width=80, height=6, env=env, cwd=tmp) as s:
                        s.launch([PAKCAT, name])
                        s.assert_restored(0)
                        screen = s.screen()
                    for x, (ch, bg) in enumerate(want):
                        c = screen.cell(x, 0)
                        self.assertEqual((c.ch, c.bg, c.blink), (ch, bg, False), "column %d" % x)
                    if name == "RGB.ANS":
                        self.assertEqual(screen.cell(0, 0).fg, (18, 52, 86))


if __name__ == "__main__":
    require(PAKCAT)
    unittest.main()
