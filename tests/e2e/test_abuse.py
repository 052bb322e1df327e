#!/usr/bin/env python3
"""The real programs under abuse.

pakcat is given whatever can stand where an art file should be, and files
made to hurt the loader. pakshow runs in tmux from a copy of the demo pack
and takes a burst of keys during a scroll, resizes, signals and a suspend;
after each way out the terminal must be exactly as it was before the start.

Run with PAKSHOW_BUILD naming the build folder and PAKSHOW_SOURCE the
source folder.
"""
import fcntl
import os
import random
import shutil
import signal
import socket
import struct
import subprocess
import sys
import termios
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell  # noqa: E402
from common import PAKCAT, PAKSHOW, PACK, Viewer, blocked_in_write, parse_cells, require, visible  # noqa: E402


def random_bytes(size, seed=8):
    """Random bytes without Ctrl-Z, so the loader goes through all of them."""
    data = bytearray(random.Random(seed).randbytes(size))
    return bytes(data.replace(b"\x1a", b"\x1b"))


def stored(grid):
    """The characters stored in the picture, as text: lines joined by "|",
    each up to its last stored cell, empty lines at the end left off."""
    lines = []
    for row in grid:
        chars = [ch for _, ch in row]
        while chars and chars[-1] == 0:
            chars.pop()
        lines.append("".join(" " if c == 0 else chr(c) for c in chars))
    while lines and lines[-1] == "":
        lines.pop()
    return "|".join(lines)


def as_nobody():
    os.setgid(65534)
    os.setuid(65534)


class PakcatHostile(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        os.chmod(self.dir, 0o755)
        self.good = os.path.join(self.dir, "GOOD.ANS")
        with open(self.good, "wb") as f:
            f.write(b"\x1b[1;32mok")
        self.sockets = []

    def tearDown(self):
        for s in self.sockets:
            s.close()
        self.tmp.cleanup()

    def pakcat(self, args, **kwargs):
        return subprocess.run([PAKCAT, "--dos", "--cells"] + args, cwd=self.dir, capture_output=True,
                              timeout=60, **kwargs)

    def test_what_cannot_be_opened_is_reported_and_the_rest_printed(self):
        def path(name):
            return os.path.join(self.dir, name)

        def listening_socket(p):
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.bind(p)
            s.listen(1)
            self.sockets.append(s)

        def unreadable(p):
            with open(p, "wb") as f:
                f.write(b"secret")
            os.chmod(p, 0)

        cases = [
            ("DIR.ANS", os.mkdir, "Is a directory"),
            ("FIFO.ANS", os.mkfifo, "not a regular file"),
            ("SOCKET.ANS", listening_socket, "not a regular file"),
            ("ZERO.ANS", lambda p: os.symlink("/dev/zero", p), "not a regular file"),
            ("DANGLING.ANS", lambda p: os.symlink("no/such/FILE.ANS", p),
             "No such file or directory"),
            ("LOCKED.ANS", unreadable, "Permission denied"),
        ]
        good = self.pakcat([self.good]).stdout
        for name, make, reason in cases:
            with self.subTest(name):
                make(path(name))
                # Root reads any file; the unreadable one is tried as nobody.
                drop = as_nobody if name == "LOCKED.ANS" and os.geteuid() == 0 else None
                r = self.pakcat(["GOOD.ANS", name, "GOOD.ANS"], preexec_fn=drop)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.decode(), "pakcat: %s: %s\n" % (name, reason))
                self.assertEqual(r.stdout, good + good)

    def test_hostile_contents_load_to_their_end(self):
        # name, bytes, MAXY, stored text (None: anything), first cell's attribute
        cases = [
            ("empty", b"", 10, "", 0x07),
            ("random 10 MB", random_bytes(10_000_000), 249, None, None),
            ("ESC [ for 1 MB", b"\x1b[" * 500_000, 10, "", 0x07),
            ("one sequence of 1 MB", b"\x1b[" + b"1;" * 500_000, 10, "", 0x07),
            ("100 000 line feeds", b"\n" * 100_000, 249, "", 0x07),
            ("10 000 times CSI 255C", b"\x1b[255C" * 10_000 + b"x\ny", 10, "|y", 0x07),
            ("100 parameters", b"\x1b[1;31;44;5;37" + b";32" * 95 + b"mA", 10, "A", 0x9F),
            ("lone ESC at the end", b"AB\x1b", 10, "AB\x1b", 0x07),
            ("NUL everywhere", b"\0H\0\0E" + b"\0" * 100_000 + b"L\0L\0O\0", 10, "HELLO", 0x07),
            ("Ctrl-Z then a SAUCE record", b"top\x1aSAUCE00" + b"\xff" * 120, 10, "top", 0x07),
        ]
        for name, data, maxy, text, attrib in cases:
            with self.subTest(name):
                with open(os.path.join(self.dir, "HOSTILE.ANS"), "wb") as f:
                    f.write(data)
                r = self.pakcat(["HOSTILE.ANS"])
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                got_maxy, grid = parse_cells(r.stdout)
                self.assertEqual(len(grid), 250)
                self.assertEqual(got_maxy, maxy)
                if text is not None:
                    self.assertEqual(stored(grid), text)
                if attrib is not None:
                    self.assertEqual(grid[0][0][0], attrib)


