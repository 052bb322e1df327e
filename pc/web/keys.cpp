#include "pc/web/keys.h"

#include <cstdint>
#include <string>

#include "glyphs/cp437.h"
#include "glyphs/utf8.h"

namespace pc::web {

namespace {

struct Named {
    std::string_view key;
    Keystroke stroke;
};

// clang-format off
constexpr Named named_keys[] = {
    {"ArrowUp", keys::Up},     {"ArrowDown", keys::Down}, {"ArrowLeft", keys::Left}, {"ArrowRight", keys::Right},
    {"Home", keys::Home},      {"End", keys::End},        {"PageUp", keys::PgUp},    {"PageDown", keys::PgDn},
    {"Insert", keys::Ins},     {"Delete", keys::Del},     {"Enter", keys::Enter},    {"Escape", keys::Esc},
    {"Tab", keys::Tab},        {"Backspace", keys::Backspace},
};
// clang-format on

// F5 reloads, F11 is full screen, F12 the developer tools: a page that took
// them would trap its reader.
bool browser_keeps(int f) { return f == 5 || f == 11 || f == 12; }

int function_key_number(std::string_view key)
{
    if (key.size() < 2 || key.size() > 3 || key[0] != 'F')
        return 0;
    int n = 0;
    for (char c : key.substr(1)) {
        if (c < '0' || c > '9')
            return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= 12 ? n : 0;
}

// One UTF-8 character as a code point; 0 when `s` is not exactly one.
char32_t single_code_point(std::string_view s)
{
    if (s.empty())
        return 0;
    const glyphs::Utf8Char c = glyphs::decode_utf8(s);
    return c.kind == glyphs::Utf8Char::ok && c.length == s.size() ? c.cp : 0;
}

}  // namespace

// The key's place (.code) is not needed: with Alt held, where some systems
// put another character in .key, the key is the browser's anyway.
std::optional<Keystroke> keystroke_for(std::string_view key, std::string_view /*code*/,
                                       unsigned modifiers)
{
    if ((modifiers & (ctrl | alt | meta)) != 0)
        return std::nullopt;

    if (const int f = function_key_number(key); f != 0) {
        if (browser_keeps(f))
            return std::nullopt;
        return keys::f(f);
    }
    // Shift+Tab is the PC's back-tab, an extended key of its own.
    if (key == "Tab" && (modifiers & shift) != 0)
        return keys::BackTab;
    for (const Named& n : named_keys)
        if (n.key == key)
            return n.stroke;

    const char32_t cp = single_code_point(key);
    if (cp >= 0x20 && cp <= 0x7E)
        return ascii_key(static_cast<char>(cp));
    // Typed characters beyond ASCII that the PC's character set has arrive
    // as their code with no scan code, as from a national keyboard.
    if (cp >= 0x80) {
        const int ch = glyphs::cp437_from_unicode(cp);
        if (ch >= 0x80)
            return Keystroke{static_cast<byte>(ch), 0};
    }
    return std::nullopt;
}

bool ends_a_picture(Keystroke k)
{
    if (k.ch == keys::Tab.ch && k.scan == keys::Tab.scan)
        return false;
    if (k.ch != 0)
        return true;
    const bool function_key = (k.scan >= 59 && k.scan <= 68) || k.scan == 133 || k.scan == 134;
    return k.scan != keys::BackTab.scan && !function_key;
}

}  // namespace pc::web
