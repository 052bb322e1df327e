#!/usr/bin/env python3
"""--baud: a file drawn as its bytes would arrive over a serial line, ten
bits a byte. A 2,000-byte file at 9600 bits a second is half drawn at about
one second and whole at about 2.1; an animation made of cursor moves is
seen in its middle state; any key draws the rest at once. In the pack's own
menu it paces the loading alone, and the display then goes on as ever.

Run with PAKSHOW_BUILD naming the build folder.
"""
import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell, apart, first_held, timed_read  # noqa: E402
from common import PAKCAT, PAKSHOW, PACK, catalogue, require  # noqa: E402

LINES = 25


def twenty_five_lines():
    """2,000 bytes: 25 lines of 78 characters and CR LF, each line's
    characters its letter, so the lines drawn can be counted."""
    data = b"".join(bytes([ord("A") + n]) * 78 + b"\r\n" for n in range(LINES))
    assert len(data) == 2000
    return data


def animation():
    """Three frames at the top left, each over the last, with two seconds
    of bytes that draw nothing between them at 2400 bits a second."""
    pause = b"\x1b[s\x1b[u" * 80  # 480 bytes
    return (b"\x1b[2J\x1b[1;1HFRAME ONE  " + pause + b"\x1b[1;1HFRAME TWO  " + pause +
            b"\x1b[1;1HFRAME THREE")


def letters_drawn(rows):
    """How many of the 2,000-byte file's characters the screen shows."""
    return sum(1 for row in rows[:LINES] for ch in row if "A" <= ch <= "Y")


