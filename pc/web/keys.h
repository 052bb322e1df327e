// The browser's keyboard events as PC keystrokes. Pure: the event's key and
// code strings and its modifiers in, a keystroke out, so it is tested
// without a browser.
#pragma once

#include <optional>
#include <string_view>

#include "pc/keyboard.h"

namespace pc::web {

enum Modifier : unsigned { shift = 1, ctrl = 2, alt = 4, meta = 8 };

// The keystroke for a keydown with KeyboardEvent.key `key`, .code `code` and
// these modifiers; nothing when the key is the browser's to handle (F5, F11,
// F12, any Ctrl or Cmd combination, modifiers alone, keys the PC lacks), so
// the page lets the browser have it.
std::optional<Keystroke> keystroke_for(std::string_view key, std::string_view code,
                                       unsigned modifiers);

}  // namespace pc::web
