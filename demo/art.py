"""The art of the demo pack: one function per piece.

Each piece is drawn on a canvas and encoded, or written byte by byte where
the way it is written is the point of the piece (cursor moves, positions,
erase to end of line). check_all reads every piece back through the model
of the viewer's loader and checks that it shows as drawn, stays inside the
picture, and that the pack as a whole exercises everything the viewer does.
"""

import math

import gfx as g
from gfx import attr, Canvas, Pixels, Rng, Writer, encode, sauce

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
    c.text(2, H - 1, "\x1e 470m \x1e  the floor", attr(g.YELLOW, g.BROWN))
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


# ---- COMPASS.ANS: a rose drawn by cursor moves from a saved centre ---------------


@piece("COMPASS.ANS")
def compass():
    p = g.Pen(24)
    p.text("COMPASS", attr(g.WHITE))
    p.text(" \xc4 every mark placed by moving from the centre", attr(g.DGREY))
    p.newline()
    # down to the centre and remember it
    cx, cy = 39, 12
    p.move(dy=cy - p.y, dx=cx)
    p.save()
    # the ring, two columns to a line so that it comes out round
    ring = attr(g.DGREY)
    for k in range(48):
        t = k * math.pi * 2 / 48
        dx, dy = int(round(math.cos(t) * 22)), int(round(math.sin(t) * 10))
        p.restore()
        p.move(dx=dx, dy=dy)
        p.text("\xf9" if k % 4 else "\x07", ring if k % 4 else attr(g.GREY))
    # the eight points: the long ones in gold, the short ones in brown
    arms = [
        (0, -1, 8, "\xb3", "\x1e", "N"), (0, 1, 8, "\xb3", "\x1f", "S"),
        (1, 0, 16, "\xc4", "\x10", "E"), (-1, 0, 16, "\xc4", "\x11", "W"),
        (1, -1, 5, "/", "/", ""), (-1, 1, 5, "/", "/", ""),
        (1, 1, 5, "\\", "\\", ""), (-1, -1, 5, "\\", "\\", ""),
    ]
    for sx, sy, n, body, tip, label in arms:
        long = label != ""
        for k in range(1, n + 1):
            p.restore()
            step_x = sx * (k * 2 if not long and sx else k)
            p.move(dx=step_x, dy=sy * k)
            p.text(tip if k == n else body, attr(g.YELLOW if long else g.BROWN))
        if label:
            p.restore()
            p.move(dx=sx * (n + 2), dy=sy * (n + 1))
            p.text(label, attr(g.WHITE))
    p.restore()
    p.text("\x0f", attr(g.LRED))
    # down below the rose for the signature
    p.restore()
    p.move(dy=10, dx=1)
    p.move(dx=-cx - 1)
    p.text("   the pen never wrote a line end in the middle: it stepped", attr(g.DGREY))
    p.newline()
    p.text("   up, down, left and right from one saved place", attr(g.DGREY))
    p.move(dx=40 - p.x + 17)
    p.text("vesper/lantern", attr(g.DGREY))
    p.newline()
    return {"data": p.data(), "canvas": p.c, "maxy": p.maxy}


# ---- PANELS.ANS: framed panels dropped in place by position, out of order --------


def _panel(p, x, y, w, h, title, lines, frame):
    p.goto(x, y)
    p.text("\xc9" + "\xcd" * (w - 2) + "\xbb", frame)
    p.goto(x + 2, y)
    p.text(" " + title + " ", attr(g.YELLOW))
    for k in range(h - 2):
        p.goto(x, y + 1 + k)
        p.text("\xba", frame)
        body = lines[k] if k < len(lines) else []
        used = 0
        for s, a in body:
            p.text(s, a)
            used += len(g.cp437(s))
        p.text(" " * (w - 2 - used), attr(g.GREY))
        p.text("\xba", frame)
    p.goto(x, y + h - 1)
    p.text("\xc8" + "\xcd" * (w - 2) + "\xbc", frame)


@piece("PANELS.ANS")
def panels():
    p = g.Pen(31)
    blue, red, green = attr(g.LBLUE), attr(g.LRED), attr(g.LGREEN)
    night = attr(g.BLUE, g.BLUE)
    win = attr(g.YELLOW, g.BROWN)
    # the last panel first, the title last: the file jumps about, the
    # picture does not care
    _panel(p, 42, 18, 36, 10, "the lamp", [
        [("       ", night), ("\xdc\xdb\xdb\xdb\xdc", attr(g.YELLOW)), ("                      ", night)],
        [("      ", night), ("\xdc\xdb\xdb\xdb\xdb\xdb\xdc", attr(g.YELLOW)), ("                     ", night)],
        [("         ", night), ("\xb3", attr(g.GREY, g.BLUE)), ("    ", night), ("\xfa  reading at", attr(g.GREY, g.BLUE)), ("        ", night)],
        [("         ", night), ("\xb3", attr(g.GREY, g.BLUE)), ("    ", night), ("   one o'clock", attr(g.GREY, g.BLUE)), ("      ", night)],
        [("       ", night), ("\xdc\xdb\xdb\xdb\xdc", attr(g.DGREY, g.BLUE)), ("                      ", night)],
        [("\xdf" * 34, attr(g.BROWN, g.BLUE))],
    ], red)
    _panel(p, 2, 18, 36, 10, "the plant", [
        [(" ", night), ("      \x05   \x05     ", attr(g.LGREEN, g.BLUE)), ("               ", night)],
        [(" ", night), ("    \x05 \xb3 \x05 \xb3  \x05  ", attr(g.GREEN, g.BLUE)), ("               ", night)],
        [(" ", night), ("     \\\xb3/ \\\xb3/    ", attr(g.GREEN, g.BLUE)), ("               ", night)],
        [(" ", night), ("     \xdb\xdb\xdb\xdb\xdb\xdb\xdb    ", attr(g.BROWN, g.BLUE)), ("               ", night)],
        [(" ", night), ("      \xdb\xdb\xdb\xdb\xdb     ", attr(g.RED, g.BLUE)), ("               ", night)],
        [("\xdf" * 34, attr(g.BROWN, g.BLUE))],
    ], green)
    _panel(p, 42, 4, 36, 12, "the window", [
        [("  ", night), ("\xfa    *      \xfa        \xfa     ", attr(g.GREY, g.BLUE)), ("  ", night)],
        [("  ", night), ("       \xdc\xdb\xdb\xdc                ", attr(g.WHITE, g.BLUE)), ("   ", night)],
        [("  ", night), ("   \xfa   \xdf\xdb\xdb\xdf      *       ", attr(g.WHITE, g.BLUE)), ("   ", night)],
        [("  ", night), ("                  \xdc          ", attr(g.DGREY, g.BLUE)), ("  ", night)],
        [("  ", night), ("    \xdc\xdc     \xdc\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdc      ", attr(g.DGREY, g.BLUE)), ("  ", night)],
        [("  ", night), ("\xdc\xdb", attr(g.BLACK, g.BLUE)), ("\xfe", win), ("\xdb\xdb\xdb\xdc\xdb\xdb", attr(g.BLACK, g.BLUE)), ("\xfe", win), ("\xdb\xdb\xdb\xdb", attr(g.BLACK, g.BLUE)), ("\xfe", win), ("\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb", attr(g.BLACK, g.BLUE)), ("  ", night)],
        [("  ", night), ("\xdb" * 30, attr(g.BLACK, g.BLUE)), ("  ", night)],
        [("\xb1" * 34, attr(g.BROWN, g.RED))],
        [("\xb2" * 34, attr(g.BROWN, g.RED))],
    ], blue)
    _panel(p, 2, 4, 36, 12, "the cat", [
        [(" " * 34, night)],
        [("    ", night), ("\xdc   \xdc", attr(g.BLACK, g.BLUE)), (" " * 25, night)],
        [("    ", night), ("\xdb\xdc\xdc\xdc\xdb", attr(g.BLACK, g.BLUE)), (" " * 25, night)],
        [("    ", night), ("\xdb", attr(g.BLACK, g.BLUE)), ("\xf9", attr(g.YELLOW, g.BLACK)), ("\xdb", attr(g.BLACK, g.BLUE)), ("\xf9", attr(g.YELLOW, g.BLACK)), ("\xdb", attr(g.BLACK, g.BLUE)), (" " * 25, night)],
        [("    ", night), ("\xdf\xdb\xdb\xdb\xdf", attr(g.BLACK, g.BLUE)), (" " * 25, night)],
        [("   ", night), ("\xdc\xdb\xdb\xdb\xdb\xdb\xdc", attr(g.BLACK, g.BLUE)), (" " * 24, night)],
        [("   ", night), ("\xdb\xdb\xdb\xdb\xdb\xdb\xdb", attr(g.BLACK, g.BLUE)), ("    \xdc\xdc", attr(g.BLACK, g.BLUE)), (" " * 18, night)],
        [("   ", night), ("\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdb\xdf", attr(g.BLACK, g.BLUE)), (" " * 19, night)],
        [("\xdf" * 34, attr(g.BROWN, g.BLUE))],
    ], attr(g.LMAGENTA))
    # the title, at the very top
    p.goto(2, 1)
    p.text("PANELS", attr(g.WHITE))
    p.text(" \xc4 four windows, each put in its place by position", attr(g.DGREY))
    # and the signature at the bottom, then down one line
    p.goto(62, 29)
    p.text("vesper/lantern", attr(g.DGREY))
    p.newline()
    data = p.data()
    return {"data": with_sauce(data, "Panels", "Vesper", 31), "canvas": p.c, "maxy": p.maxy}


