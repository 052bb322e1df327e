"""pakshow --pack in a real terminal (tmux): folders of generated art with
and without SAUCE records, with fewer and with more than 27 files, shown as
a person who just unpacked them would see them (the list and the fields the
menu shows, blank entries that open nothing, the notes after exit), and the
demo pack opened from elsewhere showing what the built-in program shows.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell  # noqa: E402
from common import PAKSHOW, PAKGEN, PAKCAT, pack_folder, pakcat_cells, require, visible  # noqa: E402


def sauce(data, title, author):
    """data with an end-of-file mark and a SAUCE record as an editor writes it."""
    def field(text, width):
        return text.encode("cp437").ljust(width, b"\0")[:width]
    record = (b"SAUCE00" + field(title, 35) + field(author, 20) + field("Group", 20) + b"19961231"
              + struct.pack("<IBBHHHHBB", len(data), 1, 1, 80, 25, 0, 0, 0, 0) + field("IBM VGA", 22))
    assert len(record) == 128
    return data + b"\x1a" + record


def art(text):
    return b"\x1b[1;33m" + text.encode() + b"\r\n"


def list_row(name):
    """The list's 12 characters for a name: 8.3 names lined up at the dot,
    any other one as it is, cut to 12 with a marker."""
    if not name:
        return " " * 12
    base, _, ext = name.partition(".")
    if 1 <= len(base) <= 8 and 1 <= len(ext) <= 3 and " " not in name and "." not in ext:
        return base.ljust(8) + "." + ext.ljust(3)
    return name.ljust(12) if len(name) <= 12 else name[:11] + "~"


class Folder:
    def __init__(self, name):
        self.root = tempfile.mkdtemp(prefix="pakshow-pack-")
        self.path = os.path.join(self.root, name)
        os.mkdir(self.path)

    def put(self, name, data=b"art\r\n"):
        with open(os.path.join(self.path, name), "wb") as f:
            f.write(data)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Pack(unittest.TestCase):
    def folder(self, name):
        f = Folder(name)
        self.addCleanup(f.remove)
        return f

    def shown(self, s):
        """The nine list rows and the two fields as the pane shows them."""
        rows = s.text().split("\n")
        if len(rows) < 21:
            return None
        return [rows[y][7:19] for y in range(12, 21)], rows[14][46:58].rstrip(), rows[15][46:70].rstrip()

    def expect(self, entries, num):
        """What the menu shows with entry num selected, from (file, author, desc) rows."""
        rows = [list_row(entries[num + k][0]) if 0 <= num + k < len(entries) else " " * 12
                for k in range(-4, 5)]
        return rows, entries[num][1], entries[num][2]

    def walk(self, s, entries, keys, num=0):
        for key in keys:
            num = {"Down": min(num + 1, 26), "Up": max(num - 1, 0), "End": 26, "Home": 0}[key]
            s.send_keys(key)
            want = self.expect(entries, num)
            s.wait_until(lambda: self.shown(s) == want, what=f"entry {num} selected after {key}")
        return num

    def test_folder_of_art_with_and_without_records(self):
        f = self.folder("Harbour Art")
        f.put("harbour.ans", sauce(art("the harbour picture"), "Harbour at night", "Tidewell"))
        f.put("ALPHA.ANS", sauce(art("alpha"), "A title much longer than the list", "Ann Bee Cee Dee Eee"))
        f.put("mid.NFO", art("no record here"))
        f.put("Zed.diz", sauce(art("zed"), "Zed  ", "Zoe\0\0\0x"))
        # A name that is not 8.3 is listed too, cut to the field with a marker.
        f.put("Long name.ans", art("long"))
        # Passed over: an archiver's copy, a dot file, other files, a folder
        # and a FIFO with an art extension.
        f.put("._ALPHA.ANS", b"\0\x05\x16\x07")
        f.put(".hidden.ans")
        f.put("notes.md")
        os.mkdir(os.path.join(f.path, "SUB.ANS"))
        os.mkfifo(os.path.join(f.path, "PIPE.ANS"))
        # The NFO first, the rest sorted ignoring case; 27 rows in all, the
        # rest blank.
        entries = [("mid.NFO", "", "mid.NFO"),
                   ("ALPHA.ANS", "Ann Bee Cee", "A title much longer than"),
                   ("harbour.ans", "Tidewell", "Harbour at night"),
                   ("Long name.ans", "", "Long name.ans"),
                   ("Zed.diz", "Zoe   x", "Zed")]
        entries += [("", "", "")] * (27 - len(entries))
        blank = " " * 12

        with Shell(cwd=self.folder("elsewhere").path) as s:
            s.launch([PAKSHOW, "--pack", f.path])
            want = self.expect(entries, 0)
            s.wait_until(lambda: self.shown(s) == want, timeout=10, what="the made list")
            sc = s.screen()
            self.assertIn("║  Harbour Art  ║", sc.text(4))
            self.assertIn("Esc quit", sc.text(23))
            self.assertIn("Author", sc.text(14))
            self.assertIn("Description", sc.text(15))

            num = self.walk(s, entries, ["Down", "Down", "Down", "Down", "Down"])
            rows = self.shown(s)
            self.assertEqual(rows, ([list_row(n) for n, _, _ in entries[1:5]] + [blank] * 5, "", ""))
            # A blank entry opens nothing: the menu again, with no notice.
            s.send_keys("Enter")
            s.wait_until(lambda: self.shown(s) == rows and "Esc quit" in s.text(), what="the menu back")
            last = s.text().split("\n")[24]
            self.assertTrue(last.startswith("╚═") and last.rstrip().endswith("═╝"), last)

            # A listed file opens from the pack folder, not the current one.
            self.walk(s, entries, ["Up", "Up", "Up"], num)
            s.send_keys("Enter")
            s.wait_for_text("the harbour picture")
            s.send_keys("q")
            s.wait_for_text("Esc quit")
            s.send_keys("Escape")
            s.assert_restored(0)
            after = s.text()
            for quiet in ("._ALPHA", "hidden", "notes", "SUB", "PIPE", "note:"):
                self.assertNotIn(quiet, after)

    def test_more_than_27_files(self):
        f = self.folder("many")
        for i in range(30):
            f.put("P%02d.ANS" % i, art("picture %d" % i))
        names = ["P%02d.ANS" % i for i in range(30)]
        first = [(n, "", n) for n in names[:27]]
        second = [(n, "", n) for n in names[27:]] + [("", "", "")] * 24
        with Shell(cwd=f.path) as s:
            s.launch([PAKSHOW, "--pack", "."])
            s.wait_until(lambda: self.shown(s) == self.expect(first, 0), timeout=10, what="the list")
            self.assertIn("║  many  ║", s.screen().text(4))
            self.assertIn("group 1 of 2", s.text())
            self.walk(s, first, ["End"])
            self.assertNotIn("P27", s.text())
            # The rest is the next group, from its first entry.
            s.send_keys("Tab")
            s.wait_until(lambda: self.shown(s) == self.expect(second, 0), what="the second group")
            self.assertIn("group 2 of 2", s.text())
            s.send_keys("Enter")
            s.wait_for_text("picture 27")
            s.send_keys("q")
            s.wait_until(lambda: self.shown(s) == self.expect(second, 0), what="the second group again")
            s.send_keys("Escape")
            s.assert_restored(0)
            self.assertNotIn("left out", s.text())

    def test_drawn_menu_keeps_its_help_in_80x24(self):
        f = self.folder("small")
        f.put("ONE.ANS", art("one"))
        with Shell(width=80, height=24, cwd=f.path) as s:
            s.launch([PAKSHOW, "--pack", "."])
            s.wait_for_text("ONE     .ANS", timeout=10)
            self.assertIn("Enter view", s.text().split("\n")[23])
            s.send_keys("Escape")
            s.assert_restored(0)

    def test_demo_pack_opened_from_elsewhere_shows_what_is_built_in(self):
        pack = pack_folder()
        rows = subprocess.run([PAKGEN, "--check", pack], capture_output=True, check=True).stdout
        rows = [r.split(b"|") for r in rows.split(b"\n")[:27]]
        first, last = rows[0][0].decode("ascii"), rows[26][3].decode("ascii")
        # The last entry's picture fits the screen, so it stands still to be compared.
        self.assertLess(pakcat_cells(os.path.join(pack, last))[0], 25)
        printed = subprocess.run([PAKCAT, "--dos", "--color=none", os.path.join(pack, last)], capture_output=True,
                                 check=True, env={"LC_ALL": "C.UTF-8"}).stdout.decode("utf-8")
        mark = max(printed.split("\n"), key=lambda line: len(line.strip())).strip()
        looks = []
        for argv, cwd in (([PAKSHOW], pack), ([PAKSHOW, "--pack", pack], self.folder("x").path)):
            with Shell(cwd=cwd, env={"COLORTERM": "truecolor"}) as s:
                s.launch(argv)
                s.wait_for_text(first, timeout=10)
                menu = visible(s.screen())
                s.send_keys("End")
                s.wait_until(lambda: first not in s.text(), what="the last entry selected")
                s.send_keys("Enter")
                s.wait_for_text(mark)
                picture = visible(s.screen())
                s.send_keys("Escape")
                s.wait_until(lambda: mark not in s.text(), what="the menu back")
                s.send_keys("Escape")
                s.assert_restored(0)
                looks.append((menu, picture))
        self.assertEqual(looks[0][0], looks[1][0], "the menu")
        self.assertEqual(looks[0][1], looks[1][1], "the last entry's picture")

if __name__ == "__main__":
    require(PAKSHOW, PAKGEN, PAKCAT)
    unittest.main()
