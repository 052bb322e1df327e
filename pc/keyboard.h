// The US PC keyboard as the keyboard BIOS reports it: the scan code of each
// key, the codes a key gives with Shift, Ctrl or Alt, and the keystrokes by
// name. Backends turn what they read into these; tests script with them.
#pragma once

#include <array>
#include <cstdint>

#include "pc/pc.h"

namespace pc {

// The keys with no character of their own (character code 0).
enum class Ext : std::uint8_t {
    up,
    down,
    right,
    left,
    home,
    end,
    pgup,
    pgdn,
    ins,
    del,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
};

struct Mods {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

namespace keyboard_tables {

// clang-format off
// Scan codes for ASCII 20h..7Eh; a shifted character has its key's code.
constexpr std::array<byte, 95> ascii_scan = {
    57,  2, 40,  4,  5,  6,  8, 40, 10, 11,  9, 13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11,  2,  3,  4,  5,  6,  7,  8,  9, 10, 39, 39, 51, 13, 52, 53,  // 0123456789:;<=>?
     3, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @ABCDEFGHIJKLMNO
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27,  7, 12,  // PQRSTUVWXYZ[\]^_
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // `abcdefghijklmno
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // pqrstuvwxyz{|}~
};

// An extended key alone, with Shift, with Ctrl and with Alt.
struct ExtScans { byte plain, shift, ctrl, alt; };
constexpr std::array<ExtScans, 22> ext_scans = {{
    { 72,  72, 141, 152},  // Up
    { 80,  80, 145, 160},  // Down
    { 77,  77, 116, 157},  // Right
    { 75,  75, 115, 155},  // Left
    { 71,  71, 119, 151},  // Home
    { 79,  79, 117, 159},  // End
    { 73,  73, 132, 153},  // Page Up
    { 81,  81, 118, 161},  // Page Down
    { 82,  82, 146, 162},  // Insert
    { 83,  83, 147, 163},  // Delete
    { 59,  84,  94, 104}, { 60,  85,  95, 105}, { 61,  86,  96, 106},  // F1-F3
    { 62,  87,  97, 107}, { 63,  88,  98, 108}, { 64,  89,  99, 109},  // F4-F6
    { 65,  90, 100, 110}, { 66,  91, 101, 111}, { 67,  92, 102, 112},  // F7-F9
    { 68,  93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},  // F10-F12
}};
// clang-format on

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace keyboard_tables

// The scan code of the key that types a printable ASCII character; 0 for
// any other byte.
constexpr byte scan_code_of(char c)
{
    return c >= 0x20 && c <= 0x7E ? keyboard_tables::ascii_scan[c - 0x20] : 0;
}

// An extended key; of several modifiers Ctrl counts, then Alt, then Shift.
constexpr Keystroke extended(Ext k, Mods m = {})
{
    const auto& s = keyboard_tables::ext_scans[static_cast<std::size_t>(k)];
    return {0, m.ctrl ? s.ctrl : m.alt ? s.alt : m.shift ? s.shift : s.plain};
}

namespace keys {
constexpr Keystroke Up = extended(Ext::up), Down = extended(Ext::down);
constexpr Keystroke Left = extended(Ext::left), Right = extended(Ext::right);
constexpr Keystroke Home = extended(Ext::home), End = extended(Ext::end);
constexpr Keystroke PgUp = extended(Ext::pgup), PgDn = extended(Ext::pgdn);
constexpr Keystroke Ins = extended(Ext::ins), Del = extended(Ext::del);
constexpr Keystroke Enter{13, 28}, Esc{27, 1}, Tab{9, 15}, Backspace{8, 14};
constexpr Keystroke Space{32, 57};
// Shift+Tab: the Tab key's scan code without a character.
constexpr Keystroke BackTab{0, 15};
// F1..F12 (n = 1..12); {0, 0} for any other n.
constexpr Keystroke f(int n)
{
    return n >= 1 && n <= 12 ? extended(static_cast<Ext>(static_cast<int>(Ext::f1) + n - 1))
                             : Keystroke{0, 0};
}
}  // namespace keys

// A character as typed: printable ASCII with its key's scan code; Enter,
// Tab, Backspace and Esc for CR, HT, BS and ESC. {0, 0} for anything else.
constexpr Keystroke ascii_key(char c)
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
    return {static_cast<byte>(c), scan_code_of(c)};
}

// Alt with a key: 0 and the key's scan code, but the digit row (1..0, -, =)
// reports 120..131, Alt+Space keeps its space, and Alt with Enter, Tab or
// Backspace has its own codes. {0, 0} for bytes no key types.
constexpr Keystroke alt_key(char c)
{
    switch (c) {
    case ' ': return keys::Space;
    case '\r': return {0, 28};
    case '\b': return {0, 14};
    case '\t': return {0, 165};
    default: break;
    }
    const byte sc = scan_code_of(c);
    if (!keyboard_tables::is_letter(c) && sc >= 2 && sc <= 13)
        return {0, static_cast<byte>(sc + 118)};
    return {0, sc};
}

// Ctrl with a letter or with @ [ \ ] ^ _: the control code (00h..1Fh) and
// the key's scan code; Ctrl+@ (code 0) is an extended key. {0, 0} otherwise.
constexpr Keystroke ctrl_key(char c)
{
    if (keyboard_tables::is_letter(c))
        c = static_cast<char>(c & ~0x20);
    if (c < '@' || c > '_')
        return {0, 0};
    return {static_cast<byte>(c - '@'), scan_code_of(c)};
}

// A key of the numeric keypad with Num Lock on, by the character it types
// (0-9 * + - . /); {0, 0} for others.
constexpr Keystroke keypad_key(char c)
{
    constexpr byte digit_scan[10] = {82, 79, 80, 81, 75, 76, 77, 71, 72, 73};
    if (c >= '0' && c <= '9')
        return {static_cast<byte>(c), digit_scan[c - '0']};
    switch (c) {
    case '*': return {'*', 55};
    case '+': return {'+', 78};
    case '-': return {'-', 74};
    case '.': return {'.', 83};
    case '/': return {'/', 53};
    default: return {0, 0};
    }
}

}  // namespace pc
