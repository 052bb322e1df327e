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
#include <string_view>
#include <utility>
#include <vector>

#include "pc/backend.h"
#include "pc/terminal/modes.h"

namespace pc::term {

// Takes over the terminal on standard input and output: raw input without
// echo (Ctrl-C, Ctrl-Z and Ctrl-\ still signal), the alternate screen, the
// cursor hidden, and handlers that give the terminal back on SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and crashes (then die of the same signal), on
// Ctrl-Z (and take it again on resume, repainting), and follow resizes.
// Colours and glyphs as decide() makes them from the choices (the command
// line's), PAKSHOW_COLOR / PAKSHOW_GLYPHS and the terminal; NO_COLOR does
// not take pakshow's colours (see NoColor). When standard input or output
// is not a terminal, or TERM names nothing terminfo knows and no
// xterm-compatible emulator, prints one line on stderr ("<program_name>:
// ...") and returns null with the terminal untouched. Calling it again
// while started returns the same backend.
Backend* start(const char* program_name, const Choices& choices = {});

// Gives the terminal back: mouse reporting off, default colours and scroll
// region, the cursor shown, the main screen, the modes as they were, typed
// input not yet read discarded; the backend is detached from the pc layer
// if installed and freed. Safe to call at any time, any number of times.
void stop();

// Shows one line of text (already safe to print) in reverse video on the
// terminal's last row, for about three seconds or until the next key, which
// then goes to the program as any key does. Drawn by the backend alone:
// video memory and the program's state are not touched. Empty text takes it
// away; nothing happens while the backend is not started.
void show_notice(std::string_view text);

// The terminal's title while the backend runs (text already safe to
// print), where the terminal takes xterm's title sequences: the title it
// had is pushed on xterm's title stack first and popped whenever the
// terminal is given back (at the end, on a suspend, on a fatal signal), and
// the text set again on a resume. Nothing happens on other terminals or
// while the backend is not started.
void set_title(std::string_view text);

// Where the 80x25 screen stands in a terminal of this size. Larger in a
// dimension: centred in it. Smaller: anchored at the top or left and cut.
// One row short (80x24) shows rows 0-23 and nothing else; anything smaller
// gives the terminal's last row to a one-line notice (line); fewer than
// notice_alone_cols columns or notice_alone_rows rows shows the notice
// alone, wrapped over the whole terminal, and only Esc is passed on.
enum class SizeNotice { none, line, alone };
inline constexpr int notice_alone_cols = 20;
inline constexpr int notice_alone_rows = 5;
struct Layout {
    int origin_col, origin_row;  // where screen cell (0, 0) stands
    int shown_cols, shown_rows;  // how much of the screen, from its top left
    SizeNotice notice;
};
Layout layout_for(int term_cols, int term_rows);

// The one-line notice: the size the screen needs, the size it has, and
// that Esc leaves.
std::string size_notice_line(int term_cols, int term_rows);
// Appends what draws text on terminal row `row` (0-based) in reverse video,
// cut to term_cols characters, the rest of the row blank.
void append_notice_line(std::string_view text, int term_cols, int row, std::string& out);

// Appends what clears a terminal of this size and shows, centred and
// wrapped to its width, the notice that stands alone.
void append_size_notice(int term_cols, int term_rows, std::string& out);

// What the backend takes from a terminal's terminfo entry, read without
// touching any terminal. Strings a terminal lacks are empty.
struct TermInfo {
    bool known = false;             // terminfo has an entry by that name
    bool builtin = false;           // ... or it is xterm_like and these are xterm-256color's
    bool can_position = false;      // it can move the cursor (not a dumb terminal)
    bool has_mouse = false;         // it names a mouse report (kmous)
    bool bce = false;               // erasing fills with the pen's background
    bool scroll_region = false;     // it can set a scroll region (csr)
    int colors = -1;                // its colours; -1 when it names none
    bool rgb = false;               // it declares direct colour (RGB or Tc)
    bool titles = false;            // it takes xterm's window title sequences
    std::string enter_ca, exit_ca;  // the alternate screen
    std::string hide_cursor, show_cursor;
    // The key sequences it names, for the decoder.
    std::vector<std::pair<std::string, Keystroke>> keys;
};
TermInfo read_terminfo(const char* term);

// Names of widely used xterm-compatible emulators (xterm-*, kitty, foot,
// alacritty, wezterm, contour, ghostty and their -suffixed variants) that
// ssh carries to machines whose terminfo lacks them.
bool xterm_like(std::string_view term);
// Terminals whose 8-colour entries still take SGR 90-97 for bright
// foregrounds (the Linux console is the one that needs bold instead).
bool takes_bright_codes(std::string_view term);
// Terminals that report the mouse whether or not their entry says so.
bool looks_mouse_capable(std::string_view term);

// read_terminfo, or for an xterm_like name terminfo does not know, built-in
// xterm-256color capabilities with true colour (builtin set).
TermInfo terminal_info(const char* term);

}  // namespace pc::term
