"""The art of the demo pack: one function per piece.

Each piece is drawn on a canvas and encoded, or written byte by byte where
the way it is written is the point of the piece (cursor moves, positions,
erase to end of line). check_all reads every piece back through the model
of the viewer's loader and checks that it shows as drawn, stays inside the
picture, and that the pack as a whole exercises everything the viewer does.
"""

import math

import demo_gfx as g
from demo_gfx import attr, Canvas, Pixels, Rng, Writer, encode, sauce

GROUP = "Lantern"
DATE = "19960412"


class Piece:
    def __init__(self, name, build):
        self.name = name
        self.build = build
        self._made = None

    def made(self):
        if self._made is None:
            self._made = self.build()
        return self._made

    def data(self):
        return self.made()["data"]


PIECES = {}


def piece(name):
    def register(build):
        PIECES[name] = Piece(name, build)
        return build

    return register


def with_sauce(data, title, author, lines, filetype=1, datatype=1):
    return data + sauce(title, author, GROUP, DATE, len(data), lines, filetype, datatype)


def signature(c, y, text, a=attr(g.DGREY), x=None):
    """The artist's tag, bottom right as the pack's artists sign."""
    x = c.w - len(text) - 1 if x is None else x
    c.text(x, y, text, a)


# ---- DESCENT.ANS: 250 lines from the sky to the sea floor ---------------------------


def _fish(c, x, y, right, body, a):
    s = ("\xc4" * (body - 2) + ">") if right else ("<" + "\xc4" * (body - 2))
    if right:
        c.text(x, y, ">" + s[: body - 1], a)
    else:
        c.text(x, y, s[: body - 1] + "<", a)


