/*
 * Replays a byte buffer at a serial line's pace by reading a growing prefix of it afresh and
 * repainting the result. Elapsed time alone sets the prefix length, so a slow repaint makes the
 * next step larger instead of delaying the end. Between frames only the index of the first line
 * still on the screen and the number of lines there are kept.
 */
#include "tools/pakcat/arrive.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace pakcat {
namespace {

// A final newline adds no empty line, so "a\nb\n" gives two lines; the cursor movement relies on
// this count.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t end = text.find('\n', from);
        if (end == std::string::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

}  // namespace

void print_arriving(std::string_view bytes, const char* name, const Reading& how, unsigned baud,
                    int rows, pc::term::ColorMode mode, bool utf8)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // Lines on the screen from the last frame, and the first of them.
    std::size_t on_screen = 0;
    std::size_t first = 0;
    // Each line ends in a newline, so the cursor rests one row below the last: 25 rows hold 24
    // lines.
    const std::size_t most = static_cast<std::size_t>(std::max(rows - 1, 1));
    // No count equals this, so even an empty prefix gets a first frame.
    std::size_t drawn = ~std::size_t{0};
    for (;;) {
        const auto ms = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
        // Ten bits a byte and 1000 ms a second: 9600 baud gives 24 bytes after 25 ms.
        const std::size_t count = std::min<std::uint64_t>(ms * baud / 10000, bytes.size());
        if (count != drawn) {
            std::string text;
            print_read(read_bytes(bytes.substr(0, count), name, how), mode, utf8, text);
            const std::vector<std::string> lines = lines_of(text);
            // Back to the first line shown, and everything from it again:
            // what no longer fits scrolls off the top as it is written.
            std::string out;
            if (on_screen > 0)
                out += "\r\x1b[" + std::to_string(on_screen) + "A";
            // A longer prefix may read as fewer lines; without this bound the unsigned subtraction
            // below would wrap.
            first = std::min(first, lines.size());
            for (std::size_t n = first; n < lines.size(); ++n)
                out += lines[n] + "\x1b[K\n";
            on_screen = std::min(lines.size() - first, most);
            // With 30 lines and room for 24, the next frame starts at index 6.
            first = lines.size() - on_screen;
            std::fwrite(out.data(), 1, out.size(), stdout);
            std::fflush(stdout);
            drawn = count;
        }
        if (count >= bytes.size())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

}  // namespace pakcat
