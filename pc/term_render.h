// The terminal renderer: turns frames of PC cells into the bytes that make a
// terminal show them, sending only what changed since the last frame shown.
#pragma once

#include <string>
#include <string_view>

#include "pc/pc.h"

namespace pc::term {

enum class ColorMode { truecolor, c256, c16, c8, none };

// How the terminal will show one PC attribute's colours in a colour mode.
// Kept here so every program that prints PC cells (the viewer, the
// companion tools) colours them alike.
std::string sgr_for(byte attr, ColorMode mode, bool blink_attr_visible);

// The CP437 glyph of a character code: UTF-8 text of one character cell,
// or a readable ASCII fall-back when the locale is not UTF-8.
std::string_view glyph_utf8(byte ch);
char glyph_ascii(byte ch);
// Typed text back to the character set: -1 where CP437 has no such glyph.
int cp437_from_unicode(char32_t cp);

class Renderer {
public:
    Renderer(ColorMode mode, bool utf8);

    // Where the 80x25 screen stands in the terminal (0-based cell), and the
    // terminal's size; a change forgets what the terminal shows.
    void set_geometry(int term_cols, int term_rows, int origin_col, int origin_row);

    // Forget what the terminal shows (after a resize, a resume, a notice):
    // the next render repaints everything.
    void invalidate();

    // Append the bytes that turn the terminal's screen into this frame, with
    // blinking cells shown (phase true) or hidden to their background.
    void render(const Frame& frame, bool blink_phase, std::string& out);

private:
    struct State;
    // (Implementation detail chosen by the renderer's author.)
};

}  // namespace pc::term
