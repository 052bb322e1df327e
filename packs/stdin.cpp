/*
 * Keeps what standard input held in one buffer, then puts the controlling terminal on its
 * descriptor so that keys can be read from there. take_standard_input must succeed before "-" is
 * opened, as the buffer starts out empty.
 */
#include "packs/stdin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fdread/fdread.h"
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
    // No more than the loader takes from a file.
    auto got = fdread::read_up_to(STDIN_FILENO, viewer::max_load_bytes, why);
    if (!got) {
        why = "cannot read standard input: " + why;
        return false;
    }
    input = std::move(*got);
    // Opened only after the input has been read in, since the dup2 below closes the old standard
    // input and whatever was left in it is then out of reach.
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