# ---- MIRAGE.ANS: a night that is cleared away in the middle of the file ----------


@piece("MIRAGE.ANS")
def mirage():
    H = 34
    rng = Rng(9)
    # first the night before: stars over the dunes. The file clears it all a
    # moment later, so none of it may ever show.
    w = Writer()
    night = Canvas(H)
    for _ in range(80):
        night.put(rng.below(80), rng.below(20), 0xFA, attr(g.GREY))
    night.text(10, 10, "if you can see this, the screen was never cleared", attr(g.LRED))
    encode(night, writer=w)
    # a sandy clear: every line of the picture takes the sand's colour at once
    sand = attr(g.GREY, g.BROWN)
    w.colour(sand)
    w.csi("2J")
    c = Canvas(H, fill=(0x20, sand))
    g.bands(c, 0, 13, [g.BLUE, g.CYAN, g.CYAN, g.GREY], rng, edge=3, ragged=5)
    # the sun high up, white hot
    for y in range(0, 5):
        for x in range(-5, 6):
            if (x / 2.0) ** 2 + (y - 2) ** 2 <= 5:
                c.put(60 + x, y, *g.solid(g.WHITE))
    for x in range(52, 69):
        if c.get(x, 2)[0] == 0x20:
            c.put(x, 2, g.LIGHT, attr(g.YELLOW, c.tone(x, 2)))
    # dunes: long curves, their sunny faces bright near the crest
    for base, amp, seed, lit, body in ((27, 4, 1.0, g.YELLOW, g.BROWN), (36, 6, 2.3, g.YELLOW, g.BROWN), (50, 5, 4.1, g.LRED, g.RED)):
        def top(x, base=base, amp=amp, seed=seed):
            return base - amp * (math.sin(x / 11.0 + seed) + 0.5 * math.sin(x / 5.3 + 2 * seed))

        def colour(x, py, top=top, lit=lit, body=body):
            t = top(x)
            if py < t:
                return None
            return lit if top(x + 1) > t and py < t + 5 else body

        c.shape(colour, y0=10, y1=H - 1)
    # the mirage: a lake that is not there, shimmering at the horizon
    for x in range(20, 44):
        y = 13
        if c.get(x, y)[0] in (0x20, g.LIGHT, g.MEDIUM, g.DARK):
            c.put(x, y, rng.pick((0xF7, 0x7E, 0xC4)), attr(g.LCYAN, c.tone(x, y)))
    # a line of camels, far away
    for k, x in enumerate((8, 15, 22)):
        c.paint(x, 15, "  \xdc\xdc \xdc", g.BLACK)
        c.paint(x, 16, "\xdc\xdb\xdb\xdb\xdb\xdf", g.BLACK)
        c.paint(x, 17, " \xb3  \xb3", g.BLACK)
    c.text(1, 0, "MIRAGE", attr(g.WHITE, g.BLUE))
    signature(c, H - 1, "ashgrove/lantern", attr(g.BROWN, g.BROWN & 7))
    c.paint(63, H - 1, "ashgrove/lantern", g.YELLOW)
    # the sand below the dunes came with the clear: nothing needs writing there
    encode(c, writer=w, cleared=sand)
    data = bytes(w.out)
    return {"data": with_sauce(data, "Mirage", "Ashgrove", H), "canvas": c, "maxy": H}


# ---- SUNSET.ANS: a sky laid down in bands by erase-to-end-of-line ----------------


