/*
 * Fills bytes from an archive member, standard input or an opened file, and stops one data byte
 * past max, so that a caller can tell a cut FILE from one that just fits.
 */
#include "tools/pakcat/input.h"

#include <unistd.h>

#include "fdread/fdread.h"
#include "services/services.h"

namespace pakcat {

bool read_input(const char* name, bool from_stdin, std::uint64_t max, std::string& bytes,
                std::string& why)
{
    bytes.clear();
    // A member of an archive among the FILEs is found first, as fopen finds
    // it.
    if (!from_stdin) {
        if (const auto member = services::find_member(name)) {
            std::uint64_t data = 0;
            std::size_t take = 0;
            // The limit is tested before each byte: with max 3, "ab\rcdef" gives "ab\rcd", four
            // data bytes and the CR.
            while (take < member->size() && data <= max)
                data += (*member)[take++] != '\r';
            bytes.assign(member->substr(0, take));
            return true;
        }
    }
    const int fd = from_stdin ? STDIN_FILENO : services::open_bytes(name);
    if (fd < 0) {
        why = services::open_failure(name);
        return false;
    }
    // Counted across pieces, so the cut falls at the same byte however the stream is split.
    std::uint64_t data = 0;  // bytes read that are not CRs
    const bool ok = fdread::read_pieces(
        fd,
        [&](std::string_view piece) {
            std::size_t take = piece.size();
            for (std::size_t i = 0; i < take; ++i) {
                if (piece[i] != '\r' && ++data > max) {
                    take = i + 1;
                    break;
                }
            }
            bytes.append(piece.substr(0, take));
            return data <= max;
        },
        why);
    // Standard input was not opened here and stays open.
    if (!from_stdin)
        ::close(fd);
    return ok;
}

}  // namespace pakcat
