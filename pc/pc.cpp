// The machine state of the stand-in PC, and the waits that show it.
#include "pc/pc.h"

#include <algorithm>
#include <stdexcept>

namespace pc {

namespace {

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

    // Time for a layer without a backend: only its own waits move it.
    std::uint64_t own_clock = 0;
};

constinit Machine machine{};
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
    if ((mode & 0x80) == 0)
        video_memory = blank_video();
    machine.mode = mode & 0x7F;
    machine.start = 0;
    machine.curs_start = default_cursor_start;
    machine.curs_end = default_cursor_end;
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
    for (Cell& c : f) {
        c.ch = video_memory[ofs];
        c.attr = video_memory[static_cast<std::uint16_t>(ofs + 1)];
        ofs = static_cast<std::uint16_t>(ofs + 2);
    }
    return f;
}

// ---- keyboard --------------------------------------------------------------

bool push_key(Keystroke k)
{
    if (machine.key_count == keyboard_capacity)
        return false;
    machine.keys[(machine.key_head + machine.key_count) % keyboard_capacity] = k;
    ++machine.key_count;
    return true;
}

void clear_keyboard()
{
    machine.key_head = 0;
    machine.key_count = 0;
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
            throw std::logic_error("pc::read_key: no backend is installed and no keystroke is waiting");
        show();
        while (machine.key_count == 0)
            current->wait_key();
    }
    const Keystroke k = machine.keys[machine.key_head];
    machine.key_head = (machine.key_head + 1) % keyboard_capacity;
    --machine.key_count;
    return k;
}

namespace {

// clang-format off
// Scan codes of a US keyboard for ASCII 20h..7Eh; the shifted characters
// share the code of their key.
constexpr byte ascii_scan[95] = {
    57,  2, 40,  4,  5,  6,  8, 40, 10, 11,  9, 13, 51, 12, 52, 53,  // ' '..'/'
    11,  2,  3,  4,  5,  6,  7,  8,  9, 10, 39, 39, 51, 13, 52, 53,  // '0'..'?'
     3, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // '@'..'O'
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27,  7, 12,  // 'P'..'_'
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // '`'..'o'
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // 'p'..'~'
};
// clang-format on

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Keystroke keys::f(int n)
{
    if (n >= 1 && n <= 10)
        return {0, static_cast<byte>(58 + n)};
    if (n == 11 || n == 12)
        return {0, static_cast<byte>(122 + n)};
    return {0, 0};
}

Keystroke ascii_key(char c)
{
    switch (c) {
    case '\r': return keys::Enter;
    case '\t': return keys::Tab;
    case '\b': return keys::Backspace;
    case 0x1B: return keys::Esc;
    default: break;
    }
    if (c < 0x20 || c > 0x7E)
        return {0, 0};
    return {static_cast<byte>(c), ascii_scan[c - 0x20]};
}

Keystroke alt_key(char c)
{
    if (!is_letter(c) && !is_digit(c))
        return {0, 0};
    // Alt with a digit row key reports 120..129 rather than the key's own code.
    if (is_digit(c))
        return {0, static_cast<byte>(c == '0' ? 129 : 119 + (c - '0'))};
    return {0, ascii_key(c).scan};
}

Keystroke ctrl_key(char c)
{
    if (!is_letter(c))
        return {0, 0};
    const char upper = static_cast<char>(c & ~0x20);
    return {static_cast<byte>(upper - '@'), ascii_key(upper).scan};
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
    current->mouse_visible(false);
    current->mouse_enable(true);
    return 0xFFFF;
}

void mouse_show()
{
    if (!mouse_present() || machine.pointer_level >= 0)
        return;
    if (++machine.pointer_level == 0)
        current->mouse_visible(true);
}

void mouse_hide()
{
    if (!mouse_present())
        return;
    if (machine.pointer_level-- == 0)
        current->mouse_visible(false);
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
        // The driver's default text pointer: the character stays, the
        // attribute keeps its colours swapped and loses blink and bright.
        Cell& c = f[(machine.mouse_y / 8) * screen_cols + machine.mouse_x / 8];
        c.attr = static_cast<byte>((c.attr & 0x77) ^ 0x77);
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
    machine = Machine{};
}

Backend* backend() { return current; }

std::uint32_t generation() { return installs; }

}  // namespace pc
