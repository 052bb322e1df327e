// The main module: entry point and catalogue menu, the virtual screen and its
// rendition state, the file loader, the escape-sequence interpreter and the
// auto-scrolling display. Plain functions over global state, as it was.
#pragma once

#include <cstdint>

#include "services/services.h"

using byte = std::uint8_t;

// ---- the catalogue and the menu image (generated from the pack) ----
// The program only reads them. They are not const because pakshow --pack
// fills them from a pack folder before the program starts.
constexpr int ENTRIES = 27;
using fname = char[12];
using desc = char[24];
using author = char[12];

extern fname FLIST[ENTRIES];
extern desc DLIST[ENTRIES];
extern author ALIST[ENTRIES];
// Open names and modes, NUL-terminated, picked by VIEW by the entry index.
extern const char* OPENNAME[ENTRIES];
extern const char* OPENMODE[ENTRIES];
// 80x25 cells in video order: character, then attribute.
extern byte MENU[4000];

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
}  // namespace PAKSHOW

namespace viewer {
// The loader's reset and byte loop over an open stream, without the catalogue
// and without the display: VIEW runs it, and so do the companion tools and
// the fuzz tests. reset_state is what a new file starts from: cursor, MAXY,
// PAGE and rendition state reset (the saved position kept) and the virtual
// screen cleared. load makes the stream ANSI and reads it to its end (or to
// a read error, or to max_load_bytes); it leaves SCREEN, MAXY, the cursor
// and the rendition state as the data left them and does not close the
// stream.
void reset_state();
void load(services::FILE* stream);
// A new file's picture, as everything but VIEW takes one: reset_state, then
// the stream loaded, closed and ANSI left null. False for a null stream (a
// file that could not be opened), the state reset all the same.
bool load_new(services::FILE* stream);
// The most data a load reads, counted after text mode; what lies beyond is
// taken as not there. Art files are kilobytes and the largest known a few
// megabytes, while keys typed during a load wait for it: a sparse file of a
// terabyte, or one that keeps growing, must not hold the program for hours.
constexpr std::uint64_t max_load_bytes = std::uint64_t{64} << 20;
// The reset alone, without clearing the virtual screen: VIEW blacks out the
// real screen between the two.
void reset_fields();
// MORE, giving the byte it read: pakshow's own file list needs to know
// whether the picture was ended with Esc.
int show_until_key();

// Every write of a cell at the cursor, stores and erases alike: count cells
// from X on in the cursor's line (cut at column 79) become ch in ATTRIB.
// Outside the picture it writes nothing. The cursor is not moved.
void write_at_cursor(byte ch, int count);
// The clear-screen sequence: the whole picture in ATTRIB and PAGE 0, the
// clear skipped when nothing was written since the last one in this load.
void clear_picture();
// A new load: a clear made in the last one says nothing about this one.
void begin_load();

// The picture's size: ten pages of 80 columns by 25 rows.
constexpr int pages = 10;
constexpr int columns = 80;
constexpr int page_rows = 25;
constexpr int lines = pages * page_rows;

// X and Y stop at 0 and 255 instead of wrapping as bytes, so that no run of
// line ends or large move can bring a cursor that left the picture back in.
inline byte clamp_coord(int v) { return static_cast<byte>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Moves the cursor to line y (clamped), keeping PAGE the page of that line.
inline void set_line(int y)
{
    Y = clamp_coord(y);
    PAGE = static_cast<std::int16_t>(Y / page_rows);
}
}  // namespace viewer
