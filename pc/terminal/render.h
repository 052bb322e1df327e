// The terminal renderer: turns frames of PC cells into the bytes that make a
// terminal show them, sending only what changed since the last frame shown.
//
// Everything here produces bytes into a string and touches no file
// descriptor: the I/O side decides when and where they are written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "glyphs/cp437.h"
#include "pc/backend.h"
#include "pc/terminal/modes.h"

namespace pc::term {

// ---- colours ---------------------------------------------------------------

// The PC's colours are the machine's (pc/backend.h); the renderer names
// them as its own.
using pc::pc_palette;
using pc::Rgb;

// xterm's 256-colour palette: 0-15 the base colours (xterm's defaults; many
// terminals let the user change these), 16-231 the 6x6x6 cube, 232-255 the
// grey ramp.
Rgb xterm256_rgb(int index);
// The index nearest to a colour. Without the base colours, the answer is one
// of the fixed cube and grey entries that look the same on every terminal.
int xterm256_nearest(Rgb c, bool with_base = true);
// The 256-colour index shown for a PC colour (0..15): the nearest fixed entry
// (brown AA5500 is cube entry 130).
int xterm256_for_pc(int colour);
// The ANSI colour number (0..7, as in SGR 30+n) of a PC colour's low 3 bits:
// the PC counts blue first, ANSI red first.
int ansi_for_pc(int colour);

// A complete SGR sequence (starting from a reset) that sets one PC
// attribute's colours in a mode; terminal_blink adds SGR 5 when bit 7 is
// set, for tools that print once and leave blinking to the terminal; ice
// takes bit 7 as the background's bright instead. The colours are the
// palette's, each the nearest the mode has.
std::string sgr_for(byte attr, ColorMode mode, bool terminal_blink, bool ice = false,
                    const std::array<Rgb, 16>& colours = pc_palette);
// The same for a cell's own colours, each the nearest the mode has.
std::string sgr_for(Rgb fg, Rgb bg, ColorMode mode);

// ---- glyphs ----------------------------------------------------------------

// The glyph table is its own library; the renderer and the decoder name it
// as their own.
using glyphs::cp437_from_unicode;
using glyphs::cp437_to_unicode;
using glyphs::glyph_ascii;
using glyphs::glyph_utf8;

// ---- the renderer ----------------------------------------------------------

// What the renderer may assume of the terminal beyond plain VT100.
struct TermCaps {
    // Erasing (EL, ED, ECH, and the rows a scroll brings in) fills cells
    // with the pen's background, and ECH is there (terminfo bce). Without
    // it an erase leaves the terminal's default colours, or, on some, the
    // pen's: the renderer then relies on neither.
    bool bce = false;
    // A scroll region (terminfo csr); without it every frame is drawn in
    // place.
    bool scroll_region = true;
};

class Renderer {
public:
    Renderer(ColorMode mode, bool utf8, TermCaps caps = {});
    ~Renderer();
    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;

    // Where the 80x25 screen stands in the terminal (0-based cell), the
    // terminal's size, and how much of the screen is drawn (its first
    // shown_cols columns of its first shown_rows rows; the rest is cut, and
    // the terminal's cells beyond are left to the I/O side). A change
    // forgets what the terminal shows. Until that part fits at that origin,
    // render sends nothing: the I/O side shows its notice, and the next
    // render once it fits repaints everything.
    void set_geometry(int term_cols, int term_rows, int origin_col, int origin_row,
                      int shown_cols = screen_cols, int shown_rows = screen_rows);
    bool fits() const;

    // How the frames' attributes read, as the PC's blink bit and palette
    // say (pc::blink_enabled, pc::palette): with blink off, bit 7 is a
    // bright background; a new palette repaints everything.
    void set_display(bool blink, const std::array<Rgb, 16>& palette);

    // Forget what the terminal shows (after a resize, a resume, a notice):
    // the next render clears the terminal and repaints everything.
    void invalidate();

    // Append the bytes that turn the terminal's screen into this frame, with
    // blinking cells shown (phase true) or hidden to their background. A
    // cell with colours of its own (own: null when no cell has any) shows
    // them, as near as the colour mode comes; its attribute still says
    // whether it blinks. An unchanged frame appends nothing. The bytes
    // assume the terminal was left as the previous render left it; write
    // them all, in order.
    void render(const Frame& frame, const CellColourFrame* own, bool blink_phase, std::string& out);
    void render(const Frame& frame, bool blink_phase, std::string& out)
    {
        render(frame, nullptr, blink_phase, out);
    }

    // Append what puts the pen and the scroll region back to the terminal's
    // defaults (before a notice, a suspend, or the exit), and forget what
    // the terminal shows.
    void reset(std::string& out);

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace pc::term
