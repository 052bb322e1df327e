// The keystrokes the catalogue menu acts on. MENULOOP looks at each byte
// getch gives by itself: a typed character by its code, a key without one
// (0 first) by its scan code, so H, P, I, Q, G and O act as the cursor keys
// with those scan codes do. The page asks this to know which keys to take
// from the browser; the menu's test holds it to what MENULOOP does.
#pragma once

#include "pc/keyboard.h"

namespace viewer {

constexpr bool menu_acts_on(pc::Keystroke k)
{
    switch (k.ch != 0 ? k.ch : k.scan) {
    case 13:  // Enter
    case 27:  // Esc
    case 71:  // Home
    case 72:  // Up
    case 73:  // Page Up
    case 79:  // End
    case 80:  // Down
    case 81:  // Page Down
        return true;
    default: return false;
    }
}

}  // namespace viewer
