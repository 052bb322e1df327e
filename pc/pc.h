// The stand-in PC: everything the program once reached as hardware or BIOS.
//
// This header is the pc layer's whole interface for the program. The layer
// keeps the machine state (video memory, display start, cursor shape, the
// keyboard buffer, the mouse driver's state); a backend shows that state and
// feeds it input. Nothing here knows what a terminal is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

using byte = std::uint8_t;

// ---- text video memory -----------------------------------------------------

// 64 KiB, indexed by a 16-bit byte offset, so no offset can reach outside it.
// Cell n is at 2n: character, then attribute. The visible 80x25 screen is the
// 2000 cells from the display start (wrapping at the end of the buffer).
constexpr std::size_t video_bytes = 65536;
constexpr int screen_cols = 80;
constexpr int screen_rows = 25;
constexpr int screen_cells = screen_cols * screen_rows;

extern std::array<byte, video_bytes> video_memory;

inline byte& video(std::uint16_t offset) { return video_memory[offset]; }

// Video BIOS set mode. Mode 3 (80x25 colour text) blanks the screen to
// blanks in attribute 07h, the display start to cell 0, the cursor shape to
// the mode's default. Other modes are remembered and otherwise treated as 3.
void set_video_mode(byte mode);
byte video_mode();

// Video BIOS set cursor type: start and end scan lines as passed.
void set_cursor_shape(byte start, byte end);
byte cursor_start();
byte cursor_end();

// CRT controller start address, in cells.
void set_display_start(std::uint16_t cell);
std::uint16_t display_start();

// The 2000 visible cells as (character, attribute) pairs, in screen order.
struct Cell {
    byte ch;
    byte attr;
    friend bool operator==(const Cell&, const Cell&) = default;
};
using Frame = std::array<Cell, screen_cells>;
Frame visible_frame();

// ---- keyboard --------------------------------------------------------------

// A keystroke as the keyboard BIOS gives it: character code and scan code.
// Extended keys (cursor keys, F-keys, Alt+letter) have character code 0.
struct Keystroke {
    byte ch;
    byte scan;
    friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// The BIOS buffer holds 15 keystrokes; a key typed into a full buffer is
// dropped (the PC beeps; we stay silent).
constexpr int keyboard_capacity = 15;

// Is a keystroke waiting? Never waits; polls the backend for input first.
bool key_waiting();
// Take the next keystroke, waiting for one if needed. When it has to wait it
// shows the screen first; a keystroke already waiting is taken at once.
Keystroke read_key();
// Backends put typed keys here. Returns false when the buffer was full.
bool push_key(Keystroke k);
void clear_keyboard();

// The keystrokes of a US PC keyboard, for backends and tests alike.
namespace keys {
// clang-format off
constexpr Keystroke Up{0, 72},    Down{0, 80},  Left{0, 75},   Right{0, 77};
constexpr Keystroke Home{0, 71},  End{0, 79},   PgUp{0, 73},   PgDn{0, 81};
constexpr Keystroke Ins{0, 82},   Del{0, 83};
constexpr Keystroke Enter{13, 28}, Esc{27, 1},  Tab{9, 15},    Backspace{8, 14};
constexpr Keystroke Space{32, 57};
// clang-format on
// F1..F12 (n = 1..12), as the keyboard BIOS reports them: 0 and 59..68, 133, 134.
Keystroke f(int n);
}  // namespace keys

// A printable ASCII character (20h..7Eh) as typed on a US keyboard, the
// shifted ones with the scan code of their key; Enter, Tab, Backspace and
// Esc for their control codes. {0, 0} for anything else.
Keystroke ascii_key(char c);
// Alt+letter or Alt+digit: 0 and the key's scan code. {0, 0} for others.
Keystroke alt_key(char c);
// Ctrl+letter: the control code (01h..1Ah) and the letter's scan code.
Keystroke ctrl_key(char c);

// ---- mouse driver ----------------------------------------------------------

// Positions are in the mouse driver's text-mode units: 8 per cell.
struct MouseState {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
};
// Reset: FFFFh when a mouse can report, else 0.
std::uint16_t mouse_reset();
void mouse_show();
void mouse_hide();
// Both poll the backend first, like key_waiting; all zeros without a mouse.
MouseState mouse_state();
// Motion since the previous call (or the reset), in the same units.
void mouse_motion(std::int16_t& dx, std::int16_t& dy);
// Backends report the mouse here: position in units, buttons held. The
// position is kept inside the screen (0..632, 0..192); the first report after
// a reset places the pointer without counting motion, since a backend knows
// only where the mouse is, not how far it travelled to get there.
void mouse_report(std::uint16_t x, std::uint16_t y, std::uint16_t buttons);
// Is the driver's pointer shown (after a reset it is hidden; each show undoes
// one hide). While shown, the frames a backend gets have the cell under it
// drawn with fore- and background swapped, as the driver's text pointer did.
bool mouse_pointer_visible();

// ---- time ------------------------------------------------------------------

// Wait ms milliseconds. Shows the screen first; input arriving meanwhile
// goes into the keyboard buffer.
void wait_ms(unsigned ms);
// Show the screen now. The program calls it nowhere; the entry point calls it
// once after the program returns, so its last state is seen.
void show();
// Milliseconds since the layer started, by the backend's clock.
std::uint64_t now_ms();

// ---- backends --------------------------------------------------------------

// What a backend does for the layer. The layer calls these; a backend calls
// back only push_key and mouse_report.
class Backend {
public:
    virtual ~Backend() = default;
    // Show this frame (the visible cells with the cursor shape and mode).
    virtual void present(const Frame& frame) = 0;
    // Take any input that is ready now, without waiting.
    virtual void poll() = 0;
    // Wait ms milliseconds, taking input as it arrives.
    virtual void sleep(unsigned ms) = 0;
    // Wait until at least one keystroke is in the buffer.
    virtual void wait_key() = 0;
    virtual std::uint64_t clock_ms() = 0;
    // Mouse reporting: can this backend have a mouse at all, and turn it on.
    virtual bool mouse_supported() { return false; }
    virtual void mouse_enable(bool) {}
    virtual void mouse_visible(bool) {}
};

// Install the backend the layer talks to (not owned). Resets the machine
// state to power-on: video memory blank, mode 3, display start 0, empty
// keyboard, no mouse. install(nullptr) detaches the backend and resets too.
//
// With no backend installed the machine state works as usual, nothing is
// shown, wait_ms only advances a clock of the layer's own, the mouse is
// absent, and read_key with an empty buffer throws std::logic_error rather
// than wait for a key that nothing can deliver.
void install(Backend* backend);
Backend* backend();

// Counts installs. Anything kept above the layer that belongs to the machine
// as it was (a half-delivered extended key) is stale once this changes.
std::uint32_t generation();

}  // namespace pc
