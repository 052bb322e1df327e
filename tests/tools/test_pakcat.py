#!/usr/bin/env python3
"""pakcat from the outside: cell dumps of small art files against dumps
written out by hand, the printed picture read back cell by cell in every
colour mode, and the command line's errors.

Run with PAKCAT naming the binary. An expected dump may stop early: its last
line then stands for every picture line after it.
"""
import os
import json
import re
import stat
import struct
import subprocess
import tempfile
import threading
import unittest

PAKCAT = os.environ.get("PAKCAT", "pakcat")
DEMO_PACK = os.environ.get("DEMO_PACK", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pack"))
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "pakcat")

# The PC's sixteen text colours, and its colour numbers (blue first) as ANSI
# numbers (red first).
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
ANSI_OF_PC = [0, 4, 2, 6, 1, 5, 3, 7]

# The code page 437 glyphs the fixtures use beyond printable ASCII.
GLYPHS = {
    0x00: " ", 0x01: "\u263a", 0x02: "\u263b", 0x03: "\u2665", 0x7F: "\u2302",
    0xB0: "\u2591", 0xB1: "\u2592", 0xB2: "\u2593", 0xBB: "\u2557", 0xC9: "\u2554",
    0xCD: "\u2550", 0xDB: "\u2588", 0xE1: "\u00df",
}

UTF8 = {"LC_ALL": "C.UTF-8"}


def run(args, env=None, timeout=20):
    full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    full_env.update(env or {})
    return subprocess.run([PAKCAT] + args, cwd=FIXTURES, env=full_env, capture_output=True,
                          timeout=timeout)


def expected_dump(name):
    with open(os.path.join(FIXTURES, name)) as f:
        lines = f.read().splitlines()
    header, picture = lines[0], lines[1:]
    picture += [picture[-1]] * (250 - len(picture))
    return header + "\n" + "".join(line + "\n" for line in picture)


def cells_of(dump):
    """MAXY and the 250 x 80 (attribute, character) pairs of a dump."""
    lines = dump.splitlines()
    maxy = int(lines[0].split()[1])
    grid = [[(int(line[i:i + 2], 16), int(line[i + 2:i + 4], 16)) for i in range(0, 320, 4)]
            for line in lines[1:]]
    return maxy, grid


