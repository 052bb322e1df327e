// pakcat's loading of one file and its two ways of writing out the virtual
// screen, shared by the program and its benchmark. The writers read SCREEN
// and MAXY as the loader left them.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "pc/terminal/render.h"
#include "viewer/PAKSHOW.h"

namespace pakcat {

// The same steps as VIEW's, without the screen: reset, open in text mode,
// the byte loop, close. False when the file cannot be opened. The saved
// cursor position is not part of the reset, so it carries over from one file
// to the next. With from_stdin the data is standard input, whatever it is.
inline bool load_file(const char* name, bool from_stdin = false)
{
    return viewer::load_new(from_stdin ? services::open_descriptor(0) : services::fopen(name, "r"));
}

inline const Word& cell_at(int line, int column)
{
    return SCREEN[line / viewer::page_rows][column][line % viewer::page_rows];
}

// "MAXY n", then every line of the picture, also those past MAXY: 80 cells
// each as attribute and character in upper-case hex, the order of a Word.
// The cells are at(line, column)'s, of a virtual screen whose MAXY is maxy.
template <class CellAt>
void dump_cells_of(int maxy, const CellAt& at, std::string& out)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "MAXY ";
    out += std::to_string(maxy);
    out += '\n';
    for (int line = 0; line < viewer::lines; ++line) {
        for (int column = 0; column < viewer::columns; ++column) {
            const Word w = at(line, column);
            const char digits[4] = {hex[w.col >> 4], hex[w.col & 15], hex[w.ch >> 4],
                                    hex[w.ch & 15]};
            out.append(digits, 4);
        }
        out += '\n';
    }
}

// Lines 0 to MAXY, the part of the picture the viewer scrolls through, as
// text for a terminal. In colour every line carries all 80 cells, because
// the picture's black is its own and not the terminal's background, and
// ends with the attributes reset, so that a newline at the bottom of the
// screen does not fill the next line with the last cell's background. Without
// colour, blanks at the end of a line carry nothing and are left off.
template <class CellAt>
void print_picture_of(int maxy, const CellAt& cell_at, std::string& out, pc::term::ColorMode mode,
                      bool utf8)
{
    const bool colour = mode != pc::term::ColorMode::none;
    // Making a sequence costs far more than copying one, and a picture uses
    // few attributes many times over.
    std::array<std::string, 256> sgr;
    for (int line = 0; line <= maxy && line < viewer::lines; ++line) {
        char ascii = ' ';
        auto glyph = [&](int column) {
            const byte ch = cell_at(line, column).ch;
            if (utf8)
                return pc::term::glyph_utf8(ch);
            ascii = pc::term::glyph_ascii(ch);
            return std::string_view(&ascii, 1);
        };
        int end = viewer::columns;
        if (!colour)
            while (end > 0 && glyph(end - 1) == " ")
                --end;

        int shown = -1;  // the attribute the terminal has now; none yet
        for (int column = 0; column < end; ++column) {
            const byte attr = cell_at(line, column).col;
            if (colour && attr != shown) {
                // Blink is asked for as it stands; terminals that cannot blink
                // show the colours steady, which is better than not at all.
                if (sgr[attr].empty())
                    sgr[attr] = pc::term::sgr_for(attr, mode, true);
                out += sgr[attr];
                shown = attr;
            }
            out += glyph(column);
        }
        if (colour)
            out += "\x1b[0m";
        out += '\n';
    }
}

// The same of the virtual screen as the loader left it.
inline void dump_cells(std::string& out) { dump_cells_of(MAXY, cell_at, out); }
inline void print_picture(std::string& out, pc::term::ColorMode mode, bool utf8)
{
    print_picture_of(MAXY, cell_at, out, mode, utf8);
}

}  // namespace pakcat
