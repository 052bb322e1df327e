// pakcat over the art reading: a FILE's bytes read whole, and a picture of
// any size, palette and font printed, dumped or drawn. The pack's loader's
// own outputs (--dos) are in pakcat.h and picture.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "art/picture.h"
#include "pc/backend.h"
#include "pc/terminal/modes.h"
#include "tools/pakcat/info.h"
#include "tools/pakcat/input.h"
#include "tools/pakcat/picture.h"

namespace pakcat {

// "CELLS width height" (and " ice" for bit 7 as a bright background, " rgb"
// when cells name their own colours), then each line of the picture: every
// cell as attribute and character in upper-case hex, and with rgb its
// foreground and background as RRGGBB after them.
void dump_art_cells(const art::Picture& p, std::string& out);

// Every line of the picture for a terminal, as print_picture does the
// virtual screen's: colours from the picture's palette (or the cells' own)
// in the mode, bit 7 a bright background where the picture is iCE.
void print_art(const art::Picture& p, pc::term::ColorMode mode, bool utf8, std::string& out);

// The font a picture is drawn in: --font where it was given, else the
// file's own, else the one SAUCE names (IBM VGA, VGA50, EGA and EGA43, and
// their 437 forms) with SAUCE's letter spacing, else the VGA's 9x16. What it
// is called for --info, and a note where SAUCE names one fonts-pc lacks.
struct FontChoice {
    std::string name;
    int width = 9, height = 16;
    std::string note;
};
FontChoice choose_font(const art::Picture& p, const PictureStyle& style);

// The picture drawn as a VGA text screen draws it: its own font and palette
// where it has them, a cell's 24-bit colours where it names them (then the
// PNG is RGB, else a 16-colour palette image). first_screen_only: the first
// 80 x 25 cells, as pakshow FILE first shows them. With style.aspect, the
// rows are stretched to the 4:3 of the CRT the font's text mode filled.
std::string write_art_png(const std::string& path, const art::Picture& p, const PictureStyle& style,
                          bool first_screen_only);

// ---- one FILE, read either way ----

struct Reading {
    bool dos = false;  // through the pack's own loader
    art::Options options;
};

// A FILE as read: with the pack's loader, all 250 lines of its virtual
// screen and its MAXY; else the art reading's picture (maxy -1).
struct Read {
    art::Picture picture;
    int maxy = -1;
    // No byte at all: nothing to print (pakcat </dev/null).
    bool empty = false;
};

// The lines of a picture of the pack's loader that --png shows: all those
// the display shows over a whole scroll, or the first screen alone.
int picture_lines(int maxy, bool first_screen_only);

// Bytes already in hand read either way (a whole file, or what has arrived
// of it so far).
Read read_bytes(std::string_view bytes, const char* name, const Reading& how);
// Empty, or why the FILE could not be read. What the reading fell back from
// is in r.picture.notes.
std::string read_file(const Reading& how, const char* name, Read& r);
void dump_cells(const Read& r, std::string& out);
void print_read(const Read& r, pc::term::ColorMode mode, bool utf8, std::string& out);
std::string write_read_png(const std::string& path, const Read& r, const PictureStyle& style,
                           bool first_screen_only);

// What --info says of the reading of a FILE, read here. Where the FILE is
// a stream that cannot be read twice, its record is read from the same
// bytes, into record (and has_record set). Empty, or why it could not be
// read.
std::string describe_file(const Reading& how, const char* name, ReadingInfo& info,
                          sauce::Result& record, bool& has_record);

}  // namespace pakcat
