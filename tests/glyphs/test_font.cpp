// The rendered glyph table against bitmaps known from the VGA's ROM: if
// FreeType's rendering, the placement on the baseline or the code-to-Unicode
// choice went wrong, these glyphs come out shifted, blurred or swapped.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "glyphs/font.h"

namespace {

using Rows = std::array<std::uint16_t, 16>;

Rows rows_of(const glyphs::GlyphFont& f, int code)
{
    Rows r{};
    for (int y = 0; y < 16; ++y)
        r[static_cast<std::size_t>(y)] = f.rows[code][y];
    return r;
}

Rows alternating(std::uint16_t even, std::uint16_t odd)
{
    Rows r{};
    for (std::size_t y = 0; y < 16; ++y)
        r[y] = y % 2 == 0 ? even : odd;
    return r;
}

struct Known {
    int code;
    Rows vga8;  // the 8-dot ROM bitmap
};

// clang-format off
const Known known[] = {
    {0xDB, alternating(0xFF, 0xFF)},                      // full block
    {0xB0, alternating(0x11, 0x44)},                      // light shade
    {0xB1, alternating(0x55, 0xAA)},                      // medium shade
    {0xB2, alternating(0xDD, 0x77)},                      // dark shade
    {0x41, {0x00, 0x00, 0x10, 0x38, 0x6C, 0xC6, 0xC6, 0xFE,
            0xC6, 0xC6, 0xC6, 0xC6, 0x00, 0x00, 0x00, 0x00}},  // A: cap height 10, baseline at row 12
    {0xC4, {0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},  // horizontal line
    {0xDA, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F,
            0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}},  // corner down and right
    {0x00, {}},                                           // NUL is a blank glyph
    {0x20, {}},
    {0xFF, {}},
};
// clang-format on

TEST(GlyphTable, KnownGlyphsMatchTheRom)
{
    for (const Known& k : known) {
        SCOPED_TRACE(k.code);
        EXPECT_EQ(glyphs::vga8.width, 8);
        EXPECT_EQ(rows_of(glyphs::vga8, k.code), k.vga8);
        // The 9-dot font draws the same eight dots; only line-drawing codes
        // carry anything in the ninth.
        Rows nine = k.vga8;
        const bool line_drawing = k.code >= 0xC0 && k.code <= 0xDF;
        for (auto& row : nine)
            row = static_cast<std::uint16_t>((row << 1) | (line_drawing ? (row & 1) : 0));
        EXPECT_EQ(rows_of(glyphs::vga9, k.code), nine);
    }
}

// The VGA repeats the eighth column into the ninth for C0h-DFh, so frames and
// blocks join across cells, and leaves it blank for every other code.
TEST(GlyphTable, NinthColumnRepeatsTheEighthOnlyForLineDrawing)
{
    EXPECT_EQ(glyphs::vga9.width, 9);
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const bool line_drawing = code >= 0xC0 && code <= 0xDF;
        for (int y = 0; y < 16; ++y) {
            const bool eighth = glyphs::vga9.dot(static_cast<std::uint8_t>(code), 7, y);
            const bool ninth = glyphs::vga9.dot(static_cast<std::uint8_t>(code), 8, y);
            EXPECT_EQ(ninth, line_drawing && eighth) << "row " << y;
            if (line_drawing) {
                EXPECT_EQ(glyphs::vga9.rows[code][y] >> 1, glyphs::vga8.rows[code][y])
                    << "row " << y;
            }
        }
    }
    // The right-hand half block reaches the cell's edge in the 9-dot font.
    EXPECT_EQ(glyphs::vga9.rows[0xDE][0], 0x01F);
}

// Every code below 20h is a picture on the PC: none of them may have come out
// blank because its Unicode stand-in was missing.
TEST(GlyphTable, ControlCodesHaveGlyphs)
{
    for (const auto* f : {&glyphs::vga9, &glyphs::vga8})
        for (int code = 1; code < 0x20; ++code) {
            int dots = 0;
            for (int y = 0; y < 16; ++y)
                dots += f->rows[code][y] != 0;
            EXPECT_GT(dots, 0) << "code " << code << " width " << f->width;
        }
}

}  // namespace