@piece("DESCENT.ANS")
def descent():
    H = 250
    c = Canvas(H)
    rng = Rng(5)
    paint = c.paint
    surface = 14

    # the sky at dusk: night above, the glow of the sun at the horizon
    g.bands(c, 0, surface - 1, [g.BLACK, g.BLUE, g.MAGENTA, g.RED], rng, edge=2)
    for x in range(80):
        c.put(x, surface - 1, g.MEDIUM, attr(g.YELLOW, g.RED))
    for _ in range(34):
        x, y = rng.below(80), 1 + rng.below(4)
        paint(x, y, rng.pick(("\xfa", "\xf9", ".", "\xfa")), rng.pick((g.GREY, g.WHITE, g.DGREY)))
    # the sun, half sunk
    cx = 60
    for y in range(surface - 4, surface):
        half = int(math.sqrt(max(0.0, 40 - (surface - y - 1) ** 2 * 3.2)))
        for x in range(cx - half, cx + half + 1):
            c.put(x, y, g.FULL, attr(g.YELLOW, g.BROWN))
    # the boat the diver left from
    bx = 28
    paint(bx + 5, surface - 4, "\xb3", g.BLACK)
    c.text(bx + 4, surface - 3, "\xda\xc1\xbf", attr(g.BLACK, g.RED))
    c.text(bx + 1, surface - 2, "\xdc\xdc\xdc\xdb\xdb\xdb\xdb\xdc\xdc", attr(g.BLACK, g.RED))
    c.text(bx + 1, surface - 1, "\xdf\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdf", attr(g.BLACK, g.BROWN))

    # the water, in bands: bright at the top, through blue to black
    floor = H - 12
    g.bands(c, surface, floor, [g.CYAN, g.BLUE, g.BLACK], rng, edge=40, ragged=3)
    waves = g.Noise1(51)
    for x in range(80):
        h = waves.octaves(x / 6.0)
        c.put(x, surface, (0x7E, 0xF7, 0xC4, 0x2D)[int(h * 3.99)], attr(g.WHITE if h > 0.6 else g.YELLOW, g.CYAN))
        if waves(x / 3.0 + 40) > 0.55:
            paint(x, surface + 1, "\xf7", g.LCYAN)
    c.text(bx + 1, surface, "\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf", attr(g.BLACK, g.CYAN))
    # light shafts slanting down through the upper water
    for sx in (6, 20, 45, 64):
        for y in range(surface + 2, surface + 60):
            d = y - surface
            for k in range(3):
                x = sx + k + d // 3
                if rng.chance(d, 70):
                    continue
                if c.get(x, y)[0] == 0x20:
                    c.put(x, y, g.LIGHT, attr(g.LCYAN if d < 30 else g.CYAN, c.tone(x, y)))

    # the diver's line from the boat, with its depth marks
    line_x = bx + 5
    for y in range(surface + 1, floor):
        paint(line_x, y, "\xb3", g.GREY if y < 160 else g.DGREY)
    for depth in range(10, floor - surface, 10):
        y = surface + depth
        paint(line_x, y, "\xc3", g.WHITE)
        paint(line_x + 1, y, "\xc4%dm" % (depth * 2), g.YELLOW if depth % 50 == 0 else g.GREY)
    # bubbles rising along the line
    for y in range(surface + 3, 200):
        if rng.chance(1, 4):
            x = line_x + rng.pick((-2, -1, -1, 1))
            paint(x, y, rng.pick(("o", "\xf8", "\x09", "\xf9")), g.WHITE if y < 90 else g.LCYAN)
    # the diver, on the way down
    diver = ["  \xdc\xdb\xdc", " \xde\x01\xdd\xdb", "\xdc\xdb\xdb\xdb\xdb\xdc", " \xdb \xdb", "\xdc\xdf \xdf\xdc"]
    for i, row in enumerate(diver):
        paint(line_x - 6, 60 + i, row, g.YELLOW if i < 3 else g.DGREY)

    # a school of small fish, then larger ones deeper
    for i in range(30):
        x, y = 44 + rng.below(32), 24 + rng.below(16)
        paint(x, y, "><>", rng.pick((g.YELLOW, g.WHITE, g.YELLOW, g.LCYAN)))
    for i in range(12):
        x, y = 2 + rng.below(22), 80 + rng.below(24)
        paint(x, y, "<\xc4\xc4\xc4<" if i % 2 else "<\xcd\xcd<", rng.pick((g.LRED, g.LMAGENTA, g.YELLOW)))
    # a turtle gliding past
    turtle = [
        "     \xdc\xdc\xdc\xdc\xdc",
        "  \xdc\xdb\xb2\xb1\xb2\xb1\xb2\xdb\xdc\xdc\xdc",
        "\xdf\xdf\xdb\xb1\xb2\xb1\xb2\xb1\xb2\xdb\xdb\xdb\xdf",
        "   \xdf\xdf\xdf\xdf\xdf\xdf\xdf",
        "  \xdf\xdf     \xdf\xdf",
    ]
    for i, row in enumerate(turtle):
        paint(54, 66 + i, row, g.GREEN)
    paint(66, 67, "\xf9", g.BLACK)
    # jellyfish in the blue
    jelly = [" \xdc\xdb\xdb\xdb\xdc", "\xdb\xb2\xb1\xb0\xb1\xb2\xdb", "\xdf)(\xb3)(\xdf", " ( \xb3 )", " ) ( (", "  ( )", "   )"]
    for jx, jy, col, tail in ((14, 118, g.LMAGENTA, g.MAGENTA), (62, 132, g.LBLUE, g.LCYAN), (40, 150, g.LMAGENTA, g.MAGENTA)):
        for i, row in enumerate(jelly):
            paint(jx, jy + i, row, col if i < 2 else tail)
    # a whale far off, dark against the blue, lighter underneath
    whale = [
        "              \xdc\xdc\xdc\xdc\xdc\xdc\xdc\xdc\xdc\xdc",
        "        \xdc\xdc\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdc\xdc\xdc              \xdc",
        "    \xdc\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdc\xdc\xdc\xdc       \xdc\xdb\xdf",
        "  \xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdc\xdc\xdc\xdb\xdb\xdf",
        "  \xdf\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdf\xdf\xdf\xdf   \xdf\xdb",
        "     \xdf\xdf\xdb\xdb\xdb\xdf\xdf\xdf\xdb\xdb\xdf\xdf\xdf\xdf\xdf",
        "        \xdf\xdf     \xdf",
    ]
    for i, row in enumerate(whale):
        paint(22, 170 + i, row, g.DGREY if i < 4 else g.BLUE)
    for x in range(24, 50):
        if c.get(x, 174)[0] == g.FULL:
            c.put(x, 174, g.LOWER, attr(g.GREY, g.DGREY & 7))
    c.put(27, 172, 0x07, attr(g.WHITE, g.BLACK))

    # the dark: glowing creatures, and a lure that blinks
    for _ in range(90):
        x, y = rng.below(80), 190 + rng.below(48)
        if c.get(x, y)[0] in (0x20, g.LIGHT, g.MEDIUM):
            paint(x, y, rng.pick(("\xfa", "\xf9", "\x07", "\xfa")), rng.pick((g.LCYAN, g.LGREEN, g.BLUE, g.CYAN)))
    angler = [
        "       \xda\xc4\xc4\xbf",
        "  \xdc\xdc\xdc\xdc\xdc  \xb3",
        " \xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdc\xdc\xdc     \xdc",
        "\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdc\xdc\xdb\xdb",
        "\xdf\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdf\xdf\xdb\xdb",
        "  \xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf\xdf    \xdf",
    ]
    for i, row in enumerate(angler):
        paint(46, 220 + i, row, g.DGREY)
    c.text(47, 223, "\x56\x5e\x56\x5e\x56", attr(g.WHITE, g.BLACK))
    c.put(49, 222, 0x09, attr(g.LGREEN, g.DGREY & 7))
    c.put(52, 220, 0x0F, attr(g.YELLOW, g.BLACK, blink=True))
    for x, y in ((51, 219), (53, 219), (51, 221), (53, 221)):
        c.put(x, y, 0xFA, attr(g.BROWN))

    # the sea floor: sand, stones, a sunken chest and a crab
    ground = g.Noise1(99)
    for x in range(80):
        top = H - 4 - int(ground.octaves(x / 10.0) * 6)
        for y in range(top, H):
            d = y - top
            ch, a = [(g.LOWER, attr(g.BROWN)), (g.LIGHT, attr(g.DGREY, g.BROWN)), (g.MEDIUM, attr(g.BROWN, g.BLACK))][min(d, 2)]
            if d >= 3:
                ch, a = g.mix(g.BROWN, g.BLACK, 1 + (x + y) % 2)
            c.put(x, y, ch, a)
        if rng.chance(1, 6):
            paint(x, top + 1 + rng.below(3), rng.pick(("\xf9", "o", "\xfa")), g.GREY)
    chest = ["\xdc\xdc\xdc\xdc\xdc\xdc", "\xdb\xcd\x0f\xcd\xdb\xdb", "\xdb\xdb\xdb\xdb\xdb\xdb"]
    for i, row in enumerate(chest):
        for j, ch in enumerate(g.cp437(row)):
            c.put(16 + j, H - 9 + i, ch, attr(g.YELLOW if ch in (0x0F, 0xCD) else g.BROWN, g.BLACK if i == 0 else g.BROWN))
    for x in (14, 23, 24):
        paint(x, H - 7, "$", g.YELLOW)
    paint(58, H - 9, "(\xb7)", g.LRED)
    paint(58, H - 8, "/\xcf\\", g.RED)
    # the last line is the bottom of the scroll, where the picture turns
    c.fill(0, H - 1, 79, H - 1, 0x20, attr(g.BROWN, g.BROWN))
    c.text(2, H - 1, "\x1e 476m \x1e  the floor", attr(g.YELLOW, g.BROWN))
    c.text(62, H - 1, "tidewell/lantern", attr(g.BLACK, g.BROWN))
    # and the first names the piece
    c.text(2, 0, "DESCENT", attr(g.WHITE, g.BLACK))
    c.text(10, 0, "\xc4 from the sky to the floor of the sea", attr(g.DGREY, g.BLACK))
    data = encode(c, eol=b"\r\n", final_eol=False).out
    return {"data": with_sauce(bytes(data), "Descent", "Tidewell", H), "canvas": c, "maxy": 249}


