// The stand-in PC on a real terminal: raw keys in, frames out, and the
// terminal given back as it was found on every way out.
//
//   pc::Backend* b = pc::term::start("pakshow");
//   if (b == nullptr) return 1;   // the reason is already on stderr
//   pc::install(b);
//   ... the program ...
//   pc::show();
//   pc::term::stop();             // also runs at exit and on fatal signals
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pc/pc.h"

namespace pc::term {

// Takes over the terminal on standard input and output: raw input without
// echo (Ctrl-C, Ctrl-Z and Ctrl-\ still signal), the alternate screen, the
// cursor hidden, and handlers that give the terminal back on SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and crashes (then die of the same signal), on
// Ctrl-Z (and take it again on resume, repainting), and follow resizes.
// When standard input or output is not a terminal, or TERM names nothing
// terminfo knows, prints one line on stderr ("<program_name>: ...") and
// returns null with the terminal untouched. Calling it again while started
// returns the same backend.
Backend* start(const char* program_name);

// Gives the terminal back: mouse reporting off, default colours and scroll
// region, the cursor shown, the main screen, the modes as they were, typed
// input not yet read discarded; the backend is detached from the pc layer
// if installed and freed. Safe to call at any time, any number of times.
void stop();

// Where the 80x25 screen stands in a terminal of this size: centred, with
// the rest blank. fits is false when the terminal is too small for it.
struct Layout {
    int origin_col;
    int origin_row;
    bool fits;
};
Layout layout_for(int term_cols, int term_rows);

// Appends what clears a terminal of this size and shows, centred and
// wrapped to its width, the notice that it is too small.
void append_size_notice(int term_cols, int term_rows, std::string& out);

// What the backend takes from a terminal's terminfo entry, read without
// touching any terminal. Strings a terminal lacks are empty.
struct TermInfo {
    bool known = false;         // terminfo has an entry by that name
    bool can_position = false;  // it can move the cursor (not a dumb terminal)
    bool has_mouse = false;     // it names a mouse report (kmous)
    bool bce = false;           // erasing fills with the pen's background
    bool scroll_region = false; // it can set a scroll region (csr)
    std::string enter_ca, exit_ca;  // the alternate screen
    std::string hide_cursor, show_cursor;
    // The key sequences it names, for the decoder.
    std::vector<std::pair<std::string, Keystroke>> keys;
};
TermInfo read_terminfo(const char* term);

}  // namespace pc::term
