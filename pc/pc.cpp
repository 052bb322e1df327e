// The machine state of the stand-in PC, and the waits that show it.
#include "pc/pc.h"

#include "pc/backend.h"
#include "pc/inspect.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace pc {

namespace {

// The BIOS buffer is 16 words and one always stays free, so that a full
// buffer is told from an empty one by its two pointers alone.
constexpr int keyboard_capacity = 15;

constexpr byte blank_char = 0x20;
constexpr byte blank_attr = 0x07;
// Mode 3's cursor: the two bottom scan lines of an 8-line character cell.
constexpr byte default_cursor_start = 6;
constexpr byte default_cursor_end = 7;
// The mouse driver's text-mode range: the top left corner of each cell.
constexpr std::uint16_t mouse_max_x = (screen_cols - 1) * 8;
constexpr std::uint16_t mouse_max_y = (screen_rows - 1) * 8;

constexpr std::array<byte, video_bytes> blank_video()
{
    std::array<byte, video_bytes> v{};
    for (std::size_t i = 0; i < v.size(); i += 2) {
        v[i] = blank_char;
        v[i + 1] = blank_attr;
    }
    return v;
}

struct Machine {
    byte mode = 3;
    byte curs_start = default_cursor_start;
    byte curs_end = default_cursor_end;
    std::uint16_t start = 0;

    // A ring like the BIOS's, one keystroke per slot.
    std::array<Keystroke, keyboard_capacity> keys{};
    int key_head = 0;
    int key_count = 0;

    std::uint16_t mouse_x = 0;
    std::uint16_t mouse_y = 0;
    std::uint16_t mouse_buttons = 0;
    std::int16_t motion_x = 0;
    std::int16_t motion_y = 0;
    bool mouse_placed = false;
    // The driver's pointer counter: 0 shows the pointer, below 0 hides it.
    int pointer_level = -1;

    bool blink = true;
    std::array<Rgb, 16> colours = pc_palette;

    // Time for a layer without a backend: only its own waits move it.
    std::uint64_t own_clock = 0;
};

constinit Machine machine{};

// The plane of cells' own colours, and how many are set: none, for every
// frame of the pack's program, costs a frame nothing.
std::array<CellColours, video_cells> cell_colours{};
std::size_t cell_colours_set = 0;
CellColourFrame shown_colours{};
bool shown_colours_valid = false;

void clear_all_cell_colours()
{
    if (cell_colours_set == 0)
        return;
    cell_colours.fill(CellColours{});
    cell_colours_set = 0;
}
Backend* current = nullptr;
std::uint32_t installs = 0;

bool mouse_present() { return current != nullptr && current->mouse_supported(); }

void poll_backend()
{
    if (current != nullptr)
        current->poll();
}

}  // namespace

constinit std::array<byte, video_bytes> video_memory = blank_video();

// ---- video -----------------------------------------------------------------

void set_video_mode(byte mode)
{
    // Bit 7 asks the BIOS to keep video memory as it is.
    if ((mode & 0x80) == 0) {
        video_memory = blank_video();
        clear_all_cell_colours();
    }
    machine.mode = mode & 0x7F;
    machine.start = 0;
    machine.curs_start = default_cursor_start;
    machine.curs_end = default_cursor_end;
    // A mode set programs the attribute controller and the DAC afresh.
    machine.blink = true;
    machine.colours = pc_palette;
}

byte video_mode() { return machine.mode; }

void set_cursor_shape(byte start, byte end)
{
    machine.curs_start = start;
    machine.curs_end = end;
}

byte cursor_start() { return machine.curs_start; }
byte cursor_end() { return machine.curs_end; }

void set_display_start(std::uint16_t cell) { machine.start = cell; }
std::uint16_t display_start() { return machine.start; }

Frame visible_frame()
{
    Frame f;
    // The byte offset is 16 bits, so a start near the end of the buffer wraps
    // to its beginning, as the CRT controller's address counter did.
    std::uint16_t ofs = static_cast<std::uint16_t>(machine.start * 2u);
    // A cell is laid out as video memory holds it; a screen that does not
    // wrap is one copy, as it is in every frame of the program.
    static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1);
    if (ofs + sizeof f <= video_memory.size()) {
        std::memcpy(f.data(), video_memory.data() + ofs, sizeof f);
        return f;
    }
    for (Cell& c : f) {
        c.ch = video_memory[ofs];
        c.attr = video_memory[static_cast<std::uint16_t>(ofs + 1)];
        ofs = static_cast<std::uint16_t>(ofs + 2);
    }
    return f;
}

void set_cell_colours(std::uint16_t cell, Rgb fg, Rgb bg)
{
    CellColours& c = cell_colours[cell % video_cells];
    cell_colours_set += c.set ? 0 : 1;
    c = CellColours{fg, bg, true};
}

void clear_cell_colours(std::uint16_t cell)
{
    CellColours& c = cell_colours[cell % video_cells];
    if (c.set) {
        c = CellColours{};
        --cell_colours_set;
    }
}