# ---- SKYLINE.ANS: one screen, exactly 25 lines of exactly 80 characters ----------


@piece("SKYLINE.ANS")
def skyline():
    H = 25
    c = Canvas(H)
    rng = Rng(3)
    paint = c.paint
    g.bands(c, 0, 18, [g.BLACK, g.BLUE, g.BLUE, g.MAGENTA], rng, edge=3, ragged=5)
    for _ in range(45):
        x, y = rng.below(80), rng.below(10)
        paint(x, y, rng.pick(("\xfa", "\xfa", "\xf9", "*", "\x07")), rng.pick((g.GREY, g.DGREY, g.WHITE)))
    # the moon, a crescent
    for y, row in enumerate([" \xdc\xdb\xdb\xdc", "\xdb\xdb\xdf  ", "\xdb\xdb\xdc  ", " \xdf\xdb\xdb\xdf"]):
        paint(8, 2 + y, row, g.WHITE)
    # towers: a far row in silhouette against the glow, a near row of
    # dark stone with its windows lit
    for far, base, amp, seed in ((True, 13, 6, 1), (False, 18, 7, 2)):
        x = 0
        r = Rng(seed)
        while x < 80:
            w = 4 + r.below(7)
            top = base - r.below(amp + 3) + (2 if r.chance(1, 3) else 0)
            right = min(80, x + w)
            for xx in range(x, right):
                for y in range(top + 1, 19):
                    if far:
                        c.put(xx, y, *g.solid(g.BLACK))
                    else:
                        edge = xx == x
                        c.put(xx, y, g.DARK if not edge else g.MEDIUM, attr(g.DGREY, g.BLACK))
                c.put(xx, top, g.LOWER, attr(g.BLACK if far else g.DGREY, c.tone(xx, top)))
            if far:
                for y in range(top + 2, 19, 2):
                    for xx in range(x + 1, right - 1, 2):
                        if r.chance(1, 6):
                            c.put(xx, y, 0xFA, attr(g.BROWN, g.BLACK))
            else:
                for y in range(top + 2, 19, 2):
                    for xx in range(x + 1, right - 1, 2):
                        if r.chance(1, 2):
                            c.put(xx, y, 0xFE, attr(r.pick((g.YELLOW, g.YELLOW, g.BROWN, g.WHITE)), g.BLACK))
                        else:
                            c.put(xx, y, 0xFE, attr(g.BLACK, g.BLACK))
            if far and w > 6 and r.chance(1, 2):
                mast = x + w // 2
                for y in range(max(1, top - 3), top):
                    c.put(mast, y, 0xB3, attr(g.DGREY, c.tone(mast, y)))
                c.put(mast, max(0, top - 4), 0x07, attr(g.LRED, c.tone(mast, max(0, top - 4)), blink=True))
            x = right + (1 + r.below(4) if far else r.below(4))
    # the river: the lit windows come back as streaks on the water
    for x in range(80):
        c.put(x, 19, g.DARK, attr(g.DGREY, g.BLUE))
    for y in range(20, 24):
        for x in range(80):
            src = c.get(x, 18 - (y - 20) * 2)
            lit = src[0] == 0xFE
            if lit and rng.chance(3, 4):
                c.put(x, y, rng.pick((0xC4, 0x7E, 0xF7)), attr(g.YELLOW if y < 22 else g.BROWN, g.BLUE))
            else:
                c.put(x, y, 0x20 if rng.chance(4, 5) else 0x7E, attr(g.CYAN, g.BLUE if y < 22 else g.BLACK))
    c.fill(0, 24, 79, 24, 0x20, attr(g.GREY, g.BLACK))
    c.text(1, 24, "SKYLINE", attr(g.WHITE))
    c.text(9, 24, "\xc4 the river at two in the morning", attr(g.DGREY))
    signature(c, 24, "moth/lantern")
    # every line written out to its 80th column, each with a line end: the
    # deferred wrap keeps each on its own line, and the 25 line feeds leave
    # the picture standing still
    data = encode(c, eol=b"\n", skip=False).out
    return {"data": bytes(data), "canvas": c, "maxy": 25}


