#!/usr/bin/env python3
"""Our viewer in a real terminal (tmux), `pakshow FILE`: a tall file of
numbered lines through every key, each step's screen against the lines a
model of the viewer says it shows; the speed keys by the times the frames
change; `i` against `pakcat --info`; Ctrl-Z then fg; and at 80x24 Down on a
one-screen picture showing its last row.

Run with PAKSHOW_BUILD naming the build folder.
"""
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell, timed_read  # noqa: E402
from common import PAKCAT, PAKSHOW, require  # noqa: E402

LABEL = re.compile(r"L(\d{3}) ")


def numbered(lines, width=80):
    """Each line its number, then = to the width."""
    return b"\r\n".join(b"\x1b[0;%dmL%03d " % (31 + n % 7, n) + b"=" * (width - 5)
                        for n in range(lines)) + b"\r\n"


def with_sauce(data, title, author, group, comments=()):
    def field(text, width):
        return text.encode("cp437").ljust(width, b"\0")[:width]
    block = b""
    if comments:
        block = b"COMNT" + b"".join(field(c, 64) for c in comments)
    record = (b"SAUCE00" + field(title, 35) + field(author, 20) + field(group, 20) + b"19940721"
              + struct.pack("<IBBHHHHBB", len(data), 1, 1, 80, 60, 0, 0, len(comments), 0x01)
              + field("IBM VGA", 22))
    return data + b"\x1a" + block + record


