#include "viewer/arrival.h"

#include <cstdint>

#include "artview/artview.h"
#include "pc/backend.h"
#include "pc/pc.h"
#include "services/services.h"
#include "viewer/PAKSHOW.h"

namespace arrival {
namespace {

// Below this much ahead of the line the load does not stop to show the
// screen: a fast line is shown a frame at a time, not a byte.
constexpr std::uint64_t least_wait_ms = 20;

unsigned line_baud = 0;
std::uint64_t started_ms = 0;
bool rest_at_once = false;
const services::FILE* last_stream = nullptr;
std::uint64_t last_taken = 0;

std::uint64_t now_ms()
{
    pc::Backend* b = pc::backend();
    return b != nullptr ? b->clock_ms() : 0;
}

// The 25 lines of the virtual screen around the cursor, as a terminal on
// the line would have scrolled them, straight into video memory: the
// program's own PUTSCR would move its PAGE in the middle of the load.
void show_so_far()
{
    const int bottom = Y < viewer::lines ? Y : viewer::lines - 1;
    const int top = bottom < pc::screen_rows ? 0 : bottom - (pc::screen_rows - 1);
    pc::set_display_start(0);
    for (int row = 0; row < pc::screen_rows; ++row) {
        const int line = top + row;
        for (int x = 0; x < viewer::columns; ++x) {
            const Word& w = SCREEN[line / viewer::page_rows][x][line % viewer::page_rows];
            const auto ofs = static_cast<std::uint16_t>((row * pc::screen_cols + x) * 2);
            pc::video(ofs) = w.ch;
            pc::video(static_cast<std::uint16_t>(ofs + 1)) = w.col;
        }
    }
}

void on_byte(const services::FILE* stream, std::uint64_t taken)
{
    // Every stream counts from its first byte: a new file, a new line. (A
    // stream may take the place of the last one freed.)
    if (stream != last_stream || taken <= last_taken) {
        last_stream = stream;
        started_ms = now_ms();
        rest_at_once = false;
    }
    last_taken = taken;
    if (rest_at_once)
        return;
    const std::uint64_t due = started_ms + artview::arrival_ms(taken, line_baud);
    const std::uint64_t now = now_ms();
    if (due < now + least_wait_ms)
        return;
    show_so_far();
    pc::wait_ms(static_cast<unsigned>(due - now));
    // Any key: the rest at once. The key is taken, as the display would
    // throw it away anyway.
    if (pc::key_waiting()) {
        pc::read_key();
        rest_at_once = true;
    }
}

}  // namespace

void pace_loads(unsigned baud)
{
    line_baud = baud;
    services::on_read(baud == 0 ? nullptr : on_byte);
}

}  // namespace arrival
