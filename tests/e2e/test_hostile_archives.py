#!/usr/bin/env python3
"""Archives made to hurt, opened as packs: a ZIP bomb of 1 GiB and a tar.gz
one stop at the 64 MiB limit within a second with a note; encrypted,
corrupt and truncated archives, members named to climb out of the archive
or with control bytes, archives inside archives and 10,000 members each get
a clear message naming them, quoted; nothing is written to disk; an archive
that cannot be read at all ends the run with status 2 before the terminal
is touched.
"""

import io
import os
import resource
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest
import warnings
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell  # noqa: E402
from common import PAKCAT, PAKSHOW, SLOWER, require  # noqa: E402

MiB = 1 << 20


def art(text):
    return b"\x1b[1;33m" + text.encode() + b"\r\n"


class Zeros(io.RawIOBase):
    """n zero bytes, read without holding them."""

    def __init__(self, n):
        self.n = n

    def readable(self):
        return True

    def readinto(self, b):
        k = min(len(b), self.n)
        b[:k] = bytes(k)
        self.n -= k
        return k


def zip_bomb(path, size):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        z.writestr("A.ANS", art("before the bomb"))
        with z.open("BOMB.ANS", "w", force_zip64=True) as f:
            chunk = bytes(16 * MiB)
            for _ in range(size // len(chunk)):
                f.write(chunk)
        z.writestr("Z.ANS", art("after the bomb"))


def tar_bomb(path, size):
    with tarfile.open(path, "w:gz", compresslevel=1) as t:
        for name, data in (("A.ANS", art("before the bomb")),):
            info = tarfile.TarInfo(name)
            info.size = len(data)
            t.addfile(info, io.BytesIO(data))
        info = tarfile.TarInfo("BOMB.ANS")
        info.size = size
        t.addfile(info, io.BufferedReader(Zeros(size)))
        data = art("after the bomb")
        info = tarfile.TarInfo("Z.ANS")
        info.size = len(data)
        t.addfile(info, io.BytesIO(data))


def plain_zip(path, members, stored=False):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # a name given twice is the point
        with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED) as z:
            for name, data in members:
                z.writestr(name, data)


