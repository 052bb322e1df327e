#!/usr/bin/env python3
"""pakshow inside GNU screen, itself in a tmux pane, with COLORTERM=truecolor
inherited from outside as a desktop hands it on. screen 4 drops 24-bit
colour, so pakshow must not send it there: the menu's colours arrive as
palette colours, and the unselected entries' dark grey as the bright code
for black (90), never as bold black, which terminals that do not brighten
bold show black on black. Then the keys, and Esc back to screen's shell.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session  # noqa: E402
from common import PACK, PAKSHOW, installed, require  # noqa: E402

SCREEN = installed("screen", "screen")


class InsideScreen(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="pakshow-screen-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        # screen's sockets in a folder of our own, and a session name that
        # is ours alone, so that whatever happens it can be ended.
        self.sockets = os.path.join(self.dir, "sockets")
        os.mkdir(self.sockets, 0o700)
        self.name = "pakshow-" + uuid.uuid4().hex[:8]
        env = {"COLORTERM": "truecolor", "SCREENDIR": self.sockets, "SCREENRC": "/dev/null"}
        self.s = Session([SCREEN, "-q", "-S", self.name], env=env, cwd=PACK)
        self.s.start(self)
        self.addCleanup(self.quit_screen)

    def quit_screen(self):
        subprocess.run([SCREEN, "-S", self.name, "-X", "quit"], env=dict(os.environ, SCREENDIR=self.sockets),
                       capture_output=True, timeout=10)

    def shell_says(self, command, answer):
        self.s.send_text(command)
        self.s.send_keys("Enter")
        self.s.wait_until(lambda: answer in self.s.text(), timeout=10, what=answer)

    def test_palette_colours_and_bright_grey_through_screen(self):
        self.shell_says('echo "in screen: $TERM, ${STY:+STY}, $COLORTERM"', "in screen: screen")
        self.shell_says("clear; %s; echo pakshow ended $?" % PAKSHOW, "LANTERN .NFO")
        sc = self.s.screen()
        # The list: the selected entry bright white, the others dark grey.
        for y, want in [(16, (15, False)), (15, (8, False)), (17, (8, False))]:
            for x in range(7, 19):
                c = sc.cell(x, y)
                if c.ch != " ":
                    self.assertEqual((c.fg, c.bold), want, f"list cell {x},{y} {c}")
        # Nowhere a 24-bit colour, and nothing left in the default colours.
        for y in range(25):
            for x in range(80):
                c = sc.cell(x, y)
                self.assertIsInstance(c.bg, int, f"cell {x},{y} {c}")
                if c.ch != " ":
                    self.assertIsInstance(c.fg, int, f"cell {x},{y} {c}")
        self.s.send_keys("Down")
        self.s.wait_until(lambda: self.s.text().split("\n")[16][7:19] == "LANTERN .NFO",
                          what="the next entry selected")
        self.s.send_keys("Escape")
        self.s.wait_until(lambda: "pakshow ended 0" in self.s.text(), what="pakshow to end")
        self.s.send_text("exit")
        self.s.send_keys("Enter")
        self.s.wait_until(self.s.pane_dead, what="screen to end")


if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main(verbosity=2)
