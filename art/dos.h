// The pack's own loader over a file's bytes, its virtual screen taken as a
// picture: what the pack's program shows for the file, cell for cell (NULs
// stored as nothing, SAUCE drawn where no Ctrl-Z hides it, 80 columns, 250
// lines at most, bit 7 blinking). pakcat --dos, its contact sheet and
// pakshow --dos show this, so that a pack's maker sees what the pack's
// viewer will.
//
// The loader works in the program's globals (SCREEN, MAXY, the cursor): a
// read resets them and copies out what the load left, so the picture is a
// value like any other, and outside the pack's program nothing else reads
// those globals. The saved cursor position carries over from one read to
// the next as it does between files in the program, unless a read asks to
// start afresh.
#pragma once

#include <string_view>

#include "art/picture.h"

namespace art {

struct DosPicture {
    Picture picture;
    // The loader's MAXY: the display scrolls through lines 0 to MAXY.
    int maxy = 0;
};

struct DosReading {
    // All 250 lines of the virtual screen, not only those the display
    // scrolls through.
    bool whole_screen = false;
    // The saved cursor position as the program starts with it, not as the
    // last read left it: a picture of the file on its own.
    bool fresh_cursor = false;
};

// The lines the display scrolls through for a MAXY: a whole screen however
// little the file holds, then every line down to MAXY once it is past 25.
int scrolled_lines(int maxy);

// The picture holds scrolled_lines(MAXY) lines, or with whole_screen all 250.
DosPicture read_dos_screen(std::string_view bytes, std::string_view name,
                           const DosReading& how = {});

inline Picture read_dos(std::string_view bytes, std::string_view name)
{
    return read_dos_screen(bytes, name).picture;
}

}  // namespace art
