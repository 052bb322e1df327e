#include "packs/stdin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "viewer/PAKSHOW.h"

namespace packs {

namespace {

std::string input;

}  // namespace

bool take_standard_input(std::string& why)
{
    if (::isatty(STDIN_FILENO) != 0) {
        why = "standard input is the terminal; '-' reads a picture piped or redirected to it";
        return false;
    }
    input.clear();
    char chunk[65536];
    // One byte past the limit says there was more; the loader stops there
    // anyway, as it does for a file.
    while (input.size() < viewer::max_load_bytes) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::string("cannot read standard input: ") + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        input.append(chunk, static_cast<std::size_t>(n));
    }
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        why = std::string("no terminal to read keys from (/dev/tty): ") + std::strerror(errno);
        return false;
    }
    const bool ok = ::dup2(tty, STDIN_FILENO) == STDIN_FILENO;
    if (!ok)
        why = std::string("cannot read keys from /dev/tty: ") + std::strerror(errno);
    ::close(tty);
    return ok;
}

const std::string& standard_input() { return input; }

services::FILE* open_operand(const char* name)
{
    if (std::strcmp(name, "-") == 0)
        return services::open_memory(input.data(), input.size());
    return services::fopen(name, "r");
}

}  // namespace packs
