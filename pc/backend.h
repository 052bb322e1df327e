// What a backend (the thing that shows the stand-in PC and feeds it input)
// has of the pc layer, and what the layer asks of a backend.
//
// The layer calls a backend's methods from the program's own waits and
// polls; a backend calls into the layer install (to be used, and to be let
// go), push_key and mouse_report (with the input it took, from its poll,
// sleep or wait_key), and nothing else.
#pragma once

#include <array>
#include <cstdint>

#include "pc/pc.h"

namespace pc {

// A visible cell: character and attribute, as in video memory.
struct Cell {
    byte ch;
    byte attr;
    friend bool operator==(const Cell&, const Cell&) = default;
};
// The 2000 visible cells in screen order, row by row.
using Frame = std::array<Cell, screen_cells>;

// The visible cells' own colours (pc.h), in screen order and with the mouse
// pointer's cell turned as the frame's is: null while no cell of video memory
// has any, as for every frame of the pack's program. Valid during present().
using CellColourFrame = std::array<CellColours, screen_cells>;
const CellColourFrame* visible_cell_colours();

// The PC blinks at about two cycles a second: each phase lasts 267 ms, on
// every backend that shows blinking cells.
inline constexpr unsigned blink_phase_ms = 267;

class Backend {
public:
    virtual ~Backend() = default;
    // Show these cells: the visible screen, the mouse pointer drawn in, as
    // blink_enabled() and palette() say at the time of the call.
    virtual void present(const Frame& frame) = 0;
    // Take the input that is ready now, without waiting.
    virtual void poll() = 0;
    // Wait ms milliseconds, taking input as it arrives.
    virtual void sleep(unsigned ms) = 0;
    // Wait until at least one keystroke is in the buffer.
    virtual void wait_key() = 0;
    // Milliseconds by the backend's clock.
    virtual std::uint64_t clock_ms() = 0;
    // Can a mouse report at all; then reporting on (the program reset the
    // driver) or off.
    virtual bool mouse_supported() { return false; }
    virtual void mouse_enable(bool) {}
    // How many of the screen's rows, from its top, can be seen: fewer than
    // screen_rows where the terminal is shorter (80x24 shows 24). What is
    // drawn beyond the PC's display uses it; the program never asks.
    virtual int shown_rows() { return screen_rows; }
};

// Use this backend (not owned), or none; either way the machine is powered
// on anew: memory blank, mode 3, display start 0, keyboard empty, mouse reset,
// generation() changed. Without a backend nothing is shown, waits only move
// a clock of the layer's own, there is no mouse, and read_key with an empty
// buffer throws std::logic_error rather than wait for ever.
void install(Backend* backend);
Backend* backend();

// A typed key into the BIOS buffer; false when the buffer was full and the
// key is lost, as on the PC.
bool push_key(Keystroke k);
// Where the mouse is, in driver units (kept on the screen), and the buttons
// held. The first report after a reset places the pointer without counting
// motion: a backend knows where the mouse is, not how it got there.
void mouse_report(std::uint16_t x, std::uint16_t y, std::uint16_t buttons);

}  // namespace pc