@piece("SUNSET.ANS")
def sunset():
    H = 30
    p = g.Pen(H)
    sky = [g.BLUE, g.BLUE, g.MAGENTA, g.MAGENTA, g.RED, g.RED, g.BROWN]
    # each band: one erase paints a whole line in the band's colour; between
    # bands a line of shade blocks runs one into the next
    y = 0
    for k, col in enumerate(sky):
        for _ in range(2):
            p.erase_eol(attr(g.GREY, col))
            p.newline()
            y += 1
        if k + 1 < len(sky) and sky[k + 1] != col:
            p.text("".join("\xb0\xb1"[(x * 7) % 3 == 0] for x in range(80)), attr(sky[k + 1], col))
            p.newline()
            y += 1
    horizon = p.y
    # the marsh: dark water, and reeds
    for k in range(H - horizon - 1):
        p.erase_eol(attr(g.GREY, g.BLACK if k > 6 else g.BLUE))
        p.newline()
    # then back up into the sky for the sun, drawn over the bands, half set
    sun_x, sun_y = 52, horizon - 1
    p.goto(0, sun_y)
    for dy in range(-3, 1):
        half = int(round(math.sqrt(max(0, 10 - dy * dy)) * 2))
        if half <= 0:
            continue
        p.goto(sun_x - half, sun_y + dy)
        col = g.YELLOW if dy < 1 else g.LRED
        p.text("\xdb" * (2 * half + 1), attr(col, p.c.tone(sun_x, sun_y + dy)))
    # its glitter on the water, and birds going home
    for k in range(5):
        wdt = 6 - k
        p.goto(sun_x - wdt, horizon + 1 + k)
        p.text("\xc4" * (wdt * 2 + 1) if k % 2 == 0 else "\xcd" * (wdt * 2 + 1), attr(g.YELLOW if k < 2 else g.BROWN, p.c.tone(sun_x, horizon + 1 + k)))
    for bx, by in ((20, 4), (24, 5), (27, 3), (31, 6)):
        p.goto(bx, by)
        p.text("v", attr(g.BLACK, p.c.tone(bx, by)))
    # reeds along the front
    r = Rng(30)
    for x in range(0, 80, 2):
        if r.chance(2, 3):
            hgt = 2 + r.below(4)
            p.goto(x, H - 2 - hgt)
            p.save()
            for k in range(hgt):
                p.restore()
                p.move(dy=k)
                glyph = "\xb3" if k else r.pick(("\xda", "\xbf", "\xb3", "\x1e"))
                p.text(glyph, attr(g.BROWN if k else g.YELLOW, p.c.tone(x, p.y)))
    p.goto(1, 0)
    p.text("SUNSET", attr(g.WHITE, g.BLUE))
    p.goto(0, H - 1)
    p.text(" the sky: one erase to the end of each line", attr(g.DGREY, g.BLACK))
    p.move(dx=20)
    p.text("moth/lantern", attr(g.GREY, g.BLACK))
    p.newline()
    data = p.data()
    return {"data": with_sauce(data, "Sunset", "moth", H), "canvas": p.c, "maxy": p.maxy}


# ---- THEEND.ANS: the last piece, with a comment and a SAUCE record ---------------


@piece("THEEND.ANS")
def theend():
    H = 16
    c = Canvas(H)
    px = Pixels(2 * 7)
    gold = [g.YELLOW, g.YELLOW, g.BROWN, g.BROWN, g.RED, g.RED, g.RED]
    word = "THE END"
    x0 = (80 - g.font_width(word, sx=2, gap=1)) // 2
    g.draw_font(px, x0, 3, word, lambda x, y: gold[y], sx=2, gap=1)
    px.to_canvas(c, 0, 1, keep=0)
    c.center(8, "\x03  thank you for looking  \x03", attr(g.LRED))
    c.center(10, "Lantern will be back with pack number two", attr(g.GREY))
    c.center(11, "when the nights are long again", attr(g.GREY))
    for x in range(10, 70):
        c.put(x, 13, 0xC4 if x % 10 else 0x07, attr(g.BLUE if x % 10 else g.LBLUE))
    c.center(14, "Kestrel \xfa moth \xfa Tidewell \xfa Ashgrove \xfa Quillon \xfa Vesper \xfa nib", attr(g.DGREY))
    data = bytes(encode(c, eol=b"\r\n", final_eol=False).out)
    # a comment block and the record come after the Ctrl-Z: editors read
    # them, the viewer never shows them
    comment = b"COMNT" + b"Made for the Lantern demo pack. Nothing after the EOF shows.".ljust(64)
    rec = sauce("The End", "Lantern Crew", GROUP, DATE, len(data), H)
    rec = rec[:-128 + 104] + bytes([1]) + rec[-128 + 105 :]
    return {"data": data + rec[:1] + comment + rec[1:], "canvas": c, "maxy": H - 1}


# ---- FIREFLY.ANS: a meadow at dusk, and a jar of blinking lights ----------------


@piece("FIREFLY.ANS")
def firefly():
    H = 22
    c = Canvas(H)
    rng = Rng(21)
    g.bands(c, 0, 13, [g.BLACK, g.BLUE, g.MAGENTA, g.RED], rng, edge=3, ragged=5)
    for _ in range(25):
        c.paint(rng.below(80), rng.below(5), rng.pick(("\xfa", ".")), g.GREY)
    # the treeline, round crowns against the last light
    crowns = g.Noise1(2)
    c.shape(lambda x, py: g.BLACK if py >= 24 - crowns.octaves(x / 4.0) * 9 else None, y0=6, y1=13)
    # the meadow: grass in shades of green, darker towards the front
    for y in range(14, H):
        for x in range(80):
            t = (y - 14) / (H - 14)
            c.put(x, y, *g.ramp_at([g.GREEN, g.BLACK], t, x, y, soft=0.8))
            if rng.chance(1, 3):
                c.paint(x, y, rng.pick(("\"", "'", ",", "\xfa", "`")), g.GREEN if t < 0.5 else g.DGREY)
    # fireflies over the grass: some blink, some glow steadily
    for _ in range(38):
        x, y = rng.below(80), 5 + rng.below(15)
        if 60 <= x <= 72 and y >= 11:
            continue
        c.paint(x, y, rng.pick(("\xf9", "\x07", "\xfa", "\xf9")), rng.pick((g.YELLOW, g.LGREEN, g.YELLOW)), blink=rng.chance(2, 3))
    # the jar in the front, with its own small crowd inside
    jar = [
        "  \xdc\xdc\xdc\xdc\xdc\xdc  ",
        "  \xdb\xdf\xdf\xdf\xdf\xdb  ",
        " \xdc\xdf      \xdf\xdc",
        " \xdb        \xdb",
        " \xdb        \xdb",
        " \xdb        \xdb",
        " \xdb        \xdb",
        " \xdf\xdc\xdc\xdc\xdc\xdc\xdc\xdc\xdc\xdf",
    ]
    for i, row in enumerate(jar):
        c.paint(60, 12 + i, row, g.BROWN if i < 2 else g.GREY)
    for x in range(62, 70):
        for y in range(15, 19):
            c.put(x, y, g.LIGHT, attr(g.BLUE, g.BLACK))
    for x, y in ((63, 15), (66, 16), (68, 15), (64, 18), (67, 18), (62, 17)):
        c.put(x, y, 0x07 if (x + y) % 2 else 0xF9, attr(g.YELLOW, g.BLACK, blink=(x % 3 != 0)))
    c.text(1, 0, "FIREFLY", attr(g.WHITE))
    signature(c, H - 1, "moth/lantern", attr(g.GREY, g.BLACK))
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Firefly", "moth", H), "canvas": c, "maxy": H}


# ---- NEONBAR.ANS: a sign on a brick wall ---------------------------------------