# ---- HARBOUR.ANS: a lighthouse over the bay --------------------------------------


@piece("HARBOUR.ANS")
def harbour():
    H = 50
    c = Canvas(H)
    rng = Rng(12)
    paint = c.paint
    horizon = 28
    g.bands(c, 0, horizon - 1, [g.BLACK, g.BLACK, g.BLUE, g.BLUE], rng, edge=3, ragged=6)
    for _ in range(60):
        x, y = rng.below(80), rng.below(18)
        paint(x, y, rng.pick(("\xfa", "\xf9", ".", "*")), rng.pick((g.GREY, g.WHITE, g.DGREY, g.LCYAN)))
    # the moon, with a thin cloud across it
    mx, my = 64, 5
    for y in range(-3, 4):
        for x in range(-6, 7):
            d = (x / 2.0) ** 2 + y * y
            if d <= 9.5:
                c.put(mx + x, my + y, *(g.solid(g.WHITE) if d < 6.5 else (g.DARK, attr(g.WHITE, g.BLACK))))
    for x in range(mx - 12, mx + 10):
        lv = 2 if abs(x - mx) < 7 else 1
        c.put(x, my + 1, (g.LIGHT, g.MEDIUM)[lv - 1], attr(g.GREY, c.tone(x, my + 1)))
    # far hills on the other shore, with a few lights
    hills = g.Noise1(8)
    c.shape(lambda x, py: g.BLACK if py >= 2 * horizon - 5 - hills.octaves(x / 12.0) * 7 and py < 2 * horizon else None,
            y0=horizon - 6, y1=horizon - 1)
    for x in range(80):
        if rng.chance(1, 8):
            c.put(x, horizon - 1, 0xFA, attr(rng.pick((g.YELLOW, g.BROWN)), g.BLACK))
    # the rocks the lighthouse stands on
    lx = 18
    rocks = g.Noise1(21)
    rock_top = [2 * (33 + abs(x - lx) * 0.3) - rocks.octaves(x / 3.0) * 8 for x in range(80)]
    c.shape(lambda x, py: None if x > 40 or py < rock_top[x] else (g.DGREY if py < rock_top[x] + 3 + (x % 3) else g.BLACK),
            y0=horizon, y1=H - 1)
    # the sea, with the moon's path on it
    for y in range(horizon, H):
        for x in range(80):
            if x <= 40 and 2 * y + 1 >= rock_top[x]:
                continue
            depth = (y - horizon) / (H - horizon)
            c.put(x, y, *g.ramp_at([g.BLUE, g.BLACK], (depth - 0.5) / 0.45, x, y, soft=0.6))
            wide = 2 + (y - horizon) // 2
            if abs(x - mx) < wide and rng.chance(2, 3):
                paint(x, y, rng.pick(("\xc4", "\xcd", "\xc4", "~")), g.WHITE if y < horizon + 8 or rng.chance(1, 3) else g.GREY)
            elif rng.chance(1, 7):
                paint(x, y, rng.pick(("~", "\xc4", "~")), g.LBLUE if y < 38 else g.CYAN)
    # the tower: white and red rings, the lamp room, the light
    top = 10
    for y in range(top + 4, 35):
        half = 2 + (y - top) // 8
        ring = ((y - top - 4) // 4) % 2
        for x in range(lx - half, lx + half + 1):
            edge = x in (lx - half, lx + half)
            col = g.RED if ring else g.WHITE
            c.put(x, y, g.DARK if edge else g.FULL, attr(col, g.BLACK if edge else col & 7))
    c.text(lx - 1, 22, "\xdb\xdb\xdb", attr(g.BLACK))
    c.put(lx, 22, 0xDE, attr(g.YELLOW))
    c.text(lx - 3, top + 3, "\xdc\xdc\xdc\xdc\xdc\xdc\xdc", attr(g.DGREY, g.BLACK))
    c.text(lx - 2, top + 2, "\xba\xdb\xdb\xdb\xba", attr(g.YELLOW, g.BLACK))
    c.put(lx - 2, top + 2, 0xBA, attr(g.DGREY))
    c.put(lx + 2, top + 2, 0xBA, attr(g.DGREY))
    c.text(lx - 2, top + 1, "\xdc\xdb\xdb\xdb\xdc", attr(g.RED, c.tone(lx, top + 1)))
    c.put(lx, top, 0x1E, attr(g.RED, c.tone(lx, top)))
    # the beam, sweeping out over the bay to the right, widening and fading
    for x in range(lx + 3, 80):
        d = x - lx - 3
        spread = d * 0.07
        mid = top + 2 + d * 0.1
        for y in range(int(mid - spread + 0.5), int(mid + spread + 0.5) + 1):
            if not c.inside(x, y) or c.get(x, y)[0] == g.FULL:
                continue
            off = abs(y - mid) / max(1.0, spread)
            strength = (1.0 - d / 64.0) * (1.0 - off * 0.6)
            if strength <= 0.05:
                continue
            ch = g.DARK if strength > 0.75 else g.MEDIUM if strength > 0.45 else g.LIGHT
            c.put(x, y, ch, attr(g.YELLOW, c.tone(x, y)))
    for x in range(lx - 8, lx - 2):
        c.put(x, top + 2, g.LIGHT, attr(g.YELLOW, c.tone(x, top + 2)))
    # a boat coming home
    boat = ["   \xb3\\", "   \xb3 \\", "\xdc\xdc\xdc\xdb\xdc\xdc\xdc", " \xdf\xdf\xdf\xdf\xdf"]
    for i, row in enumerate(boat):
        paint(48, 29 + i, row, g.BROWN if i > 1 else g.GREY)
    paint(51, 31, "\x07", g.YELLOW)
    c.text(0, 0, "HARBOUR", attr(g.WHITE))
    signature(c, H - 1, "tidewell/lantern", attr(g.GREY, g.BLACK))
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Harbour", "Tidewell", H), "canvas": c, "maxy": H}


# ---- PEAKS.ANS: mountains before dawn, and their lake ------------------------------


@piece("PEAKS.ANS")
def peaks():
    H = 40
    c = Canvas(H)
    rng = Rng(44)
    paint = c.paint
    lake = 27
    g.bands(c, 0, lake - 1, [g.BLACK, g.BLUE, g.BLUE, g.MAGENTA, g.RED], rng, edge=3, ragged=6)
    for x in range(80):
        c.put(x, lake - 1, g.LIGHT, attr(g.YELLOW, g.RED))
    for _ in range(30):
        x, y = rng.below(80), 1 + rng.below(6)
        paint(x, y, rng.pick(("\xfa", ".", "\xf9")), rng.pick((g.GREY, g.WHITE)))
    paint(70, 3, "\x0f", g.WHITE)

    def ridge(seed, count, base, lift, slope):
        r = Rng(seed)
        tops = [(r.below(80), base - r.below(lift), slope * (0.7 + r.below(60) / 100.0)) for _ in range(count)]
        jag = g.Noise1(seed + 100)

        def at(x):
            best = min(tops, key=lambda p: p[1] + abs(x - p[0]) * p[2])
            return best[1] + abs(x - best[0]) * best[2] + jag.octaves(x / 3.0) * 2.5, x < best[0]

        return at

    ranges = [
        (ridge(1, 6, 26, 14, 0.9), g.LMAGENTA, g.MAGENTA, g.WHITE),
        (ridge(2, 7, 38, 8, 0.8), g.LBLUE, g.BLUE, None),
        (ridge(3, 9, 48, 4, 0.6), g.BLACK, g.BLACK, None),
    ]
    for at, lit, body, snow in ranges:
        top_of = [at(x) for x in range(80)]
        peak = min(t for t, _ in top_of)

        def colour(x, py, top_of=top_of, lit=lit, body=body, snow=snow, peak=peak):
            top, sunny = top_of[x]
            if py < top or py >= 2 * lake:
                return None
            if snow is not None and py < top + 3 and top < peak + 9:
                return snow if sunny else g.GREY
            return lit if sunny and py < top + 10 else body

        c.shape(colour, y1=lake - 1)
    # pines along the near shore
    for x in range(1, 80, 3):
        if rng.chance(2, 3):
            hgt = 3 + rng.below(4)
            px = x + rng.below(2)
            base = 2 * lake
            c.shape(lambda xx, py, px=px, hgt=hgt, base=base: g.BLACK if base - hgt <= py < base and abs(xx - px) <= (py - (base - hgt)) // 3 else None,
                    x0=max(0, px - 2), x1=min(79, px + 2), y0=lake - 5, y1=lake - 1)
    # the lake gives the picture back, darker and broken by ripples
    ripple = g.Noise1(17)
    for y in range(lake, H):
        src = 2 * lake - 1 - y
        for x in range(80):
            sx = max(0, min(79, x + int((ripple(x / 5.0 + y * 1.7) - 0.5) * 3)))
            ch, a = c.get(sx, src)
            if ch == g.LOWER:
                ch = g.UPPER
            elif ch == g.UPPER:
                ch = g.LOWER
            fg, bg = a & 15, (a >> 4) & 7
            if fg >= 8 and (y - lake > 3 or rng.chance(1, 2)):
                fg &= 7
            c.put(x, y, ch, attr(fg, bg))
            if rng.chance(1, 7):
                paint(x, y, "\xc4", g.DGREY if y > lake + 5 else g.GREY)
    for x in range(80):
        c.put(x, lake, g.LIGHT, attr(g.DGREY, c.tone(x, lake)))
    c.text(1, 0, "PEAKS", attr(g.WHITE))
    c.text(7, 0, "\xc4 an hour before the sun", attr(g.DGREY))
    signature(c, H - 1, "ashgrove/lantern", attr(g.GREY, c.tone(70, H - 1)))
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Peaks", "Ashgrove", H), "canvas": c, "maxy": H}


# ---- PALETTE.ANS: every colour on every background, bold and blink -------------

COLOUR_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "grey",
                "dark grey", "light blue", "light green", "light cyan", "light red",
                "pink", "yellow", "white"]


