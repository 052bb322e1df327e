// The main module: entry point and catalogue menu, the virtual screen and its
// rendition state, the file loader, the escape-sequence interpreter and the
// auto-scrolling display. Plain functions over global state, as it was.
#pragma once

#include <cstdint>

#include "services/services.h"

using byte = std::uint8_t;

// ---- the catalogue and the menu image (generated from the pack) ----
constexpr int ENTRIES = 27;
using fname = char[12];
using desc = char[24];
using author = char[12];

extern const fname FLIST[ENTRIES];
extern const desc DLIST[ENTRIES];
extern const author ALIST[ENTRIES];
// Open names and modes, NUL-terminated, picked by VIEW by the entry index.
extern const char* const OPENNAME[ENTRIES];
extern const char* const OPENMODE[ENTRIES];
// 80x25 cells in video order: character, then attribute.
extern const byte MENU[4000];

// ---- virtual screen and rendition state ----
struct Word {
    byte col;  // attribute
    byte ch;   // character
};

extern Word SCREEN[10][80][25];
extern byte FORE, BACK, BOLD, BLINK, ATTRIB;
extern byte X, Y, MAXY;
extern std::int16_t PAGE;
extern std::int16_t SAVEX, SAVEY;

void CLEARSCR();

// ---- loader, interpreter, display ----
extern services::FILE* ANSI;

void VIEW(std::int16_t Num);
void DOCODE();
void MORE();
void PUTSCR(int y1, int y2);
void CLEARLINE(byte y);

// ---- menu ----
void MENUANSI();
void REDRAW(signed char Num);
void MENULOOP();

namespace PAKSHOW {
// The program's own entry: cursor shape, menu, loop, mode 3.
void main();
}

namespace viewer {
// The loader's reset and byte loop over an open stream, without the catalogue
// and without the display: VIEW runs it, and so do the companion tools and
// the fuzz tests. Leaves SCREEN, MAXY, the cursor and the rendition state as
// the data left them; does not close the stream.
void reset_state();
void load(services::FILE* stream);
}  // namespace viewer
