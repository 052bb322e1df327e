/*
 * Loops over read(2) with one stack buffer; the bounded reader runs the same loop with a callback
 * that fills a string.
 */
#include "fdread/fdread.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fdread {

bool read_pieces(int fd, const std::function<bool(std::string_view)>& take, std::string& why)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        // The end is tested first, so take never gets an empty piece.
        if (n == 0 || !take(std::string_view(chunk, static_cast<std::size_t>(n))))
            return true;
    }
}

std::optional<std::string> read_up_to(int fd, std::size_t most, std::string& why)
{
    std::string data;
    // Returns before the loop, whose first read would consume input.
    if (most == 0)
        return data;
    const bool ok = read_pieces(
        fd,
        [&](std::string_view piece) {
            // With most 10 and 8 bytes held, a piece of 5 adds 2; size never passes most, so the
            // subtraction cannot wrap.
            data.append(piece.substr(0, most - data.size()));
            return data.size() < most;
        },
        why);
    if (!ok)
        return std::nullopt;
    return data;
}

}  // namespace fdread
