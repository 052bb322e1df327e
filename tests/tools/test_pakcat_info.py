#!/usr/bin/env python3
"""pakcat --info against files made to hurt it: SAUCE records whose bytes a
terminal would act on reach every message quoted as outside text (pakcat's
text and JSON, pakgen's and pakshow --pack's errors), and the JSON stays
strict UTF-8; input that never ends ends at the load limit; and each file's
report is written as it is read, not gathered.

Run with PAKCAT, PAKGEN and PAKSHOW naming the binaries.
"""
import json
import os
import select
import shutil
import struct
import subprocess
import tempfile
import threading
import unittest

PAKCAT = os.environ.get("PAKCAT", "pakcat")
PAKGEN = os.environ.get("PAKGEN", "pakgen")
PAKSHOW = os.environ.get("PAKSHOW", "pakshow")
TEST_PACK = os.environ.get("TEST_PACK", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures",
                                                     "pack"))
LOAD_LIMIT_MIB = 64


def record(data, version=b"00", title=b"Title", comments=()):
    """data, an end-of-file mark, a comment block and a SAUCE record."""
    def field(text, n):
        return text.ljust(n, b"\0")[:n]
    block = b"COMNT" + b"".join(field(c, 64) for c in comments) if comments else b""
    rec = (b"SAUCE" + version + field(title, 35) + field(b"Author", 20) + field(b"Group", 20) + b"19961231"
           + struct.pack("<IBBHHHHBB", len(data), 1, 1, 80, 25, 0, 0, len(comments), 0) + field(b"IBM VGA", 22))
    return data + b"\x1a" + block + rec


def env(locale):
    """A small environment of its own, the sanitizers' options kept."""
    e = {k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")}
    e.update({"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": locale})
    return e


def controls(data):
    """The bytes of data a terminal would act on: C0 (line feeds apart), DEL,
    and C1 as raw bytes or as UTF-8."""
    text = data.decode("utf-8", "surrogateescape")
    return [c for c in text if (ord(c) < 0x20 and c != "\n") or 0x7F <= ord(c) <= 0x9F
            or 0xDC80 <= ord(c) <= 0xDC9F]


class SauceBytes(unittest.TestCase):
    # (the version bytes, as a UTF-8 locale quotes them, as any other does)
    CASES = [
        (b"\x1bc", r"'\ec'", r"'\ec'"),
        (b"\x9b2", r"'\x9b2'", r"'\x9b2'"),
        (b"\xc2\x9b", r"'\xc2\x9b'", r"'\xc2\x9b'"),
        (b"\xff\xfe", r"'\xff\xfe'", r"'\xff\xfe'"),
        (b"\xc3\xa9", "'\u00e9'", r"'\xc3\xa9'"),
        (b"\x07\x00", r"'\a\x00'", r"'\a\x00'"),
    ]

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="pakcat-sauce-")
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def pack_with(self, art):
        """The test pack in a folder of its own whose first entry takes its
        author and description from the art's record."""
        pack = os.path.join(self.dir, "pack")
        shutil.rmtree(pack, ignore_errors=True)
        os.mkdir(pack)
        shutil.copy(os.path.join(TEST_PACK, "MENU.BIN"), pack)
        with open(os.path.join(TEST_PACK, "CATALOG.TXT"), "rb") as f:
            catalog = f.read().replace(b"ART00.ANS|  Centred   |Exactly twenty-four char", b"ART00.ANS|*|*")
        with open(os.path.join(pack, "CATALOG.TXT"), "wb") as f:
            f.write(catalog)
        with open(os.path.join(pack, "ART00.ANS"), "wb") as f:
            f.write(art)
        return pack

    def test_version_bytes_reach_every_message_quoted(self):
        path = os.path.join(self.dir, "A.ANS")
        for version, utf8, other in self.CASES:
            with open(path, "wb") as f:
                f.write(record(b"\x1b[1;33mart\r\n", version=version))
            for locale, quoted in (("C.UTF-8", utf8), ("C", other)):
                message = "version %s where 00 is the only one there is" % quoted
                with self.subTest(version=version, locale=locale):
                    r = subprocess.run([PAKCAT, "--info", path], env=env(locale), capture_output=True, timeout=20)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(controls(r.stdout), [])
                    self.assertIn("  malformed SAUCE record: " + message + "\n", r.stdout.decode())

                    r = subprocess.run([PAKCAT, "--info=json", path], env=env(locale), capture_output=True,
                                       timeout=20)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    reports = json.loads(r.stdout.decode("utf-8", "strict"))
                    self.assertEqual(reports[0]["problems"], [message])

                    pack = self.pack_with(record(b"art\r\n", version=version))
                    for argv, status in (([PAKGEN, "--check", pack], 1), ([PAKSHOW, "--pack", pack], 2)):
                        r = subprocess.run(argv, env=env(locale), capture_output=True, timeout=20,
                                           stdin=subprocess.DEVNULL)
                        self.assertEqual(r.returncode, status, argv)
                        self.assertEqual(controls(r.stderr), [], argv)
                        self.assertIn("has a malformed one: " + message, r.stderr.decode(), argv)


