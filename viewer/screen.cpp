// The virtual screen and the rendition state: one picture of up to 250 lines,
// the cursor that the loader and the interpreter write through, and the
// colours every stored cell receives.
#include "viewer/PAKSHOW.h"

Word SCREEN[10][80][25];

byte FORE = 7;
byte BACK = 0;
byte BOLD = 0;
byte BLINK = 0;
byte ATTRIB = 7;

byte X = 0;
byte Y = 0;
byte MAXY = 10;
std::int16_t PAGE = 0;

// Never reset: a position saved while one file loads is there for the next.
std::int16_t SAVEX = 0;
std::int16_t SAVEY = 0;

namespace {

// Whether the picture is, cell for cell, a clear in cleared_attrib. Nothing
// but the cursor writes cells while a file loads, so when nothing was
// written since this load's last clear, in the same attribute, the clear-
// screen sequence can save its 20,000 writes, and a file of nothing but
// clears loads as fast as any other.
bool cleared = false;
byte cleared_attrib = 0;

}  // namespace

void CLEARSCR()
{
    for (auto& page : SCREEN)
        for (auto& column : page)
            for (Word& cell : column)
                cell = Word{ATTRIB, 0};
    PAGE = 0;
}

void viewer::write_at_cursor(byte ch, int count)
{
    // Outside the picture (right of column 79, below line 249) nothing is
    // written; the cursor stays where it is for the caller to move.
    if (X >= columns || Y >= lines || PAGE < 0 || PAGE >= pages)
        return;
    const int end = X + count < columns ? X + count : columns;
    Word* column = &SCREEN[PAGE][0][Y % page_rows];
    for (int x = X; x < end; ++x)
        column[x * page_rows] = Word{ATTRIB, ch};
    cleared = false;
}

void viewer::clear_picture()
{
    if (cleared && cleared_attrib == ATTRIB) {
        PAGE = 0;
        return;
    }
    CLEARSCR();
    cleared = true;
    cleared_attrib = ATTRIB;
}

void viewer::begin_load()
{
    // Whatever came between two loads, the next one starts unsure.
    cleared = false;
}
