// A picture as the artist meant it, held as a value: any width, any height,
// its own palette and font where the file brings them. The pack's loader
// fills the program's globals by the PC's rules; everything that is not the
// pack's own program (pakcat, `pakshow FILE`, the made lists of art folders
// and archives, the page) reads art into one of these and draws it from here,
// so two can be held at once and nothing needs resetting between files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/backend.h"
#include "sauce/sauce.h"

namespace art {

using byte = std::uint8_t;

enum class Format : std::uint8_t {
    ansi,         // text with ANSI sequences (PabloDraw's 24-bit ones too)
    pcboard,      // @X colour codes
    xbin,         // XBin: header, palette, font, optional compression
    binary_text,  // character/attribute pairs, 160 columns unless SAUCE says
    artworx,      // ArtWorx ADF: palette and font, then 80-column binary text
    icedraw,      // iCE Draw IDF
    tundra,       // TundraDraw: 24-bit colours per cell
    dos,          // the pack's own loader, read as the PC read it
};
const char* format_name(Format format);

struct Cell {
    byte ch = ' ';
    byte attr = 0x07;
    // The colours of a file that names them itself (TundraDraw, PabloDraw's
    // sequences): drawn where the output can show them; attr then holds the
    // nearest of the PC's sixteen for the rest.
    bool rgb = false;
    pc::Rgb fg{}, bg{};
    friend bool operator==(const Cell&, const Cell&) = default;
};

// An embedded font: rows of glyphs dots wide (8, or 9 where the VGA repeats
// the eighth column of the line-drawing codes), height rows a glyph, 256 or
// 512 glyphs; one byte a row, the leftmost dot the highest bit.
struct Font {
    int height = 16;
    int glyphs = 256;
    std::vector<byte> rows;  // glyphs * height
};

struct Picture {
    int width = 80;
    int height = 0;
    std::vector<Cell> cells;  // width * height, line by line

    Format format = Format::ansi;
    // Bit 7 of an attribute is a bright background, not blink.
    bool ice = false;
    std::array<pc::Rgb, 16> palette = pc::pc_palette;
    std::optional<Font> font;
    // From SAUCE: the font's name ("IBM VGA", ...), 8 or 9 dots (0: not
    // said), and whether the art was drawn for the CRT's 4:3.
    std::string font_name;
    int letter_spacing = 0;
    bool square_pixels = true;
    sauce::Result sauce;
    // What the reading used and what it fell back from, for --info and
    // stderr: each a line, outside text already made safe to print.
    std::vector<std::string> notes;

    const Cell& at(int x, int y) const
    {
        return cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
    Cell& at(int x, int y)
    {
        return cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
};

enum class Ice : std::uint8_t { automatic, on, off };

struct Options {
    Ice ice = Ice::automatic;
    // The same bound as the pack's loader: past it the data ends.
    std::uint64_t max_bytes = std::uint64_t{64} << 20;
    // The most cells a picture holds: 80 columns of over 100,000 lines, a
    // thousand of 8,000; the largest art known is a fraction of it. A header
    // that claims more is refused, text that goes on past it is cut.
    std::uint64_t max_cells = std::uint64_t{8} << 20;
    // The widest picture: SAUCE and XBin headers allow 65,535 columns.
    int max_width = 4096;
};

// The whole file's bytes read as the artist meant: the format chosen by
// SAUCE's data type, then by signature, then by the name's extension; a file
// that is none of the formats is read as ANSI text. Never throws on what the
// bytes hold; a header that claims more than can be held gives a picture of
// what could be read and a note.
Picture read(std::string_view bytes, std::string_view name, const Options& options = {});

}  // namespace art