class Bounded(unittest.TestCase):
    """Standard input that never ends is read up to the load limit and no
    further, and is said to be too long; a named file is read at its end."""

    WHY = "pakcat: standard input: more than %d MiB: its end, where a SAUCE record stands, is not read\n" % (
        LOAD_LIMIT_MIB)

    def endless_pipe(self):
        p = subprocess.Popen(["cat", "/dev/zero"], stdout=subprocess.PIPE)
        self.addCleanup(p.wait)
        self.addCleanup(p.kill)
        return p.stdout

    def test_input_that_never_ends(self):
        with open("/dev/zero", "rb") as zero:
            # (what standard input is, the arguments)
            cases = [
                ("/dev/zero", zero, ["--info"]),
                ("/dev/zero", zero, ["--info=json", "-"]),
                ("an endless pipe", None, ["--info"]),
                ("an endless pipe", None, ["--info=json"]),
            ]
            for what, stdin, args in cases:
                with self.subTest(what, args=args):
                    r = subprocess.run([PAKCAT] + args, stdin=stdin or self.endless_pipe(), env=env("C.UTF-8"),
                                       capture_output=True, timeout=60)
                    self.assertEqual(r.returncode, 1)
                    self.assertEqual(r.stderr.decode(), self.WHY)
                    if "--info=json" in args:
                        # In its place in the array, with why.
                        why = self.WHY.split(": ", 2)[2].rstrip("\n")
                        self.assertEqual(json.loads(r.stdout),
                                         [{"file": "standard input", "error": why}])
                    else:
                        self.assertEqual(r.stdout, b"")

    def test_each_report_written_as_it_is_read(self):
        with tempfile.TemporaryDirectory(prefix="pakcat-stream-") as tmp:
            first = os.path.join(tmp, "FIRST.ANS")
            with open(first, "wb") as f:
                f.write(record(b"art\r\n", title=b"First"))
            # (arguments, what shows the first file's report is out)
            for args, shows in ([["--info"], b"Title:          First\n"],
                                [["--info=json"], b'"title": "First"']):
                with self.subTest(args=args):
                    p = subprocess.Popen([PAKCAT] + args + [first, "-"], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env("C.UTF-8"))
                    try:
                        # Standard input stays open: the first report must
                        # be out before it ends.
                        out = b""
                        while shows.lower() not in out.lower():
                            ready = select.select([p.stdout], [], [], 10)[0]
                            self.assertTrue(ready, "the first file's report waited for the second: %r" % out)
                            chunk = os.read(p.stdout.fileno(), 65536)
                            self.assertTrue(chunk, "pakcat ended early")
                            out += chunk
                        rest, err = p.communicate(record(b"more\r\n", title=b"Second"), timeout=20)
                    finally:
                        p.kill()
                    self.assertEqual(p.returncode, 0, err)
                    self.assertIn(b"Second", out + rest)

    def test_many_files_in_bounded_memory(self):
        # 1,000 files, each with a full block of 255 comment lines: 18 MB of
        # reports, of which only one at a time is held. What pakcat holds
        # for one file is the measure.
        with tempfile.TemporaryDirectory(prefix="pakcat-many-") as tmp:
            art = record(b"art\r\n", comments=[b"%064d" % n for n in range(255)])
            names = []
            for n in range(1000):
                names.append(os.path.join(tmp, "F%04d.ANS" % n))
                with open(names[-1], "wb") as f:
                    f.write(art)
            for args in (["--info"], ["--info=json"]):
                with self.subTest(args=args):
                    one, _ = self.peak(args + names[:1])
                    peak, size = self.peak(args + names)
                    self.assertGreater(size, 16 << 20)
                    self.assertLess(peak - one, 4 << 10, "kB more for 1,000 files than for one")

    def peak(self, args):
        """pakcat's highest resident size in kB, and how much it wrote."""
        # AddressSanitizer keeps freed memory back on purpose, for a while:
        # what is measured is what pakcat holds.
        e = env("C.UTF-8")
        e["ASAN_OPTIONS"] = ":".join(filter(None, [e.get("ASAN_OPTIONS"), "quarantine_size_mb=0",
                                                   "thread_local_quarantine_size_kb=0"]))
        p = subprocess.Popen([PAKCAT] + args, stdout=subprocess.PIPE, env=e)
        size = [0]

        def drain():
            for chunk in iter(lambda: p.stdout.read(1 << 16), b""):
                size[0] += len(chunk)
        reader = threading.Thread(target=drain)
        reader.start()
        _, status, usage = os.wait4(p.pid, 0)
        reader.join()
        p.stdout.close()
        p.returncode = os.waitstatus_to_exitcode(status)
        self.assertEqual(p.returncode, 0)
        return usage.ru_maxrss, size[0]

if __name__ == "__main__":
    unittest.main(verbosity=2)
