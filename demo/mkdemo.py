#!/usr/bin/env python3
"""Makes the demo pack: pack/CATALOG.TXT, pack/MENU.BIN and the art files.

    demo/mkdemo.py [--out DIR]       write the pack (default: pack/ beside demo/)
    demo/mkdemo.py --check --pakcat PAKCAT [--out DIR]
                                      make everything in memory and compare it
                                      with the files on disk; read every piece
                                      back through a model of the viewer's
                                      loader and check it shows as drawn, and
                                      that the model agrees with the loader
                                      itself (pakcat --dos --cells) cell for cell
    demo/mkdemo.py --preview NAME    show a piece (or MENU.BIN) in a true-colour
                                      terminal, as the loader lays it out

Deterministic: no clock, no system randomness, the same bytes on every run.
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gfx as g  # noqa: E402
import art  # noqa: E402

# The list in menu order: file, author, description. Authors are kept as
# written, leading blanks and all: that is how an author is centred.
CATALOG = [
    ("LANTERN.ANS",  "  Kestrel",    "The Lantern pack logo"),
    ("LANTERN.NFO",  "Quillon",      "News, credits and greets"),
    ("HARBOUR.ANS",  "Tidewell",     "Lighthouse over the bay"),
    ("SKYLINE.ANS",  "    moth",     "Night city, one screen"),
    ("PEAKS.ANS",    "Ashgrove",     "Mountains before dawn"),
    ("DESCENT.ANS",  "Tidewell",     "Surface to the sea floor"),
    ("PALETTE.ANS",  "Vesper",       "All colours, bold, blink"),
    ("SHADES.ANS",   "Vesper",       "Shade block gradients"),
    ("CP437.ANS",    "Vesper",       "The font, glyph by glyph"),
    ("TAPESTRY.ANS", "Ashgrove",     "Woven, no line ends"),
    ("FIREFLY.ANS",  "moth",         "Fireflies at dusk"),
    ("NEONBAR.ANS",  "  Kestrel",    "Neon sign"),
    ("CARDS.ANS",    "nib",          "A winning hand"),
    ("JUKEBOX.ANS",  "nib",          "Jukebox"),
    ("COMPASS.ANS",  "Vesper",       "Drawn by cursor moves"),
    ("MIRAGE.ANS",   "Ashgrove",     "Desert noon"),
    ("SUNSET.ANS",   "    moth",     "Sunset over the marsh"),
    ("EMBER.ANS",    "  Kestrel",    "Ember Room BBS advert"),
    ("ALPHABET.ANS", "Kestrel",      "The pack's block font"),
    ("STARMAP.ANS",  "Quillon",      "Winter constellations"),
    ("OAKTREE.ASC",  "nib",          "Plain ASCII oak"),
    ("PANELS.ANS",   "Vesper",       "Placed by position"),
    ("KOI.ANS",      "Tidewell",     "Koi pond"),
    ("CASTLE.ANS",   "Ashgrove",     "Hill fort by moonlight"),
    ("CAT.ANS",      "    moth",     "Cat on the sill"),
    ("MOTH.ANS",     "moth",         "Member logo"),
    ("THEEND.ANS",   "Lantern Crew", "See you next issue"),
]

# The menu fields the program writes over, and the frames around them.
LIST_FRAME = (4, 10, 21, 22)
LIST_OPEN = (15, 17)
INFO_FRAME = (31, 10, 71, 22)
LABEL_END = 44


def catalog_text():
    lines = [
        "# The Lantern demo pack: the menu's list, in order.",
        "# NAME.EXT|author (up to 12, kept as written)|description (up to 24)",
        "",
    ]
    for i, (name, author, desc) in enumerate(CATALOG):
        if i == 9 or i == 18:
            lines += ["", "# -- page %d of the list --" % (i // 9 + 1)]
        lines.append("%s|%s|%s" % (name, author, desc))
    return ("\n".join(lines) + "\n").encode("ascii")


def check_catalog():
    assert len(CATALOG) == 27
    names = set()
    for name, author, desc in CATALOG:
        base, ext = name.split(".")
        assert 1 <= len(base) <= 8 and 1 <= len(ext) <= 3, name
        assert name == name.upper() and name not in names, name
        assert len(author) <= 12 and len(desc) <= 24, name
        names.add(name)
    assert any(len(d) == 24 for _, _, d in CATALOG)
    assert any(a.startswith(" ") for _, a, _ in CATALOG)


# ---- the menu screen -------------------------------------------------------------


def menu_canvas():
    c = g.Canvas(25)
    rng = g.Rng(437)

    # a few stars over the title and under it
    for y in (0, 6, 8, 9):
        for x in range(80):
            if rng.chance(1, 11):
                c.put(x, y, rng.pick((0xFA, 0xFA, 0xF9, 0x07)), g.attr(rng.pick((g.DGREY, g.BLUE, g.GREY))))

    # the title, in the pack's block letters, a flame's colours top to bottom
    flame = [g.YELLOW, g.YELLOW, g.YELLOW, g.BROWN, g.BROWN, g.RED, g.RED]
    px = g.Pixels(10)
    word = "LANTERN"
    x0 = (80 - g.font_width(word, sx=2, gap=1)) // 2
    g.draw_font(px, x0, 2, word, lambda x, y: flame[y], sx=2, gap=1)
    px.to_canvas(c, 0, 0, keep=0)
    c.center(5, "\xfa  a r t   p a c k   n u m b e r   o n e  \xfa", g.attr(g.GREY))
    c.center(6, "\x0f", g.attr(g.YELLOW))
    # a rule that fades in from both ends
    for x in range(2, 78):
        d = min(x - 2, 77 - x)
        ch = g.LIGHT if d < 3 else g.MEDIUM if d < 7 else 0xC4
        c.put(x, 7, ch, g.attr(g.BLUE if ch != 0xC4 else g.LBLUE))

    # the list window: its sides break off beside the selected row and its
    # neighbours, and two pointers show where the selection stands
    frame = g.attr(g.LBLUE)
    x0, y0, x1, y1 = LIST_FRAME
    c.box(x0, y0, x1, y1, frame)
    for y in range(LIST_OPEN[0], LIST_OPEN[1] + 1):
        c.put(x0, y, 0x20, 0x07)
        c.put(x1, y, 0x20, 0x07)
    c.put(x0 - 1, 16, 0x10, g.attr(g.YELLOW))
    c.put(x1 + 1, 16, 0x11, g.attr(g.YELLOW))
    c.text(x0 + 3, y0, " catalogue ", g.attr(g.YELLOW))

    # the info window
    x0, y0, x1, y1 = INFO_FRAME
    c.box(x0, y0, x1, y1, frame, "double")
    c.text(x0 + 3, y0, " now selected ", g.attr(g.YELLOW))
    for y, label in ((14, "Author:"), (15, "Description:")):
        c.text(LABEL_END + 1 - len(label), y, label, g.attr(g.CYAN))
    c.put(x0, 18, 0xC7, frame)
    c.put(x1, 18, 0xB6, frame)
    for x in range(x0 + 1, x1):
        c.put(x, 18, 0xC4, g.attr(g.BLUE))
    keys = [
        ("\x18 \x19", "one entry up or down"),
        ("PgUp PgDn", "nine at a time"),
        ("Home End", "first or last"),
    ]
    for i, (k, what) in enumerate(keys):
        c.text(x0 + 3, 19 + i, k, g.attr(g.WHITE))
        c.text(x0 + 15, 19 + i, what, g.attr(g.GREY))

    # a small lantern hangs between the windows, glowing
    lx = 26
    glow = g.attr(g.BROWN)
    # on a chain from the rule under the title
    c.put(lx, 7, 0xC2, g.attr(g.LBLUE))
    for y in range(8, 12):
        c.put(lx, y, 0xB3, g.attr(g.DGREY))
    c.text(lx - 1, 12, "\xdc\xdb\xdc", g.attr(g.BROWN))
    for y in (13, 14, 15):
        c.put(lx - 2, y, g.RIGHT, g.attr(g.BROWN))
        c.put(lx + 2, y, g.LEFT, g.attr(g.BROWN))
        c.text(lx - 1, y, "\xb1\xb2\xb1", g.attr(g.YELLOW, g.BROWN))
    c.put(lx, 14, 0x0F, g.attr(g.WHITE, g.BROWN))
    c.text(lx - 1, 16, "\xdf\xdb\xdf", g.attr(g.BROWN))
    for y, half in ((12, 1), (13, 2), (14, 2), (15, 2), (16, 1)):
        for d in range(half):
            c.put(lx - 3 - d, y, g.LIGHT if d else g.MEDIUM, glow)
            c.put(lx + 3 + d, y, g.LIGHT if d else g.MEDIUM, glow)
    c.put(lx, 17, 0xFA, glow)
    c.put(lx, 19, 0xF9, g.attr(g.DGREY))

    # the hint, blinking
    hint = "Enter views, Esc quits"
    c.center(24, hint, g.attr(g.YELLOW, blink=True))
    x = (80 - len(hint)) // 2
    c.put(x - 2, 24, 0xFE, g.attr(g.BROWN))
    c.put(x + len(hint) + 1, 24, 0xFE, g.attr(g.BROWN))
    return c


def menu_bin():
    c = menu_canvas()
    out = bytearray()
    for y in range(25):
        for x in range(80):
            ch, a = c.get(x, y)
            out += bytes([ch, a])
    assert len(out) == 4000
    return bytes(out)


def check_menu(data):
    """The places the program relies on: the windows it writes into are blank
    on black, the frames stand where the list and the fields expect them."""
    cell = lambda x, y: (data[(y * 80 + x) * 2], data[(y * 80 + x) * 2 + 1])
    x0, y0, x1, y1 = LIST_FRAME
    for y in range(y0 + 1, y1):
        for x in range(x0 + 1, x1):
            assert cell(x, y) == (0x20, 0x07), (x, y)
        for x in (x0, x1):
            if LIST_OPEN[0] <= y <= LIST_OPEN[1]:
                assert cell(x, y)[0] == 0x20, (x, y)
            else:
                assert cell(x, y)[0] in (0xB3, 0xC1, 0xC2), (x, y)
    for y in range(11, 22):
        assert cell(31, y)[0] in (0xBA, 0xC7) and cell(71, y)[0] in (0xBA, 0xB6), y
    for y, n in ((14, 12), (15, 24)):
        assert cell(LABEL_END, y)[0] == ord(":")
        for x in range(46, 46 + n):
            assert cell(x, y) == (0x20, 0x07), (x, y)
    assert any(data[i] & 0x80 for i in range(1, 4000, 2)), "nothing blinks"


# ---- the pack ---------------------------------------------------------------------


def pack_files():
    """Every file of the pack, name to bytes."""
    files = {"CATALOG.TXT": catalog_text(), "MENU.BIN": menu_bin()}
    for name, _, _ in CATALOG:
        if name in art.PIECES:
            files[name] = art.PIECES[name].data()
    return files


def loaded_by_pakcat(pakcat, data):
    """MAXY and the 250 lines of (character, attribute) cells that the
    program's own loader makes of data."""
    run = subprocess.run([pakcat, "--dos", "--cells", "-"], input=data, capture_output=True, timeout=60)
    if run.returncode != 0:
        raise RuntimeError("%s --cells failed (%d): %s" % (pakcat, run.returncode, run.stderr.decode(errors="replace")))
    lines = run.stdout.decode("ascii").splitlines()
    if len(lines) != 1 + g.Screen.LINES or not lines[0].startswith("MAXY "):
        raise RuntimeError("%s --cells: unexpected output of %d lines" % (pakcat, len(lines)))
    cells = []
    for line in lines[1:]:
        words = [int(line[k : k + 4], 16) for k in range(0, 320, 4)]
        cells.append([(w & 0xFF, w >> 8) for w in words])
    return int(lines[0].split()[1]), cells


