#!/usr/bin/env python3
"""TERM values terminfo may not know. The names of xterm-compatible
emulators that ssh carries to machines without their entries run, in tmux,
with xterm's capabilities and true colour, and say nothing; a name terminfo
does know is taken from terminfo, xterm-like or not; any other unknown name
is refused with one line that says what to try, and the terminal is not
touched.

Machines differ in which entries they have, so the tests look terminfo up
in a folder of their own first (TERMINFO_DIRS), holding a made-up entry for
foot with 8 colours, and ask the same terminfo which names it knows.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell  # noqa: E402
from common import PACK, PAKSHOW, PC_RGB, installed, require  # noqa: E402

INFOCMP = installed("infocmp", "ncurses-bin")
TIC = installed("tic", "ncurses-bin")

XTERM_LIKE = ["xterm-kitty", "xterm-ghostty", "foot", "alacritty", "wezterm", "contour", "xterm-no-such-one"]


class TerminalTypes(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="pakshow-terminfo-")
        cls.home = os.path.join(cls.tmp, "home")
        cls.dirs = os.path.join(cls.tmp, "terminfo")
        os.makedirs(cls.home)
        source = subprocess.run([INFOCMP, "-x", "xterm-256color"], capture_output=True, text=True,
                                check=True).stdout
        lines = [line for line in source.split("\n") if line and not line.startswith("#")]
        lines[0] = "foot|made up for this test,"
        entry = "\n".join(lines).replace("colors#256", "colors#8").replace("colors#0x100", "colors#8")
        subprocess.run([TIC, "-x", "-o", cls.dirs, "-"], input=entry, text=True, check=True,
                       capture_output=True)
        cls.env = {"TERMINFO_DIRS": cls.dirs, "TERMINFO": None, "HOME": cls.home, "COLORTERM": None}

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def known(self, term):
        env = dict(os.environ, TERMINFO_DIRS=self.dirs, HOME=self.home)
        env.pop("TERMINFO", None)
        return subprocess.run([INFOCMP, term], env=env, capture_output=True).returncode == 0

    def test_xterm_like_names_run_and_say_nothing(self):
        err = os.path.join(self.tmp, "err")
        with Shell(cwd=PACK, env=self.env) as s:
            for term in XTERM_LIKE:
                with self.subTest(term):
                    s.launch(["sh", "-c", 'TERM="$1" exec "$2" 2>"$3"', "-", term, PAKSHOW, err])
                    # The selected entry, in bright white: as 24-bit colour
                    # from the built-in capabilities, as bold from the
                    # made-up 8-colour entry.
                    s.wait_for_text("LANTERN .NFO", timeout=10)
                    cell = s.screen().cell(7, 16)
                    if term == "foot":
                        self.assertEqual((cell.fg, cell.bold), (7, True))
                    elif not self.known(term):
                        self.assertEqual(cell.fg, PC_RGB[15])
                    s.send_keys("Down")
                    s.wait_until(lambda: s.text().split("\n")[16][7:19] == "LANTERN .NFO",
                                 what="the next entry selected")
                    s.send_keys("Escape")
                    s.assert_restored(0)
                    with open(err, "rb") as f:
                        self.assertEqual(f.read(), b"")

    def test_other_unknown_names_are_refused_untouched(self):
        for term in ["made-up-terminal", "konsole-made-up", "xtermx", "footy"]:
            with self.subTest(term):
                primary, secondary = os.openpty()
                try:
                    before = termios.tcgetattr(secondary)
                    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8", "TERM": term,
                           "TERMINFO_DIRS": self.dirs, "HOME": self.home}
                    p = subprocess.run([PAKSHOW], cwd=PACK, env=env, stdin=secondary, stdout=secondary,
                                       stderr=subprocess.PIPE, timeout=10)
                    self.assertEqual(termios.tcgetattr(secondary), before)
                    self.assertEqual(select.select([primary], [], [], 0.1)[0], [], "the terminal was written to")
                finally:
                    os.close(primary)
                    os.close(secondary)
                self.assertEqual(p.returncode, 1)
                self.assertEqual(p.stderr.decode(),
                                 f"pakshow: terminal type '{term}' is not known here; try TERM=xterm-256color "
                                 "pakshow, or install the package ncurses-term\n")

    def test_names_of_entries_that_cannot_move_the_cursor_are_quoted(self):
        # Entries without cursor motion, named with bytes a terminal acts on:
        # (name, as the message shows it in a UTF-8 locale).
        cases = [
            (b"\x1bcnocup", "\\ecnocup"),
            (b"\xc2\x9b2Jnocup", "\\xc2\\x9b2Jnocup"),
            (b"\x07\x1b]0;title\x07nocup", "\\a\\e]0;title\\anocup"),
        ]
        with tempfile.TemporaryDirectory(prefix="pakshow-nocup-") as tmp:
            dirs = os.path.join(tmp, "terminfo")
            subprocess.run([TIC, "-o", dirs, "-"], input="nocup|made up without cursor motion,\n\tam, cols#80,\n",
                           text=True, check=True, capture_output=True)
            compiled = [os.path.join(root, f) for root, _, files in os.walk(dirs) for f in files][0]
            # Where terminfo looks for a name: a folder named by its first
            # byte, or by that byte in hex.
            hashed = os.path.basename(os.path.dirname(compiled)) != "n"
            for name, shown in cases:
                with self.subTest(shown):
                    first = b"%02x" % name[0] if hashed else name[:1]
                    folder = os.path.join(os.fsencode(dirs), first)
                    os.makedirs(folder, exist_ok=True)
                    shutil.copy(compiled, os.path.join(folder, name))
                    primary, secondary = os.openpty()
                    try:
                        env = {b"PATH": os.environ.get("PATH", "/usr/bin:/bin").encode(), b"LC_ALL": b"C.UTF-8",
                               b"TERM": name, b"TERMINFO_DIRS": os.fsencode(dirs), b"HOME": os.fsencode(self.home)}
                        p = subprocess.run([PAKSHOW], cwd=PACK, env=env, stdin=secondary, stdout=secondary,
                                           stderr=subprocess.PIPE, timeout=10)
                        self.assertEqual(select.select([primary], [], [], 0.1)[0], [], "the terminal was written to")
                    finally:
                        os.close(primary)
                        os.close(secondary)
                    self.assertEqual(p.returncode, 1)
                    self.assertEqual(p.stderr.decode(), f"pakshow: terminal type '{shown}' cannot move the cursor\n")


if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main(verbosity=2)
