// A picture drawn as a VGA text screen draws it, as pixels: its own font and
// palette where it has them, else the ROM font SAUCE names; a cell's 24-bit
// colours where it names them. No file format here: pakcat writes the rows
// as PNG, the page hands them to the browser's.
#pragma once

#include <cstdint>
#include <vector>

#include "art/picture.h"
#include "glyphs/font.h"

namespace art {

struct PaintStyle {
    glyphs::Font font = glyphs::Font::vga9;
    bool font_chosen = false;  // font over the file's own and SAUCE's
    bool blink_lit = true;     // the phase of blinking cells: glyph shown or hidden
    int scale = 1;             // each dot as scale x scale pixels
};

// Whether any cell names its own colours (then the rows are RGB).
bool any_rgb(const Picture& p);

// A font as the painter reads it: rows of `width` dots, the leftmost the
// highest bit, `height` rows a glyph.
struct PaintFont {
    int width = 8;
    int height = 16;
    int glyphs = 256;
    std::vector<std::uint16_t> rows;  // glyphs * height
};

// A ROM font and the dots a cell has, as SAUCE names them.
struct RomChoice {
    glyphs::Font font;
    int width;
    const char* name;
};

// The ROM font SAUCE's font name means; false where there is none of that
// name (the VGA's is given then).
bool rom_font(const Picture& p, RomChoice& out);

// The font p is drawn in with style.
PaintFont paint_font(const Picture& p, const PaintStyle& style);

// Draws `lines` lines of `columns` cells (cells past the picture blank) a
// band of one line at a time.
class Painter {
public:
    Painter(const Picture& p, const PaintStyle& style, int columns, int lines);

    int width() const { return dots_ * style_.scale; }
    int height() const { return lines_ * font_.height * style_.scale; }
    // Rows are RGB triples where this is true, else palette indexes (0-15).
    bool rgb() const { return rgb_; }
    // Row y of the pixels; fastest with y in order.
    const std::uint8_t* row(int y);

private:
    void paint(int line);

    const Picture& p_;
    PaintFont font_;
    PaintStyle style_;
    int columns_, lines_;
    bool rgb_;
    int dots_;
    std::vector<std::uint8_t> band_;
    std::vector<std::uint8_t> scaled_;
    int painted_ = -1;
};

}  // namespace art