def xterm256_rgb(n):
    if n < 16:
        return None
    if n < 232:
        n -= 16
        level = [0, 95, 135, 175, 215, 255]
        return (level[n // 36], level[n // 6 % 6], level[n % 6])
    grey = 8 + 10 * (n - 232)
    return (grey, grey, grey)


SGR = re.compile(r"\x1b\[([0-9;]*)m")


def read_back(text):
    """What a terminal shows for printed text: per line, per cell, the glyph
    with the pen it was written with. Only SGR sequences are expected."""
    assert text.endswith("\n"), "the output must end with a line end"
    shown = []
    for line in text[:-1].split("\n"):
        pen = {"fg": None, "bg": None, "bold": False, "blink": False}
        cells = []
        pos = 0
        while pos < len(line):
            if line[pos] == "\x1b":
                m = SGR.match(line, pos)
                assert m, "not an SGR sequence: %r" % line[pos:pos + 12]
                apply_sgr(pen, m.group(1))
                pos = m.end()
            else:
                assert line[pos] >= " ", "control character %r printed" % line[pos]
                cells.append((line[pos], dict(pen)))
                pos += 1
        at_end = pen == {"fg": None, "bg": None, "bold": False, "blink": False}
        shown.append((cells, at_end, "\x1b" in line))
    return shown


def apply_sgr(pen, params):
    codes = [int(p) if p else 0 for p in params.split(";")]
    k = 0
    while k < len(codes):
        c = codes[k]
        if c == 0:
            pen.update(fg=None, bg=None, bold=False, blink=False)
        elif c == 1:
            pen["bold"] = True
        elif c == 5:
            pen["blink"] = True
        elif c in (38, 48) and codes[k + 1] == 2:
            pen["fg" if c == 38 else "bg"] = ("rgb", tuple(codes[k + 2:k + 5]))
            k += 4
        elif c in (38, 48) and codes[k + 1] == 5:
            pen["fg" if c == 38 else "bg"] = ("256", codes[k + 2])
            k += 2
        elif 30 <= c <= 37:
            pen["fg"] = ("16", c - 30)
        elif 90 <= c <= 97:
            pen["fg"] = ("16", c - 90 + 8)
        elif 40 <= c <= 47:
            pen["bg"] = ("16", c - 40)
        else:
            raise AssertionError("unexpected SGR code %d in %r" % (c, params))
        k += 1


def colour_fault(mode, pen, attr):
    """None when the pen shows the PC attribute's colours in this mode."""
    fg, bg = PALETTE[attr & 15], PALETTE[(attr >> 4) & 7]
    if bool(attr & 0x80) != pen["blink"]:
        return "blink %s" % pen["blink"]
    if mode == "truecolor":
        ok = pen["fg"] == ("rgb", fg) and pen["bg"] == ("rgb", bg)
    elif mode == "256":
        # the nearest fixed entries lie within a few steps of every PC colour
        def near(p, want):
            rgb = p and p[0] == "256" and xterm256_rgb(p[1])
            return bool(rgb) and all(abs(a - b) <= 12 for a, b in zip(rgb, want))
        ok = near(pen["fg"], fg) and near(pen["bg"], bg)
    elif mode == "16":
        # bright as 90-97 or as bold, whichever the mode sends
        f = pen["fg"]
        ok = (f is not None and f[0] == "16"
              and f[1] | (8 if pen["bold"] else 0) == ANSI_OF_PC[attr & 7] + (attr & 8)
              and pen["bg"] == ("16", ANSI_OF_PC[(attr >> 4) & 7]))
    else:
        ok = False
    return None if ok else "fg %s bg %s" % (pen["fg"], pen["bg"])


class CellDumps(unittest.TestCase):
    CASES = [
        # colours of every PC attribute, bold, blink, glyphs of control codes
        (["COLORS.ANS"], ["COLORS.cells"]),
        # positions line first and from 1, moves, save and restore, erase to
        # the end of the line with a background, an unknown sequence ended
        (["CURSOR.ANS"], ["CURSOR.cells"]),
        # a full line and its CR LF, a wrap, control bytes as glyphs, a lone
        # ESC, FFh, the data ending at Ctrl-Z
        (["WRAP.ANS"], ["WRAP.cells"]),
        # the same name in another case is the same file
        (["restore.ans"], ["RESTORE.cells"]),
        # a saved cursor position carries over to the next file; bold and
        # blink do not
        (["SAVE.ANS", "RESTORE.ANS"], ["SAVE.cells", "RESTORE_AFTER_SAVE.cells"]),
    ]

    def test_dumps(self):
        for files, dumps in self.CASES:
            with self.subTest(files=files):
                r = run(["--dos", "--cells"] + files)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, b"")
                self.assertEqual(r.stdout.decode("ascii"),
                                 "".join(expected_dump(d) for d in dumps))


# The most data a load reads (after text mode), as the man pages say.
LOAD_LIMIT = 64 << 20


class HugeInput(unittest.TestCase):
    """Past the load limit the data is not there: a sparse terabyte file and
    a pipe that never ends load in moments, with the picture of their start."""

    # Red HELLO, then nothing but zeros (no cell, no cursor move) up to an A,
    # the last byte read, and a Z just past the limit. The CR is not data,
    # so the A stands at the limit's offset in the file.
    START = b"\r\x1b[31mHELLO"
    WANT = [(0x04, ord(c)) for c in "HELLOA"]

    def assert_start(self, r, want):
        self.assertEqual(r.returncode, 0, r.stderr)
        maxy, grid = cells_of(r.stdout.decode())
        self.assertEqual(maxy, 10)
        self.assertEqual(grid[0][: len(want) + 1], want + [(0x07, 0)])

    def test_sparse_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "HUGE.ANS")
            with open(path, "wb") as f:
                f.write(self.START)
                f.seek(LOAD_LIMIT)
                f.write(b"AZ")
                f.truncate(1 << 40)
            self.assert_start(run(["--dos", "--cells", path], timeout=60), self.WANT)

    def test_pipe_that_never_ends(self):
        # The dump goes to files, not pipes: pakcat never waits on a reader,
        # so it ends as soon as the limit is read, whatever the feeder does.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            p = subprocess.Popen([PAKCAT, "--dos", "--cells", "-"], stdin=subprocess.PIPE, stdout=out,
                                 stderr=err, bufsize=0)

            def feed():
                try:
                    p.stdin.write(b"\x1b[31mHELLO")
                    zeros = bytes(1 << 20)
                    while True:
                        p.stdin.write(zeros)
                except (BrokenPipeError, ValueError, OSError):
                    pass

            writer = threading.Thread(target=feed, daemon=True)
            writer.start()
            try:
                p.wait(timeout=60)
            finally:
                p.kill()
                p.wait()
            writer.join(timeout=60)
            self.assertFalse(writer.is_alive(), "the feeder was never told the pipe closed")
            p.stdin.close()
            out.seek(0)
            err.seek(0)
            r = subprocess.CompletedProcess(p.args, p.returncode, out.read(), err.read())
        self.assert_start(r, self.WANT[:5])


def run_on_terminal(args):
    """pakcat with its standard output a pseudo-terminal: status, what the
    terminal got (line ends as the terminal's CR LF), stderr."""
    import pty
    import select
    primary, secondary = pty.openpty()
    try:
        p = subprocess.Popen([PAKCAT] + args, cwd=FIXTURES, stdout=secondary,
                             stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                             env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
                                  "TERM": "xterm-256color"})
        os.close(secondary)
        secondary = None
        out = b""
        while select.select([primary], [], [], 5)[0]:
            try:
                chunk = os.read(primary, 65536)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        err = p.stderr.read()
        p.stderr.close()
        return p.wait(timeout=20), out.replace(b"\r\n", b"\n"), err
    finally:
        os.close(primary)
        if secondary is not None:
            os.close(secondary)


