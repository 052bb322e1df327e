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
    ega,   // the EGA's 8x14
    cga,   // the 8x8 of the CGA, which the EGA's 43 and the VGA's 50 lines use
};

inline constexpr int glyph_height = 16;

struct GlyphFont {
    int width;  // dots per row, 8 or 9
    // Row y of code c: dot x (0 at the left) is bit width - 1 - x, so a row
    // reads left to right like the binary number; rows from height on are 0.
    std::uint16_t rows[256][glyph_height];
    int height = glyph_height;

    bool dot(std::uint8_t ch, int x, int y) const
    {
        return ((rows[ch][y] >> (width - 1 - x)) & 1U) != 0;
    }
};

// Painting eight dots at a time: each bit of a glyph row becomes a byte of
// all ones, leftmost dot first, so a row of palette indexes is
// bg ^ (mask & (fg ^ bg)), eight bytes in one store.
struct DotMasks {
    std::uint64_t of[256];
    constexpr DotMasks() : of{}
    {
        for (unsigned bits = 0; bits < 256; ++bits)
            for (unsigned dot = 0; dot < 8; ++dot)
                if ((bits >> (7 - dot)) & 1U)
                    of[bits] |= std::uint64_t{0xFF} << (8 * dot);
    }
};
inline constexpr DotMasks dot_masks;
inline constexpr std::uint64_t every_byte = 0x0101010101010101ULL;

extern const GlyphFont vga9;
extern const GlyphFont vga8;
// Only what draws SAUCE's other fonts links these (their table is apart).
extern const GlyphFont ega;
extern const GlyphFont cga;

inline const GlyphFont& font(Font f)
{
    switch (f) {
    case Font::vga8: return vga8;
    case Font::ega: return ega;
    case Font::cga: return cga;
    default: return vga9;
    }
}

// What to print wherever the glyphs are shown or shipped.
inline constexpr const char* font_attribution =
    "Glyphs: Px_IBM_VGA9, Px_IBM_VGA8, Px_IBM_EGA8 and Px_IBM_CGA (Debian's\n"
    "fonts-pc) from The Ultimate\n"
    "Oldschool PC Font Pack by VileR, https://int10h.org/oldschool-pc-fonts/,\n"
    "licensed under CC BY-SA 4.0, https://creativecommons.org/licenses/by-sa/4.0/";

}  // namespace glyphs
