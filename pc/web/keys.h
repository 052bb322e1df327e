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
// these modifiers; nothing when the key is the browser's whatever the
// program is doing (F5, F11, F12, anything with Ctrl, Alt or Cmd held:
// the address bar, the menus, the shortcuts; modifiers alone, keys the PC
// lacks).
std::optional<Keystroke> keystroke_for(std::string_view key, std::string_view code,
                                       unsigned modifiers);

// What the program is doing when a key comes, which decides what it acts
// on: waiting for a key (a menu), showing something between delays (a
// picture), ended, or in a viewer of our own that the entry point said it
// runs (which may wait for keys or between delays, as it likes).
enum class Moment { menu, display, ended, viewer };

// Whether the page takes a keystroke from the browser at that moment: only
// when the program acts on it. The entry point says, since only it knows
// which program runs.
using KeyUse = bool (*)(Keystroke, Moment);

// The keys that end a picture which any key ends, less those a person uses
// to work the browser itself (Tab and Shift+Tab move the focus, the function
// keys open its help, search, address bar and menus).
bool ends_a_picture(Keystroke k);

}  // namespace pc::web
