// mkglyphs: glyph tables, rendered from the TrueType conversions of the PC's
// ROM fonts into C++ source. It runs on the build machine only, so that the
// tables it writes compile anywhere (the browser too) without FreeType.
//
//   mkglyphs OUT.cpp NAME:WIDTH:HEIGHT:FONT.ttf...
//
// e.g. vga9:9:16:Px_IBM_VGA9.ttf for the VGA's 9x16 glyphs as glyphs::vga9. At
// its cell's height each font falls exactly on the pixel grid; anything that
// does not (a glyph missing, a dot outside its cell, an advance that is not
// the cell's width) stops the build instead of making a table that is
// quietly wrong.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "glyphs/cp437.h"
#include "glyphs/font.h"

namespace {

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

struct Table {
    std::string name;
    int width = 0, height = 0;
    std::string path;
    std::uint16_t rows[256][glyphs::glyph_height] = {};
};

// The 256 glyphs of one font, each `height` rows of bits.
void render_font(FT_Library lib, Table& t)
{
    const char* path = t.path.c_str();
    const int width = t.width, height = t.height;
    auto& rows = t.rows;
    Face f;
    if (FT_New_Face(lib, path, 0, &f.face) != 0)
        throw std::runtime_error(std::string(path) + ": not a font FreeType can read");
    // The cell is the font's ascent and descent together, so the em is
    // whatever size makes those the cell's height (16 for the EGA's 14 rows).
    const long cell_units = static_cast<long>(f.face->ascender) - f.face->descender;
    if (cell_units <= 0)
        throw std::runtime_error(std::string(path) + ": no ascent or descent");
    const long em = static_cast<long>(f.face->units_per_EM) * height;
    if (em % cell_units != 0 ||
        FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(em / cell_units)) != 0)
        throw std::runtime_error(std::string(path) + ": its cell is not " + std::to_string(height) +
                                 " pixels at any whole size");
    // The baseline stands where the font's ascent puts it in the cell.
    const int ascent = static_cast<int>(f.face->ascender * height / cell_units);
    if (ascent < 1 || ascent > height)
        throw std::runtime_error(std::string(path) + ": an ascent of " + std::to_string(ascent) +
                                 " in a cell of " + std::to_string(height));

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
                if (x < 0 || x >= width || y < 0 || y >= height)
                    throw std::runtime_error(what + ": a dot outside the cell");
                rows[code][y] = static_cast<std::uint16_t>(rows[code][y] | (1U << (width - 1 - x)));
            }
        }
    }
}

void write_font(std::ostream& out, const Table& t)
{
    out << "\n// " << t.path << "\nconst GlyphFont " << t.name << " = {" << t.width << ", {\n";
    for (int code = 0; code < 256; ++code) {
        out << "    {";
        for (int y = 0; y < t.height; ++y)
            out << (y != 0 ? ", " : "") << hex(t.rows[code][y], 3);
        out << "},  // " << hex(static_cast<unsigned>(code), 2) << "\n";
    }
    out << "}, " << t.height << "};\n";
}

// NAME:WIDTH:HEIGHT:PATH
Table parse_table(const std::string& arg)
{
    Table t;
    std::istringstream in(arg);
    std::string width, height;
    if (!std::getline(in, t.name, ':') || !std::getline(in, width, ':') ||
        !std::getline(in, height, ':') || !std::getline(in, t.path) || t.name.empty())
        throw std::runtime_error(arg + ": not NAME:WIDTH:HEIGHT:FONT.ttf");
    t.width = std::stoi(width);
    t.height = std::stoi(height);
    if (t.width < 8 || t.width > 9 || t.height < 1 || t.height > glyphs::glyph_height)
        throw std::runtime_error(arg + ": cells are 8 or 9 dots wide and 1 to 16 high");
    return t;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mkglyphs OUT.cpp NAME:WIDTH:HEIGHT:FONT.ttf...\n");
        return 2;
    }
    static std::vector<Table> tables;
    try {
        Library ft;
        for (int i = 2; i < argc; ++i) {
            tables.push_back(parse_table(argv[i]));
            render_font(ft.lib, tables.back());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkglyphs: %s\n", e.what());
        return 1;
    }

    std::ostringstream out;
    out << "// Made by mkglyphs at build time; not to be edited or committed.\n"
           "//\n"
           "// IBM text-mode glyphs rendered from the fonts named below, of \"The\n"
           "// Ultimate Oldschool PC Font Pack\", (c) 2015-2016 VileR,\n"
           "// https://int10h.org/oldschool-pc-fonts/, licensed under the Creative\n"
           "// Commons Attribution-ShareAlike 4.0 International licence:\n"
           "// https://creativecommons.org/licenses/by-sa/4.0/\n"
           "// The tables below are an adaptation of those fonts and are under the same\n"
           "// licence.\n"
           "#include \"glyphs/font.h\"\n\nnamespace glyphs {\n";
    for (const Table& t : tables)
        write_font(out, t);
    out << "\n}  // namespace glyphs\n";

    const char* const target = argv[1];
    // Written whole to a temporary and renamed, so that an interrupted run
    // never leaves a half table that make takes as up to date.
    const std::string tmp = std::string(target) + ".tmp";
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
    if (std::rename(tmp.c_str(), target) != 0) {
        std::perror(target);
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
