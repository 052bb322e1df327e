// The VGA text-mode glyphs as bitmaps, for everything that draws the PC's
// screen as pixels (pictures, the browser). The table is made at build time
// from the fonts of Debian's fonts-pc: "The Ultimate Oldschool PC Font Pack"
// by VileR (https://int10h.org/oldschool-pc-fonts/), licensed under CC BY-SA
// 4.0 (https://creativecommons.org/licenses/by-sa/4.0/). Whatever shows or
// ships these glyphs passes that attribution and licence on.
#pragma once

#include <cstdint>

namespace glyphs {

enum class Font : std::uint8_t {
    vga9,  // 9 dots wide, the VGA's own text mode
    vga8,  // 8 dots wide, as with the ninth column switched off
};

inline constexpr int glyph_height = 16;

struct GlyphFont {
    int width;  // dots per row, 8 or 9
    // Row y of code c: dot x (0 at the left) is bit width - 1 - x, so a row
    // reads left to right like the binary number.
    std::uint16_t rows[256][glyph_height];

    bool dot(std::uint8_t ch, int x, int y) const
    {
        return ((rows[ch][y] >> (width - 1 - x)) & 1U) != 0;
    }
};

extern const GlyphFont vga9;
extern const GlyphFont vga8;

inline const GlyphFont& font(Font f) { return f == Font::vga9 ? vga9 : vga8; }

// What to print wherever the glyphs are shown or shipped.
inline constexpr const char* font_attribution =
    "Glyphs: Px_IBM_VGA9 and Px_IBM_VGA8 (Debian's fonts-pc) from The Ultimate\n"
    "Oldschool PC Font Pack by VileR, https://int10h.org/oldschool-pc-fonts/,\n"
    "licensed under CC BY-SA 4.0, https://creativecommons.org/licenses/by-sa/4.0/";

}  // namespace glyphs
