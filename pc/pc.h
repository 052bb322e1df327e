// The stand-in PC as the program sees it: what it once reached as video
// memory, the video BIOS, the CRT controller, the keyboard BIOS, the mouse
// driver and the timer. Nothing here knows what shows the screen or where
// the keys come from; that is a backend's business (pc/backend.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

using byte = std::uint8_t;

// ---- video -----------------------------------------------------------------

constexpr int screen_cols = 80;
constexpr int screen_rows = 25;
constexpr int screen_cells = screen_cols * screen_rows;

// Text video memory by byte offset: cell n is at 2n, character then
// attribute; the 80x25 screen is the 2000 cells from the display start. The
// offset is 16 bits and the memory 64 KiB, so no offset reaches outside it.
byte& video(std::uint16_t offset);
// Video BIOS set mode: every mode acts as 80x25 colour text (the number is
// kept); memory blank, spaces in 07h, unless bit 7 is set; start 0; cursor 6-7;
// blink on and the power-on palette.
void set_video_mode(byte mode);
// Video BIOS set cursor type: start and end scan lines, kept as passed.
void set_cursor_shape(byte start, byte end);
// CRT controller start address, in cells; past the end it wraps.
void set_display_start(std::uint16_t cell);

// A colour as the DAC holds it, eight bits a primary.
struct Rgb {
    byte r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The sixteen colours of the PC's text attribute (0 black ... 15 white) as
// the VGA's DAC holds them at power-on.
// clang-format off
inline constexpr std::array<Rgb, 16> pc_palette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};
// clang-format on

// ANSI numbers its eight colours red first (red in bit 0), the PC blue first
// (blue in bit 0): the same colours with bits 0 and 2 swapped, so one table
// turns either order into the other.
inline constexpr std::array<byte, 8> ansi_pc_colour = {0, 4, 2, 6, 1, 5, 3, 7};

// The attribute controller's blink bit, as the video BIOS's toggle-blink call
// (10h, AX=1003h) sets it: on (at power-on), bit 7 of an attribute blinks the
// cell's glyph over one of eight backgrounds; off, it picks the eight bright
// backgrounds instead and nothing blinks. A mode set turns it on again.
void set_blink(bool on);
bool blink_enabled();
// The sixteen colours the attributes' numbers stand for, as the palette
// registers and the DAC turn them into light: pc_palette at power-on and
// after a mode set.
void set_palette(const std::array<Rgb, 16>& colours);
const std::array<Rgb, 16>& palette();

// A cell's colours of its own, beyond the sixteen: a plane beside video
// memory that the PC never had, for art that names 24-bit colours cell by
// cell. Where a cell's are set, a backend that can show them shows them in
// place of its attribute's (which still says blink, and is what a backend
// without them shows). Cells count as in video memory, offset / 2, and wrap
// as the display start does. The pack's program never sets one; a mode set
// clears them all.
struct CellColours {
    Rgb fg{}, bg{};
    bool set = false;
    friend bool operator==(const CellColours&, const CellColours&) = default;
};
inline constexpr std::size_t video_cells = 32768;
void set_cell_colours(std::uint16_t cell, Rgb fg, Rgb bg);
void clear_cell_colours(std::uint16_t cell);

// ---- keyboard --------------------------------------------------------------

// A keystroke as the keyboard BIOS gives it: character code and scan code.
// Extended keys (cursor keys, F-keys, Alt+letter) have character code 0.
struct Keystroke {
    byte ch;
    byte scan;
    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};
// Is a keystroke waiting in the BIOS buffer (15 keys)? Never waits.
bool key_waiting();
// Takes the next keystroke; when none waits, shows the screen and waits.
Keystroke read_key();

// ---- mouse driver ----------------------------------------------------------

// Positions in the driver's text-mode units, 8 per cell: x 0..632, y 0..192.
struct MouseState {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};
// FFFFh when a mouse can report (pointer centred and hidden), else 0.
std::uint16_t mouse_reset();
// Each show undoes one hide; while shown, the cell under the pointer has its
// colours inverted and blink and bright cleared, in what is shown only.
void mouse_show();
void mouse_hide();
// All zeros without a mouse.
MouseState mouse_state();
// Motion since the last call or the reset, in the same units.
void mouse_motion(std::int16_t& dx, std::int16_t& dy);

// ---- time ------------------------------------------------------------------

// Shows the screen, then waits ms milliseconds; keys typed meanwhile queue.
void wait_ms(unsigned ms);
// Shows the screen now (the entry point does, once the program returns).
void show();
// Changes whenever the machine is powered on anew: whatever is kept above
// the layer for the machine it was taken from is stale once it changes.
std::uint32_t generation();

// ---- the memory behind video() ----------------------------------------------

constexpr std::size_t video_bytes = 65536;
extern std::array<byte, video_bytes> video_memory;
inline byte& video(std::uint16_t offset) { return video_memory[offset]; }

}  // namespace pc