def model_against_pakcat(pakcat, files):
    """The generator draws and checks through its model of the loader; the
    model is only worth that when it loads every piece as the program does."""
    problems = []
    for name in sorted(n for n in files if n in art.PIECES):
        s = g.Screen().load(files[name])
        maxy, cells = loaded_by_pakcat(pakcat, files[name])
        if maxy != s.maxy:
            problems.append("%s: the model says MAXY %d, pakcat %d" % (name, s.maxy, maxy))
        wrong = [(x, y) for y in range(g.Screen.LINES) for x in range(80) if s.cells[y][x] != cells[y][x]]
        if wrong:
            x, y = wrong[0]
            problems.append("%s: %d cells of the model differ from pakcat's, first at line %d column %d: %r, pakcat %r"
                            % (name, len(wrong), y, x, s.cells[y][x], cells[y][x]))
    return problems


def check(files, outdir, pakcat):
    check_catalog()
    check_menu(files["MENU.BIN"])
    problems = []
    named = {n for n, _, _ in CATALOG}
    problems += ["%s: named in the catalogue, never drawn" % n for n in sorted(named - set(art.PIECES))]
    problems += ["%s: drawn, not in the catalogue" % n for n in sorted(set(art.PIECES) - named)]
    problems += art.check_all(files)
    problems += model_against_pakcat(pakcat, files)
    for name, data in sorted(files.items()):
        path = os.path.join(outdir, name)
        if not os.path.exists(path):
            problems.append("%s: not written yet" % name)
        elif open(path, "rb").read() != data:
            problems.append("%s: differs from what the generator makes" % name)
    return problems


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=os.path.join(here, os.pardir, "pack"))
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--preview", metavar="NAME")
    ap.add_argument("--pakcat", metavar="PAKCAT", help="the pakcat program, which --check needs")
    args = ap.parse_args()
    if args.check and not args.pakcat:
        ap.error("--check needs --pakcat PAKCAT: the model is checked against the program's loader")
    files = pack_files()
    if args.preview:
        data = files[args.preview.upper()]
        if args.preview.upper() == "MENU.BIN":
            cells = [[(data[(y * 80 + x) * 2], data[(y * 80 + x) * 2 + 1]) for x in range(80)] for y in range(25)]
        else:
            s = g.Screen().load(data)
            cells = s.cells[: s.maxy + 1]
            print("MAXY %d, cursor %d,%d" % (s.maxy, s.x, s.y), file=sys.stderr)
        g.preview(cells, sys.stdout)
        return 0
    if args.check:
        problems = check(files, args.out, args.pakcat)
        for p in problems:
            print("mkdemo: " + p, file=sys.stderr)
        print("mkdemo: %d files checked, %s" % (len(files), "all good" if not problems else "%d problems" % len(problems)))
        return 1 if problems else 0
    check_catalog()
    check_menu(files["MENU.BIN"])
    os.makedirs(args.out, exist_ok=True)
    for name, data in sorted(files.items()):
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
    print("mkdemo: wrote %d files to %s" % (len(files), os.path.normpath(args.out)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
