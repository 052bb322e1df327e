// The stand-in PC in a web page: the screen on a canvas, keys and the mouse
// from the page's events, every wait of the program a yield to the browser
// (through emscripten's ASYNCIFY), so the program's code stays as it is.
//
// The page (web/index.html) gives the module an object `page` with the
// canvas drawing and the event queue; see there for its side.
#pragma once

#include "pc/backend.h"

namespace pc::web {

// The backend of this instance of the program; install it, run the program,
// then tell the page with ended().
Backend* backend();
void ended();

}  // namespace pc::web
