// The browser's keydown events as PC keystrokes: what the page hands the
// program, and what it leaves to the browser.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "pc/keyboard.h"
#include "pc/web/keys.h"

namespace {

using pc::Keystroke;
namespace keys = pc::keys;
namespace web = pc::web;

struct Case {
    std::string_view key;   // KeyboardEvent.key
    std::string_view code;  // KeyboardEvent.code
    unsigned mods;
    std::optional<Keystroke> want;  // nothing: the browser's key
};

TEST(WebKeys, BrowserEventsBecomeTheKeystrokesOfTheUsKeyboard)
{
    constexpr unsigned shift = web::shift, ctrl = web::ctrl, alt = web::alt, meta = web::meta;
    // clang-format off
    const Case cases[] = {
        {"ArrowUp", "ArrowUp", 0, keys::Up},         {"ArrowDown", "ArrowDown", 0, keys::Down},
        {"ArrowLeft", "ArrowLeft", 0, keys::Left},   {"ArrowRight", "ArrowRight", 0, keys::Right},
        {"Home", "Home", 0, keys::Home},             {"End", "End", 0, keys::End},
        {"PageUp", "PageUp", 0, keys::PgUp},         {"PageDown", "PageDown", 0, keys::PgDn},
        {"Enter", "NumpadEnter", 0, keys::Enter},    {"Escape", "Escape", 0, keys::Esc},
        {"Tab", "Tab", 0, keys::Tab},                {"Tab", "Tab", shift, keys::BackTab},
        {"a", "KeyA", 0, pc::ascii_key('a')},        {"A", "KeyA", shift, pc::ascii_key('A')},
        {"7", "Digit7", 0, pc::ascii_key('7')},      {" ", "Space", 0, keys::Space},
        {"F1", "F1", 0, keys::f(1)},                 {"F10", "F10", 0, keys::f(10)},
        // national characters the PC's set has arrive with no scan code
        {"\xC3\xA9", "Digit2", 0, Keystroke{0x82, 0}},
        // the browser's own: reload, full screen, developer tools, any
        // Ctrl or Cmd combination, modifiers alone, keys the PC lacks
        {"F5", "F5", 0, std::nullopt},               {"F11", "F11", 0, std::nullopt},
        {"F12", "F12", 0, std::nullopt},             {"r", "KeyR", ctrl, std::nullopt},
        {"c", "KeyC", meta, std::nullopt},           {"ArrowUp", "ArrowUp", ctrl, std::nullopt},
        {"Shift", "ShiftLeft", shift, std::nullopt}, {"Alt", "AltLeft", alt, std::nullopt},
        {"F13", "F13", 0, std::nullopt},             {"F1x", "F1", 0, std::nullopt},
        {"\xE2\x82\xAC", "KeyE", 0, std::nullopt},   {"Dead", "Quote", 0, std::nullopt},
        {"ab", "KeyA", 0, std::nullopt},             {"\xC3", "KeyA", 0, std::nullopt},
        {"", "", 0, std::nullopt},                   {"F4", "F4", alt, std::nullopt},
        // Alt is the browser's too: Alt+D the address bar, Alt+F and Alt+E
        // its menus, whatever the system put in .key
        {"d", "KeyD", alt, std::nullopt},            {"f", "KeyF", alt, std::nullopt},
        {"\xE2\x89\x88", "KeyX", alt, std::nullopt}, {"1", "Digit1", alt, std::nullopt},
        {"ArrowDown", "ArrowDown", alt, std::nullopt}, {"F10", "F10", shift | alt, std::nullopt},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "key '" << c.key << "' code " << c.code << " mods " << c.mods);
        const std::optional<Keystroke> got = web::keystroke_for(c.key, c.code, c.mods);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->ch, c.want->ch);
            EXPECT_EQ(got->scan, c.want->scan);
        }
    }
}

TEST(WebKeys, APictureEndsOnAnyKeyButThoseThatWorkTheBrowser)
{
    // clang-format off
    const struct { Keystroke k; bool ends; } cases[] = {
        {keys::Down, true},  {keys::PgDn, true},    {keys::Enter, true},  {keys::Esc, true},
        {keys::Space, true}, {pc::ascii_key('x'), true}, {pc::ascii_key('/'), true},
        {keys::Backspace, true}, {Keystroke{0x82, 0}, true}, {keys::Del, true},
        {keys::Tab, false},  {keys::BackTab, false}, {keys::f(1), false}, {keys::f(3), false},
        {keys::f(6), false}, {keys::f(7), false},   {keys::f(10), false}, {keys::f(12), false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(web::ends_a_picture(c.k), c.ends) << int(c.k.ch) << "/" << int(c.k.scan);
}

}  // namespace
