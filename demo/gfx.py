"""Drawing, encoding and checking helpers for the demo pack generator.

A Canvas is a grid of PC text cells (character, attribute). Pieces are drawn
on canvases and then encoded as the bytes an ANSI editor of the day would
save; a small model of the viewer's loader reads those bytes back, so the
generator can prove that every piece lands on screen the way it was drawn.
Standard library only, and nothing here depends on the clock or on hash
order: the same run gives the same bytes.
"""

# PC colour numbers.
BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

# Shade and block glyphs, code page 437.
LIGHT, MEDIUM, DARK, FULL = 0xB0, 0xB1, 0xB2, 0xDB
LOWER, UPPER, LEFT, RIGHT = 0xDC, 0xDF, 0xDD, 0xDE

# The glyphs the font shows for the control codes and for 7Fh.
_LOW_GLYPHS = (" \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9"
               "\u2642\u2640\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6"
               "\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2"
               "\u25bc")

# The PC palette, for the terminal preview.
PC_RGB = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]

# Bytes an art file can never show as a glyph: the loader takes them as line
# ends, as the end of the data, as the start of a sequence, or stores nothing.
UNSHOWABLE = frozenset((0x00, 0x0A, 0x0D, 0x1A, 0x1B))
BLANKS = frozenset((0x00, 0x20, 0xFF))


def glyph(code):
    """The Unicode character the PC font draws for a CP437 code."""
    if code < 0x20:
        return _LOW_GLYPHS[code]
    if code == 0x7F:
        return "\u2302"
    return bytes([code]).decode("cp437")


def cp437(text):
    """Encode text for the screen. Characters below 256 stand for the byte of
    that value ("\xdb" is the full block); higher ones are taken as the
    Unicode glyph of a CP437 code ("\u2588" is the full block too)."""
    out = bytearray()
    for c in text:
        if ord(c) < 0x100:
            out.append(ord(c))
        elif c in _LOW_GLYPHS[1:]:
            out.append(_LOW_GLYPHS.index(c))
        elif c == "\u2302":
            out.append(0x7F)
        else:
            out += c.encode("cp437")
    return bytes(out)


def attr(fg, bg=BLACK, blink=False):
    return (fg & 15) | ((bg & 7) << 4) | (0x80 if blink else 0)


class Rng:
    """A small xorshift generator: the same seed gives the same pieces on
    every Python, which the library's generator does not promise for every
    method."""

    def __init__(self, seed):
        self.s = (seed * 2654435761 + 0x9E3779B9) & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s

    def below(self, n):
        return self.next() % n

    def chance(self, num, den):
        return self.below(den) < num

    def pick(self, seq):
        return seq[self.below(len(seq))]


