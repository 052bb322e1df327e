// The auto-scrolling display: the virtual screen on the real one, a tall
// picture rolling down and back up one line per frame until a key.
#include "text/TEXT.h"
#include "viewer/PAKSHOW.h"

void PUTSCR(int y1, int y2)
{
    for (int j = y1; j <= y2; ++j) {
        // Lines outside the picture are not there to copy; their rows keep
        // what they showed.
        if (j < 0 || j >= viewer::lines)
            continue;
        PAGE = static_cast<std::int16_t>(j / viewer::page_rows);
        SETCURSPOS(0, static_cast<byte>(j - y1));
        for (int n = 0; n < viewer::columns; ++n) {
            const Word& cell = SCREEN[PAGE][n][j % viewer::page_rows];
            SETTXTCOLOR(cell.col);
            PCHAR(cell.ch);
        }
    }
}

namespace viewer {
int show_until_key()
{
    int m = 0;  // the line in the top row
    int l = 1;  // its step per frame

    // A key typed while the file loaded must not end a display not yet seen.
    while (services::kbhit() != 0)
        services::getch();

    // The loader keeps MAXY within the picture; held to it here as well, so
    // that the bottom row never asks for a line that is not there.
    const int last = MAXY < viewer::lines ? MAXY : viewer::lines - 1;
    while (services::kbhit() == 0) {
        PUTSCR(m, m + 24);
        if (last > 25) {
            m += l;
            if (m == last - 24)
                l = -1;
            if (m == 0)
                l = 1;
        }
        services::delay(25);
    }
    // One byte only: of a key without a character that is its 0, and the
    // scan code is left for the menu, which acts on it.
    return services::getch();
}
}  // namespace viewer

void MORE() { viewer::show_until_key(); }

void CLEARLINE(byte y)
{
    SETCURSPOS(0, y);
    SETTXTCOLOR(0);
    for (int n = 0; n < viewer::columns; ++n)
        PCHAR(0);
}
