// Cells of the PC's text screen (a picture of the pack's loader, the menu
// as drawn) as a VGA text screen shows them, in pixels: every cell its glyph
// from the VGA font in the PC's colours. pakcat's --dos --png and
// --png-screen, and the pack's contact sheet, are made from this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "art/picture.h"
#include "glyphs/font.h"
#include "viewer/PAKSHOW.h"

namespace pakcat {

struct PictureStyle {
    glyphs::Font font = glyphs::Font::vga9;
    bool blink_lit = true;  // the phase of blinking cells: glyph shown or hidden
    int scale = 1;          // each dot as scale x scale pixels
    // For art read as the artist meant it: whether font was asked for
    // (over the file's own font and SAUCE's), and whether the picture is
    // stretched to the CRT's 4:3.
    bool font_chosen = false;
    bool aspect = false;
};

// Gives the cell at column x of a line; lines are asked for in order.
using CellSource = std::function<Word(int line, int x)>;

// Draws `lines` lines of `columns` cells a band at a time: one line of cells
// makes 16 * scale rows of palette indexes (0-15).
class CellPainter {
public:
    CellPainter(const PictureStyle& style, int columns, int lines, CellSource cells);
    int width() const { return width_; }
    int height() const { return height_; }
    // Row y of the picture as palette indexes, y asked for in order.
    const std::uint8_t* row(int y);

private:
    void paint_line(int line);

    const glyphs::GlyphFont& font_;
    PictureStyle style_;
    int columns_, width_, height_;
    CellSource cells_;
    int painted_ = -1;
    std::vector<std::uint8_t> band_;    // 16 rows of the line's dots, unscaled
    std::vector<std::uint8_t> scaled_;  // one of them scaled across
    int scaled_row_ = -1;
};

// The cells of a picture of the pack's loader (80 columns), for a
// CellPainter; the picture is held, not copied.
CellSource cells_of(const art::Picture& p);

// pakcat's --png/--png-screen=OUT over all its FILEs: each loaded and written,
// a FILE that cannot be read or an OUT that cannot be written named through
// report, the rest still done. OUT is a folder when it ends in '/' or is
// one, and then gets OUT/NAME.EXT.png for each FILE. 0, or 1 when anything
// failed.
struct PngRun {
    std::string out;
    bool first_screen_only = false;
    PictureStyle style;
};
// load(name) reads a FILE ("-": standard input): empty, or why it could
// not; write(path) writes the picture of the FILE last read. report(name,
// why) is given names as they were given.
int run_png(const PngRun& run, const std::vector<const char*>& files,
            const std::function<std::string(const char* name)>& load,
            const std::function<std::string(const std::string& path)>& write,
            const std::function<void(std::string_view name, std::string_view why)>& report);

// Whether OUT names a folder for the pictures.
bool names_folder(const std::string& out);

}  // namespace pakcat
