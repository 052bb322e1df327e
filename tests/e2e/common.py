"""What the end-to-end tests share: where the programs and the pack are, the
PC palette, the glyph each character code shows as, the cells pakcat reads
from a file, and what pakshow shows in a pane.

CTest sets PAKSHOW_BUILD to the build folder and PAKSHOW_SOURCE to the source
folder; run by hand, a test looks in test.sh's build folder.
"""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.environ.get("PAKSHOW_SOURCE", os.path.join(HERE, "..", "..")))
BUILD = os.path.abspath(os.environ.get("PAKSHOW_BUILD", os.path.join(SOURCE, "build", "test")))

PAKSHOW = os.path.join(BUILD, "viewer", "pakshow")
PAKCAT = os.path.join(BUILD, "tools", "pakcat", "pakcat")
PAKGEN = os.path.join(BUILD, "tools", "pakgen", "pakgen")
TERMCHECK = os.path.join(BUILD, "tests", "termcheck", "termcheck")
PACK = os.path.join(SOURCE, "pack")


def pack_folder():
    """The folder the program was built for: the build's PAKSHOW_PACK."""
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("PAKSHOW_PACK:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return os.path.join(SOURCE, "pack")


def cache_value(name, default=""):
    """A value of the build's CMake cache."""
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return default


# The sanitizers' checks make our own code several times slower (the
# libraries it calls are not built with them); a bound on time that a person
# would notice is kept, and widened by this much for such a build.
SLOWER = 4.0 if cache_value("PAKSHOW_SANITIZE").upper() in ("ON", "1", "TRUE", "YES") else 1.0


def installed(program, package):
    """The path of a program of the system that a test starts. A missing one
    ends the test run naming the Debian package that has it (test.sh installs
    them all): a failure, never a skip."""
    path = shutil.which(program)
    if path is None:
        sys.exit(f"{program} is not installed (Debian's package {package})")
    return path


def require(*programs):
    """End the test run with a message when a program it needs is not built:
    a missing program is a failure, never a skip."""
    for path in programs:
        if not os.access(path, os.X_OK):
            sys.exit(f"{path} is not built (set PAKSHOW_BUILD to the build folder)")

PC_RGB = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]  # fmt: skip

def catalogue():
    """The demo pack's entries as the menu lists them: (display name, file name)."""
    entries = []
    with open(os.path.join(PACK, "CATALOG.TXT"), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line.strip() or line.startswith("#"):
                continue
            name = line.split("|")[0]
            base, ext = name.split(".")
            entries.append((base.ljust(8) + "." + ext.ljust(3), name))
    return entries


# The glyphs of the control codes; 80h-FEh are Python's own cp437 codec.
CONTROL_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(code):
    """The character a terminal shows for a PC character code."""
    if code < 0x20:
        return CONTROL_GLYPHS[code]
    if code == 0x7F:
        return "⌂"
    if code == 0xFF:
        return " "  # the blank of code page 437, sent as a plain one
    return bytes([code]).decode("cp437")


# ---- pakcat's cells ----------------------------------------------------------


def parse_cells(stdout):
    """`pakcat --cells` output: MAXY and all 250 lines, each a list of 80
    (attribute, character) pairs."""
    lines = stdout.decode("ascii").splitlines()
    maxy = int(lines[0].split()[1])
    grid = [[(int(line[i:i + 2], 16), int(line[i + 2:i + 4], 16)) for i in range(0, 320, 4)]
            for line in lines[1:]]
    return maxy, grid


def pakcat_cells(path, cwd=None):
    """The cells the loader makes of the file at path: MAXY and the 250 lines."""
    r = subprocess.run([PAKCAT, "--dos", "--cells", path], cwd=cwd, capture_output=True, timeout=60)
    assert r.returncode == 0 and not r.stderr, f"pakcat --cells {path}: {r.returncode} {r.stderr!r}"
    return parse_cells(r.stdout)


# ---- pakshow in a pane -------------------------------------------------------


def tallest_entry(pack=PACK):
    """The entry whose picture scrolls furthest, with its lines as pakcat prints them."""
    best = None
    for index, (_, name) in enumerate(catalogue()):
        path = os.path.join(pack, name)
        if not os.path.isfile(path):
            continue
        r = subprocess.run([PAKCAT, "--dos", "--color=none", path], capture_output=True, timeout=30,
                           env={"LC_ALL": "C.UTF-8", "PATH": os.environ.get("PATH", "")})
        lines = r.stdout.decode("utf-8").split("\n")[:-1]
        if best is None or len(lines) > len(best[1]):
            best = (index, lines)
    return best


def visible(screen):
    """What a person sees of a screen: a blank's foreground colour is not seen,
    and a renderer may leave any there."""
    return [[(c.ch, c.bg, c.reverse) + ((c.fg, c.bold, c.blink) if c.ch.strip() else ())
             for c in row] for row in screen.rows]


class Viewer:
    """What pakshow shows in a tmux session: the menu's selection, and which
    window of the pack's tallest picture is on screen."""

    def __init__(self, session, pack=PACK):
        self.s = session
        self.names = [display for display, _ in catalogue()]
        self.tall, self.picture = tallest_entry(pack)
        self.lines = [line.rstrip() for line in self.picture]
        assert len(self.lines) > 25, "the demo pack has no picture taller than the screen"

    def selected(self):
        """The entry on the list's highlighted row, or None when no menu shows."""
        rows = self.s.text().split("\n")
        name = rows[16][7:19] if len(rows) > 16 and self.s.size() == (80, 25) else ""
        return self.names.index(name) if name in self.names else None

    def wait_selected(self, entry, timeout=5.0):
        self.s.wait_until(lambda: self.selected() == entry, timeout=timeout,
                          what="the menu with %s selected" % self.names[entry].strip())

    def window(self):
        """The picture line in the top row when the pane shows 25 consecutive
        lines of the tall picture, else None."""
        rows = [r.rstrip() for r in self.s.text().split("\n")[:25]]
        if len(rows) < 25 or not any(rows):
            return None
        for m in range(0, len(self.lines) - 24):
            if self.lines[m:m + 25] == rows:
                return m
        return None

    def wait_scrolling(self, timeout=10.0):
        """Two different windows of the picture, one after the other."""
        first = self.s.wait_until(lambda: (self.window(),) if self.window() is not None else None,
                                  timeout=timeout, what="the tall picture")[0]
        self.s.wait_until(lambda: self.window() not in (None, first), timeout=timeout,
                          what="the picture to scroll")

    def open_tall_picture(self):
        """From the menu at entry 0: select the tall picture and show it."""
        self.s.send_keys(*["Down"] * self.tall)
        self.wait_selected(self.tall)
        self.s.send_keys("Enter")
        self.wait_scrolling()


def blocked_in_write(pid, timeout=20):
    """True once the process has sat in write(2), or in poll(2) waiting for
    the room to write, for half a second (within `timeout` seconds)."""
    since = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(f"/proc/{pid}/syscall") as f:
                in_write = f.read().split()[0] in ("1", "7")
        except OSError:
            return False
        now = time.monotonic()
        if not in_write:
            since = None
        elif since is None:
            since = now
        elif now - since > 0.5:
            return True
        time.sleep(0.02)
    return False
