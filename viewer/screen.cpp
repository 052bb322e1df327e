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

std::uint32_t viewer::cell_writes = 0;
std::uint32_t viewer::loads_begun = 0;

void CLEARSCR()
{
    for (auto& page : SCREEN)
        for (auto& column : page)
            for (Word& cell : column)
                cell = Word{ATTRIB, 0};
    PAGE = 0;
}
