// The entry point and the catalogue menu: the pack's menu image, the nine-row
// list window around the selection with its author and description, and the
// keys that move through it.
#include "text/TEXT.h"
#include "viewer/PAKSHOW.h"

namespace {

// One blank row per neighbour row of the window: a row beyond either end of
// the catalogue is written over with these, in the row's own attribute.
const char blank_12[] = "            ";
const char blank_13[] = "            ";
const char blank_14[] = "            ";
const char blank_15[] = "            ";
const char blank_17[] = "            ";
const char blank_18[] = "            ";
const char blank_19[] = "            ";
const char blank_20[] = "            ";

constexpr byte dark_grey = 0x08;
constexpr byte bright_white = 0x0F;

void list_row(byte y, byte attr, const char* text)
{
    SETCURSPOS(7, y);
    SETTXTCOLOR(attr);
    PUTSTR(text, 12);
}

}  // namespace

void PAKSHOW::main()
{
    DEFCURS(0, 255);
    MENUANSI();
    MENULOOP();
    BIOSMODE(3);
}

void MENUANSI()
{
    SETCURSPOS(0, 0);
    // 50 runs of 80 bytes: the 2000 cells in video order, each drawn with its
    // own attribute, the cursor running on from row to row by itself.
    for (int y = 0; y <= 49; ++y)
        for (int x = 0; x <= 78; x += 2) {
            SETTXTCOLOR(MENU[y * 80 + x + 1]);
            PCHAR(MENU[y * 80 + x]);
        }
}

void REDRAW(signed char Num)
{
    // The menu keeps its selection within the catalogue; anything else would
    // read rows that are not there.
    if (Num < 0 || Num > 26)
        return;

    // Every field is written at its full width over what stood there, which
    // is what keeps a longer text of the previous selection from showing.
    list_row(12, dark_grey, Num > 3 ? FLIST[Num - 4] : blank_12);
    list_row(13, dark_grey, Num > 2 ? FLIST[Num - 3] : blank_13);
    list_row(14, dark_grey, Num > 1 ? FLIST[Num - 2] : blank_14);
    list_row(15, dark_grey, Num > 0 ? FLIST[Num - 1] : blank_15);
    list_row(16, bright_white, FLIST[Num]);
    // The author and the description take the selection's bright white
    // from the row just written.
    SETCURSPOS(46, 14);
    PUTSTR(ALIST[Num], 12);
    SETCURSPOS(46, 15);
    PUTSTR(DLIST[Num], 24);
    list_row(17, dark_grey, Num < 26 ? FLIST[Num + 1] : blank_17);
    list_row(18, dark_grey, Num < 25 ? FLIST[Num + 2] : blank_18);
    list_row(19, dark_grey, Num < 24 ? FLIST[Num + 3] : blank_19);
    list_row(20, dark_grey, Num < 23 ? FLIST[Num + 4] : blank_20);
}

void MENULOOP()
{
    signed char Key = 0;
    int Num = 0;
    REDRAW(0);
    // Every value getch gives is looked up by itself: the 0 of an extended
    // key matches nothing, and its scan code then acts like the typed
    // character with the same code (H is Up, P is Down, and so on).
    while (Key != 27) {
        Key = static_cast<signed char>(services::getch());
        switch (Key) {
        case 13:
            VIEW(static_cast<std::int16_t>(Num));
            MENUANSI();
            REDRAW(static_cast<signed char>(Num));
            break;
        case 72:  // Up
            Num = Num - 1;
            if (Num < 0)
                Num = 0;
            REDRAW(static_cast<signed char>(Num));
            break;
        case 80:  // Down
            Num = Num + 1;
            if (Num > 26)
                Num = 26;
            REDRAW(static_cast<signed char>(Num));
            break;
        case 73:  // Page Up: one window of nine rows
            Num = Num - 9;
            if (Num < 0)
                Num = 0;
            REDRAW(static_cast<signed char>(Num));
            break;
        case 81:  // Page Down
            Num = Num + 9;
            if (Num > 26)
                Num = 26;
            REDRAW(static_cast<signed char>(Num));
            break;
        case 71:  // Home
            Num = 0;
            REDRAW(static_cast<signed char>(Num));
            break;
        case 79:  // End
            Num = 26;
            REDRAW(static_cast<signed char>(Num));
            break;
        default:  // Esc ends the loop at its test; nothing else does anything
            break;
        }
    }
}