def flag_encrypted(path, member):
    """Marks one member of a stored ZIP as encrypted, in its local and central
    headers, as an archiver that encrypted only it would."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    with zipfile.ZipFile(path) as z:
        data[z.getinfo(member).header_offset + 6] |= 1
    at = data.find(b"PK\x01\x02")
    while at >= 0:
        name_len = int.from_bytes(data[at + 28:at + 30], "little")
        if data[at + 46:at + 46 + name_len] == member.encode():
            data[at + 8] |= 1
        at = data.find(b"PK\x01\x02", at + 4)
    with open(path, "wb") as f:
        f.write(bytes(data))


def children_cpu():
    """Processor seconds of the ended children of this process."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def process_cpu(pid):
    """Processor seconds a running process has had so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class HostileArchives(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakshow-hostile-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        # The programs run two folders down, so that '../../x' would land in tmp.
        self.run_dir = os.path.join(self.tmp, "a", "b")
        os.makedirs(self.run_dir)
        self.made = os.path.join(self.tmp, "archives")
        os.mkdir(self.made)

    def path(self, name):
        return os.path.join(self.made, name)

    def assert_nothing_written(self):
        self.assertEqual(sorted(os.listdir(self.tmp)), ["a", "archives"])
        self.assertEqual(os.listdir(os.path.join(self.tmp, "a")), ["b"])
        self.assertEqual(os.listdir(self.run_dir), [])

    def pakshow_in_tmux(self, path, listed, notes, timeout=10):
        """pakshow shows the menu with the listed names (descriptions), and the
        notes after the terminal is given back."""
        with Shell(cwd=self.run_dir) as s:
            s.launch([PAKSHOW, "--pack", path])
            s.wait_until(lambda: "Esc" in s.text() and listed[0] in s.text(), timeout=timeout,
                         what="the menu")
            for k, name in enumerate(listed):
                if k > 0:
                    s.send_keys("Down")
                s.wait_until(lambda: s.text().split("\n")[15][46:70].rstrip() == name,
                             what="%s in the list" % name)
            s.send_keys("Down")
            s.send_keys("Escape")
            s.assert_restored(0)
            after = s.text()
        for note in notes:
            self.assertIn(note, after.replace("\n", ""))
        return after

    def test_bombs_stop_at_the_limit_within_a_second(self):
        zip_path, tar_path = self.path("bomb.zip"), self.path("bomb.tar.gz")
        zip_bomb(zip_path, 1024 * MiB)
        tar_bomb(tar_path, 160 * MiB)
        # (archive, listed, note): after a ZIP's bomb the rest is read, since
        # its members are found by their stored sizes; in a compressed
        # stream the rest would have to be inflated.
        cases = [
            (zip_path, ["A.ANS", "BOMB.ANS", "Z.ANS"],
             "bomb.zip: note: member 'BOMB.ANS' holds more than 64 MiB; read as far as that"),
            (tar_path, ["A.ANS", "BOMB.ANS"],
             "bomb.tar.gz: note: member 'BOMB.ANS' holds more than 64 MiB; read as far as that,"
             " and the members after it are not read"),
        ]
        for path, listed, note in cases:
            with self.subTest(archive=os.path.basename(path)):
                # The processor's time, which other work on a busy machine
                # does not add to as it does to the clock's.
                t0 = children_cpu()
                r = subprocess.run([PAKCAT, "--info", path], capture_output=True, cwd=self.run_dir)
                took = children_cpu() - t0
                self.assertLess(took, 1.0 * SLOWER, "reading %s took %.2f s of processor time" % (path, took))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn(note.encode(), r.stderr)
                self.pakshow_in_tmux(path, listed, [note])
        self.assert_nothing_written()

    def test_members_left_out_are_named(self):
        nested = io.BytesIO()
        with zipfile.ZipFile(nested, "w") as z:
            z.writestr("INNER.ANS", art("inside"))
        encrypted = self.path("encrypted.zip")
        plain_zip(encrypted, [("OPEN.ANS", art("open")), ("SECRET.ANS", art("secret"))], stored=True)
        flag_encrypted(encrypted, "SECRET.ANS")
        climbing = self.path("names.zip")
        plain_zip(climbing, [("GOOD.ANS", art("good")), ("../../x.ans", art("climbs")),
                             ("/abs.ans", art("absolute")), ("a\x1b]0;title\x07b.ans", art("control")),
                             ("INNER.ZIP", nested.getvalue()), ("GOOD.ANS", art("twice"))])
        cases = [
            (encrypted, ["OPEN.ANS"], ["encrypted.zip: note: member 'SECRET.ANS' is encrypted; left out"]),
            (climbing, ["GOOD.ANS"], [
                "names.zip: note: member '../../x.ans' climbs out of the archive with '..'; left out",
                "names.zip: note: member '/abs.ans' has an absolute path; left out",
                "names.zip: note: member 'a\\e]0;title\\ab.ans' has a control character in its name; left out",
                "names.zip: note: member 'INNER.ZIP' is an archive inside the archive; not opened",
                "names.zip: note: member 'GOOD.ANS' comes twice; the first one is kept"]),
        ]
        for path, listed, notes in cases:
            with self.subTest(archive=os.path.basename(path)):
                after = self.pakshow_in_tmux(path, listed, notes)
                self.assertNotIn("\x1b", after)
        self.assert_nothing_written()

    def test_archives_that_cannot_be_read_end_before_the_terminal(self):
        good = io.BytesIO()
        with zipfile.ZipFile(good, "w", zipfile.ZIP_DEFLATED) as z:
            for n in ("A.ANS", "B.ANS", "C.ANS"):
                z.writestr(n, os.urandom(3000).hex())
        good = good.getvalue()
        all_encrypted = self.path("all-encrypted.zip")
        plain_zip(all_encrypted, [("SECRET.ANS", art("secret"))], stored=True)
        flag_encrypted(all_encrypted, "SECRET.ANS")
        files = {
            "corrupt.zip": b"PK\x03\x04" + bytes(range(256)) * 8,
            "cut-short.zip": good[:200],
            "empty.zip": b"PK\x05\x06" + bytes(18),
        }
        for name, data in files.items():
            with open(self.path(name), "wb") as f:
                f.write(data)
        # (archive, what stderr says)
        cases = [
            ("corrupt.zip", ["corrupt.zip: error: the archive cannot be read: "]),
            ("cut-short.zip", ["cut-short.zip: note: member 'A.ANS' cannot be read (",
                               "cut-short.zip: error: no CATALOG.TXT and no art files to list"]),
            ("empty.zip", ["empty.zip: error: no CATALOG.TXT and no art files to list"]),
            ("all-encrypted.zip", ["all-encrypted.zip: note: member 'SECRET.ANS' is encrypted; left out",
                                   "all-encrypted.zip: error: no CATALOG.TXT and no art files"]),
        ]
        for name, said in cases:
            with self.subTest(archive=name):
                path = self.path(name)
                # No terminal: a run that got as far as the terminal would say
                # so and end with 1.
                r = subprocess.run([PAKSHOW, "--pack", path], capture_output=True,
                                   stdin=subprocess.DEVNULL, cwd=self.run_dir)
                self.assertEqual((r.returncode, r.stdout), (2, b""), r.stderr)
                for text in said:
                    self.assertIn((path + text[len(name):]).encode(), r.stderr)
                self.assertNotIn(b"terminal", r.stderr)
                # pakcat says the same of it, and goes on with the next FILE.
                other = os.path.join(self.made, "OTHER.ANS")
                with open(other, "wb") as f:
                    f.write(art("other"))
                r = subprocess.run([PAKCAT, "--cells", path, other], capture_output=True,
                                   cwd=self.run_dir)
                self.assertEqual(r.returncode, 1)
                self.assertIn(said[-1][len(name):].encode(), r.stderr)
                self.assertIn(b"0E6F", r.stdout)  # the other file's cells: "o" in yellow
                os.remove(other)
        # In a terminal too, which it leaves as it was.
        with Shell(cwd=self.run_dir) as s:
            s.launch([PAKSHOW, self.path("corrupt.zip")])
            s.assert_restored(2)
        self.assert_nothing_written()

    def test_ten_thousand_members(self):
        path = self.path("many.zip")
        names = ["M%05d.ANS" % i for i in range(10000)]
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for i, n in enumerate(names):
                z.writestr(n, art("member %d" % i))
        with Shell(cwd=self.run_dir) as s:
            s.launch([PAKSHOW, "--pack", path])
            pid = s.program_pid()
            s.wait_until(lambda: "group 1 of 371" in s.text(), timeout=20, what="the menu")
            took = process_cpu(pid)
            self.assertLess(took, 3.0 * SLOWER, "the menu took %.2f s of processor time" % took)
            s.send_keys("BTab")
            s.wait_until(lambda: "group 371 of 371" in s.text(), what="the last group")
            s.wait_until(lambda: s.text().split("\n")[15][46:70].rstrip() == "M09990.ANS",
                         what="its first entry")
            s.send_keys("Enter")
            s.wait_for_text("member 9990")
            s.send_keys("q")
            s.wait_for_text("group 371 of 371")
            s.send_keys("Escape")
            s.assert_restored(0)
        self.assert_nothing_written()


if __name__ == "__main__":
    require(PAKSHOW, PAKCAT)
    unittest.main(verbosity=2)
