#include "art/dos.h"

#include "viewer/PAKSHOW.h"

namespace art {

DosPicture read_dos_screen(std::string_view bytes, std::string_view, bool whole_screen)
{
    viewer::load_new(services::open_memory(bytes.data(), bytes.size()));
    DosPicture out;
    out.maxy = MAXY;
    Picture& p = out.picture;
    p.format = Format::dos;
    p.width = viewer::columns;
    // The display shows a whole screen however little the file holds, and
    // scrolls only once MAXY is past line 25.
    p.height = whole_screen                ? viewer::lines
               : MAXY <= viewer::page_rows ? viewer::page_rows
               : MAXY < viewer::lines      ? MAXY + 1
                                           : viewer::lines;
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