# ---- pakshow in tmux ---------------------------------------------------------


class PakshowAbuse(unittest.TestCase):
    """pakshow started from a plain shell in the pane, as a person starts it,
    so that what it leaves behind is what the next command gets."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.pack = os.path.join(self.tmp.name, "pack")
        shutil.copytree(PACK, self.pack)
        self.s = Shell(cwd=self.pack)
        self.s.start(self)
        self.v = Viewer(self.s, self.pack)
        self.tall = self.v.tall
        self.pid = None

    def start_pakshow(self):
        self.s.launch([PAKSHOW])
        self.pid = self.s.program_pid()
        self.v.wait_selected(0)

    def quit_from_menu(self):
        self.s.send_keys("Escape")
        self.s.assert_restored(0)

    # -- the cases --

    def test_burst_of_keys_during_a_scroll(self):
        self.start_pakshow()
        self.v.open_tall_picture()
        # The first key ends the display; it and the next fourteen fit the
        # keyboard buffer and move the selection. Whatever else of the burst
        # gets in or is dropped does nothing in the menu, so the end is certain:
        # from the tall entry +5, +9, -1, +1 (P is Down's scan code), +6, -1.
        moves = ["Down"] * 5 + ["NPage", "Up", "P"] + ["Down"] * 6 + ["Up"]
        idle = ["Left", "Right", "a", "7", "F1", "Tab", "IC", "DC", "F5", "z"]
        burst = moves + [idle[n % len(idle)] for n in range(200 - len(moves))]
        self.assertEqual(len(burst), 200)
        end = self.tall + 5 + 9 - 1 + 1 + 6 - 1
        self.assertLess(end, 26, "the walk must not reach a clamp, where lost keys would hide")
        self.s.send_keys(*burst)
        self.v.wait_selected(end)
        time.sleep(0.5)
        self.assertEqual(self.v.selected(), end, "the selection moved on after the burst")
        self.quit_from_menu()

    def test_resize_to_40x10_and_back(self):
        def small_then_back():
            self.s.resize(40, 10)
            self.s.wait_until(lambda: "80x25" in " ".join(self.s.text().split()),
                              what="the notice that the terminal is too small")
            self.s.resize(80, 25)

        self.start_pakshow()
        menu = visible(self.s.screen())
        small_then_back()
        self.s.wait_until(lambda: visible(self.s.screen()) == menu, what="the menu as before")

        self.s.send_keys(*["Down"] * self.tall)
        self.v.wait_selected(self.tall)
        menu = visible(self.s.screen())
        self.s.send_keys("Enter")
        self.v.wait_scrolling()
        small_then_back()
        self.v.wait_scrolling()
        self.s.send_keys("Space")
        self.s.wait_until(lambda: visible(self.s.screen()) == menu, what="the menu after the display")
        self.quit_from_menu()

    def test_signals_give_the_terminal_back(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            for place in ("menu", "scroll"):
                with self.subTest(signal=sig.name, place=place):
                    self.start_pakshow()
                    if place == "scroll":
                        self.v.open_tall_picture()
                    if sig == signal.SIGINT:
                        self.s.send_keys("C-c")  # as a person does it
                    else:
                        os.kill(self.pid, sig)
                    self.s.assert_restored(128 + sig)

    def test_suspend_and_resume_during_a_scroll(self):
        self.start_pakshow()
        self.v.open_tall_picture()
        # Suspended away from the turning points: the scroll then runs one
        # way for long enough that a picture healed by scrolling alone (no
        # repaint) shows up far from where it stopped.
        before = self.s.wait_until(lambda: (lambda m: m if m is not None and 40 <= m <= 180 else None)(
            self.v.window()), timeout=20, what="the picture in the middle of its course")
        self.s.send_keys("C-z")

        self.s.wait_until(lambda: self.s.process_state(self.pid) == "T", what="pakshow to stop")
        # While it is stopped the shell has the terminal as it was.
        self.s.assert_shell_has_terminal()
        self.s.send_text("fg")
        self.s.send_keys("Enter")
        after = self.s.wait_until(lambda: (self.v.window(),) if self.v.window() is not None else None,
                                  what="the whole picture again")[0]
        self.assertLess(abs(after - before), 12, "the picture was not repainted on resume")
        self.v.wait_scrolling()
        self.s.send_keys("Space")
        self.v.wait_selected(self.tall)
        self.quit_from_menu()

    def test_suspend_bg_then_fg(self):
        # Continued in the background, the viewer must not draw over the
        # shell nor wait in a read the shell has already answered: it stops
        # again, and fg brings it back whole, taking the very next key.
        self.start_pakshow()
        self.v.open_tall_picture()
        self.v.wait_scrolling()
        self.s.send_keys("C-z")
        def state():
            return self.s.process_state(self.pid)
        self.s.wait_until(lambda: state() == "T", what="pakshow to stop")
        self.s.send_text("bg")
        self.s.send_keys("Enter")
        # bg continues it; it finds the terminal taken and stops once more.
        time.sleep(0.5)
        self.s.wait_until(lambda: state() == "T", what="pakshow to stop again in the background")
        self.s.assert_shell_has_terminal()
        self.s.send_text("fg")
        self.s.send_keys("Enter")
        self.s.wait_until(lambda: self.v.window() is not None, what="the picture repainted")
        self.v.wait_scrolling()
        self.s.send_keys("Space")
        self.v.wait_selected(self.tall)
        self.quit_from_menu()


class TerminalNotRead(unittest.TestCase):
    """A terminal that stops reading (a stopped ssh, a hung emulator) lets
    its buffer fill and then blocks every write pakshow makes; a signal must
    still end it at once, and leave the terminal's descriptor blocking as the
    shell that shares it expects."""

    def test_signals_end_it_while_its_writes_are_blocked(self):
        tapestry = os.path.join(PACK, "TAPESTRY.ANS")  # the most bytes a frame
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                master, slave = os.openpty()
                try:
                    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

                    def own_terminal():
                        os.setsid()
                        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

                    env = {"PATH": os.environ.get("PATH", ""), "TERM": "xterm-256color",
                           "LANG": "C.UTF-8"}
                    p = subprocess.Popen([PAKSHOW, tapestry], stdin=slave, stdout=slave,
                                         stderr=slave, env=env, preexec_fn=own_terminal)
                    try:
                        self.assertTrue(blocked_in_write(p.pid),
                                        "pakshow never filled the terminal's buffer")
                        start = time.monotonic()
                        os.kill(p.pid, sig)
                        status = p.wait(timeout=5)
                        took = time.monotonic() - start
                    finally:
                        if p.poll() is None:
                            p.kill()
                            p.wait()
                    self.assertEqual(status, -sig, "ended by the same signal")
                    self.assertLess(took, 1.0, "a signal ends it within a second")
                    self.assertEqual(fcntl.fcntl(slave, fcntl.F_GETFL) & os.O_NONBLOCK, 0,
                                     "the terminal's descriptor is left blocking")
                finally:
                    os.close(master)
                    os.close(slave)


if __name__ == "__main__":
    require(PAKCAT, PAKSHOW)
    unittest.main()