class Baud(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        # A copy of the pack whose first entry is our file.
        self.pack = os.path.join(self.tmp.name, "pack")
        shutil.copytree(PACK, self.pack)
        self.first = os.path.join(self.pack, catalogue()[0][1])

    def reads_until(self, s, done, seconds):
        """Timed reads of the pane's rows until done(rows) has held for two
        reads running, or for seconds at most."""
        reads = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            reads.append(timed_read(lambda: s.text().split("\n")))
            if len(reads) > 1 and done(reads[-1][2]) and done(reads[-2][2]):
                break
            time.sleep(0.01)
        return reads

    def assert_paced(self, reads, since, total, done=None):
        """960 bytes a second: a byte is a character but for the 50 of the
        line ends, so half the characters are there at about 1.04 s after
        the first and all of them (or done, the sign of the end) at about
        2.08 s. Each moment is known only between the reads around it, and a
        read through tmux may take long on a busy machine; the pacing is
        wrong only when no moment in those spans fits."""
        done = done or (lambda rows: letters_drawn(rows) >= total)
        first = first_held(reads, lambda rows: letters_drawn(rows) > 0, since)
        half = first_held(reads, lambda rows: letters_drawn(rows) >= total / 2, since)
        whole = first_held(reads, done, since)
        shown = [(round(b - since, 2), round(e - since, 2), letters_drawn(rows)) for b, e, rows in reads]
        self.assertIsNotNone(whole, "never drawn whole: %r" % shown)
        for what, span, low, high in (("half", apart(first, half), 0.8, 1.5),
                                      ("whole", apart(first, whole), 1.85, 2.7)):
            least, most = span
            self.assertTrue(most > low and least < high,
                            "%s drawn %.2f..%.2f s after the first character, not in %.2f..%.2f: %r"
                            % (what, least, most, low, high, shown))

    def assert_key_draws_the_rest(self, s):
        """The animation's middle frame is seen; a key then brings the last
        sooner than its bytes would: two seconds after the middle one."""
        reads = []
        since = time.monotonic()
        while not reads or "FRAME TWO" not in reads[-1][2]:
            self.assertLess(time.monotonic() - since, 20, "the middle frame never seen")
            reads.append(timed_read(s.text))
            time.sleep(0.01)
        self.assertTrue(any("FRAME ONE" in text for _, _, text in reads), "the first frame never seen")
        two = first_held(reads, lambda text: "FRAME TWO" in text, since)
        s.send_keys("x")
        s.wait_for_text("FRAME THREE", timeout=10)
        self.assertLess(time.monotonic() - two[0], 2.0, "the key did not draw the rest")

    def test_a_file_drawn_as_it_arrives_then_our_viewer(self):
        path = os.path.join(self.tmp.name, "LINES.ANS")
        with open(path, "wb") as f:
            f.write(twenty_five_lines())
        s = Shell(cwd=self.tmp.name)
        s.start(self)
        s.launch([PAKSHOW, "--baud=9600", "LINES.ANS"])
        # Half the characters at about 1.04 s; the viewer (its status line
        # naming the file) once the last byte is in, at about 2.08 s.
        reads = self.reads_until(s, lambda rows: "LINES.ANS | lines" in rows[24], 10)
        self.assert_paced(reads, s.launched, 25 * 78, lambda rows: "LINES.ANS | lines" in rows[24])
        s.send_keys("q")
        s.assert_restored(0)

    def test_an_animation_in_a_file_plays(self):
        path = os.path.join(self.tmp.name, "ANIM.ANS")
        with open(path, "wb") as f:
            f.write(animation())
        s = Shell(cwd=self.tmp.name)
        s.start(self)
        s.launch([PAKSHOW, "--baud", "2400", "ANIM.ANS"])
        self.assert_key_draws_the_rest(s)
        s.send_keys("Escape")
        s.assert_restored(0)

    def test_pakcat_on_a_terminal_prints_as_the_bytes_arrive(self):
        path = os.path.join(self.tmp.name, "LINES.ANS")
        data = b"".join(bytes([ord("A") + n]) * 38 + b"\r\n" for n in range(20))  # 800 bytes
        with open(path, "wb") as f:
            f.write(data)
        s = Shell(cwd=self.tmp.name)
        s.start(self)
        # All 800 at once first, then the same at 9600: 0.83 s.
        s.launch([PAKCAT, "--color=none", "LINES.ANS"])
        s.wait_ended()
        whole = s.text().split("\n")[:20]
        self.assertEqual(letters_drawn(whole), 20 * 38)
        s.launch([PAKCAT, "--color=none", "--baud=9600", "LINES.ANS"])
        # launch is back once the program runs: it began between the two.
        began = (s.launched, time.monotonic())
        reads = []
        while time.monotonic() - began[1] < 10:
            reads.append(timed_read(lambda: (s.ended(), letters_drawn(s.text().split("\n")))))
            if reads[-1][2][0]:
                break
            time.sleep(0.01)
        self.assertTrue(any(0 < n < 20 * 38 * 0.8 for _, _, (_, n) in reads), "never seen half printed")
        self.assertTrue(reads[-1][2][0], "never ended")
        least, most = apart(began, first_held(reads, lambda read: read[0], began[0]))
        self.assertTrue(most > 0.7 and least < 1.6,
                        "ended between %.2f s and %.2f s after it began, not in 0.70..1.60" % (least, most))
        self.assertEqual(s.text().split("\n")[:20], whole)

    def test_the_pack_s_own_menu_paces_the_load_then_displays(self):
        with open(self.first, "wb") as f:
            f.write(twenty_five_lines())
        s = Shell(cwd=self.pack)
        s.start(self)
        s.launch([PAKSHOW, "--baud", "9600"])
        s.wait_for_text("LANTERN")
        since = time.monotonic()
        s.send_keys("Enter")
        reads = self.reads_until(s, lambda rows: letters_drawn(rows) >= 25 * 78, 10)
        self.assert_paced(reads, since, 25 * 78)
        # The display as ever: any key back to the menu.
        s.send_keys("x")
        s.wait_for_text("LANTERN")
        s.send_keys("Escape")
        s.assert_restored(0)

    def test_an_animation_plays_and_a_key_draws_the_rest(self):
        with open(self.first, "wb") as f:
            f.write(animation())
        s = Shell(cwd=self.pack, env={"PAKSHOW_BAUD": "2400"})
        s.start(self)
        s.launch([PAKSHOW])
        s.wait_for_text("LANTERN")
        s.send_keys("Enter")
        # Midway: the key ends the wait for the rest.
        self.assert_key_draws_the_rest(s)
        s.send_keys("Escape")
        s.wait_for_text("LANTERN")
        s.send_keys("Escape")
        s.assert_restored(0)


if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main()
