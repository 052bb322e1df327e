#!/usr/bin/env python3
"""pakshow's command line: one table of the ways it is given, each run with
its standard input and output a pseudo-terminal that must be left untouched
(not a byte written to it, its modes as they were) whenever pakshow ends
without showing anything; and `pakshow FILE FILE...` in tmux, each file
shown in turn, Enter, n and Right going on, p and Backspace back, Esc and q
ending.

Run with PAKSHOW_BUILD naming the build folder.
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Session, rgb  # noqa: E402
from common import PAKSHOW, PC_RGB  # noqa: E402

HINT = b"Try 'pakshow --help' for more information.\n"


def run_on_pty(args, cwd):
    """pakshow with stdin and stdout a pty and stderr a pipe: its status, its
    stdout (read off the pty), its stderr, and whether the pty's modes were
    left as they were."""
    primary, secondary = os.openpty()
    try:
        before = termios.tcgetattr(secondary)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
               "TERM": "xterm-256color"}
        r = subprocess.run([PAKSHOW] + args, cwd=cwd, env=env, stdin=secondary, stdout=secondary,
                           stderr=subprocess.PIPE, timeout=20)
        after = termios.tcgetattr(secondary)
        out = b""
        while select.select([primary], [], [], 0.05)[0]:
            chunk = os.read(primary, 65536)
            if not chunk:
                break
            out += chunk
        return r.returncode, out, r.stderr, before == after
    finally:
        os.close(primary)
        os.close(secondary)


@unittest.skipUnless(os.access(PAKSHOW, os.X_OK), "pakshow is not built in PAKSHOW_BUILD")
class CommandLine(unittest.TestCase):
    def test_table(self):
        with tempfile.TemporaryDirectory() as cwd:
            os.mkdir(os.path.join(cwd, "FOLDER.ANS"))
            bad = lambda line: (2, b"", b"pakshow: " + line + b"\n" + HINT)  # noqa: E731
            cases = [
                # (arguments, (status, on the terminal, stderr); None: not looked at)
                (["--bogus"], bad(b"unknown option '--bogus'")),
                (["-x"], bad(b"unknown option '-x'")),
                (["--color"], bad(b"--color needs a value: --color=MODE")),
                (["--glyphs"], bad(b"--glyphs needs a value: --glyphs=SET")),
                (["--help=all"], bad(b"--help takes no value")),
                (["--color=rainbow"],
                 bad(b"unknown value 'rainbow' for --color (auto, truecolor, 256, 16, 8, none)")),
                (["--colour", "always"],
                 bad(b"unknown value 'always' for --color (auto, truecolor, 256, 16, 8, none)")),
                (["--glyphs=latin1", "CAT.ANS"],
                 bad(b"unknown value 'latin1' for --glyphs (auto, utf8, ascii)")),
                (["--gl", "x"], bad(b"unknown value 'x' for --glyphs (auto, utf8, ascii)")),
                (["--pa"], bad(b"--pack needs a value: --pack=PACK")),
                (["--colors=8"], bad(b"unknown option '--colors=8'")),
                (["--ver"], (0, b"pakshow 1.0\r\n", b"")),
                # the value as the next word, the alias and prefixes: read, then the file named
                (["--color", "16", "NOPE.ANS"], (1, b"", b"pakshow: NOPE.ANS: No such file or directory\n")),
                (["NOPE.ANS", "--colour", "8", "--gly", "ascii"],
                 (1, b"", b"pakshow: NOPE.ANS: No such file or directory\n")),
                (["--col=none", "--", "--pack"],
                 (1, b"", b"pakshow: --pack: No such file or directory\n")),
                (["CAT.ANS", "--bogus"], bad(b"unknown option '--bogus'")),
                (["--version"], (0, b"pakshow 1.0\r\n", b"")),
                (["--help"], (0, None, b"")),
                (["-h", "--bogus"], (0, None, b"")),
                # files that cannot be opened: named once, the terminal never taken
                (["NOPE.ANS"], (1, b"", b"pakshow: NOPE.ANS: No such file or directory\n")),
                (["FOLDER.ANS", "NOPE.ANS"],
                 (1, b"", b"pakshow: FOLDER.ANS: Is a directory\n"
                          b"pakshow: NOPE.ANS: No such file or directory\n")),
                (["--", "--bogus"], (1, b"", b"pakshow: --bogus: No such file or directory\n")),
                (["--color=8", "--glyphs=ascii", "NOPE.ANS"],
                 (1, b"", b"pakshow: NOPE.ANS: No such file or directory\n")),
                # a pack folder that cannot be shown: pakgen's messages, status 2
                (["--pack"], bad(b"--pack needs a value: --pack=PACK")),
                (["--pack="], bad(b"unknown value '' for --pack (a folder or archive)")),
                (["--pack", "FOLDER.ANS", "CAT.ANS"], bad(b"--pack and FILE do not go together")),
                (["--pack=NOWHERE"], (2, b"", b"NOWHERE: error: no such pack folder\n")),
                (["--pack", "FOLDER.ANS"],
                 (2, b"", b"FOLDER.ANS: error: no CATALOG.TXT and no art files to list "
                          b"(.ANS .ASC .NFO .DIZ .TXT .ICE .XB .BIN .ADF .IDF .TND .PCB)\n")),
            ]
            for args, (status, shown, stderr) in cases:
                with self.subTest(args=args):
                    got_status, got_shown, got_stderr, modes_kept = run_on_pty(args, cwd)
                    self.assertEqual(got_status, status, got_stderr)
                    self.assertEqual(got_stderr, stderr)
                    if shown is not None:
                        self.assertEqual(got_shown, shown)
                    self.assertTrue(modes_kept, "the terminal's modes were changed")

    def test_help_lists_every_option_and_key(self):
        status, shown, stderr, _ = run_on_pty(["--help"], "/")
        self.assertEqual((status, stderr), (0, b""))
        for text in [b"Usage: pakshow [OPTION]... [FILE]...", b"--color=MODE", b"--glyphs=SET",
                     b"--pack=PACK",
                     b"-h, --help", b"--version", b"Esc", b"80x25"]:
            self.assertIn(text, shown)


@unittest.skipUnless(os.access(PAKSHOW, os.X_OK), "pakshow is not built in PAKSHOW_BUILD")
class Files(unittest.TestCase):
    """Three little pictures, each saying which it is in bright yellow on
    blue at its top left; a name that cannot be opened between them."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        for name in ["ONE.ANS", "TWO.ANS", "THREE.ANS"]:
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(b"\x1b[1;33;44m" + name.split(".")[0].encode() + b"\x1b[0m\r\nrest\x1a\x1b[2J")
        self.err = os.path.join(self.dir, "err")

    def tearDown(self):
        self.tmp.cleanup()

    def start(self, *names):
        args = " ".join(names)
        return Session("%s %s 2>%s; echo status=$? >>%s" % (PAKSHOW, args, self.err, self.err),
                       cwd=self.dir, env={"COLORTERM": "truecolor"})

    def showing(self, s):
        """The picture on the screen, by the word in its top left cell."""
        screen = s.screen()
        word = screen.text(0).split(" ")[0]
        return word if word in ("ONE", "TWO", "THREE") else None

    def wait_showing(self, s, word):
        s.wait_until(lambda: self.showing(s) == word, what="the picture %s" % word)
        screen = s.screen()
        if screen.text(0).split(" ")[0] != word:
            return self.wait_showing(s, word)
        cell = screen.cell(0, 0)
        self.assertEqual(rgb(cell.fg), PC_RGB[14])
        self.assertEqual(rgb(cell.bg), PC_RGB[1])
        self.assertEqual(screen.text(1).rstrip(), "rest", "the data ends at Ctrl-Z")

    def finished(self, s):
        s.wait_until(s.pane_dead, what="pakshow to end")
        with open(self.err, "rb") as f:
            return f.read()

    def test_next_and_previous_and_the_unopened_is_named_after(self):
        with self.start("ONE.ANS", "NOPE.ANS", "TWO.ANS", "THREE.ANS") as s:
            self.wait_showing(s, "ONE")
            # Keys that move the picture or pause it stay with it.
            s.send_keys("Down", "Space", "Up", "x")
            time.sleep(0.3)
            self.wait_showing(s, "ONE")
            # Enter, n and Right (at the edge of a picture no wider than the
            # screen) go on, past the file that cannot be read; p and
            # Backspace go back.
            for key, word in (("Enter", "TWO"), ("n", "THREE"), ("p", "TWO"), ("BSpace", "ONE"),
                              ("Right", "TWO")):
                s.send_keys(key)
                self.wait_showing(s, word)
            self.assertFalse(s.flag("cursor_flag"))
            # q ends, as Esc does.
            s.send_keys("q")
            self.assertEqual(self.finished(s),
                             b"pakshow: NOPE.ANS: No such file or directory\nstatus=1\n")
            self.assertFalse(s.flag("alternate_on"), "the terminal was not given back")

    def test_enter_past_the_last_ends(self):
        with self.start("ONE.ANS", "TWO.ANS") as s:
            self.wait_showing(s, "ONE")
            s.send_keys("n")
            self.wait_showing(s, "TWO")
            s.send_keys("Enter")
            self.assertEqual(self.finished(s), b"status=0\n")

    def test_a_terabyte_file_shows_at_once_as_far_as_the_limit(self):
        # Nearly all hole; a clear just past the most data a load reads
        # (64 MiB, as the man page says; the CR is not data) would blank it.
        with open(os.path.join(self.dir, "HUGE.ANS"), "wb") as f:
            f.write(b"\x1b[1;33;44mONE\x1b[0m\r\nrest")
            f.seek((64 << 20) + 1)
            f.write(b"\x1b[2J")
            f.truncate(1 << 40)
        with self.start("HUGE.ANS", "TWO.ANS") as s:
            # A picture that tall scrolls at once: Home holds it at its top.
            s.wait_until(lambda: self.showing(s) == "ONE" or "lines " in s.text(),
                         timeout=10, what="the picture")
            s.send_keys("Home")
            self.wait_showing(s, "ONE")
            s.send_keys("Enter")
            self.wait_showing(s, "TWO")
            s.send_keys("Escape")
            self.assertEqual(self.finished(s), b"status=0\n")

    def test_esc_ends_at_once(self):
        with self.start("ONE.ANS", "TWO.ANS") as s:
            self.wait_showing(s, "ONE")
            s.send_keys("Escape")
            self.assertEqual(self.finished(s), b"status=0\n")
            self.assertNotIn("TWO", s.text())


if __name__ == "__main__":
    unittest.main()
