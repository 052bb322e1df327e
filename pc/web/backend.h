// The stand-in PC in a web page: the screen on a canvas, keys and the mouse
// from the page's events, every wait of the program a yield to the browser
// (through emscripten's ASYNCIFY), so the program's code stays as it is.
//
// The page (web/index.html) gives the module an object `page` with the
// canvas drawing and the event queue; see there for its side.
#pragma once

#include <emscripten.h>

#include <cstdint>

#include "pc/backend.h"
#include "pc/web/keys.h"

// What the page calls of the entry point: kept by the linker whether or not
// anything in the program calls it, so the entry point needs no browser
// header of its own.
#define PAKSHOW_PAGE_CALLS EMSCRIPTEN_KEEPALIVE

namespace pc::web {

// The backend of this instance of the program; install it, run the program,
// then tell the page with ended().
Backend* backend();
void ended();

// The entry point runs a viewer of its own (or has left it): keys are then
// taken as that viewer takes them, and the page is told.
void viewing(bool on);

// The program's latest frame (not what a held picture shows instead).
const Frame& latest_frame();

// Which keys the page takes from the browser, by what the program does with
// them at the moment; until this is said, none.
void take_keys(KeyUse use);

// The picture a display shows, line by line: how many lines a display of
// it moves through (top lines 0 .. lines - 25), and line n's cells. With it
// the backend can hold a picture still (reduced motion) and move it by hand
// (the wheel, a finger) while the program's display goes on as ever, and
// the page can save it whole and read it as text.
struct PictureSource {
    int (*lines)();
    void (*line)(int n, Cell* out);  // screen_cols cells
};
void pictures_from(PictureSource source);

// Paints lines [first, first + count) of the picture with the VGA glyphs
// in the PC's palette, blinking cells lit, into out (RGBA, 720 pixels a
// row, 16 rows a line).
void paint_lines(const PictureSource& source, int first, int count, std::uint32_t* out);

}  // namespace pc::web
