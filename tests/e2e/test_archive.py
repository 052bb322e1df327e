#!/usr/bin/env python3
"""Packs still in their archives, in a real terminal (tmux): a ZIP of the
build's pack in its top folder shows what the folder shows; a pack without a
catalogue, 40 members with long, same-prefix and case-only different names,
is listed in groups of 27 that Tab and Shift+Tab go through at 80x24 and
80x25, and every entry opened from the archive shows, cell for cell, what
the same file shows outside it. Also a tar.gz and a 7-Zip archive, and the
catalogue's messages naming the file inside the archive.
"""

import io
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Shell  # noqa: E402
from common import PAKCAT, PAKSHOW, BUILD, installed, pack_folder, require, visible  # noqa: E402

# 7-Zip archives are made with libarchive's own tool.
BSDTAR = installed("bsdtar", "libarchive-tools")


def picture(i, name):
    """A small picture of its own for each member, in colour, that stands
    still on screen."""
    lines = [b"\x1b[0;1;3%dm== picture %d ==" % (1 + i % 7, i),
             b"\x1b[0;4%d;37m %s \x1b[0m" % (i % 8, name.encode()),
             b"\x1b[%dC\x1b[1;35m\xdb\xdb\xb2\xb1\xb0 %d" % (i % 50, i * 7)]
    return b"\r\n".join(lines) + b"\r\n"


PAKSHEET = os.path.join(BUILD, "tools", "pakcat", "paksheet")


def sauce(data, title, author):
    """data with an end-of-file mark and a SAUCE record as an editor writes it."""
    def field(text, width):
        return text.encode("cp437").ljust(width, b"\0")[:width]
    record = (b"SAUCE00" + field(title, 35) + field(author, 20) + field("Group", 20) + b"19961231"
              + struct.pack("<IBBHHHHBB", len(data), 1, 1, 80, 25, 0, 0, 0, 0) + field("IBM VGA", 22))
    return data + b"\x1a" + record


def listed_order(names):
    """The made list's order: FILE_ID.DIZ, the NFOs, then by name ignoring case."""
    def key(n):
        low = n.lower()
        rank = 0 if low == "file_id.diz" else 1 if low.endswith(".nfo") else 2
        return (rank, low, n.encode())
    return sorted(names, key=key)


def forty_names():
    names = ["FILE_ID.DIZ", "PACK.NFO", "Same.ans", "SAME.ANS", "same.ans", "LONGNAME1.ANS",
             "LONGNAME2.ANS"]
    names += ["bs-ansilove-%02d.ans" % i for i in range(20)]
    names += ["P%02d.ANS" % i for i in range(40 - len(names))]
    assert len(names) == 40
    return names


class Pack:
    """Files in a folder of their own, and archives made of them."""

    def __init__(self, root, files):
        self.root = root
        self.files = files  # name -> bytes
        self.folder = os.path.join(root, "unpacked")
        os.makedirs(self.folder)
        for name, data in files.items():
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(data)

    def zip(self, name, top=""):
        path = os.path.join(self.root, name)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for member, data in self.files.items():
                z.writestr(top + member, data)
        return path

    def tar_gz(self, name, top=""):
        path = os.path.join(self.root, name)
        with tarfile.open(path, "w:gz") as t:
            for member, data in self.files.items():
                info = tarfile.TarInfo(top + member)
                info.size = len(data)
                t.addfile(info, io.BytesIO(data))
        return path

    def seven_zip(self, name):
        path = os.path.join(self.root, name)
        subprocess.run([BSDTAR, "--format", "7zip", "-cf", path, "-C", self.folder, "."],
                       check=True)
        return path


def fields(s):
    """The selection's name row and its description, as the pane shows them."""
    rows = s.text().split("\n")
    if len(rows) < 17:
        return None
    return rows[16][7:19], rows[15][46:70].rstrip()