class Headers(unittest.TestCase):
    """Several pictures printed to a terminal, each under a line naming it."""

    def test_a_line_names_each_file_on_a_terminal(self):
        alone = run(["--color=none", "PICTURE.ANS"], UTF8).stdout
        colors = run(["--color=none", "COLORS.ANS"], UTF8).stdout
        status, out, err = run_on_terminal(["--color=none", "PICTURE.ANS", "NOPE.ANS",
                                            "COLORS.ANS"])
        self.assertEqual((status, err), (1, b"pakcat: NOPE.ANS: No such file or directory\n"))
        self.assertEqual(out, b"==> PICTURE.ANS <==\n" + alone + b"\n==> COLORS.ANS <==\n" + colors)

    def test_none_for_one_file_with_no_header_or_into_a_pipe(self):
        alone = run(["--color=none", "PICTURE.ANS"], UTF8).stdout
        colors = run(["--color=none", "COLORS.ANS"], UTF8).stdout
        for args, terminal in ((["PICTURE.ANS"], True),
                               (["--no-header", "PICTURE.ANS", "COLORS.ANS"], True),
                               (["PICTURE.ANS", "COLORS.ANS"], False)):
            with self.subTest(args=args, terminal=terminal):
                args = ["--color=none"] + args
                out = run_on_terminal(args)[1] if terminal else run(args, UTF8).stdout
                self.assertEqual(out, alone + (colors if len(args) > 2 else b""))


class PrintedPicture(unittest.TestCase):
    """The virtual screen the pack's loader makes, printed (--dos)."""
    maxy, grid = cells_of(expected_dump("COLORS.cells"))

    def glyph(self, ch):
        return GLYPHS.get(ch, chr(ch))

    def test_each_colour_mode(self):
        for mode in ["truecolor", "256", "16"]:
            with self.subTest(mode=mode):
                r = run(["--dos", "--color=" + mode, "COLORS.ANS"], UTF8)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                shown = read_back(r.stdout.decode("utf-8"))
                self.assertEqual(len(shown), self.maxy + 1)
                for y, (cells, reset_at_end, _) in enumerate(shown):
                    self.assertTrue(reset_at_end, "line %d ends with attributes set" % y)
                    self.assertEqual("".join(g for g, _ in cells),
                                     "".join(self.glyph(ch) for _, ch in self.grid[y]))
                    for x, (_, pen) in enumerate(cells):
                        fault = colour_fault(mode, pen, self.grid[y][x][0])
                        self.assertIsNone(fault, "line %d column %d, attribute %02X" %
                                          (y, x, self.grid[y][x][0]))

    def test_glyphs_alone(self):
        r = run(["--dos", "--color=none", "COLORS.ANS"], UTF8)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        want = "".join("".join(self.glyph(ch) for _, ch in self.grid[y]).rstrip(" ") + "\n"
                       for y in range(self.maxy + 1))
        self.assertEqual(r.stdout.decode("utf-8"), want)

    def test_ascii_locale(self):
        r = run(["--dos", "--color=none", "COLORS.ANS"], {"LC_ALL": "C"})
        self.assertEqual(r.returncode, 0)
        lines = r.stdout.decode("ascii").split("\n")
        self.assertEqual(len(lines), self.maxy + 2)
        self.assertTrue(all(c.isprintable() for line in lines for c in line))
        # one character a cell, so the picture keeps its shape
        self.assertEqual(lines[0], "xXxXxXxXxXxXxXxX")
        self.assertEqual(len(lines[9]), 16)
        self.assertEqual(lines[8][:5], "blink")

    def test_auto(self):
        # stdout is a pipe here: auto still colours for the terminal named
        cases = [
            ({"TERM": "xterm-256color", "COLORTERM": "truecolor"}, "truecolor"),
            ({"TERM": "xterm-256color"}, "256"),
            ({"TERM": "no-such-terminal"}, "none"),
            ({"TERM": "xterm-256color", "COLORTERM": "truecolor", "NO_COLOR": "1"}, "none"),
        ]
        for env, mode in cases:
            with self.subTest(env=env):
                auto = run(["--dos", "COLORS.ANS"], dict(env, **UTF8))
                chosen = run(["--dos", "--color=" + mode, "COLORS.ANS"], UTF8)
                self.assertEqual(auto.returncode, 0)
                self.assertEqual(auto.stdout, chosen.stdout)


