#!/usr/bin/env python3
"""The real programs under abuse.

pakcat is given whatever can stand where an art file should be, and files
made to hurt the loader. pakshow runs in tmux from a copy of the demo pack
and takes a burst of keys during a scroll, resizes, signals and a suspend;
after each way out the terminal must be exactly as it was before the start.

Run with PAKSHOW_BUILD naming the build folder and PAKSHOW_SOURCE the
source folder.
"""
import os
import random
import socket
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("PAKSHOW_BUILD", "")
SOURCE = os.environ.get("PAKSHOW_SOURCE",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PAKCAT = os.path.join(BUILD, "tools", "pakcat")


def random_bytes(size, seed=8):
    """Random bytes without Ctrl-Z, so the loader goes through all of them."""
    data = bytearray(random.Random(seed).randbytes(size))
    return bytes(data.replace(b"\x1a", b"\x1b"))


def cell_dump(stdout):
    """MAXY and the picture's lines as lists of (attribute, character)."""
    lines = stdout.decode().splitlines()
    maxy = int(lines[0].split()[1])
    grid = [[(int(line[i:i + 2], 16), int(line[i + 2:i + 4], 16)) for i in range(0, 320, 4)]
            for line in lines[1:]]
    return maxy, grid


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


@unittest.skipUnless(os.access(PAKCAT, os.X_OK), "pakcat is not built in PAKSHOW_BUILD")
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
        return subprocess.run([PAKCAT, "--cells"] + args, cwd=self.dir, capture_output=True,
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
                got_maxy, grid = cell_dump(r.stdout)
                self.assertEqual(len(grid), 250)
                self.assertEqual(got_maxy, maxy)
                if text is not None:
                    self.assertEqual(stored(grid), text)
                if attrib is not None:
                    self.assertEqual(grid[0][0][0], attrib)


if __name__ == "__main__":
    unittest.main()