class Canvas:
    """A picture of PC text cells, 80 columns wide."""

    def __init__(self, height, width=80, fill=(0x20, 0x07)):
        self.w = width
        self.h = height
        self.cells = [[list(fill) for _ in range(width)] for _ in range(height)]

    def inside(self, x, y):
        return 0 <= x < self.w and 0 <= y < self.h

    def put(self, x, y, ch, a=None):
        if not self.inside(x, y):
            return
        cell = self.cells[y][x]
        if ch is not None:
            cell[0] = ch
        if a is not None:
            cell[1] = a

    def get(self, x, y):
        if not self.inside(x, y):
            return (0x20, 0x07)
        return tuple(self.cells[y][x])

    def text(self, x, y, s, a):
        """Write text (str or bytes) from (x, y); returns the column after."""
        data = cp437(s) if isinstance(s, str) else s
        for i, b in enumerate(data):
            self.put(x + i, y, b, a)
        return x + len(data)

    def center(self, y, s, a, x0=0, x1=None):
        x1 = self.w if x1 is None else x1
        n = len(cp437(s) if isinstance(s, str) else s)
        return self.text(x0 + (x1 - x0 - n) // 2, y, s, a)

    def fill(self, x0, y0, x1, y1, ch, a):
        """Fill the rectangle with corners (x0, y0) and (x1, y1), inclusive."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, ch, a)

    def box(self, x0, y0, x1, y1, a, style="single"):
        tl, tr, bl, br, hz, vt = {
            "single": (0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3),
            "double": (0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA),
            "block": (0xDC, 0xDC, 0xDF, 0xDF, None, 0xDB),
        }[style]
        for x in range(x0 + 1, x1):
            if hz is None:
                self.put(x, y0, LOWER, a)
                self.put(x, y1, UPPER, a)
            else:
                self.put(x, y0, hz, a)
                self.put(x, y1, hz, a)
        for y in range(y0 + 1, y1):
            self.put(x0, y, vt, a)
            self.put(x1, y, vt, a)
        self.put(x0, y0, tl, a)
        self.put(x1, y0, tr, a)
        self.put(x0, y1, bl, a)
        self.put(x1, y1, br, a)

    def tone(self, x, y):
        """The colour 0-7 a cell reads as, to draw over it with its own
        background kept."""
        ch, a = self.get(x, y)
        if ch in (FULL, DARK):
            return a & 7
        return (a >> 4) & 7

    def paint(self, x, y, s, fg, blink=False):
        """Write the glyphs of s over what is there, keeping each cell's
        background; blanks in s leave cells alone."""
        data = cp437(s) if isinstance(s, str) else s
        for i, ch in enumerate(data):
            if ch != 0x20:
                self.put(x + i, y, ch, attr(fg, self.tone(x + i, y), blink))

    def shape(self, colour_at, x0=0, y0=0, x1=None, y1=None):
        """Draw a shape at half-block resolution: colour_at(x, py) gives the
        colour of pixel row py (two to a line) or None where the shape is not.
        Where only half a cell is covered, the other half keeps the tone of
        what was there."""
        x1 = self.w - 1 if x1 is None else x1
        y1 = self.h - 1 if y1 is None else y1
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                t, b = colour_at(x, 2 * y), colour_at(x, 2 * y + 1)
                if t is None and b is None:
                    continue
                if t is not None and b is not None:
                    self.put(x, y, *pixel_cell(t, b))
                elif t is None:
                    self.put(x, y, LOWER, attr(b, self.tone(x, y)))
                else:
                    self.put(x, y, UPPER, attr(t, self.tone(x, y)))


# ---- half-block pixels -------------------------------------------------------


def pixel_cell(top, bottom):
    """One text cell showing two stacked pixels of PC colours 0-15.

    The background can only hold colours 0-7, so a cell holds at most one
    bright colour; where both halves are bright the lower one is dimmed.
    """
    if top == bottom:
        if top < 8:
            return (0x20, attr(GREY, top)) if top else (0x20, 0x07)
        return (FULL, attr(top))
    if bottom < 8:
        return (UPPER, attr(top, bottom))
    if top < 8:
        return (LOWER, attr(bottom, top))
    return (UPPER, attr(top, bottom & 7))


class Pixels:
    """A picture of 80 x 2h pixels, drawn into a canvas with half blocks."""

    def __init__(self, height, width=80, bg=0):
        self.w = width
        self.h = height
        self.p = [[bg] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h and c is not None:
            self.p[y][x] = c

    def get(self, x, y):
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.p[y][x]
        return None

    def to_canvas(self, canvas, x0=0, y0=0, keep=None):
        """Draw into canvas from text cell (x0, y0). Cell pairs that are both
        the keep colour leave the canvas cell alone."""
        for ty in range(self.h // 2):
            for x in range(self.w):
                t, b = self.p[2 * ty][x], self.p[2 * ty + 1][x]
                if keep is not None and t == keep and b == keep:
                    continue
                ch, a = pixel_cell(t, b)
                canvas.put(x0 + x, y0 + ty, ch, a)


# ---- shading -------------------------------------------------------------------

def solid(c):
    """A cell of one colour; a bright one keeps its dim half behind it, so
    whatever is later drawn over it keeps a fitting background."""
    if c < 8:
        return (0x20, attr(GREY, c))
    return (FULL, attr(c, c & 7))


def mix(a, b, level):
    """A cell between colour a (level 0) and colour b (level 4).

    Levels 1 to 3 put the shade blocks of one colour over the other; the one
    behind must be one of 0-7, since only those can be a background."""
    if level <= 0:
        return solid(a)
    if level >= 4:
        return solid(b)
    if a < 8:
        return ((LIGHT, MEDIUM, DARK)[level - 1], attr(b, a))
    if b < 8:
        return ((DARK, MEDIUM, LIGHT)[level - 1], attr(a, b))
    raise ValueError("no shade between two bright colours %d and %d" % (a, b))


def ramp(colours, t):
    """A cell on a ramp through a list of colours, t from 0.0 to 1.0: four
    steps between each neighbouring pair."""
    n = len(colours) - 1
    k = int(round(max(0.0, min(1.0, t)) * 4 * n))
    seg, level = divmod(k, 4)
    if seg >= n:
        return solid(colours[-1])
    return mix(colours[seg], colours[seg + 1], level)


def ramp_steps(colours):
    return 4 * (len(colours) - 1) + 1


# ---- block letters ------------------------------------------------------------

# A font of pixel letters, 5 wide and 7 high, drawn with half blocks.
FONT5 = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "J": ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "0": [".###.", "#..##", "#.#.#", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    "#": [".#.#.", ".#.#.", "#####", ".#.#.", "#####", ".#.#.", ".#.#."],
    "!": ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    "'": ["..#..", "..#..", ".#...", ".....", ".....", ".....", "....."],
    ".": [".....", ".....", ".....", ".....", ".....", ".....", "..#.."],
    "-": [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}


def font_width(text, sx=1, gap=1):
    return len(text) * (5 * sx + gap) - gap


def draw_font(px, x0, y0, text, colour_at, sx=1, sy=1, gap=1, shadow=None):
    """Draw text in the pixel font. colour_at(x, y) gives each pixel's colour
    (y counted from the top of the letters); shadow is a colour drawn one
    pixel down and right of every lit pixel, under the letters."""
    lit = []
    for i, c in enumerate(text.upper()):
        rows = FONT5[c]
        bx = x0 + i * (5 * sx + gap)
        for ry, row in enumerate(rows):
            for rx, p in enumerate(row):
                if p != "#":
                    continue
                for dy in range(sy):
                    for dx in range(sx):
                        lit.append((bx + rx * sx + dx, y0 + ry * sy + dy, ry * sy + dy))
    if shadow is not None:
        for x, y, _ in lit:
            px.set(x + 1, y + 1, shadow)
    for x, y, ly in lit:
        px.set(x, y, colour_at(x, ly))


# ---- encoding as an ANSI file --------------------------------------------------

_ANSI_OF_PC = [0, 4, 2, 6, 1, 5, 3, 7]


class Writer:
    """Bytes of an ANSI file, with the rendition state the loader will have
    when it reaches each byte, so colour changes are sent only when needed."""

    def __init__(self):
        self.out = bytearray()
        self.fore, self.back, self.bold, self.blink = 7, 0, 0, 0

    def raw(self, data):
        self.out += cp437(data) if isinstance(data, str) else data

    def csi(self, body):
        self.out += b"\x1b[" + body.encode("ascii")

    def reset(self):
        self.csi("0m")
        self.fore, self.back, self.bold, self.blink = 7, 0, 0, 0

    def colour(self, a):
        fore, bold, back, blink = a & 7, (a >> 3) & 1, (a >> 4) & 7, a >> 7
        if (fore, bold, back, blink) == (self.fore, self.bold, self.back, self.blink):
            return
        plain = []
        if bold and not self.bold:
            plain.append("1")
        if blink and not self.blink:
            plain.append("5")
        if fore != self.fore:
            plain.append(str(30 + _ANSI_OF_PC[fore]))
        if back != self.back:
            plain.append(str(40 + _ANSI_OF_PC[back]))
        fresh = ["0"]
        if bold:
            fresh.append("1")
        if blink:
            fresh.append("5")
        if fore != 7:
            fresh.append(str(30 + _ANSI_OF_PC[fore]))
        if back != 0:
            fresh.append(str(40 + _ANSI_OF_PC[back]))
        # only a reset turns bold or blink off
        must_reset = (self.bold and not bold) or (self.blink and not blink)
        params = fresh if must_reset or len(";".join(fresh)) < len(";".join(plain)) else plain
        self.csi(";".join(params) + "m")
        self.fore, self.back, self.bold, self.blink = fore, back, bold, blink

    def cell(self, ch, a):
        assert ch not in UNSHOWABLE, "byte %02Xh cannot be shown" % ch
        self.colour(a)
        self.out.append(ch)

    def text(self, s, a):
        for b in cp437(s) if isinstance(s, str) else s:
            self.cell(b, a)


def _blank_like(cell, cleared):
    """Whether a cell shows the same as the cleared cell under it."""
    ch, a = cell
    return ch in BLANKS and (a & 0x70) == (cleared & 0x70)


def encode(canvas, eol=b"\r\n", wrap=False, final_eol=True, skip=True, writer=None,
           cleared=0x07, rows=None):
    """The bytes of an ANSI file that draws canvas line by line.

    eol:       the line end written after each line (CR LF or LF).
    wrap:      write no line ends at all: every line runs to column 80 and the
               loader's wrap takes the cursor to the next one.
    final_eol: end the last line too; the cursor then rests on the line
               below the picture, which the loader counts as reached.
    skip:      jump over runs of blank cells with a cursor move and leave
               trailing blanks out, as editors do to save bytes.
    cleared:   the attribute of the cells under the picture, to know which
               blank cells need not be written.
    """
    w = writer or Writer()
    rows = range(canvas.h) if rows is None else rows
    last = rows[-1] if len(rows) else -1
    for y in rows:
        line = [canvas.get(x, y) for x in range(canvas.w)]
        end = canvas.w
        if skip and not wrap:
            while end > 0 and _blank_like(line[end - 1], cleared):
                end -= 1
        x = 0
        while x < end:
            if skip:
                run = x
                while run < end and _blank_like(line[run], cleared):
                    run += 1
                n = run - x
                # a jump costs 4-5 bytes; the colour change it may save is
                # not counted, so jumps are kept to real gaps
                if n >= 5 or (wrap and run == canvas.w and n >= 1 and n >= 4):
                    w.csi("%dC" % n)
                    x = run
                    continue
            ch, a = line[x]
            if ch == 0x00:
                ch = 0x20
            w.cell(ch, a)
            x += 1
        if wrap:
            assert x == canvas.w
            continue
        if y != last or final_eol:
            w.raw(eol)
    return w


def sauce(title, author, group, date, size, lines, filetype=1, datatype=1, width=80):
    """A SAUCE record (with the Ctrl-Z that ends the data before it)."""

    def field(s, n):
        b = s.encode("cp437")[:n]
        return b + b" " * (n - len(b))

    rec = bytearray(b"SAUCE00")
    rec += field(title, 35) + field(author, 20) + field(group, 20)
    rec += date.encode("ascii")
    rec += size.to_bytes(4, "little")
    rec += bytes([datatype, filetype])
    rec += width.to_bytes(2, "little") + lines.to_bytes(2, "little")
    rec += bytes(4)  # tinfo3, tinfo4
    rec += bytes([0, 0])  # no comment block, no flags
    rec += b"IBM VGA".ljust(22, b"\0")
    assert len(rec) == 128
    return b"\x1a" + bytes(rec)


# ---- a model of the viewer's loader ---------------------------------------------


class Screen:
    """What the viewer's loader makes of an art file: 250 lines of cells,
    the cursor and MAXY. Follows the loader and the escape-sequence
    interpreter: text-mode reading, the deferred wrap at column 80, cursor
    positions line first and from 1, a sequence ends at any final byte."""

    LINES = 250

    def __init__(self):
        self.cells = [[(0x00, 0x07)] * 80 for _ in range(self.LINES)]
        self.x = self.y = 0
        self.maxy = 10
        self.fore, self.back, self.bold, self.blink = 7, 0, 0, 0
        self.attrib = 7
        self.savex = self.savey = 0
        self.left_picture = False  # the cursor stood outside the picture
        self.seen = set()  # what the file made the loader do, for coverage
        self.stored = 0

    def _clamp(self, v):
        return max(0, min(255, v))

    def _store(self, b):
        self.stored += 1
        if b < 0x20:
            self.seen.add("glyph %02X" % b)
        if self.x < 80 and self.y < self.LINES:
            self.cells[self.y][self.x] = (b, self.attrib)
        else:
            self.left_picture = True
        self.x = self._clamp(self.x + 1)

    def _newline(self):
        self.y = self._clamp(self.y + 1)
        self.x = 0

    def load(self, data):
        cut = data.find(b"\x1a")
        if cut >= 0:
            if data[cut + 1 :].find(b"SAUCE00") >= 0:
                self.seen.add("sauce")
            data = data[:cut]
        if b"\r\n" in data:
            self.seen.add("crlf")
        if b"\n" in data.replace(b"\r\n", b""):
            self.seen.add("lf")
        data = data.replace(b"\r", b"")
        i, n = 0, len(data)
        while i < n:
            b = data[i]
            i += 1
            if b == 10:
                if self.x == 80:
                    self.seen.add("80 then line end")
                self._newline()
            if self.x == 80:
                self.seen.add("wrap")
                self._newline()
            if b == 27:
                if i < n and data[i] == 0x5B:
                    i = self._sequence(data, i + 1)
                else:
                    self._store(27)
                    self.maxy = max(self.maxy, min(249, self.y))
                    continue
            elif b not in (0, 10):
                self._store(b)
            self.maxy = max(self.maxy, min(249, self.y))
            if self.y >= self.LINES or self.x > 80:
                self.left_picture = True
        return self

    def _sequence(self, data, i):
        params = []
        while i < len(data) and not 0x40 <= data[i] <= 0x7E:
            params.append(data[i])
            i += 1
        if i >= len(data):
            return i
        final = chr(data[i])
        text = bytes(params).decode("latin-1")
        if final in "ABCDHfsuK":
            self.seen.add("CSI " + final + (" with parameters" if text and final in "Hf" else ""))
        elif final == "J" and text.startswith("2"):
            self.seen.add("CSI 2J" + (" mid-file" if self.stored else ""))
        nums = [int(p) if p.isdigit() else 0 for p in text.split(";")] if text else []
        first = nums[0] if nums else None
        if final in "Hf":
            if not nums:
                self.x = self.y = 0
            else:
                line = max(1, nums[0])
                col = max(1, nums[1]) if len(nums) > 1 else 1
                self.y, self.x = self._clamp(line - 1), self._clamp(col - 1)
        elif final in "ABCD":
            k = 1 if first is None else first
            if final == "A":
                self.y = self._clamp(self.y - k)
            elif final == "B":
                self.y = self._clamp(self.y + k)
            elif final == "C":
                self.x = self._clamp(self.x + k)
            else:
                self.x = self._clamp(self.x - k)
        elif final == "s" and not text:
            self.savex, self.savey = self.x, self.y
        elif final == "u" and not text:
            self.x, self.y = self.savex & 0xFF, self.savey & 0xFF
        elif final == "K" and not text:
            if self.x < 80 and self.y < self.LINES:
                for x in range(self.x, 80):
                    self.cells[self.y][x] = (0, self.attrib)
            self.x = 79
        elif final == "J" and text.startswith("2"):
            self.cells = [[(0x00, self.attrib)] * 80 for _ in range(self.LINES)]
            self.x = self.y = 0
        elif final == "m":
            for k in nums or [0]:
                if k == 0:
                    self.fore, self.back, self.bold, self.blink = 7, 0, 0, 0
                elif k == 1:
                    self.bold = 1
                elif k == 5:
                    self.blink = 1
                elif 30 <= k <= 37:
                    self.fore = _ANSI_OF_PC[k - 30]
                elif 40 <= k <= 47:
                    self.back = _ANSI_OF_PC[k - 40]
            self.attrib = self.blink * 128 + self.back * 16 + self.bold * 8 + self.fore
        return i + 1

    def visible(self, x, y):
        """A cell as the eye sees it: blanks only by their background."""
        ch, a = self.cells[y][x]
        if ch in BLANKS:
            return (0x20, a & 0x70)
        return (ch, a)


def visible_cell(cell):
    ch, a = cell
    if ch in BLANKS:
        return (0x20, a & 0x70)
    return (ch, a)


def preview(cells, out, first=0, count=None):
    """Print cells to a true-colour terminal (blink shown as steady)."""
    count = len(cells) - first if count is None else count
    for y in range(first, min(len(cells), first + count)):
        parts = []
        for ch, a in cells[y]:
            fr, fg_, fb = PC_RGB[a & 15]
            br, bg_, bb = PC_RGB[(a >> 4) & 7]
            parts.append("\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm%s" % (fr, fg_, fb, br, bg_, bb, glyph(ch)))
        out.write("".join(parts) + "\x1b[0m\n")


# ---- noise and dithering ----------------------------------------------------------

BAYER4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(x, y):
    """An ordered-dither threshold in [0, 1) for a cell."""
    return (BAYER4[y & 3][x & 3] + 0.5) / 16.0


def ramp_at(colours, t, x, y, soft=1.0):
    """A ramp cell for t, dithered between neighbouring steps so that long
    gradients show no hard bands. soft is how much of each step is mixed
    with its neighbour: 1 mixes all the way, 0 leaves clean bands."""
    steps = ramp_steps(colours) - 1
    k = t * steps + (dither(x, y) - 0.5) * soft
    k = max(0, min(steps, int(round(k))))
    return ramp(colours, k / steps)


class Noise1:
    """Smooth one-dimensional value noise, for ridges, waves and skylines."""

    def __init__(self, seed, n=256):
        r = Rng(seed)
        self.v = [r.below(10000) / 10000.0 for _ in range(n)]
        self.n = n

    def __call__(self, x):
        i = int(x // 1)
        f = x - i
        a, b = self.v[i % self.n], self.v[(i + 1) % self.n]
        f = f * f * (3 - 2 * f)
        return a + (b - a) * f

    def octaves(self, x, count=3):
        total, amp, norm, freq = 0.0, 1.0, 0.0, 1.0
        for _ in range(count):
            total += amp * self(x * freq + 17.0 * freq)
            norm += amp
            amp *= 0.5
            freq *= 2.0
        return total / norm


def bands(c, y0, y1, colours, rng, edge=3, ragged=4, x0=0, x1=None):
    """Fill lines y0..y1 with horizontal bands of colours, each running into
    the next through edge lines of shade blocks. ragged (1 in n cells) picks
    the neighbouring shade now and then, so the edges look drawn by hand."""
    x1 = c.w - 1 if x1 is None else x1
    n = len(colours) - 1
    span = y1 - y0 + 1
    for y in range(y0, y1 + 1):
        pos = (y - y0) * n / span
        seg = min(n - 1, int(pos))
        into = (pos - seg) * span / n  # lines into this band
        band_len = span / n
        level = 0
        if into >= band_len - edge:
            level = 1 + int((into - (band_len - edge)) * 3 / edge)
        for x in range(x0, x1 + 1):
            lv = level
            if ragged and level and rng.chance(1, ragged):
                lv += rng.pick((-1, 1))
            lv = max(0, min(4, lv))
            c.put(x, y, *mix(colours[seg], colours[seg + 1], lv))


class Pen:
    """Writes an art file with cursor moves, positions, saves and erases, and
    draws what each should do on a canvas beside it: the canvas is then the
    picture the file must give, to hold the loader model against."""

    def __init__(self, height, fill=(0x20, 0x07)):
        self.w = Writer()
        self.c = Canvas(height, fill=fill)
        self.x = self.y = 0
        self.saved = (0, 0)
        self.maxy = 10

    def _reach(self):
        self.maxy = max(self.maxy, self.y)

    def text(self, s, a):
        for b in cp437(s) if isinstance(s, str) else s:
            assert self.x < 80, "the pen would wrap"
            self.w.cell(b, a)
            self.c.put(self.x, self.y, b, a)
            self.x += 1

    def newline(self, eol=b"\r\n"):
        self.w.raw(eol)
        self.x, self.y = 0, self.y + 1
        self._reach()

    def move(self, dx=0, dy=0):
        """Relative moves; a step of one uses the short form."""
        for n, up, down in ((dy, "A", "B"), (dx, "D", "C")):
            if n:
                self.w.csi((("" if abs(n) == 1 else str(abs(n))) + (down if n > 0 else up)))
        self.x += dx
        self.y += dy
        assert 0 <= self.x <= 80 and 0 <= self.y < 250
        self._reach()

    def goto(self, x, y):
        """Absolute position, written line first and counted from 1."""
        self.w.csi("%d;%dH" % (y + 1, x + 1))
        self.x, self.y = x, y
        self._reach()

    def save(self):
        self.w.csi("s")
        self.saved = (self.x, self.y)

    def restore(self):
        self.w.csi("u")
        self.x, self.y = self.saved

    def erase_eol(self, a):
        """Erase from the cursor to the end of the line in attribute a; the
        cursor is left at column 79."""
        self.w.colour(a)
        self.w.csi("K")
        for x in range(self.x, 80):
            self.c.put(x, self.y, 0x20, a)
        self.x = 79

    def clear(self, a):
        """Clear the whole picture in attribute a; the cursor goes home."""
        self.w.colour(a)
        self.w.csi("2J")
        self.c = Canvas(self.c.h, fill=(0x20, a))
        self.x = self.y = 0

    def data(self):
        return bytes(self.w.out)