class Errors(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.fifo = os.path.join(self.dir, "PIPE.ANS")
        os.mkfifo(self.fifo)
        self.locked = os.path.join(self.dir, "LOCKED.ANS")
        with open(self.locked, "wb") as f:
            f.write(b"secret")
        os.chmod(self.locked, 0)

    def tearDown(self):
        self.tmp.cleanup()

    def test_files_that_cannot_be_read(self):
        good = expected_dump("RESTORE.cells")
        cases = [
            (["NOPE.ANS"], "NOPE.ANS: No such file or directory"),
            ([self.dir], "%s: Is a directory" % self.dir),
            ([self.fifo], "%s: not a regular file" % self.fifo),
            (["--", "--cells"], "--cells: No such file or directory"),
        ]
        if os.geteuid() != 0:
            cases.append(([self.locked], "%s: Permission denied" % self.locked))
        for names, message in cases:
            with self.subTest(names=names):
                # the good files around the bad one are still printed
                r = run(["--dos", "--cells", "RESTORE.ANS"] + names + ["RESTORE.ANS"], timeout=10)
                self.assertEqual(r.returncode, 1)
                self.assertEqual(r.stderr.decode(), "pakcat: %s\n" % message)
                self.assertEqual(r.stdout.decode(), good + good)


def with_sauce(data, title=b"", author=b"", group=b"", date=b"19961231", data_type=1, file_type=1,
               width=80, lines=25, flags=0, font=b"IBM VGA", comments=(), count=None):
    """data, an end-of-file mark, a comment block and a SAUCE record as an
    editor writes them; count overrides the record's comment count."""
    def field(text, n):
        return text.ljust(n, b"\0")[:n]
    block = b"COMNT" + b"".join(field(c, 64) for c in comments) if comments else b""
    record = (b"SAUCE00" + field(title, 35) + field(author, 20) + field(group, 20) + field(date, 8)
              + struct.pack("<IBBHHHHBB", len(data), data_type, file_type, width, lines, 0, 0,
                            len(comments) if count is None else count, flags) + field(font, 22))
    return data + b"\x1a" + block + record


class Info(unittest.TestCase):
    """--info: the record's fields by name, its CP437 text as the glyphs the
    screen shows, JSON for scripts, and records that do not fit their file."""

    ART = b"\x1b[1;33mart\r\n"

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.full = self.put("FULL.ANS", with_sauce(
            self.ART, title=b"Caf\x82 \x01 \x1b[2J", author=b"Tidewell", group=b"Lantern",
            flags=1 | 2 << 1 | 2 << 3, comments=[b"first line", b"second \x03"]))
        self.plain = self.put("PLAIN.ANS", self.ART)
        # Three comment lines counted, none there; and a count reaching past
        # the start of a short file.
        self.bad = self.put("BAD.ANS", with_sauce(self.ART * 40, title=b"Bad", count=3))
        self.short = self.put("SHORT.ANS", with_sauce(b"", title=b"Short", count=255))

    def tearDown(self):
        self.tmp.cleanup()

    def put(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_text(self):
        r = run(["--info", self.full, self.plain], UTF8)
        self.assertEqual(r.returncode, 0, r.stderr)
        size = len(self.ART)
        self.assertEqual(r.stdout.decode("utf-8"), f"""{self.full}:
  title:          Café ☺ ←[2J
  author:         Tidewell
  group:          Lantern
  date:           1996-12-31
  file size:      {size}
  data type:      character
  file type:      ANSi
  width:          80
  lines:          25
  iCE colours:    yes
  letter spacing: 9 pixels
  aspect ratio:   square
  font:           IBM VGA
  comments:
    first line
    second ♥
  read as:        ANSI, 80 x 1 cells, IBM VGA 9x16, iCE colours

{self.plain}:
  no SAUCE record
  read as:        ANSI, 80 x 1 cells, IBM VGA 9x16, bit 7 blinking
""")
        # Outside a UTF-8 locale the glyphs' ASCII stand-ins: nothing a
        # terminal could act on, in any locale.
        for env in (UTF8, {"LC_ALL": "C"}):
            out = run(["--info", self.full], env).stdout
            self.assertNotIn(b"\x1b", out)
            self.assertFalse(any(b < 0x20 and b != 0x0A for b in out), out)
        self.assertTrue(all(b < 0x80 for b in run(["--info", self.full], {"LC_ALL": "C"}).stdout))

    def test_fields_that_do_not_apply_to_the_kind_of_file(self):
        picture = self.put("PIC.ANS", with_sauce(b"\x89PNG", title=b"Pic", data_type=2, file_type=10,
                                                 width=640, lines=480, flags=1))
        text = run(["--info", picture], UTF8).stdout.decode("utf-8")
        self.assertIn("  data type:      bitmap\n  file type:      PNG\n", text)
        for absent in ("width:", "lines:", "iCE colours:", "letter spacing:", "font:"):
            self.assertNotIn(absent, text)
        j = json.loads(run(["--info=json", picture], UTF8).stdout)[0]
        self.assertEqual((j["lines"], j["ice_colours"], j["font"]), (None, None, None))
        # Binary text keeps its width in the file type, in pairs of columns.
        binary = self.put("BIN.BIN", with_sauce(b"\x41\x07" * 160, data_type=5, file_type=80, flags=1))
        j = json.loads(run(["--info=json", binary], UTF8).stdout)[0]
        self.assertEqual((j["data_type"], j["width"], j["lines"], j["ice_colours"]),
                         ("binary text", 160, None, True))

    def test_malformed_records_are_said_to_be(self):
        for path, problem in ((self.bad, "no comment block"), (self.short, "past the start of the file")):
            with self.subTest(path=path):
                r = run(["--info", path], UTF8)
                self.assertEqual(r.returncode, 0, r.stderr)
                text = r.stdout.decode("utf-8")
                self.assertIn("  malformed SAUCE record: ", text)
                self.assertIn(problem, text)
                j = json.loads(run(["--info=json", path], UTF8).stdout)
                self.assertEqual(j[0]["sauce"], "malformed")
                self.assertTrue(any(problem in p for p in j[0]["problems"]), j)

    def test_json(self):
        r = run(["--info=json", self.full, self.plain, "NOPE.ANS", self.bad], {"LC_ALL": "C"})
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr.decode(), "pakcat: NOPE.ANS: No such file or directory\n")
        # The array stays whole, the failure in its place with why.
        full, plain, nope, bad = json.loads(r.stdout)
        self.assertEqual(nope, {"file": "NOPE.ANS", "error": "No such file or directory"})
        self.assertEqual(plain, {"file": self.plain, "sauce": "none",
                                 "read": {"format": "ANSI", "width": 80, "height": 1,
                                          "font": "IBM VGA 9x16", "ice_colours": False, "notes": []}})
        self.assertEqual(bad["title"], "Bad")
        # Strings in UTF-8 whatever the locale, numbers and flags as such.
        self.assertEqual(full["title"], "Café ☺ ←[2J")
        self.assertEqual(full["comments"], ["first line", "second ♥"])
        self.assertEqual((full["width"], full["lines"], full["file_size"]), (80, 25, len(self.ART)))
        self.assertIs(full["ice_colours"], True)
        self.assertEqual((full["letter_spacing"], full["aspect_ratio"], full["date"]),
                         ("9 pixels", "square", "1996-12-31"))
        nothing = run(["--info=json", "NOPE.ANS"], UTF8)
        self.assertEqual((nothing.returncode, json.loads(nothing.stdout)),
                         (1, [{"file": "NOPE.ANS", "error": "No such file or directory"}]))

    def test_what_the_reading_used(self):
        ega = with_sauce(b"x", font=b"IBM EGA 437", flags=1 | 1 << 1)
        topaz = with_sauce(b"x", font=b"Amiga Topaz 1")
        xbin = b"XBIN\x1a" + struct.pack("<HHBB", 2, 3, 8, 2 | 8) + bytes(256 * 8) + b"a\x07" * 6
        cases = [
            # (name, bytes, options, the "read" object)
            ("EGA.ANS", ega, [], ("ANSI", 80, 1, "IBM EGA 8x14", True, [])),
            ("EGA.ANS", ega, ["--ice=off"], ("ANSI", 80, 1, "IBM EGA 8x14", False, [])),
            ("TOPAZ.ANS", topaz, [], ("ANSI", 80, 1, "IBM VGA 9x16", False,
                                      ["SAUCE names the font 'Amiga Topaz 1', which fonts-pc does not have: "
                                       "drawn in IBM VGA"])),
            ("ART.XB", xbin, [], ("XBin", 2, 3, "the file's own, 8x8, 256 characters", True, [])),
            ("TOPAZ.ANS", topaz, ["--dos"], ("ANSI (the pack's loader)", 80, 25, "IBM VGA 9x16", False, [])),
        ]
        for name, data, options, want in cases:
            with self.subTest(name=name, options=options):
                path = self.put(name, data)
                r = run(["--info=json"] + options + [path], UTF8)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                got = json.loads(r.stdout)[0]["read"]
                self.assertEqual((got["format"], got["width"], got["height"], got["font"],
                                  got["ice_colours"], got["notes"]), want)
                text = run(["--info"] + options + [path], UTF8).stdout.decode("utf-8")
                self.assertIn("  read as:        %s, %d x %d cells, %s, %s\n" % (
                    want[0], want[1], want[2], want[3], "iCE colours" if want[4] else "bit 7 blinking"), text)

    def test_standard_input_file_and_pipe(self):
        want = run(["--info=json", self.full], UTF8).stdout.replace(self.full.encode(), b"standard input")
        with open(self.full, "rb") as f:
            from_file = subprocess.run([PAKCAT, "--info=json"], stdin=f, env=UTF8, capture_output=True)
        with open(self.full, "rb") as f:
            data = f.read()
        # Far more than a record's reach in front of it, through a pipe.
        piped = subprocess.run([PAKCAT, "--info=json", "-"], input=b"x" * 300000 + data, env=UTF8,
                               capture_output=True)
        self.assertEqual(from_file.stdout, want)
        self.assertEqual(json.loads(piped.stdout)[0]["title"], "Café ☺ ←[2J")
        self.assertEqual(json.loads(piped.stdout)[0]["file_size"], len(self.ART))

    def test_demo_pack(self):
        names = sorted(n for n in os.listdir(DEMO_PACK) if n != "MENU.BIN")
        paths = [os.path.join(DEMO_PACK, n) for n in names]
        r = run(["--info=json"] + paths, UTF8)
        self.assertEqual(r.returncode, 0, r.stderr)
        records = json.loads(r.stdout)
        self.assertEqual([x["file"] for x in records], paths)
        text = run(["--info"] + paths, UTF8).stdout.decode("utf-8")
        with_record = [x for x in records if x["sauce"] == "ok"]
        self.assertGreater(len(with_record), len(records) // 2)
        for x in with_record:
            self.assertRegex(x["date"], r"^\d{4}-\d\d-\d\d$")
            self.assertTrue(x["title"] and x["author"], x)
            self.assertIn(f"{x['file']}:\n  title:          {x['title']}\n", text)
        for x in records:
            if x["sauce"] == "none":
                self.assertIn(f"{x['file']}:\n  no SAUCE record\n", text)


def art_cells(stdout):
    """The art reading's --cells: width, height, the flags, and the lines of
    (attribute, character) pairs."""
    lines = stdout.decode("ascii").splitlines()
    head = lines[0].split()
    assert head[0] == "CELLS", head
    width, height, flags = int(head[1]), int(head[2]), set(head[3:])
    step = 16 if "rgb" in flags else 4
    grid = [[(int(line[i:i + 2], 16), int(line[i + 2:i + 4], 16)) for i in range(0, width * step, step)]
            for line in lines[1:]]
    assert len(grid) == height and all(len(line) * step == len(raw) for line, raw in zip(grid, lines[1:]))
    return width, height, flags, grid


class ArtReading(unittest.TestCase):
    """pakcat's default reading, through --cells, one row a rule: files made
    here, what the picture must be, and what must be said on stderr."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def test_table(self):
        xbin = b"XBIN\x1a" + struct.pack("<HHBB", 3, 2, 16, 8) + b"a\x1fb\x2ec\x9fd\x01e\x02f\x03"
        cases = [
            # (name, bytes, options, (width, height, flags), {(x, y): (attr, ch)}, stderr)
            ("NUL.ANS", b"A\0B", [], (80, 1, set()), {(1, 0): (0x07, 0), (2, 0): (0x07, ord("B"))}, b""),
            ("NOEOF.ANS", with_sauce(b"hi", title=b"T")[:-129] + with_sauce(b"hi", title=b"T")[-128:], [],
             (80, 1, set()), {(2, 0): (0x07, 0x20)}, b""),
            ("ICE.ANS", with_sauce(b"\x1b[5;47mX", flags=1), [], (80, 1, {"ice"}), {(0, 0): (0xF7, ord("X"))}, b""),
            ("ICE.ANS", with_sauce(b"\x1b[5;47mX", flags=1), ["--ice=off"], (80, 1, set()), {}, b""),
            ("BLINK.ANS", with_sauce(b"\x1b[5;47mX"), ["--ice=on"], (80, 1, {"ice"}), {}, b""),
            ("WIDE.ANS", with_sauce(b"w" * 200 + b"\r\nz", width=200), [], (200, 2, set()),
             {(199, 0): (0x07, ord("w")), (0, 1): (0x07, ord("z"))}, b""),
            ("TALL.ANS", b"\n" * 400 + b"end", [], (80, 401, set()), {(2, 400): (0x07, ord("d"))}, b""),
            ("ART.XB", xbin, [], (3, 2, {"ice"}), {(2, 0): (0x9F, ord("c")), (2, 1): (0x03, ord("f"))}, b""),
            ("HUGE.XB", b"XBIN\x1a" + struct.pack("<HHBB", 65535, 65535, 16, 0), [], (80, 1, set()), {},
             b"pakcat: HUGE.XB: the XBin claims 65535 x 65535 cells"),
            ("RGB.ANS", b"\x1b[1;1;2;3tX", [], (80, 1, {"rgb"}), {(0, 0): (0x00, ord("X"))}, b""),
            ("ART.PCB", b"@X1Fhi@X4Eyo", [], (80, 1, set()), {(1, 0): (0x1F, ord("i")), (2, 0): (0x4E, ord("y"))}, b""),
            ("ART.BIN", b"a\x1f" * 161, [], (160, 2, set()), {(0, 1): (0x1F, ord("a")), (1, 1): (0x07, 0x20)}, b""),
            ("CUT.BIN", b"a\x1fb", [], (160, 1, set()), {(0, 0): (0x1F, ord("a"))},
             b"pakcat: CUT.BIN: the binary text ends in half a cell"),
            ("ART.ADF", b"\x01" + bytes(192 + 4096) + b"z\xc1", [], (80, 1, {"ice"}), {(0, 0): (0xC1, ord("z"))}, b""),
            ("ART.IDF", b"\x041.4" + struct.pack("<HHHH", 0, 0, 39, 0) + b"\x01\x00\x05\x00q\x9e" + bytes(4096 + 48),
             [], (40, 1, {"ice"}), {(4, 0): (0x9E, ord("q")), (5, 0): (0x07, 0x20)}, b""),
            ("ART.TND", b"\x18TUNDRA24\x06W\x00\xff\x00\x00\x00\x00\x00\xff", [], (80, 1, {"ice", "rgb"}),
             {(0, 0): (0x14, ord("W"))}, b""),
        ]
        for name, data, options, (width, height, flags), cells, stderr in cases:
            with self.subTest(name=name, options=options):
                path = os.path.join(self.dir, name)
                with open(path, "wb") as f:
                    f.write(data)
                r = run(["--cells"] + options + [path])
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stderr.startswith(stderr.replace(name.encode(), path.encode(), 1)), r.stderr)
                if not stderr:
                    self.assertEqual(r.stderr, b"")
                got_width, got_height, got_flags, grid = art_cells(r.stdout)
                self.assertEqual((got_width, got_height, got_flags), (width, height, flags))
                for (x, y), cell in cells.items():
                    self.assertEqual(grid[y][x], cell, (x, y))
                if "rgb" in flags and name == "ART.TND":
                    line = r.stdout.decode("ascii").splitlines()[1]
                    self.assertEqual(line[:16], "1457" "FF0000" "0000FF")

    def test_printed_with_ice_in_sixteen_colours(self):
        path = os.path.join(self.dir, "ICE.ANS")
        with open(path, "wb") as f:
            f.write(with_sauce(b"\x1b[5;47mX", flags=1))
        r = run(["--color=16", path], UTF8)
        # Bright white behind, nothing blinking; the rest of the line black.
        self.assertEqual(r.stdout, b"\x1b[0;37;107mX\x1b[0;37;40m" + b" " * 79 + b"\x1b[0m\n")


class CommandLine(unittest.TestCase):
    """Every way pakcat's command line can be given, as one table: the
    arguments, what standard input is, then the exit status and what must
    be on stdout and stderr. Standard input is "tty" (a pseudo-terminal),
    "empty" (/dev/null) or bytes fed through a pipe."""

    HINT = b"Try 'pakcat --help' for more information.\n"

    def run_with(self, args, stdin, env=None):
        full_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C.UTF-8",
                    "TERM": "xterm-256color"}
        full_env.update(env or {})
        kwargs = dict(cwd=FIXTURES, env=full_env, capture_output=True, timeout=20)
        if stdin == "tty":
            primary, secondary = os.openpty()
            try:
                return subprocess.run([PAKCAT] + args, stdin=secondary, **kwargs)
            finally:
                os.close(primary)
                os.close(secondary)
        if stdin == "empty":
            return subprocess.run([PAKCAT] + args, stdin=subprocess.DEVNULL, **kwargs)
        return subprocess.run([PAKCAT] + args, input=stdin, **kwargs)

    def test_table(self):
        with open(os.path.join(FIXTURES, "COLORS.ANS"), "rb") as f:
            colors = f.read()
        cells = run(["--cells", "COLORS.ANS"]).stdout
        picture = run(["--color=256", "COLORS.ANS"], UTF8).stdout
        plain = run(["--color=none", "COLORS.ANS"], UTF8).stdout
        ascii = run(["--color=none", "COLORS.ANS"], {"LC_ALL": "C"}).stdout
        bad = lambda line: (2, b"", b"pakcat: " + line + b"\n" + self.HINT)  # noqa: E731
        cases = [
            # (arguments, stdin, (status, stdout, stderr); None: not looked at)
            (["--bogus", "COLORS.ANS"], "tty", bad(b"unknown option '--bogus'")),
            (["-x", "COLORS.ANS"], "tty", bad(b"unknown option '-x'")),
            (["-hx"], "tty", bad(b"unknown option '-hx'")),
            (["--color=rainbow", "COLORS.ANS"], "tty",
             bad(b"unknown value 'rainbow' for --color "
                 b"(auto, always, never, none, truecolor, 256, 16, 8)")),
            (["--glyphs=klingon", "COLORS.ANS"], "tty",
             bad(b"unknown value 'klingon' for --glyphs (auto, utf8, ascii)")),
            (["--png=a.png", "--blink=off", "COLORS.ANS"], "tty",
             bad(b"unknown value 'off' for --blink (lit, dark)")),
            (["--png=a.png", "--scale", "9", "COLORS.ANS"], "tty",
             bad(b"unknown value '9' for --scale (1 to 8)")),
            (["--png=", "COLORS.ANS"], "tty",
             bad(b"unknown value '' for --png (a file or folder name)")),
            (["--info=xml", "COLORS.ANS"], "tty", bad(b"unknown value 'xml' for --info (text, json)")),
            (["COLORS.ANS", "--color"], "tty", bad(b"--color needs a value: --color=MODE")),
            # the value as the next word, whatever it is
            (["--color", "COLORS.ANS"], "tty",
             bad(b"unknown value 'COLORS.ANS' for --color "
                 b"(auto, always, never, none, truecolor, 256, 16, 8)")),
            (["--color", "256", "COLORS.ANS"], "tty", (0, picture, b"")),
            (["--colour", "256", "COLORS.ANS"], "tty", (0, picture, b"")),
            (["--col=256", "COLORS.ANS"], "tty", (0, picture, b"")),
            (["--colou", "256", "COLORS.ANS"], "tty", (0, picture, b"")),
            (["--ce", "COLORS.ANS"], "tty", (0, cells, b"")),
            (["--ver"], "tty", (0, b"pakcat 1.0\n", b"")),
            (["--c", "COLORS.ANS"], "tty", bad(b"option '--c' is ambiguous: --color, --cells")),
            # a whole name is never a prefix of a longer one: COLORS.ANS is OUT
            (["--png", "COLORS.ANS"], "tty", bad(b"no FILE given, and standard input is a terminal")),
            (["--cells=yes", "COLORS.ANS"], "tty", bad(b"--cells takes no value")),
            # the options that do not go together, in either order
            (["--cells", "--color=16", "COLORS.ANS"], "tty", bad(b"--cells and --color do not go together")),
            (["--color=16", "--cells", "COLORS.ANS"], "tty", bad(b"--cells and --color do not go together")),
            (["--glyphs=utf8", "--cells", "COLORS.ANS"], "tty", bad(b"--cells and --glyphs do not go together")),
            # no FILE: standard input, unless it is the terminal
            (["--cells"], "tty", bad(b"no FILE given, and standard input is a terminal")),
            ([], "tty", bad(b"no FILE given, and standard input is a terminal")),
            (["--cells"], colors, (0, cells, b"")),
            (["--cells", "-"], colors, (0, cells, b"")),
            (["--cells", "-", "COLORS.ANS"], colors, (0, cells + cells, b"")),
            (["--cells", "--", "-"], colors, (0, cells, b"")),
            # nothing at all: the loader's eleven lines, or one blank line
            (["--dos", "--color=none"], "empty", (0, b"\n" * 11, b"")),
            (["--color=none"], "empty", (0, b"", b"")),
            ([], "empty", (0, b"", b"")),
            (["--ice=sometimes", "COLORS.ANS"], "tty", bad(b"unknown value 'sometimes' for --ice (auto, on, off)")),
            (["--dos", "--ice=on", "COLORS.ANS"], "tty", bad(b"--dos and --ice do not go together")),
            (["--dos=yes", "COLORS.ANS"], "tty", bad(b"--dos takes no value")),
            # answers, whatever follows them
            (["--help", "--bogus"], "tty", (0, None, b"")),
            (["-h"], "tty", (0, None, b"")),
            (["--version"], "tty", (0, b"pakcat 1.0\n", b"")),
            # a mistake before --help is still a mistake
            (["--bogus", "--help"], "tty", bad(b"unknown option '--bogus'")),
            # colour and glyph choices
            (["--color=never", "COLORS.ANS"], "tty", (0, plain, b"")),
            (["--color=none", "--glyphs=ascii", "COLORS.ANS"], "tty", (0, ascii, b"")),
            (["--color=none", "--glyphs=auto", "COLORS.ANS"], "tty", (0, plain, b"")),
            (["--color=none", "--glyphs=utf8", "COLORS.ANS"], "tty", (0, plain, b"")),
            # the last choice counts
            (["--color=16", "--color=256", "COLORS.ANS"], "tty", (0, picture, b"")),
        ]
        for args, stdin, (status, stdout, stderr) in cases:
            with self.subTest(args=args, stdin=stdin if isinstance(stdin, str) else "pipe"):
                r = self.run_with(args, stdin)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stderr, stderr)
                if stdout is not None:
                    self.assertEqual(r.stdout, stdout)

    def test_help_lists_every_option(self):
        r = run(["--help"])
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertTrue(r.stdout.startswith(b"Usage: pakcat "))
        for option in [b"--color=MODE", b"--glyphs=SET", b"--cells", b"--dos", b"--ice=WHEN",
                       b"-h, --help", b"--version"]:
            self.assertIn(option, r.stdout)

    def test_colour_always_and_never_against_no_color(self):
        # always: the mode the terminal would get, also under NO_COLOR;
        # auto honours NO_COLOR; never is none whatever the terminal
        truecolor = {"TERM": "xterm-256color", "COLORTERM": "truecolor"}
        want = run(["--color=truecolor", "COLORS.ANS"], UTF8).stdout
        none = run(["--color=none", "COLORS.ANS"], UTF8).stdout
        cases = [
            (["--color=always"], dict(truecolor, NO_COLOR="1"), want),
            (["--color=always"], truecolor, want),
            (["--color=auto"], dict(truecolor, NO_COLOR="1"), none),
            (["--color=never"], truecolor, none),
        ]
        for args, env, expected in cases:
            with self.subTest(args=args, env=env):
                r = run(args + ["COLORS.ANS"], dict(env, **UTF8))
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(r.stdout, expected)

    def test_eight_colours(self):
        # bright foregrounds as bold on the eight base colours
        r = run(["--color=8", "COLORS.ANS"], UTF8)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        codes = set()
        for m in SGR.finditer(r.stdout.decode("utf-8")):
            codes.update(int(c) for c in m.group(1).split(";") if c)
        self.assertTrue(codes <= {0, 1, 5} | set(range(30, 38)) | set(range(40, 48)), codes)
        self.assertIn(1, codes)


if __name__ == "__main__":
    unittest.main()