@piece("PALETTE.ANS")
def palette():
    H = 23
    c = Canvas(H)
    c.text(1, 0, "PALETTE", attr(g.WHITE))
    c.text(9, 0, "\xc4 sixteen colours in front, eight behind", attr(g.DGREY))
    c.text(13, 2, "on:", attr(g.GREY))
    for b in range(8):
        c.text(16 + b * 8, 2, COLOUR_NAMES[b][:7].center(8), attr(g.WHITE if b in (0, 1, 4, 5) else g.BLACK, b))
    for f in range(16):
        y = 3 + f
        c.text(1, y, "%2d %-10s" % (f, COLOUR_NAMES[f]), attr(g.GREY if f < 8 else g.WHITE))
        for b in range(8):
            c.text(16 + b * 8, y, " Ab \xb1\xb2\xdb ", attr(f, b))
    # blink, on every background, plain and bold
    y = 20
    c.text(1, y, "blink", attr(g.GREY))
    c.text(1, y + 1, "blink+bold", attr(g.WHITE))
    for b in range(8):
        fg = 7 if b != 7 else 0
        c.text(16 + b * 8, y, " \x0f  \x0f  ", attr(fg, b, blink=True))
        c.text(16 + b * 8, y + 1, " \x04  \x04  ", attr(fg | 8 if b != 7 else g.BLUE, b, blink=True))
    c.text(16, 22, "the last two rows blink, as they did on the PC", attr(g.DGREY))
    signature(c, 0, "vesper/lantern")
    data = encode(c, eol=b"\n").out
    return {"data": with_sauce(bytes(data), "Palette", "Vesper", H), "canvas": c, "maxy": H}


