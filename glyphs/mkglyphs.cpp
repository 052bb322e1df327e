// mkglyphs: the VGA glyph table, rendered from the TrueType conversions of the
// PC's ROM fonts into C++ source. It runs on the build machine only, so that
// the table it writes compiles anywhere (the browser too) without FreeType.
//
//   mkglyphs VGA9.ttf VGA8.ttf OUT.cpp
//
// At 16 pixels these fonts fall exactly on the pixel grid; anything that does
// not (a glyph missing, a dot outside its cell, an advance that is not the
// cell's width) stops the build instead of making a table that is quietly
// wrong.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "glyphs/cp437.h"
#include "glyphs/font.h"

namespace {

constexpr int ascent = 12;

struct Face {
    FT_Face face = nullptr;
    ~Face()
    {
        if (face != nullptr)
            FT_Done_Face(face);
    }
};

struct Library {
    FT_Library lib = nullptr;
    Library()
    {
        if (FT_Init_FreeType(&lib) != 0)
            throw std::runtime_error("FreeType does not start");
    }
    ~Library() { FT_Done_FreeType(lib); }
};

std::string hex(unsigned v, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

// The 256 glyphs of one font, each 16 rows of bits.
void render_font(FT_Library lib, const char* path, int width, std::uint16_t (&rows)[256][16])
{
    Face f;
    if (FT_New_Face(lib, path, 0, &f.face) != 0)
        throw std::runtime_error(std::string(path) + ": not a font FreeType can read");
    if (FT_Set_Pixel_Sizes(f.face, 0, glyphs::glyph_height) != 0)
        throw std::runtime_error(std::string(path) + ": cannot be set to 16 pixels");
    if ((f.face->size->metrics.ascender >> 6) != ascent)
        throw std::runtime_error(std::string(path) + ": the ascent at 16 pixels is not 12");

    for (int code = 0; code < 256; ++code) {
        const char32_t cp = glyphs::cp437_to_unicode(static_cast<std::uint8_t>(code));
        const std::string what = std::string(path) + ": code " +
                                 hex(static_cast<unsigned>(code), 2) + " (U+" +
                                 hex(static_cast<unsigned>(cp), 4).substr(2) + ")";
        if (FT_Get_Char_Index(f.face, cp) == 0)
            throw std::runtime_error(what + ": no such glyph in the font");
        if (FT_Load_Char(f.face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) !=
            0)
            throw std::runtime_error(what + ": does not render");
        const FT_GlyphSlot g = f.face->glyph;
        if (g->bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
            throw std::runtime_error(what + ": not rendered in monochrome");
        if (g->advance.x != width * 64)
            throw std::runtime_error(what + ": advance is not " + std::to_string(width) + " dots");

        for (unsigned r = 0; r < g->bitmap.rows; ++r) {
            const unsigned char* line = g->bitmap.buffer + static_cast<long>(r) * g->bitmap.pitch;
            for (unsigned c = 0; c < g->bitmap.width; ++c) {
                if (((line[c / 8] >> (7 - c % 8)) & 1) == 0)
                    continue;
                const int x = g->bitmap_left + static_cast<int>(c);
                const int y = ascent - g->bitmap_top + static_cast<int>(r);
                if (x < 0 || x >= width || y < 0 || y >= glyphs::glyph_height)
                    throw std::runtime_error(what + ": a dot outside the cell");
                rows[code][y] = static_cast<std::uint16_t>(rows[code][y] | (1U << (width - 1 - x)));
            }
        }
    }
}

void write_font(std::ostream& out, const char* name, const char* path, int width,
                const std::uint16_t (&rows)[256][16])
{
    out << "\n// " << path << "\nconst GlyphFont " << name << " = {" << width << ", {\n";
    for (int code = 0; code < 256; ++code) {
        out << "    {";
        for (int y = 0; y < glyphs::glyph_height; ++y)
            out << (y != 0 ? ", " : "") << hex(rows[code][y], 3);
        out << "},  // " << hex(static_cast<unsigned>(code), 2) << "\n";
    }
    out << "}};\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: mkglyphs VGA9.ttf VGA8.ttf OUT.cpp\n");
        return 2;
    }
    static std::uint16_t rows9[256][16];
    static std::uint16_t rows8[256][16];
    try {
        Library ft;
        render_font(ft.lib, argv[1], 9, rows9);
        render_font(ft.lib, argv[2], 8, rows8);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkglyphs: %s\n", e.what());
        return 1;
    }

    std::ostringstream out;
    out << "// Made by mkglyphs at build time; not to be edited or committed.\n"
           "//\n"
           "// The IBM VGA 9x16 and 8x16 text-mode glyphs, rendered at 16 pixels from\n"
           "// Px_IBM_VGA9.ttf and Px_IBM_VGA8.ttf of \"The Ultimate Oldschool PC Font\n"
           "// Pack\", (c) 2015-2016 VileR, https://int10h.org/oldschool-pc-fonts/,\n"
           "// licensed under the Creative Commons Attribution-ShareAlike 4.0\n"
           "// International licence: https://creativecommons.org/licenses/by-sa/4.0/\n"
           "// The table below is an adaptation of those fonts and is under the same\n"
           "// licence.\n"
           "#include \"glyphs/font.h\"\n\nnamespace glyphs {\n";
    write_font(out, "vga9", argv[1], 9, rows9);
    write_font(out, "vga8", argv[2], 8, rows8);
    out << "\n}  // namespace glyphs\n";

    // Written whole to a temporary and renamed, so that an interrupted run
    // never leaves a half table that make takes as up to date.
    const std::string tmp = std::string(argv[3]) + ".tmp";
    {
        std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
        file << out.str();
        file.close();
        if (!file) {
            std::fprintf(stderr, "mkglyphs: %s: cannot be written\n", tmp.c_str());
            std::remove(tmp.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), argv[3]) != 0) {
        std::perror(argv[3]);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