class Viewer(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.dir = self.tmp.name

    def put(self, name, data):
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(data)
        return name

    def start(self, *argv, height=25):
        s = Shell(height=height, cwd=self.dir)
        s.start(self)
        s.launch([PAKSHOW, *argv])
        self.s = s
        return s

    def rows(self):
        return self.s.text().split("\n")[:self.s.height]

    def lines_shown(self, rows=None):
        """The picture's line on each row, None where a row shows none."""
        out = []
        for row in rows or self.rows():
            m = LABEL.match(row)
            out.append(int(m.group(1)) if m else None)
        return out

    def wait_top(self, top, rows_seen=25):
        """The screen the model says: lines top.. on every row but the
        status line's."""
        def right():
            shown = self.lines_shown()
            want = list(range(top, top + rows_seen))
            return all(s == w or (s is None and r == rows_seen - 1)
                       for r, (s, w) in enumerate(zip(shown, want)))
        self.s.wait_until(right, what="lines %d.. on the screen" % top)

    def still_top(self):
        """The top line once the picture has stood still for a moment."""
        def steady():
            a = self.lines_shown()[0]
            time.sleep(0.15)
            b = self.lines_shown()[0]
            return (a,) if a is not None and a == b else None
        return self.s.wait_until(steady, what="a still picture")[0]

    def test_every_key_against_the_model(self):
        name = self.put("TALL.ANS", numbered(100))
        s = self.start(name)
        # It scrolls by itself, then Space holds it where it is.
        s.wait_until(lambda: (self.lines_shown()[0] or 0) >= 3, what="the scroll")
        s.send_keys("Space")
        top = self.still_top()
        time.sleep(0.3)
        self.assertEqual(self.lines_shown()[0], top, "Space did not pause")
        lowest = 100 - 25
        model = [("Down", lambda t: min(t + 1, lowest)), ("Down", lambda t: min(t + 1, lowest)),
                 ("Up", lambda t: max(t - 1, 0)), ("NPage", lambda t: min(t + 25, lowest)),
                 ("NPage", lambda t: min(t + 25, lowest)), ("NPage", lambda t: min(t + 25, lowest)),
                 ("Down", lambda t: min(t + 1, lowest)), ("PPage", lambda t: max(t - 25, 0)),
                 ("Home", lambda t: 0), ("Up", lambda t: 0), ("End", lambda t: lowest),
                 ("PPage", lambda t: lowest - 25)]
        for key, step in model:
            with self.subTest(key=key, top=top):
                s.send_keys(key)
                top = step(top)
                self.wait_top(top)
                time.sleep(0.1)
                self.assertEqual(self.lines_shown()[0], top, "a moved picture did not stay")
        # Space again: it goes on by itself from there, down (a hand move
        # left it between its ends).
        s.send_keys("Space")
        s.wait_until(lambda: (self.lines_shown()[0] or 0) > top + 3, what="the scroll going on")
        # The status line: gone after two seconds, back on ?, with the keys.
        s.wait_until(lambda: self.lines_shown()[24] is not None, timeout=4,
                     what="the status line gone")
        s.send_keys("?")
        s.wait_until(lambda: "TALL.ANS | lines " in self.rows()[24], what="the status line")
        self.assertIn("q:quit", self.rows()[24])
        s.send_keys("q")
        s.assert_restored(0)

    def frame_interval(self, seconds=1.2):
        """(least, most): the picture's time a line in ms, from the first and
        the last top lines seen in a while. A look at the pane is made at
        some moment between the times it began and ended, far apart on a
        busy machine, and n lines moved take between n - 1 and n + 1 frames."""
        changes = []
        last = None
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            began, ended, rows = timed_read(self.lines_shown)
            top = rows[0]
            if top is not None and top != last:
                changes.append((began, ended, top))
                last = top
        (b0, e0, a), (b1, e1, b) = changes[1], changes[-1]
        n = abs(b - a)
        self.assertGreater(n, 2, "the picture hardly moves: %r" % changes)
        return (b1 - e0) / (n + 1) * 1000, (e1 - b0) / (n - 1) * 1000

    def assert_frame_time(self, want, delta):
        least, most = self.frame_interval()
        self.assertTrue(most > want - delta and least < want + delta,
                        "a line every %.1f..%.1f ms, not %d ± %d" % (least, most, want, delta))

    def test_plus_and_minus_by_the_frames(self):
        name = self.put("TALL.ANS", numbered(250))
        s = self.start(name)
        s.wait_until(lambda: (self.lines_shown()[0] or 0) >= 2, what="the scroll")
        self.assert_frame_time(25, 8)
        s.send_keys("-", "-", "-")
        s.wait_until(lambda: "frame 70 ms" in self.rows()[24], what="the new frame time shown")
        self.assert_frame_time(70, 15)
        s.send_keys("+", "+", "+", "+", "+")
        s.wait_until(lambda: "frame 15 ms" in self.rows()[24], what="the new frame time shown")
        self.assert_frame_time(15, 6)
        # The notice goes after a moment.
        s.wait_until(lambda: "frame" not in self.rows()[24], timeout=3, what="the notice gone")
        s.send_keys("Escape")
        s.assert_restored(0)

    def test_i_shows_what_pakcat_info_lists(self):
        name = self.put("SIGNED.ANS", with_sauce(numbered(60), "Signed Piece", "Artist", "Crew",
                                                 ["a comment line", "and another"]))
        info = subprocess.run([PAKCAT, "--info", name], cwd=self.dir, capture_output=True,
                              text=True, env={"LC_ALL": "C.UTF-8"}, check=True).stdout.split("\n")
        s = self.start(name)
        s.wait_until(lambda: self.lines_shown()[0] is not None, what="the picture")
        s.send_keys("i")
        s.wait_until(lambda: self.rows()[1].startswith(" SIGNED.ANS:"), what="the SAUCE box")
        box = []
        for row in self.rows()[2:]:
            if not row.strip():
                break
            box.append(row[1:].rstrip())
        for field in ("title", "author", "group", "date", "width", "iCE colours", "font",
                      "letter spacing", "aspect ratio", "comments"):
            self.assertTrue(any(line.startswith("  " + field + ":") for line in box), (field, box))
        for line in box:
            self.assertIn(line, info)
        self.assertIn("    a comment line", box)
        # A key takes it away and does nothing else.
        s.send_keys("Down")
        s.wait_until(lambda: self.lines_shown()[1] is not None, what="the picture again")
        self.assertFalse(s.pane_dead())
        s.send_keys("Escape")
        s.assert_restored(0)

    def test_ctrl_z_then_fg(self):
        name = self.put("TALL.ANS", numbered(100))
        s = self.start(name)
        s.wait_until(lambda: self.lines_shown()[0] is not None, what="the picture")
        s.send_keys("Space")
        top = self.still_top()
        pid = s.program_pid()
        s.send_keys("C-z")
        s.wait_until(lambda: s.process_state(pid) == "T", what="pakshow to stop")
        s.assert_shell_has_terminal()
        s.send_text("fg")
        s.send_keys("Enter")
        self.wait_top(top)
        s.send_keys("Down")
        self.wait_top(top + 1)
        s.send_keys("q")
        s.assert_restored(0)

    def test_at_80x24_down_shows_the_last_row_of_one_screen(self):
        name = self.put("ONE.ANS", numbered(25))
        s = self.start(name, height=24)
        s.wait_until(lambda: self.lines_shown()[0] == 0, what="the picture")
        time.sleep(0.3)
        self.assertEqual(self.lines_shown()[0], 0, "a picture of one screen moved by itself")
        s.send_keys("Down")
        s.wait_until(lambda: self.lines_shown()[0] == 1, what="the picture one line up")
        s.wait_until(lambda: self.lines_shown()[23] == 24, timeout=4, what="the last row seen")
        s.send_keys("Down")
        time.sleep(0.2)
        self.assertEqual(self.lines_shown()[0], 1, "moved past its end")
        s.send_keys("Escape")
        s.assert_restored(0)


if __name__ == "__main__":
    require(PAKSHOW, PAKCAT)
    unittest.main()