# ---- SHADES.ANS: gradients in the shade blocks and half blocks ------------------


@piece("SHADES.ANS")
def shades():
    H = 21
    c = Canvas(H)
    rng = Rng(77)
    c.text(1, 0, "SHADES", attr(g.WHITE))
    c.text(8, 0, "\xc4 \xb0 \xb1 \xb2 \xdb and the half blocks \xdc \xdf \xdd \xde", attr(g.DGREY))
    ramps = [
        [g.BLACK, g.RED, g.LRED, g.YELLOW],
        [g.BLACK, g.BLUE, g.LBLUE],
        [g.BLACK, g.GREEN, g.LGREEN],
        [g.BLACK, g.CYAN, g.LCYAN],
        [g.BLACK, g.MAGENTA, g.LMAGENTA],
        [g.BLACK, g.DGREY, g.GREY, g.WHITE],
    ]
    # the yellow step of the first ramp and the white of the last go in
    # front of a dim colour, never of a bright one
    ramps[0] = [g.BLACK, g.RED, g.LRED]
    ramps[5] = [g.BLACK, g.GREY, g.WHITE]
    y = 2
    for r in ramps:
        for x in range(80):
            c.put(x, y, *g.ramp(r, x / 79.0))
            c.put(x, y + 1, *g.ramp_at(r, x / 79.0, x, y + 1, soft=1.0))
        y += 2
    # the half blocks split a cell in two: every colour side by side, at
    # twice the width the font gives
    order = [0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15]
    for y in range(14, 17):
        for x in range(80):
            left = order[(2 * x + (y - 14) * 3) // 10 % 16]
            right = order[(2 * x + 1 + (y - 14) * 3) // 10 % 16]
            if left == right:
                c.put(x, y, *g.solid(left))
            elif left < 8:
                c.put(x, y, g.RIGHT, attr(right, left))
            else:
                c.put(x, y, g.LEFT, attr(left, right))
    # and a field of noise, shaded by height
    noise = g.Noise1(5)
    for yy in range(18, 20):
        for x in range(80):
            h = noise.octaves(x / 7.0 + yy * 11)
            c.put(x, yy, *g.ramp([g.BLACK, g.GREEN, g.LGREEN], h))
    c.text(1, 20, "each bar: the steps alone, then mixed", attr(g.DGREY))
    del rng
    signature(c, 20, "vesper/lantern")
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Shades", "Vesper", H), "canvas": c, "maxy": H}


# ---- CP437.ANS: the font, with the control codes that show as glyphs ------------


@piece("CP437.ANS")
def cp437_chart():
    H = 22
    c = Canvas(H)
    c.text(1, 0, "CP437", attr(g.WHITE))
    c.text(7, 0, "\xc4 every code the font draws, control codes too", attr(g.DGREY))
    x0 = 8
    for col in range(16):
        c.text(x0 + col * 4 + 1, 2, "%X" % col, attr(g.YELLOW))
    c.box(x0 - 1, 3, x0 + 64, 20, attr(g.BLUE))
    for row in range(16):
        y = 4 + row
        c.text(x0 - 5, y, "%Xx" % row, attr(g.YELLOW))
        for col in range(16):
            code = row * 16 + col
            x = x0 + col * 4 + 1
            if code in g.UNSHOWABLE:
                # the loader takes these as line ends, sequences, the end
                # of the data or nothing at all
                c.put(x, y, 0xFA, attr(g.DGREY))
            elif code < 0x20 or code == 0x7F:
                c.put(x, y, code, attr(g.LCYAN))
            elif 0xB0 <= code <= 0xDF:
                c.put(x, y, code, attr(g.LGREEN))
            else:
                c.put(x, y, code, attr(g.WHITE if code < 0x80 else g.LMAGENTA))
    c.text(x0 + 67, 5, "control", attr(g.LCYAN))
    c.text(x0 + 67, 6, "codes", attr(g.LCYAN))
    c.text(x0 + 67, 8, "letters", attr(g.WHITE))
    c.text(x0 + 67, 10, "foreign", attr(g.LMAGENTA))
    c.text(x0 + 67, 12, "lines and", attr(g.LGREEN))
    c.text(x0 + 67, 13, "blocks", attr(g.LGREEN))
    c.text(x0 + 67, 15, "\xfa can't", attr(g.DGREY))
    c.text(x0 + 67, 16, "  appear", attr(g.DGREY))
    signature(c, 21, "vesper/lantern")
    data = encode(c, eol=b"\n").out
    return {"data": with_sauce(bytes(data), "CP437", "Vesper", H), "canvas": c, "maxy": H}


# ---- TAPESTRY.ANS: a woven piece saved without a single line end ----------------


@piece("TAPESTRY.ANS")
def tapestry():
    H = 60
    c = Canvas(H)
    wool = [g.RED, g.BROWN, g.BLUE, g.BLACK]
    for y in range(H):
        band = (y // 12) % 4
        for x in range(80):
            # a border of small teeth, then diamonds nested in diamonds
            if x < 4 or x > 75:
                ch, a = ((g.UPPER, attr(g.YELLOW, g.RED)) if (y + (x > 75)) % 2 else (g.LOWER, attr(g.YELLOW, g.RED)))
                if x in (3, 76):
                    ch, a = 0xBA, attr(g.BROWN, g.BLACK)
                c.put(x, y, ch, a)
                continue
            px, py = (x - 4) % 12, y % 12
            d = abs(px - 5.5) / 2.0 + abs(py - 5.5)
            ring = int(d) % 4
            base = wool[(band + ring) % 4]
            if y % 12 in (0, 11):
                c.put(x, y, 0xCD if x % 2 else 0xC4, attr(g.YELLOW, g.BLACK))
            elif ring == 0 and d < 1.2:
                c.put(x, y, 0x04, attr(g.YELLOW, base))
            elif int(d * 2) % 2:
                c.put(x, y, g.MEDIUM, attr(wool[(band + ring + 1) % 4] | (8 if ring == 1 else 0), base))
            else:
                c.put(x, y, *g.solid(base))
    c.text(6, 0, " TAPESTRY ", attr(g.YELLOW, g.BLACK))
    c.text(50, H - 1, " ashgrove/lantern ", attr(g.BROWN, g.BLACK))
    # no line ends: every line runs to its 80th column and the viewer's wrap
    # carries the rest down
    data = encode(c, wrap=True).out
    return {"data": with_sauce(bytes(data), "Tapestry", "Ashgrove", H), "canvas": c, "maxy": H - 1}


# ---- LANTERN.NFO: the pack's own news and credits --------------------------------


@piece("LANTERN.NFO")
def nfo():
    import mkdemo

    w = Writer()
    eol = b"\r\n"

    def line(text="", a=attr(g.GREY)):
        w.text(text, a)
        w.raw(eol)

    def head(title):
        # a bar across the screen: the title, then the rest of the line
        # erased in the bar's colour
        w.raw(eol)
        w.colour(attr(g.WHITE, g.BLUE))
        w.text("  \xfe " + title, attr(g.WHITE, g.BLUE))
        w.csi("K")
        w.reset()
        w.raw(eol)
        w.raw(eol)

    px = Pixels(8)
    flame = [g.YELLOW, g.YELLOW, g.BROWN, g.BROWN, g.RED, g.RED, g.RED]
    g.draw_font(px, 19, 1, "LANTERN", lambda x, y: flame[y], sx=1)
    logo = Canvas(4)
    px.to_canvas(logo)
    for y in range(4):
        for x in range(80):
            ch, a = logo.get(x, y)
            if ch == 0x20 and a == 0x07:
                w.text(" ", attr(g.GREY))
            else:
                w.cell(ch, a)
        w.raw(eol)
    line("                        art pack number one \xfa spring", attr(g.DGREY))
    line()
    line("   Lantern is a small group of ANSI artists who would rather draw than")
    line("   dial. This is our first pack: twenty-seven pieces, made by hand, one")
    line("   cell at a time, for the screen you are reading this on.")
    head("NEWS")
    line("   \x10 Tidewell joins us, and brings the sea: see DESCENT, the longest", attr(g.GREY))
    line("     piece we have ever drawn. It scrolls the whole way down and back.", attr(g.GREY))
    line("   \x10 Ashgrove wove TAPESTRY without a single line end. Ask him why.", attr(g.GREY))
    line("   \x10 The Ember Room is our board now. Call it. It's open all night.", attr(g.GREY))
    line("   \x10 moth is still drawing cats. We have stopped asking her to stop.", attr(g.GREY))
    head("IN THIS PACK")
    for name, author, desc in mkdemo.CATALOG:
        w.text("   %-13s" % name, attr(g.YELLOW))
        w.text("%-13s" % author.strip(), attr(g.LCYAN))
        w.text(desc, attr(g.GREY))
        w.raw(eol)
    head("MEMBERS")
    members = [
        ("Kestrel", "logos, fonts, the BBS ad"),
        ("moth", "night scenes and cats"),
        ("Tidewell", "the sea and everything in it"),
        ("Ashgrove", "mountains, deserts, weaving"),
        ("Quillon", "words, and the stars"),
        ("Vesper", "colour charts and cursor tricks"),
        ("nib", "small things, and plain ASCII"),
    ]
    for who, what in members:
        w.text("   %-12s" % who, attr(g.WHITE))
        w.text("\xc4\xc4 " + what, attr(g.GREY))
        w.raw(eol)
    head("GREETS")
    line("   to everyone who still keeps a board running, to the sysops who", attr(g.GREY))
    line("   answered at three in the morning, and to you, for reading this far.", attr(g.GREY))
    head("JOIN")
    line("   Drawing? Send a piece to Quillon at The Ember Room. We read all of", attr(g.GREY))
    line("   it. Put your handle in the file and your name nowhere.", attr(g.GREY))
    line()
    w.text("                            \x03 ", attr(g.LRED))
    w.text("see you next issue", attr(g.WHITE))
    w.text(" \x03", attr(g.LRED))
    w.raw(eol)
    data = bytes(w.out)
    return {"data": with_sauce(data, "Lantern pack info", "Quillon", 0, filetype=0)}


# ---- checks ------------------------------------------------------------------------


def check_all(files):
    problems = []
    for name, p in sorted(PIECES.items()):
        made = p.made()
        s = g.Screen().load(made["data"])
        if s.left_picture:
            problems.append("%s: the cursor leaves the picture" % name)
        if "maxy" in made and s.maxy != made["maxy"]:
            problems.append("%s: MAXY %d, drawn for %d" % (name, s.maxy, made["maxy"]))
        c = made.get("canvas")
        if c is not None:
            for y in range(c.h):
                for x in range(c.w):
                    if s.visible(x, y) != g.visible_cell(c.get(x, y)):
                        problems.append("%s: line %d column %d shows %r, drawn %r" % (name, y, x, s.cells[y][x], c.get(x, y)))
                        break
                else:
                    continue
                break
    return problems