@piece("NEONBAR.ANS")
def neonbar():
    H = 20
    c = Canvas(H)
    rng = Rng(4)
    # bricks, each a little different, with mortar between
    for y in range(H - 1):
        for x in range(80):
            shift = 4 if (y // 2) % 2 else 0
            if y % 2 == 1 or (x + shift) % 8 == 0:
                c.put(x, y, g.LIGHT, attr(g.DGREY, g.BLACK))
            else:
                c.put(x, y, rng.pick((g.DARK, g.DARK, g.MEDIUM)), attr(g.RED, g.BLACK if rng.chance(1, 6) else g.BROWN if rng.chance(1, 8) else g.BLACK))
    # the board the tubes are fixed to
    c.fill(8, 2, 71, 15, 0x20, attr(g.GREY, g.BLACK))
    c.box(8, 2, 71, 15, attr(g.DGREY), "single")
    # the word in pink tubes, and LATE underneath, blinking as a tired sign does
    px = Pixels(28)
    word = "OPEN"
    x0 = (80 - g.font_width(word, sx=2, gap=3)) // 2
    g.draw_font(px, x0, 6, word, lambda x, y: g.LMAGENTA, sx=2, gap=3)
    px.to_canvas(c, 0, 0, keep=0)
    for y in range(3, 9):
        for x in range(9, 71):
            ch, a = c.get(x, y)
            if ch == 0x20 and c.get(x, y - 1)[1] & 15 == g.LMAGENTA or ch == 0x20 and c.get(x, y + 1)[1] & 15 == g.LMAGENTA and c.get(x, y + 1)[0] != 0x20:
                c.put(x, y, g.LIGHT, attr(g.MAGENTA, g.BLACK))
    late = "L  A  T  E"
    c.center(11, late, attr(g.LCYAN, blink=True), 8, 72)
    c.center(13, "\xcd" * 24, attr(g.CYAN), 8, 72)
    # a glass, in tubes too
    glass = ["\\\xdc\xdc\xdc\xdc\xdc/", " \\   /", "  \\ /", "   \xb3", "  \xc4\xc1\xc4"]
    for i, row in enumerate(glass):
        c.text(60, 9 + i, row, attr(g.YELLOW, blink=(i == 0)))
    c.put(63, 9, 0x07, attr(g.LRED))
    c.fill(0, H - 1, 79, H - 1, 0x20, attr(g.GREY))
    c.text(1, H - 1, "NEONBAR \xc4 open late, as it says", attr(g.DGREY))
    signature(c, H - 1, "kestrel/lantern")
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Neon bar", "Kestrel", H), "canvas": c, "maxy": H}


# ---- CARDS.ANS: four aces and a king on green felt -----------------------------


@piece("CARDS.ANS")
def cards():
    H = 18
    c = Canvas(H)
    rng = Rng(52)
    for y in range(H):
        for x in range(80):
            c.put(x, y, g.LIGHT if rng.chance(1, 3) else 0x20, attr(g.BLACK, g.GREEN))
    hand = [("A", "\x06", g.BLACK), ("A", "\x03", g.RED), ("A", "\x05", g.BLACK), ("A", "\x04", g.RED), ("K", "\x06", g.BLACK)]
    for k, (rank, suit, ink) in enumerate(hand):
        x, y = 8 + k * 13, 3 + abs(2 - k)
        a = attr(ink, g.GREY)
        c.fill(x, y, x + 10, y + 8, 0x20, a)
        c.text(x + 1, y, rank + suit, a)
        c.text(x + 8, y + 8, suit + rank, a)
        if rank == "A":
            c.text(x + 4, y + 3, " " + suit + " ", a)
            c.text(x + 3, y + 4, suit + suit + suit + suit + suit, a)
            c.text(x + 5, y + 5, "\xb3", a)
        else:
            crown = ["\x1e\x1e\x1e", "\xdb\x02\xdb", "\xdf\xdb\xdf"]
            for i, row in enumerate(crown):
                c.text(x + 4, y + 2 + i, row, attr(g.RED if i == 0 else g.BLUE, g.GREY))
            c.text(x + 4, y + 5, suit + " " + suit, a)
        # the card's shadow on the felt
        for yy in range(y + 1, y + 10):
            c.put(x + 11, yy, g.DARK, attr(g.BLACK, g.GREEN))
        for xx in range(x + 1, x + 12):
            c.put(xx, y + 9, g.UPPER, attr(g.BLACK, g.GREEN))
    # chips
    for k, col in enumerate((g.RED, g.BLUE, g.WHITE)):
        for n in range(3 + k):
            c.text(68 + k * 4, 15 - n, "\xdc\xdb\xdc", attr(col, g.GREEN))
    c.text(1, 0, "CARDS", attr(g.WHITE, g.GREEN))
    c.text(7, 0, "\xc4 four of a kind, and the king of spades", attr(g.BLACK, g.GREEN))
    c.text(63, H - 1, "nib/lantern", attr(g.BLACK, g.GREEN))
    data = encode(c, eol=b"\n").out
    return {"data": with_sauce(bytes(data), "Cards", "nib", H), "canvas": c, "maxy": H}


# ---- JUKEBOX.ANS: lights, a record list and notes in the air ---------------------


@piece("JUKEBOX.ANS")
def jukebox():
    H = 32
    c = Canvas(H)
    rng = Rng(78)
    cx = 40
    # the arch: bands of light, round at the top
    arch = [g.LRED, g.YELLOW, g.LMAGENTA, g.LCYAN]
    for y in range(2, 29):
        if y < 12:
            half = int(math.sqrt(max(0.0, 1 - ((12 - y) / 10.5) ** 2)) * 19)
        else:
            half = 19
        for x in range(cx - half, cx + half + 1):
            edge = half - abs(x - cx)
            if edge < 4 and y < 24:
                col = arch[edge]
                c.put(x, y, g.FULL if edge % 2 == 0 else g.DARK, attr(col, col & 7))
            else:
                c.put(x, y, *g.solid(g.BROWN if y < 24 else g.RED))
    # the record window
    c.fill(cx - 13, 6, cx + 13, 12, 0x20, attr(g.BLACK, g.BLACK))
    c.box(cx - 14, 5, cx + 14, 13, attr(g.YELLOW, g.BROWN), "double")
    for k, r in enumerate((-8, 0, 8)):
        c.text(cx + r - 3, 8, "\xdc\xdb\xdb\xdb\xdb\xdb\xdc", attr(g.DGREY))
        c.text(cx + r - 3, 9, "\xdb\xdb\xdb\x07\xdb\xdb\xdb", attr(g.DGREY, g.DGREY & 7))
        c.put(cx + r, 9, 0x07, attr(g.LRED if k == 1 else g.YELLOW, g.BLACK))
        c.text(cx + r - 3, 10, "\xdf\xdb\xdb\xdb\xdb\xdb\xdf", attr(g.DGREY))
    c.text(cx - 11, 12, "\x0e now playing: side B \x0e", attr(g.LCYAN))
    # the selection card
    titles = ["A1 Harbour Lights", "A2 Two in the Morning", "B1 Ember Room Blues", "B2 Descent (long)"]
    c.fill(cx - 13, 15, cx + 13, 20, 0x20, attr(g.BLACK, g.GREY))
    for k, t in enumerate(titles):
        c.text(cx - 12, 16 + k, t, attr(g.BLUE if k != 2 else g.RED, g.GREY))
    c.text(cx + 9, 18, "\x11", attr(g.RED, g.GREY))
    # the buttons, with the arrows of the font
    c.text(cx - 13, 22, " \x18  \x19  \x1e  \x1f  \x10  \x11  \x12  \x1d ", attr(g.WHITE, g.RED))
    c.text(cx - 13, 23, " \x13  \x14  \x15  \x16  \x17  \x0b  \x0c  \x01 ", attr(g.YELLOW, g.RED))
    # the grille
    for y in range(24, 29):
        for x in range(cx - 15, cx + 16):
            c.put(x, y, 0xB3 if x % 2 else 0xC5 if y % 2 else 0xB3, attr(g.YELLOW if y % 2 else g.BROWN, g.RED))
    c.text(cx - 19, 29, "\xdf" * 39, attr(g.DGREY))
    # notes drifting up and away
    for _ in range(26):
        x = rng.below(80)
        if cx - 21 <= x <= cx + 21:
            continue
        y = rng.below(28)
        c.paint(x, y, rng.pick(("\x0e", "\x0e", "\x0e", "\xfa")), rng.pick((g.LCYAN, g.YELLOW, g.LMAGENTA, g.WHITE)))
    c.text(1, 0, "JUKEBOX", attr(g.WHITE))
    c.text(1, H - 1, "put a coin in: side B, track one", attr(g.DGREY))
    signature(c, H - 1, "nib/lantern")
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Jukebox", "nib", H), "canvas": c, "maxy": H}


# ---- ALPHABET.ANS: the block font the pack uses -------------------------------


@piece("ALPHABET.ANS")
def alphabet():
    H = 34
    c = Canvas(H)
    c.text(1, 0, "ALPHABET", attr(g.WHITE))
    c.text(10, 0, "\xc4 the pack's block letters, five by seven, doubled", attr(g.DGREY))
    sets = [
        ("ABCDEF", [g.LCYAN, g.LCYAN, g.CYAN, g.CYAN, g.BLUE, g.BLUE, g.BLUE]),
        ("GHIJKL", [g.YELLOW, g.YELLOW, g.BROWN, g.BROWN, g.RED, g.RED, g.RED]),
        ("MNOPQR", [g.LGREEN, g.LGREEN, g.GREEN, g.GREEN, g.GREEN, g.CYAN, g.CYAN]),
        ("STUVWX", [g.LMAGENTA, g.LMAGENTA, g.MAGENTA, g.MAGENTA, g.BLUE, g.BLUE, g.BLUE]),
        ("YZ0123", [g.WHITE, g.WHITE, g.GREY, g.GREY, g.DGREY, g.DGREY, g.DGREY]),
        ("456789", [g.LRED, g.LRED, g.RED, g.RED, g.MAGENTA, g.MAGENTA, g.MAGENTA]),
    ]
    for row, (letters, grad) in enumerate(sets):
        px = Pixels(8)
        x0 = (80 - g.font_width(letters, sx=2, gap=2)) // 2
        g.draw_font(px, x0, 0, letters, lambda x, y, grad=grad: grad[y], sx=2, gap=2)
        px.to_canvas(c, 0, 2 + row * 5, keep=0)
    c.text(1, H - 1, "free to use: say where you found it", attr(g.DGREY))
    signature(c, H - 1, "kestrel/lantern")
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Alphabet", "Kestrel", H), "canvas": c, "maxy": H}


# ---- STARMAP.ANS: the winter sky, joined up -------------------------------------


@piece("STARMAP.ANS")
def starmap():
    H = 24
    c = Canvas(H)
    rng = Rng(1996)
    for _ in range(110):
        c.paint(rng.below(80), 1 + rng.below(20), rng.pick(("\xfa", "\xfa", ".", "\xf9")), rng.pick((g.DGREY, g.DGREY, g.GREY, g.BLUE)))
    # name, position, brightness: the brighter, the bigger the glyph
    stars = {
        "betelgeuse": (22, 7, 3), "bellatrix": (31, 8, 2), "alnitak": (25, 12, 2), "alnilam": (27, 12, 2),
        "mintaka": (29, 11, 2), "saiph": (23, 17, 2), "rigel": (33, 16, 3), "aldebaran": (44, 5, 3),
        "pleiades": (54, 2, 1), "sirius": (14, 20, 4), "mirzam": (8, 18, 2), "procyon": (6, 9, 3),
        "castor": (62, 9, 2), "pollux": (66, 11, 3), "elnath": (50, 8, 2), "capella": (72, 3, 3),
    }
    lines = [
        ("betelgeuse", "bellatrix"), ("betelgeuse", "alnitak"), ("bellatrix", "mintaka"),
        ("alnitak", "alnilam"), ("alnilam", "mintaka"), ("alnitak", "saiph"), ("mintaka", "rigel"),
        ("aldebaran", "elnath"), ("sirius", "mirzam"), ("castor", "pollux"),
    ]
    for a, b in lines:
        (x0, y0, _), (x1, y1, _) = stars[a], stars[b]
        n = max(abs(x1 - x0), abs(y1 - y0) * 2)
        for k in range(1, n):
            x = x0 + (x1 - x0) * k // n
            y = y0 + (y1 - y0) * k // n
            if c.get(x, y)[0] == 0x20:
                c.put(x, y, 0xFA, attr(g.BLUE))
    glyphs = {1: "\xf9", 2: "\x07", 3: "\x0f", 4: "\x0f"}
    colours = {"betelgeuse": g.LRED, "aldebaran": g.YELLOW, "rigel": g.LCYAN, "sirius": g.WHITE, "capella": g.YELLOW, "pollux": g.YELLOW}
    for name, (x, y, mag) in stars.items():
        c.put(x, y, ord(glyphs[mag]), attr(colours.get(name, g.WHITE), blink=(name == "sirius")))
    for x, y in ((53, 2), (55, 2), (54, 3), (53, 1), (56, 3)):
        c.put(x, y, 0xF9, attr(g.LCYAN))
    labels = [(17, 6, "Betelgeuse"), (35, 16, "Rigel"), (46, 5, "Aldebaran"), (57, 3, "the Pleiades"),
              (16, 20, "Sirius"), (8, 10, "Procyon"), (58, 8, "Castor"), (67, 12, "Pollux"), (73, 4, "Capella"),
              (31, 12, "the belt")]
    for x, y, t in labels:
        c.text(x, y, t, attr(g.CYAN))
    # a hill and the tops of pines along the bottom
    hill = g.Noise1(5)
    hill_top = [44 - hill.octaves(x / 9.0) * 4 for x in range(80)]
    c.shape(lambda x, py: (g.DGREY if py < hill_top[x] + 1 else g.BLACK) if py >= hill_top[x] else None, y0=20, y1=23)
    for x in range(1, 79):
        if rng.chance(1, 4):
            y = int(hill_top[x]) // 2 - 1
            c.put(x, y, 0x1E, attr(g.DGREY, c.tone(x, y)))
            c.put(x, y + 1, 0xDB, attr(g.DGREY, g.BLACK))
    c.fill(0, H - 1, 79, H - 1, 0x20, attr(g.GREY))
    c.text(1, 0, "STARMAP", attr(g.WHITE))
    c.text(9, 0, "\xc4 facing south, a January night", attr(g.DGREY))
    c.text(1, H - 1, "S", attr(g.YELLOW))
    signature(c, H - 1, "quillon/lantern")
    data = encode(c, eol=b"\n").out
    return {"data": with_sauce(bytes(data), "Starmap", "Quillon", H), "canvas": c, "maxy": H}


# ---- OAKTREE.ASC: plain ASCII, no colour, no escapes at all -----------------------

OAK = r"""
                            .  .    .   .
                      . ;@@@@#%&. &@%#@@; .
                   .&@@%&#@@@@%&#@@@@@@%#&@@&.
                 ;@@#%&@@@@#@@%&@@@@#@%&@@@@@@@;
               .&@@@@@%&#@@@@@%&#@@@@%&#@@@@@%#@&.
              ;@@%#@@@@@%&#@@@@@@@%&#@@@@@%&#@@@@@;
              &@@@@%&#@@@@@@%\@@@@@&#/@@@@@@%&#@@@&
               %@@#@@@@@%&#@@@\@@@@/@@@@@@@%&#@@@%
                 ;@@@@%&#@@@@@@\  /@@@@%&#@@@@@;
                    ';@@@@%&#@@|  |@@%&#@@@;'
                         '"'   |  |   '"'
                               |  |
                               |  |
                              /    \
                  ,,,,, ___.-'      '-.___ ,,,,,
             ,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,
          ,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,

                 an old oak, the way a typewriter sees it
                                                  -- nib/lantern
"""


@piece("OAKTREE.ASC")
def oaktree():
    text = OAK.strip("\n")
    data = (text + "\n").encode("ascii")
    c = Canvas(len(text.split("\n")))
    for y, row in enumerate(text.split("\n")):
        c.text(0, y, row, attr(g.GREY))
    return {"data": data, "canvas": c, "maxy": max(10, c.h)}


# ---- KOI.ANS: a pond seen from above -----------------------------------------------


@piece("KOI.ANS")
def koi():
    H = 24
    c = Canvas(H)
    rng = Rng(8)
    for y in range(H):
        for x in range(80):
            d = math.hypot((x - 40) / 2.0, y - 12)
            c.put(x, y, *g.ramp_at([g.CYAN, g.BLUE, g.BLACK], min(1.0, d / 26.0), x, y, soft=0.6))
    # rings spreading where something just touched the water
    for rx, ry, rr in ((22, 6, 4), (58, 17, 3)):
        for k in range(64):
            t = k * math.pi / 32
            x, y = int(round(rx + math.cos(t) * rr * 2)), int(round(ry + math.sin(t) * rr))
            c.paint(x, y, "\xf9", g.LCYAN)
    # lily pads with their notches, and one flower; pixels are square, a
    # cell is one wide and two high
    for px_, py_, r in ((12, 16, 4), (66, 5, 6), (50, 20, 3), (8, 4, 3)):
        def pad(x, py, px_=px_, py_=py_, r=r):
            dx, dy = x - px_, py - 2 * py_
            if dx * dx + dy * dy > r * r:
                return None
            if dx > 0 and abs(dy) < dx * 0.4:
                return None
            return g.LGREEN if dx * dx + dy * dy < (r * 0.5) ** 2 and dy < 0 else g.GREEN

        c.shape(pad, x0=max(0, px_ - r - 1), x1=min(79, px_ + r + 1), y0=max(0, py_ - r), y1=min(H - 1, py_ + r))
    c.paint(64, 4, "\x0f", g.LMAGENTA)

    # the fish: an orange one with gold, a white one with red, a gold one
    def fish(cx, cy, length, angle, body, spot):
        ca, sa = math.cos(angle), math.sin(angle)

        def colour(x, py):
            rx, ry = x - cx, py - 2 * cy
            along = rx * ca + ry * sa
            across = -rx * sa + ry * ca
            if -length <= along <= length:
                width = math.sqrt(max(0.0, 1 - (along / length) ** 2)) * length * 0.32
                if abs(across) <= width:
                    if along > length * 0.75:
                        return body
                    return spot if spot is not None and (int(along * 0.6) + int(across)) % 3 == 0 else body
            tail = -along - length
            if 0 <= tail <= length * 0.45 and abs(across) <= tail * 0.9 + 0.5:
                return body
            return None

        c.shape(colour)

    fish(30, 12, 9, 0.35, g.LRED, g.YELLOW)
    fish(52, 9, 8, -2.7, g.WHITE, g.LRED)
    fish(42, 18, 6, 2.9, g.YELLOW, None)
    c.text(1, 0, "KOI", attr(g.WHITE, g.BLACK))
    signature(c, H - 1, "tidewell/lantern", attr(g.GREY, g.BLACK))
    data = encode(c, eol=b"\r\n").out
    return {"data": bytes(data), "canvas": c, "maxy": H}


# ---- CASTLE.ANS: a hill fort under the moon ---------------------------------------


@piece("CASTLE.ANS")
def castle():
    H = 30
    c = Canvas(H)
    rng = Rng(66)
    g.bands(c, 0, H - 1, [g.BLACK, g.BLACK, g.BLUE, g.BLUE], rng, edge=3, ragged=6)
    for _ in range(50):
        c.paint(rng.below(80), rng.below(14), rng.pick(("\xfa", ".", "*", "\xf9")), rng.pick((g.GREY, g.WHITE, g.DGREY)))
    for y in range(-2, 3):
        for x in range(-4, 5):
            if (x / 2.0) ** 2 + y * y <= 4.5 and not (x > 1 and abs(y) < 2):
                c.put(12 + x, 4 + y, *g.solid(g.YELLOW))
    # the hill
    hill = [2 * (18 + ((x - 44) / 12.0) ** 2 * 1.6) for x in range(80)]
    c.shape(lambda x, py: (g.DGREY if py < hill[x] + 2 else g.BLACK) if py >= hill[x] else None, y0=10)
    # the fort: a wall with battlements, two towers, a keep
    wall_top, wall_bot = 14, 19
    def block(x0, x1, y0, y1, teeth=True):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                c.put(x, y, g.DARK, attr(g.DGREY, g.BLACK))
        if teeth:
            for x in range(x0, x1 + 1):
                c.put(x, y0 - 1, g.LOWER if (x - x0) % 3 != 2 else 0x20, attr(g.DGREY, c.tone(x, y0 - 1)))
    block(26, 62, wall_top, wall_bot)
    block(22, 28, 10, wall_bot)
    block(60, 66, 10, wall_bot)
    block(38, 50, 7, wall_top)
    for x, y in ((25, 12), (63, 12), (41, 9), (47, 9), (44, 11), (33, 16), (55, 16)):
        c.put(x, y, 0xDB, attr(g.YELLOW if rng.chance(2, 3) else g.BROWN))
    c.text(43, wall_bot - 2, "\xdc\xdc\xdc", attr(g.BLACK))
    c.text(43, wall_bot - 1, "\xdb\xdb\xdb", attr(g.BLACK))
    c.text(43, wall_bot, "\xdb\xdb\xdb", attr(g.BLACK))
    # a flag on the keep
    c.put(44, 4, 0xB3, attr(g.GREY, c.tone(44, 4)))
    c.put(44, 5, 0xB3, attr(g.GREY, c.tone(44, 5)))
    c.text(45, 4, "\xdb\xdd", attr(g.LRED, c.tone(46, 4)))
    # the path up, lit by torches
    for y in range(wall_bot + 1, H):
        x = 44 + int(math.sin((y - wall_bot) / 2.2) * (y - wall_bot) * 0.9)
        c.put(x, y, g.MEDIUM, attr(g.BROWN, g.BLACK))
        c.put(x + 1, y, g.LIGHT, attr(g.BROWN, g.BLACK))
        if (y - wall_bot) % 4 == 2:
            c.put(x - 2, y, 0x0F, attr(g.YELLOW, g.BLACK, blink=True))
    c.text(1, 0, "CASTLE", attr(g.WHITE))
    signature(c, H - 1, "ashgrove/lantern", attr(g.GREY, g.BLACK))
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Castle", "Ashgrove", H), "canvas": c, "maxy": H}


# ---- CAT.ANS: a cat on the windowsill ----------------------------------------------


@piece("CAT.ANS")
def cat():
    H = 22
    c = Canvas(H)
    rng = Rng(9)
    # the wall around the window, and the night in it
    for y in range(H):
        for x in range(80):
            c.put(x, y, g.LIGHT if (x + 2 * y) % 5 else 0x20, attr(g.BROWN, g.BLACK))
    c.fill(20, 1, 59, 16, *g.solid(g.BLUE))
    g.bands(c, 1, 16, [g.BLACK, g.BLUE, g.CYAN], rng, edge=3, ragged=5, x0=20, x1=59)
    for _ in range(20):
        c.paint(20 + rng.below(40), 1 + rng.below(10), rng.pick(("\xfa", "*", ".")), rng.pick((g.WHITE, g.GREY)))
    for y in range(-2, 3):
        for x in range(-4, 5):
            if (x / 2.0) ** 2 + y * y <= 4.5:
                c.put(50 + x, 4 + y, *g.solid(g.WHITE))
    # rooftops far away
    c.shape(lambda x, py: g.BLUE if 20 <= x <= 59 and py >= 28 - (6 if x % 11 < 6 else 2) else None, y0=11, y1=16)
    for x in range(21, 59, 3):
        if x % 11 < 5:
            c.put(x, 14, 0xFE, attr(g.YELLOW, g.BLUE))
    # the frame and the cross bars
    c.box(19, 0, 60, 17, attr(g.BROWN), "double")
    for y in range(1, 17):
        c.put(40, y, 0xBA, attr(g.BROWN, c.tone(40, y)))
    for x in range(20, 60):
        c.put(x, 8, 0xCD, attr(g.BROWN, c.tone(x, 8)))
    c.put(40, 8, 0xCE, attr(g.BROWN, c.tone(40, 8)))
    # the curtains, folded in shades
    for y in range(0, 19):
        for k in range(6):
            for side in (13 + k, 66 - k):
                c.put(side, y, (g.DARK, g.MEDIUM, g.FULL)[(k + y // 7) % 3], attr(g.LRED if k % 2 else g.RED, g.RED if k % 2 else g.BLACK))
    # the sill
    c.fill(15, 18, 64, 18, g.FULL, attr(g.BROWN, g.BROWN))
    c.fill(14, 19, 65, 19, g.UPPER, attr(g.BROWN, g.BLACK))
    # the cat, seen from behind, looking out
    def cat_px(x, py):
        cx, base = 34, 36
        rx, ry = (x - cx) / 2.0, py
        if (rx / 4.5) ** 2 + ((ry - 28) / 8.0) ** 2 <= 1 and ry <= base:
            return g.BLACK
        if (rx / 3.0) ** 2 + ((ry - 18) / 3.2) ** 2 <= 1:
            return g.BLACK
        for ex in (-2.2, 2.2):
            if 13 <= ry <= 16 and abs(rx - ex) <= (ry - 13) * 0.35:
                return g.BLACK
        if x > cx + 6 and 32 <= ry <= 36 and x < cx + 16 - (ry - 32):
            return g.BLACK
        return None

    c.shape(cat_px, y0=5, y1=18)
    c.text(1, 0, "CAT", attr(g.WHITE))
    c.text(1, H - 1, "she is counting the roofs again", attr(g.DGREY))
    signature(c, H - 1, "moth/lantern")
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Cat", "moth", H), "canvas": c, "maxy": H}


# ---- MOTH.ANS: a member's logo ------------------------------------------------------


@piece("MOTH.ANS")
def moth():
    H = 12
    c = Canvas(H)
    # wings either side of the name, in dusty browns
    for side in (-1, 1):
        def wing(x, py, side=side):
            rx = (x - 40) * side
            u, v = (rx - 31) / 7.0, (py - 10) / 8.0
            if u * u + v * v <= 1 and not (v > 0.4 and u > 0.5):
                ring = u * u + (v + 0.1) ** 2
                return g.YELLOW if ring < 0.02 else g.BLACK if ring < 0.05 else g.BROWN if v < 0 else g.RED
            return None

        c.shape(wing, y0=1, y1=10)
    px = Pixels(10)
    g.draw_font(px, 16, 2, "MOTH", lambda x, y: [g.WHITE, g.WHITE, g.GREY, g.GREY, g.DGREY, g.DGREY, g.DGREY][y], sx=2, gap=2)
    px.to_canvas(c, 0, 1, keep=0)
    c.center(7, "\xfa night scenes \xfa cats \xfa lantern \xfa", attr(g.BROWN))
    c.put(40, 9, 0x0F, attr(g.YELLOW, blink=True))
    c.center(11, "a member logo", attr(g.DGREY))
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "moth", "moth", H), "canvas": c, "maxy": H}


# ---- EMBER.ANS: an advert for the group's board -----------------------------------


@piece("EMBER.ANS")
def ember():
    H = 36
    c = Canvas(H)
    rng = Rng(17)
    fire = [g.YELLOW, g.YELLOW, g.YELLOW, g.BROWN, g.BROWN, g.RED, g.RED]
    for word, top in (("EMBER", 1), ("ROOM", 6)):
        px = Pixels(10)
        x0 = (80 - g.font_width(word, sx=2, gap=2)) // 2
        g.draw_font(px, x0, 1, word, lambda x, y: fire[y], sx=2, gap=2)
        px.to_canvas(c, 0, top, keep=0)
    # sparks rising off the letters
    for _ in range(40):
        x, y = rng.below(80), rng.below(11)
        if c.get(x, y)[0] == 0x20:
            c.put(x, y, rng.pick((0xFA, 0xF9, 0x27, 0x07)), attr(rng.pick((g.YELLOW, g.LRED, g.BROWN))))
    # embers glowing under the name
    for x in range(80):
        for y in (11, 12):
            lv = 2 + int(math.sin(x / 3.0 + y) * 1.5)
            c.put(x, y, *g.mix(g.BLACK, g.RED if y == 12 else g.BROWN, lv))
    c.center(14, "\xb3 a bulletin board for people who draw \xb3", attr(g.WHITE))
    c.box(8, 16, 71, 30, attr(g.RED), "double")
    facts = [
        ("sysop", "Quillon"),
        ("co-sysops", "Kestrel \xfa moth"),
        ("nodes", "two, 14400, all night"),
        ("number", "555-0142"),
        ("files", "every Lantern pack, and yours"),
        ("boards", "art critique \xfa fonts \xfa hardware"),
        ("new users", "welcome, no ratios"),
    ]
    for k, (what, value) in enumerate(facts):
        c.text(12, 17 + k * 2, "%10s" % what, attr(g.BROWN))
        c.text(24, 17 + k * 2, "\xfe " + value, attr(g.YELLOW if k == 3 else g.GREY))
    c.text(56, 18, "\xdc\xdc", attr(g.YELLOW))
    c.text(55, 19, "\xdc\xdb\xdb\xdc", attr(g.LRED))
    c.text(54, 20, "\xdb\xdb\x0f\xdb\xdb", attr(g.RED, g.RED))
    c.put(56, 20, 0x0F, attr(g.YELLOW, g.RED, blink=True))
    c.text(53, 21, "\xdf\xdb\xdb\xdb\xdb\xdb\xdf", attr(g.BROWN))
    c.center(32, "call after ten, the line is quieter", attr(g.DGREY))
    signature(c, H - 1, "kestrel/lantern")
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Ember Room BBS", "Kestrel", H), "canvas": c, "maxy": H}


# ---- LANTERN.ANS: the pack's logo ---------------------------------------------------


@piece("LANTERN.ANS")
def lantern():
    H = 36
    c = Canvas(H)
    rng = Rng(1)
    # light spilling on the ground under the letters
    for x in range(80):
        d = abs(x - 40) / 40.0
        lv = 3 - int(d * 4)
        if lv > 0:
            c.put(x, 9, (g.LIGHT, g.MEDIUM, g.DARK)[lv - 1], attr(g.RED, g.BLACK))
    # the name, twice the height of the menu's, a flame top to bottom
    flame = [g.WHITE, g.YELLOW, g.YELLOW, g.YELLOW, g.YELLOW, g.BROWN, g.BROWN, g.BROWN, g.LRED, g.RED, g.RED, g.RED, g.RED, g.RED]
    px = Pixels(28, bg=None)
    x0 = (80 - g.font_width("LANTERN", sx=2, gap=1)) // 2
    g.draw_font(px, x0, 0, "LANTERN", lambda x, y: flame[y], sx=2, sy=2, gap=1)
    c.shape(lambda x, py: px.get(x, py - 2) if 0 <= py - 2 < 28 else None, y0=0, y1=8)
    c.center(10, "a r t   p a c k   n u m b e r   o n e", attr(g.GREY))
    c.center(11, "\xc4" * 40, attr(g.BLUE))
    # the lantern itself, hanging from its ring
    lx, ly = 40, 13
    c.put(lx, ly, 0xC2, attr(g.DGREY))
    c.put(lx, ly + 1, 0x09, attr(g.GREY))
    body = [
        "    \xdc\xdc\xdb\xdb\xdb\xdc\xdc    ",
        "  \xdc\xdb\xdb\xdf\xdf\xdf\xdf\xdf\xdb\xdb\xdc  ",
        "  \xdb\xb1\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb1\xdb  ",
        "  \xdb\xb2\xb2\xb2\xdb\xdb\xdb\xb2\xb2\xb2\xdb  ",
        "  \xdb\xb2\xb2\xdb\xdb\x0f\xdb\xdb\xb2\xb2\xdb  ",
        "  \xdb\xb2\xb2\xb2\xdb\xdb\xdb\xb2\xb2\xb2\xdb  ",
        "  \xdb\xb1\xb2\xb2\xb2\xb2\xb2\xb2\xb2\xb1\xdb  ",
        "  \xdf\xdb\xdb\xdc\xdc\xdc\xdc\xdc\xdb\xdb\xdf  ",
        "    \xdf\xdf\xdb\xdb\xdb\xdf\xdf    ",
    ]
    for i, row in enumerate(body):
        for j, ch in enumerate(g.cp437(row)):
            x, y = lx - 7 + j, ly + 2 + i
            if ch == 0x20:
                continue
            if ch in (g.MEDIUM, g.DARK):
                c.put(x, y, ch, attr(g.YELLOW, g.BROWN))
            elif ch == 0x0F:
                c.put(x, y, ch, attr(g.WHITE, g.BROWN, blink=True))
            elif 3 <= j <= 11 and 3 <= i <= 5 and ch == g.FULL:
                c.put(x, y, ch, attr(g.YELLOW, g.BROWN))
            else:
                c.put(x, y, ch, attr(g.BROWN if i not in (0, 8) else g.DGREY, g.BLACK))
    # its light on the dark around it
    for i in range(9):
        for d in range(1, 8):
            for x in (lx - 7 - d + 2, lx + 7 + d - 2):
                y = ly + 2 + i
                if c.get(x, y)[0] == 0x20 and rng.chance(8 - d, 8):
                    c.put(x, y, g.LIGHT if d > 2 else g.MEDIUM, attr(g.BROWN if d > 3 else g.YELLOW, g.BLACK))
    # the credits
    c.center(26, "Kestrel  moth  Tidewell  Ashgrove  Quillon  Vesper  nib", attr(g.WHITE))
    c.center(28, "twenty-seven pieces \xfa drawn by hand \xfa spring", attr(g.BROWN))
    c.center(30, "press any key, and pick another from the list", attr(g.DGREY))
    c.center(32, "\xfe  the ember room bbs  \xfe", attr(g.RED))
    signature(c, H - 1, "kestrel/lantern")
    data = encode(c, eol=b"\r\n").out
    return {"data": with_sauce(bytes(data), "Lantern logo", "Kestrel", H), "canvas": c, "maxy": H}


# ---- checks ------------------------------------------------------------------------


def check_all(files):
    """Problems with the pieces, one line each; none when all is well."""
    problems = []
    heights = {}
    seen = set()
    colours = set()
    for name, p in sorted(PIECES.items()):
        made = p.made()
        s = g.Screen().load(made["data"])
        heights[name] = s.maxy
        seen |= s.seen
        for row in s.cells:
            colours.update(a for ch, a in row if ch not in g.BLANKS)
        if s.left_picture:
            problems.append("%s: the cursor leaves the picture" % name)
        if "maxy" in made and s.maxy != made["maxy"]:
            problems.append("%s: MAXY %d, drawn for %d" % (name, s.maxy, made["maxy"]))
        c = made.get("canvas")
        if c is not None:
            wrong = [(x, y) for y in range(c.h) for x in range(c.w) if s.visible(x, y) != g.visible_cell(c.get(x, y))]
            if wrong:
                x, y = wrong[0]
                problems.append("%s: %d cells differ from the drawing, first at line %d column %d: %r, drawn %r"
                                % (name, len(wrong), y, x, s.cells[y][x], c.get(x, y)))
    # the pack as a whole shows everything the viewer does
    tall = [n for n, h in heights.items() if h > 25]
    if len(tall) < 8:
        problems.append("only %d pieces taller than 25 lines" % len(tall))
    for want, what in ((249, "the full scroll"), (25, "exactly 25 lines")):
        if want not in heights.values():
            problems.append("no piece for %s (MAXY %d)" % (what, want))
    if sum(1 for h in heights.values() if h < 25) < 3:
        problems.append("too few pieces shorter than 25 lines")
    need = ["crlf", "lf", "80 then line end", "wrap", "CSI A", "CSI B", "CSI C", "CSI D",
            "CSI H with parameters", "CSI s", "CSI u", "CSI K", "CSI 2J mid-file", "sauce",
            "glyph 01", "glyph 03", "glyph 0E", "glyph 10", "glyph 11"]
    problems += ["nothing in the pack does %r" % n for n in need if n not in seen]
    fg = {a & 15 for a in colours}
    bg = {(a >> 4) & 7 for a in colours}
    if len(fg) < 16 or len(bg) < 8 or not any(a & 0x80 for a in colours):
        problems.append("colours missing: foregrounds %s, backgrounds %s" % (sorted(set(range(16)) - fg), sorted(set(range(8)) - bg)))
    return problems
