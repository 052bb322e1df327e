// Our own viewer for art read as the artist meant it: `pakshow FILE...` and
// the made lists of folders and archives show a picture through this, never
// the pack's own program. It draws through the stand-in PC (video memory,
// blink bit, palette, waits and keys) as the program's display does, so it
// runs on any backend, and starts out as that display: one line per frame
// down to the end and back up. Then a person may pause it, move it by hand,
// change its speed, pan a wide picture, read its SAUCE, and go on to the
// next or previous file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "art/picture.h"

namespace artview {

// What the person asked for when the picture ended.
enum class Next { next, previous, end };

// What lasts from one picture to the next in a run.
struct Settings {
    // The time a frame stays, the scroll's speed: the display's 25 ms at
    // first, then as + and - make it.
    unsigned frame_ms = 25;
};

inline constexpr unsigned fastest_frame_ms = 5;
inline constexpr unsigned slowest_frame_ms = 200;
// How long the status line stays, on start and on '?', and how long a
// change of speed is shown.
inline constexpr unsigned status_ms = 2000;
inline constexpr unsigned speed_notice_ms = 1500;
// How far Left and Right pan a wide picture.
inline constexpr int pan_columns = 8;

// Shows the picture until the person asks for another or for the end. name
// is the file's name as the person knows it (outside text: its last part
// is shown, with any byte that is not printable ASCII as an escape). The
// machine's blink bit, palette and cells' own colours are the picture's
// while it is shown; after it, the power-on ones and no own colours.
Next show(const art::Picture& picture, std::string_view name, Settings& settings);

// ---- a serial line's speed ----

// What --baud takes besides 0 (off): the slowest and fastest lines of the
// BBS years. A byte is ten bits on the line (start, eight, stop).
inline constexpr unsigned slowest_baud = 300;
inline constexpr unsigned fastest_baud = 115200;
inline constexpr unsigned bits_a_byte = 10;
// "0" or a number of bits a second within those; false for anything else.
bool parse_baud(std::string_view text, unsigned& baud);
// When the byte that brings the count to `bytes` has arrived, in ms from
// the first bit.
inline std::uint64_t arrival_ms(std::uint64_t bytes, unsigned baud)
{
    return bytes * bits_a_byte * 1000 / baud;
}
// How many bytes have arrived after ms.
inline std::uint64_t arrived(std::uint64_t ms, unsigned baud)
{
    return ms * baud / (bits_a_byte * 1000);
}

// Reads a file's bytes, or as many of them as have arrived, as a picture.
using Reader = art::Picture (*)(std::string_view bytes, std::string_view name);

// Draws the file as its bytes would arrive over a line of `baud` bits a
// second, the screen updated as they come (so an animation made of cursor
// moves plays), the rows of the last lines so far in view as a terminal
// would scroll them. Ends when the last byte has arrived, or at once at
// any key (taken). show() then shows the whole picture.
void arrive(std::string_view bytes, std::string_view name, Reader read, unsigned baud);

// ---- the pieces, for tests ----

// The frame times + and - step through, fastest first.
unsigned faster(unsigned frame_ms);
unsigned slower(unsigned frame_ms);

// The status line's text (CP437, at most 80 characters): name, SAUCE
// title, the lines (and columns, when wider than the screen) in view, and
// the keys.
std::string status_text(const art::Picture& picture, std::string_view name, int top, int left,
                        int rows);

// The SAUCE overlay's lines (CP437), as they are drawn in its box.
std::vector<std::string> sauce_lines(const art::Picture& picture, std::string_view name);

}  // namespace artview
