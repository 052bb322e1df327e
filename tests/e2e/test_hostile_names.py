#!/usr/bin/env python3
"""Names from outside (file names, option arguments) in every message of
pakcat and pakshow that quotes them: one table of hostile names, each with
how it must read in a UTF-8 locale and in any other, through every message.

A message must never carry a byte a terminal acts on: no C0 control but the
line end, no DEL, no C1 control (raw or as UTF-8), and in a locale that is
not UTF-8 nothing beyond ASCII.

Run with PAKSHOW_BUILD naming the build folder.
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from common import PAKCAT, PAKSHOW  # noqa: E402

# (what it does, the name, shown in UTF-8, shown in the C locale)
NAMES = [
    ("clipboard write", b"\x1b]52;c;aGk=\x07.ANS", rb"\e]52;c;aGk=\a.ANS", rb"\e]52;c;aGk=\a.ANS"),
    ("window title", b"\x1b]0;pwned\x1b\\", rb"\e]0;pwned\e\\", rb"\e]0;pwned\e\\"),
    ("clear screen", b"\x1b[2J\x1b[H", rb"\e[2J\e[H", rb"\e[2J\e[H"),
    ("carriage return over the message", b"x\rpakcat: fine", rb"x\rpakcat: fine", rb"x\rpakcat: fine"),
    ("bell and backspace", b"\x07\x08", rb"\a\b", rb"\a\b"),
    ("8-bit CSI and OSC", b"\x9b2J\x9d0;x\x9c", rb"\x9b2J\x9d0;x\x9c", rb"\x9b2J\x9d0;x\x9c"),
    ("UTF-8 encoded CSI", b"\xc2\x9b2J", rb"\xc2\x9b2J", rb"\xc2\x9b2J"),
    ("DEL", b"a\x7fb", rb"a\x7fb", rb"a\x7fb"),
    ("not UTF-8", b"caf\xe9", rb"caf\xe9", rb"caf\xe9"),
    ("a backslash of its own", b"\\e", rb"\\e", rb"\\e"),
    ("plain UTF-8", "café.ans".encode(), "café.ans".encode(), rb"caf\xc3\xa9.ans"),
]

LOCALES = {"utf8": "C.UTF-8", "c": "C"}

UNSAFE_ANY = re.compile(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]")
UNSAFE_C = re.compile(rb"[\x80-\xff]")


def run(program, args, locale, cwd):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": locale, "TERM": "xterm-256color"}
    # stdin is not a terminal: pakshow quotes what it cannot open without
    # ever taking the terminal, and pakcat reads nothing from it
    return subprocess.run([program] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=20)


# The messages: program, arguments around the name, and the message line
# with the name shown as {}.
MESSAGES = [
    (PAKCAT, lambda n: [n], b"pakcat: {}: No such file or directory\n"),
    (PAKCAT, lambda n: [b"--" + n], b"pakcat: unknown option '--{}'\n"),
    (PAKCAT, lambda n: [b"--color=" + n, b"X"], b"pakcat: unknown value '{}' for --color (auto, always, never, none, truecolor, 256, 16, 8)\n"),
    (PAKCAT, lambda n: [b"--glyphs=" + n, b"X"], b"pakcat: unknown value '{}' for --glyphs (auto, utf8, ascii)\n"),
    (PAKSHOW, lambda n: [n], b"pakshow: {}: No such file or directory\n"),
    (PAKSHOW, lambda n: [b"--" + n], b"pakshow: unknown option '--{}'\n"),
    (PAKCAT, lambda n: [b"--c=" + n], b"pakcat: option '--c={}' is ambiguous: --color, --cells\n"),
    (PAKSHOW, lambda n: [b"--color=" + n], b"pakshow: unknown value '{}' for --color (auto, truecolor, 256, 16, 8, none)\n"),
    (PAKSHOW, lambda n: [b"--glyphs=" + n], b"pakshow: unknown value '{}' for --glyphs (auto, utf8, ascii)\n"),
]


@unittest.skipUnless(os.access(PAKCAT, os.X_OK) and os.access(PAKSHOW, os.X_OK),
                     "pakshow and pakcat are not built in PAKSHOW_BUILD")
class HostileNames(unittest.TestCase):
    def test_every_message(self):
        with tempfile.TemporaryDirectory() as empty:
            for what, name, shown_utf8, shown_c in NAMES:
                for locale, shown in (("utf8", shown_utf8), ("c", shown_c)):
                    for program, args, line in MESSAGES:
                        with self.subTest(name=what, locale=locale, program=os.path.basename(program),
                                          message=line):
                            r = run(program, args(name), LOCALES[locale], empty)
                            first = r.stderr.split(b"\n")[0] + b"\n"
                            self.assertEqual(first, line.replace(b"{}", shown))
                            self.assertIsNone(UNSAFE_ANY.search(r.stderr), r.stderr)
                            if locale == "c":
                                self.assertIsNone(UNSAFE_C.search(r.stderr), r.stderr)
                            self.assertEqual(r.stdout, b"")


if __name__ == "__main__":
    unittest.main()
