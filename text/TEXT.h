// The text screen library: direct video output through a screen cursor of
// its own, the video BIOS and CRT calls, and the mouse and BIOS keyboard
// wrappers.
#pragma once

#include <cstdint>

#include "pc/pc.h"

using byte = std::uint8_t;

// The library's three state cells, one instance for the whole program.
extern std::uint16_t VidSeg;
extern byte TxtColor;
extern std::uint16_t CursOfs;

// ---- cell routines ----
// A store and a cursor step each, inline: the display calls the last two
// for every cell of every frame.
inline void SETCURSPOS(byte x, byte y) { CursOfs = static_cast<std::uint16_t>((y * 80 + x) * 2); }
void SETCURS(std::uint16_t offset);
std::uint16_t GETCURSPOS();
inline void SETTXTCOLOR(byte attr) { TxtColor = attr; }
inline void PCHAR(byte ch)
{
    pc::video(CursOfs) = ch;
    pc::video(static_cast<std::uint16_t>(CursOfs + 1)) = TxtColor;
    CursOfs = static_cast<std::uint16_t>(CursOfs + 2);
}
void CLRTXTSCR(byte ch, byte attr);
void BLOCK(byte count, byte runs, byte ch);

// ---- byte routines ----
void PUT(byte value);
void MOV2CHAR();
void MOV2COL();

// ---- hardware routines ----
void BIOSMODE(byte mode);
void DEFCURS(byte start, byte end);
void SETSTART(std::uint16_t start);

// ---- mouse and keyboard ----
// Positions and motion in the mouse driver's text-mode units, 8 per cell.
// INITMOUSE gives FFFFh with a mouse, 0 without; without one the others give
// zeros. SCANKEY gives 0 at once when no keystroke waits, else takes one out
// of the keyboard buffer and gives its scan code.
std::uint16_t INITMOUSE();
void DISPMOUSE();
void REMMOUSE();
std::uint16_t MOUSEBUTTON();
void GETMOUSEREL(std::uint16_t* dx, std::uint16_t* dy);
void GETMOUSEPOS(std::uint16_t* x, std::uint16_t* y);
std::uint16_t GETMOUSEX();
std::uint16_t GETMOUSEY();
byte SCANKEY();

// ---- header routines ----

// Writes String from its first character until a NUL or Len characters,
// whichever comes first; the fixed-width catalogue fields rely on the bound.
inline void PUTSTR(const char* String, byte Len)
{
    for (byte n = 0; n < Len && String[n] != '\0'; ++n)
        PCHAR(static_cast<byte>(String[n]));
}

// Draws a w x h image of (attribute, character) cells, row by row, each row
// w cells further into img.
inline void PUTTXTIMG(byte x, byte y, const byte* img, byte w, byte h)
{
    for (int j = 0; j < h; ++j) {
        SETCURSPOS(x, static_cast<byte>(y + j));
        const byte* row = img + 2 * w * j;
        for (int i = 0; i < w; ++i) {
            SETTXTCOLOR(row[2 * i]);
            PCHAR(row[2 * i + 1]);
        }
    }
}
