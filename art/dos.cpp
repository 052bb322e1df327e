/*
 * Runs the pack's loader over bytes held in memory, then copies its global screen into a Picture
 * the caller owns. Reads share those globals, so two must not overlap.
 */
#include "art/dos.h"

#include "viewer/PAKSHOW.h"

namespace art {

int scrolled_lines(int maxy)
{
    // A MAXY of 10 gives 25 lines, 40 gives 41, and 249 or more gives 250.
    return maxy <= viewer::page_rows ? viewer::page_rows
           : maxy < viewer::lines    ? maxy + 1
                                     : viewer::lines;
}

DosPicture read_dos_screen(std::string_view bytes, std::string_view, const DosReading& how)
{
    if (how.fresh_cursor) {
        SAVEX = 0;
        SAVEY = 0;
    }
    viewer::load_new(services::open_memory(bytes.data(), bytes.size()));
    DosPicture out;
    out.maxy = MAXY;
    Picture& p = out.picture;
    p.format = Format::dos;
    p.width = viewer::columns;
    p.height = how.whole_screen ? viewer::lines : scrolled_lines(MAXY);
    p.cells.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const Word& w = SCREEN[y / viewer::page_rows][x][y % viewer::page_rows];
            Cell& c = p.at(x, y);
            c.ch = w.ch;
            c.attr = w.col;
        }
    p.sauce = sauce::parse(bytes, bytes.size());
    return out;
}

}  // namespace art
