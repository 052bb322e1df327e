#include "fdread/fdread.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fdread {

std::optional<std::string> read_up_to(int fd, std::size_t most, std::string& why)
{
    std::string data;
    char chunk[65536];
    while (data.size() < most) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, most - data.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        data.append(chunk, static_cast<std::size_t>(n));
    }
    return data;
}

}  // namespace fdread
