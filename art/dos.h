// The pack's own loader over a file's bytes, its virtual screen taken as a
// picture: what the pack's program shows for the file, cell for cell (NULs
// stored as nothing, SAUCE drawn where no Ctrl-Z hides it, 80 columns, 250
// lines at most, bit 7 blinking). pakcat --dos and pakshow --dos show this,
// so that a pack's maker sees what the pack's viewer will.
//
// The loader works in the program's globals (SCREEN, MAXY, the cursor): a
// read resets them, and the saved cursor position carries over from one
// read to the next as it does between files in the program.
#pragma once

#include <string_view>

#include "art/picture.h"

namespace art {

struct DosPicture {
    Picture picture;
    // The loader's MAXY: the display scrolls through lines 0 to MAXY.
    int maxy = 0;
};

// The picture holds the lines the display scrolls through (25, or up to
// MAXY where it is past them); with whole_screen, all 250 lines of the
// virtual screen instead.
DosPicture read_dos_screen(std::string_view bytes, std::string_view name,
                           bool whole_screen = false);

inline Picture read_dos(std::string_view bytes, std::string_view name)
{
    return read_dos_screen(bytes, name).picture;
}

}  // namespace art