class Archive(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pakshow-archive-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def reference_screens(self, pack, names, height):
        """What each file shows outside the archive, in list order."""
        shots = {}
        with Shell(height=height, cwd=pack.folder, env={"COLORTERM": "truecolor"}) as s:
            s.launch([PAKSHOW] + names)
            for name in names:
                i = self.index[name]
                s.wait_for_text("== picture %d ==" % i, timeout=10)
                shots[name] = visible(s.screen())
                s.send_keys("n")
            s.assert_restored(0)
        return shots

    def test_forty_members_in_groups_every_entry_as_outside(self):
        names = forty_names()
        self.index = {n: i for i, n in enumerate(names)}
        pack = Pack(self.tmp, {n: picture(i, n) for i, n in enumerate(names)})
        path = pack.zip("forty.zip")
        order = listed_order(names)
        groups = [order[k:k + 27] for k in range(0, len(order), 27)]
        for height in (24, 25):
            with self.subTest(height=height):
                want = self.reference_screens(pack, order, height)
                with Shell(height=height, cwd=self.tmp, env={"COLORTERM": "truecolor"}) as s:
                    s.launch([PAKSHOW, path])
                    for g, group in enumerate(groups):
                        if g > 0:
                            s.send_keys("Tab")
                        s.wait_until(lambda: fields(s) is not None and fields(s)[1] == group[0][:24],
                                     timeout=10, what="group %d from its first entry" % (g + 1))
                        # Which group, and the key to the next, where 80x24 shows them.
                        shown = s.text().split("\n")[:24]
                        self.assertTrue(any("group %d of 2" % (g + 1) in r for r in shown), shown)
                        self.assertTrue(any("Tab/Shift+Tab" in r for r in shown), shown)
                        for k, name in enumerate(group):
                            if k > 0:
                                s.send_keys("Down")
                                s.wait_until(lambda: fields(s)[1] == name[:24], what="%s selected" % name)
                            self.assertEqual(fields(s)[0], expected_row(name))
                            s.send_keys("Enter")
                            s.wait_for_text("== picture %d ==" % self.index[name])
                            s.wait_until(lambda: visible(s.screen()) == want[name],
                                         what="%s as it shows outside the archive" % name)
                            s.send_keys("q")
                            s.wait_until(lambda: fields(s) is not None and fields(s)[1] == name[:24],
                                         what="the menu back at %s" % name)
                    # Shift+Tab goes back, and from the first group wraps to the last.
                    s.send_keys("BTab")
                    s.wait_until(lambda: fields(s)[1] == groups[0][0][:24], what="the first group")
                    s.send_keys("BTab")
                    s.wait_until(lambda: fields(s)[1] == groups[1][0][:24], what="the last group")
                    s.send_keys("Escape")
                    s.assert_restored(0)
                    self.assertNotIn("note:", s.text())

    def test_other_formats_and_top_folders(self):
        names = ["FILE_ID.DIZ", "harbour-at-night.ans", "PEAKS.ANS", "Skyline.asc"]
        self.index = {n: i for i, n in enumerate(names)}
        pack = Pack(self.tmp, {n: picture(i, n) for i, n in enumerate(names)})
        archives = [pack.zip("flat.zip"), pack.zip("top.zip", top="Harbour Pack/"),
                    pack.tar_gz("top.tar.gz", top="Harbour Pack/"), pack.seven_zip("flat.7z")]
        order = listed_order(names)
        want = self.reference_screens(pack, order, 25)
        for path in archives:
            with self.subTest(archive=os.path.basename(path)), \
                    Shell(cwd=self.tmp, env={"COLORTERM": "truecolor"}) as s:
                s.launch([PAKSHOW, "--pack", path])
                s.wait_until(lambda: fields(s) is not None and fields(s)[1] == order[0], timeout=10,
                             what="the list")
                title = "Harbour Pack" if "top" in path else os.path.basename(path)
                self.assertIn("║  %s  ║" % title, s.text())
                self.assertNotIn("group 1 of", s.text())
                s.send_keys("End", "Home", "Down")
                s.wait_until(lambda: fields(s)[1] == order[1], what="the second entry")
                self.assertEqual(fields(s)[0], "harbour-at-~")
                s.send_keys("Enter")
                s.wait_until(lambda: visible(s.screen()) == want[order[1]], what="the picture")
                s.send_keys("q")
                s.wait_until(lambda: fields(s)[1] == order[1], what="the menu")
                s.send_keys("Escape")
                s.assert_restored(0)

    def test_catalogue_pack_in_its_top_folder_is_the_folder(self):
        folder = pack_folder()
        path = os.path.join(self.tmp, "lantern.zip")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for name in sorted(os.listdir(folder)):
                if os.path.isfile(os.path.join(folder, name)):
                    z.write(os.path.join(folder, name), "LANTERN/" + name)
        screens = []
        for argv in ([PAKSHOW, "--pack", folder], [PAKSHOW, "--pack", path], [PAKSHOW, path]):
            with self.subTest(argv=argv[1:]), Shell(cwd=self.tmp, env={"COLORTERM": "truecolor"}) as s:
                s.launch(argv)
                s.wait_until(lambda: "Esc" in s.text() and s.screen().find("►") is not None,
                             timeout=10, what="the menu")
                menu = visible(s.screen())
                s.send_keys("Down", "Enter")
                s.wait_until(lambda: visible(s.screen()) != menu, what="the picture")
                s.wait_until(lambda: visible(s.screen()) == visible(s.screen()), what="a still picture")
                shot = visible(s.screen())
                s.send_keys("Escape")
                s.wait_until(lambda: visible(s.screen()) != shot, what="the menu back")
                s.send_keys("Escape")
                s.assert_restored(0)
                screens.append((menu, shot))
        self.assertEqual(screens[1][0], screens[0][0], "the archive's menu is not the folder's")
        self.assertEqual(screens[2][0], screens[0][0], "the archive alone is not the pack")

    def test_catalogue_messages_name_the_file_inside_the_archive(self):
        path = os.path.join(self.tmp, "bad.zip")
        with zipfile.ZipFile(path, "w") as z:
            z.writestr("BAD/CATALOG.TXT", "ONE.ANS|me|first\r\nTWO.ANS|me|second\r\nTHREE.ANS|me\r\n")
            z.writestr("BAD/ONE.ANS", "one\r\n")
        r = subprocess.run([PAKSHOW, "--pack", path], capture_output=True, stdin=subprocess.DEVNULL)
        self.assertEqual(r.returncode, 2, r.stderr)
        err = r.stderr.decode()
        self.assertIn(path + "/BAD/CATALOG.TXT:3: error: the description is missing", err)
        self.assertIn(path + "/BAD/CATALOG.TXT:2: warning: 'TWO.ANS' is not in the archive", err)

    def test_standard_input(self):
        """The picture piped in shows as the file does; the keys come from the terminal."""
        path = os.path.join(self.tmp, "PIPED.ANS")
        with open(path, "wb") as f:
            f.write(picture(3, "piped"))
        shots = []
        for argv in ([PAKSHOW, path], ["sh", "-c", "cat PIPED.ANS | " + shlex.quote(PAKSHOW) + " -"]):
            with Shell(cwd=self.tmp, env={"COLORTERM": "truecolor"}) as s:
                s.launch(argv)
                s.wait_for_text("== picture 3 ==", timeout=10)
                # The picture, above the status line that names it.
                shots.append(visible(s.screen())[:24])
                s.send_keys("q")
                s.assert_restored(0)
        self.assertEqual(shots[1], shots[0])
        # With the terminal as its standard input, there is no picture to read.
        with Shell(cwd=self.tmp) as s:
            s.launch([PAKSHOW, "-"])
            s.assert_restored(1)
            self.assertIn("pakshow: -: standard input is the terminal", s.text())

    def test_pakcat_takes_an_archive_as_its_art(self):
        names = forty_names()
        files = {n: picture(i, n) for i, n in enumerate(names)}
        files["PACK.NFO"] = sauce(picture(1, "nfo"), "The pack's own words", "Teller")
        pack = Pack(self.tmp, files)
        path = pack.zip("forty.zip", top="Forty/")
        order = listed_order(names)
        out_a, out_b = os.path.join(self.tmp, "from-archive"), os.path.join(self.tmp, "from-files")
        run = lambda *args, **kw: subprocess.run([PAKCAT] + list(args), capture_output=True,  # noqa: E731
                                                 stdin=subprocess.DEVNULL, **kw)
        a = run("--png=" + out_a + "/", path)
        b = run("--png=" + out_b + "/", *order, cwd=pack.folder)
        self.assertEqual((a.returncode, a.stderr), (0, b""))
        self.assertEqual(b.returncode, 0, b.stderr)
        self.assertEqual(sorted(os.listdir(out_a)), sorted(n + ".png" for n in names))
        for n in names:
            with open(os.path.join(out_a, n + ".png"), "rb") as x, open(os.path.join(out_b, n + ".png"), "rb") as y:
                self.assertEqual(x.read(), y.read(), n)
        # The SAUCE, the cells and the print: each member in list order, as the files are.
        for option in ("--info", "--cells", "--color=16"):
            with self.subTest(option=option):
                a = run(option, path)
                b = run(option, *order, cwd=pack.folder)
                self.assertEqual(a.returncode, 0, a.stderr)
                want = b.stdout
                if option == "--info":
                    for n in order:
                        want = want.replace(b"\n%s:\n" % n.encode(), b"\n%s/%s:\n" % (path.encode(), n.encode()))
                        if want.startswith(n.encode() + b":\n"):
                            want = path.encode() + b"/" + want
                    self.assertIn(b"The pack's own words", a.stdout)
                self.assertEqual(a.stdout, want)
        # One archive is many pictures: OUT must be a folder.
        r = run("--png=" + os.path.join(self.tmp, "one.png"), path)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"must be a folder", r.stderr)

    def test_contact_sheet_of_any_pack(self):
        folder = pack_folder()
        path = os.path.join(self.tmp, "lantern.zip")
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for name in sorted(os.listdir(folder)):
                if os.path.isfile(os.path.join(folder, name)):
                    z.write(os.path.join(folder, name), "LANTERN/" + name)
        built = os.path.join(self.tmp, "built.png")
        subprocess.run([PAKSHEET, built, folder], check=True)
        with open(built, "rb") as f:
            want = f.read()
        # The pack built in, its folder and its archive make the same sheet.
        for pack in (folder, path):
            out = os.path.join(self.tmp, "sheet.png")
            r = subprocess.run([PAKCAT, "--sheet=" + out, pack], capture_output=True)
            self.assertEqual((r.returncode, r.stderr), (0, b""), pack)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), want, pack)
        # A made list: the menu and its 40 pieces, four to a row.
        names = forty_names()
        made = Pack(os.path.join(self.tmp, "made"), {n: picture(i, n) for i, n in enumerate(names)})
        out = os.path.join(self.tmp, "made.png")
        r = subprocess.run([PAKCAT, "--sheet", out, made.zip("forty.zip")], capture_output=True)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        with open(out, "rb") as f:
            head = f.read(24)
        width, height = struct.unpack(">II", head[16:24])
        tile_w, tile_h, label, gap = 80 * 9 // 2, 25 * 16 // 2, 16 + 4, 8
        self.assertEqual((width, height), (gap + 4 * (tile_w + gap), gap + 11 * (tile_h + label + gap)))
        r = subprocess.run([PAKCAT, "--sheet=" + out, os.path.join(self.tmp, "nowhere")], capture_output=True)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"no such pack folder", r.stderr)

    def test_a_file_that_is_not_an_archive(self):
        path = os.path.join(self.tmp, "HARBOUR.ANS")
        with open(path, "wb") as f:
            f.write(picture(1, "harbour"))
        r = subprocess.run([PAKSHOW, "--pack", path], capture_output=True, stdin=subprocess.DEVNULL)
        self.assertEqual((r.returncode, r.stdout, r.stderr),
                         (2, b"", path.encode() + b": error: is a file, not a pack folder or archive\n"))


def expected_row(name):
    base, _, ext = name.partition(".")
    if 1 <= len(base) <= 8 and 1 <= len(ext) <= 3 and "." not in ext:
        return base.ljust(8) + "." + ext.ljust(3)
    return name.ljust(12) if len(name) <= 12 else name[:11] + "~"


if __name__ == "__main__":
    require(PAKSHOW, PAKCAT)
    unittest.main(verbosity=2)
