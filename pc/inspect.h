// The machine's state read from outside, as tests read it: nothing the
// program or a backend needs.
#pragma once

#include <cstdint>

#include "pc/backend.h"

namespace pc {

// The visible cells as they are in video memory (no mouse pointer).
Frame visible_frame();
// The mode last set, bit 7 cleared.
byte video_mode();
byte cursor_start();
byte cursor_end();
std::uint16_t display_start();
// Is the driver's pointer shown (a mouse present and its counter at shown).
bool mouse_pointer_visible();
// Milliseconds by the backend's clock, or by the layer's own without one.
std::uint64_t now_ms();

}  // namespace pc
