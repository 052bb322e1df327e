"""What the end-to-end tests share: where the programs and the pack are, the
PC palette, and the glyph each character code shows as.

CTest sets PAKSHOW_BUILD to the build folder and PAKSHOW_SOURCE to the source
folder; run by hand, a test looks in test.sh's build folder.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.environ.get("PAKSHOW_SOURCE", os.path.join(HERE, "..", "..")))
BUILD = os.path.abspath(os.environ.get("PAKSHOW_BUILD", os.path.join(SOURCE, "build", "test")))

PAKSHOW = os.path.join(BUILD, "viewer", "pakshow")
PAKCAT = os.path.join(BUILD, "tools", "pakcat", "pakcat")
PAKGEN = os.path.join(BUILD, "tools", "pakgen", "pakgen")
TERMCHECK = os.path.join(BUILD, "tests", "termcheck", "termcheck")
PACK = os.path.join(SOURCE, "pack")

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