const CellColourFrame* visible_cell_colours()
{
    return shown_colours_valid ? &shown_colours : nullptr;
}

void set_blink(bool on) { machine.blink = on; }
bool blink_enabled() { return machine.blink; }

void set_palette(const std::array<Rgb, 16>& colours) { machine.colours = colours; }
const std::array<Rgb, 16>& palette() { return machine.colours; }

// ---- keyboard --------------------------------------------------------------

bool push_key(Keystroke k)
{
    if (machine.key_count == keyboard_capacity)
        return false;
    machine.keys[(machine.key_head + machine.key_count) % keyboard_capacity] = k;
    ++machine.key_count;
    return true;
}

bool key_waiting()
{
    poll_backend();
    return machine.key_count > 0;
}

Keystroke read_key()
{
    if (machine.key_count == 0) {
        if (current == nullptr)
            throw std::logic_error(
                "pc::read_key: no backend is installed and no keystroke is waiting");
        show();
        while (machine.key_count == 0)
            current->wait_key();
    }
    const Keystroke k = machine.keys[machine.key_head];
    machine.key_head = (machine.key_head + 1) % keyboard_capacity;
    --machine.key_count;
    return k;
}

// ---- mouse -----------------------------------------------------------------

std::uint16_t mouse_reset()
{
    if (!mouse_present())
        return 0;
    machine.mouse_x = (screen_cols / 2) * 8;
    machine.mouse_y = (screen_rows / 2) * 8;
    machine.mouse_buttons = 0;
    machine.motion_x = 0;
    machine.motion_y = 0;
    machine.mouse_placed = false;
    machine.pointer_level = -1;
    current->mouse_enable(true);
    return 0xFFFF;
}

void mouse_show()
{
    if (!mouse_present() || machine.pointer_level >= 0)
        return;
    ++machine.pointer_level;
}

void mouse_hide()
{
    if (!mouse_present())
        return;
    --machine.pointer_level;
}

bool mouse_pointer_visible() { return mouse_present() && machine.pointer_level >= 0; }

MouseState mouse_state()
{
    poll_backend();
    if (!mouse_present())
        return {};
    return {machine.mouse_x, machine.mouse_y, machine.mouse_buttons};
}

void mouse_motion(std::int16_t& dx, std::int16_t& dy)
{
    poll_backend();
    if (!mouse_present()) {
        dx = dy = 0;
        return;
    }
    dx = machine.motion_x;
    dy = machine.motion_y;
    machine.motion_x = machine.motion_y = 0;
}

void mouse_report(std::uint16_t x, std::uint16_t y, std::uint16_t buttons)
{
    x = std::min(x, mouse_max_x);
    y = std::min(y, mouse_max_y);
    if (machine.mouse_placed) {
        // The driver's counters are 16 bits and wrap; so do ours.
        machine.motion_x = static_cast<std::int16_t>(machine.motion_x + (x - machine.mouse_x));
        machine.motion_y = static_cast<std::int16_t>(machine.motion_y + (y - machine.mouse_y));
    }
    machine.mouse_placed = true;
    machine.mouse_x = x;
    machine.mouse_y = y;
    machine.mouse_buttons = buttons & 0x7;
}

// ---- time ------------------------------------------------------------------

void show()
{
    if (current == nullptr)
        return;
    Frame f = visible_frame();
    if (mouse_pointer_visible()) {
        // The driver's default text pointer: screen mask 77FFh keeps the
        // character and the colour bits, cursor mask 7700h flips them, so
        // both colours are inverted and blink and bright are cleared.
        Cell& c = f[(machine.mouse_y / 8) * screen_cols + machine.mouse_x / 8];
        c.attr = static_cast<byte>((c.attr & 0x77) ^ 0x77);
    }
    shown_colours_valid = cell_colours_set != 0;
    if (shown_colours_valid) {
        for (std::size_t i = 0; i < shown_colours.size(); ++i)
            shown_colours[i] = cell_colours[(machine.start + i) % video_cells];
        if (mouse_pointer_visible()) {
            // The pointer inverts the cell's colours, its own ones too.
            CellColours& c =
                shown_colours[(machine.mouse_y / 8) * screen_cols + machine.mouse_x / 8];
            std::swap(c.fg, c.bg);
        }
    }
    current->present(f);
}

void wait_ms(unsigned ms)
{
    if (current == nullptr) {
        machine.own_clock += ms;
        return;
    }
    show();
    current->sleep(ms);
}

std::uint64_t now_ms() { return current != nullptr ? current->clock_ms() : machine.own_clock; }

// ---- backends --------------------------------------------------------------

void install(Backend* backend)
{
    current = backend;
    ++installs;
    video_memory = blank_video();
    clear_all_cell_colours();
    shown_colours_valid = false;
    machine = Machine{};
}

Backend* backend() { return current; }

std::uint32_t generation() { return installs; }

}  // namespace pc
