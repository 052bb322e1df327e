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
from tmuxlib import Shell  # noqa: E402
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

    def drawing_times(self, s, total, seconds):
        """(seconds since the first character was drawn, characters drawn),
        sampled as fast as the pane can be read."""
        seen = []
        t0 = None
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            n = letters_drawn(s.text().split("\n"))
            now = time.monotonic()
            if n > 0 and t0 is None:
                t0 = now
            if t0 is not None:
                seen.append((now - t0, n))
                if n >= total and len(seen) > 1 and seen[-2][1] >= total:
                    break
            time.sleep(0.01)
        return seen

    def assert_paced(self, seen, total):
        # 960 bytes a second: a byte is a character but for the 50 of the
        # line ends, so half the characters are there at about 1.04 s and
        # all of them at about 2.08 s.
        half = next(t for t, n in seen if n >= total / 2)
        whole = next(t for t, n in seen if n >= total)
        # (Room for a machine busy with other tests: the screen is read
        # through tmux.)
        self.assertGreater(half, 0.8, seen)
        self.assertLess(half, 1.5, seen)
        self.assertGreater(whole, 1.85, seen)
        self.assertLess(whole, 2.7, seen)

    def test_a_file_drawn_as_it_arrives_then_our_viewer(self):
        path = os.path.join(self.tmp.name, "LINES.ANS")
        with open(path, "wb") as f:
            f.write(twenty_five_lines())
        s = Shell(cwd=self.tmp.name)
        s.start(self)
        s.launch([PAKSHOW, "--baud=9600", "LINES.ANS"])
        # Half the characters at about 1.04 s; the viewer (its status line
        # naming the file) once the last byte is in, at about 2.08 s.
        t0 = None
        half = None
        end = time.monotonic() + 5
        while time.monotonic() < end:
            rows = s.text().split("\n")
            now = time.monotonic()
            n = letters_drawn(rows)
            if t0 is None and n > 0:
                t0 = now
            if t0 is not None and half is None and n >= 25 * 78 / 2:
                half = now - t0
            if t0 is not None and "LINES.ANS | lines" in rows[24]:
                break
            time.sleep(0.01)
        whole = now - t0
        self.assertIsNotNone(half)
        self.assertGreater(half, 0.8)
        self.assertLess(half, 1.5)
        self.assertGreater(whole, 1.85)
        self.assertLess(whole, 2.7)
        s.send_keys("q")
        s.assert_restored(0)

    def test_an_animation_in_a_file_plays(self):
        path = os.path.join(self.tmp.name, "ANIM.ANS")
        with open(path, "wb") as f:
            f.write(animation())
        s = Shell(cwd=self.tmp.name)
        s.start(self)
        s.launch([PAKSHOW, "--baud", "2400", "ANIM.ANS"])
        s.wait_for_text("FRAME ONE", timeout=3)
        s.wait_for_text("FRAME TWO", timeout=4)
        s.send_keys("x")
        s.wait_for_text("FRAME THREE", timeout=1.5)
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
        t0 = time.monotonic()
        partial = False
        while not s.ended() and time.monotonic() - t0 < 5:
            n = letters_drawn(s.text().split("\n"))
            partial = partial or 0 < n < 20 * 38 * 0.8
            time.sleep(0.01)
        took = time.monotonic() - t0
        self.assertTrue(partial, "never seen half printed")
        self.assertGreater(took, 0.7)
        self.assertLess(took, 1.6)
        self.assertEqual(s.text().split("\n")[:20], whole)

    def test_the_pack_s_own_menu_paces_the_load_then_displays(self):
        with open(self.first, "wb") as f:
            f.write(twenty_five_lines())
        s = Shell(cwd=self.pack)
        s.start(self)
        s.launch([PAKSHOW, "--baud", "9600"])
        s.wait_for_text("LANTERN")
        s.send_keys("Enter")
        seen = self.drawing_times(s, 25 * 78, 4)
        self.assert_paced(seen, 25 * 78)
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
        s.wait_for_text("FRAME ONE", timeout=3)
        s.wait_for_text("FRAME TWO", timeout=4)
        # Midway: the key ends the wait for the rest.
        s.send_keys("x")
        s.wait_for_text("FRAME THREE", timeout=1.5)
        s.send_keys("Escape")
        s.wait_for_text("LANTERN")
        s.send_keys("Escape")
        s.assert_restored(0)


if __name__ == "__main__":
    require(PAKSHOW)
    unittest.main()
