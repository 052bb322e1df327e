// Reading what a descriptor holds into memory, for every reader of a whole
// file or stream: a catalogue, a made list, a picture, standard input.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fdread {

// Hands each piece that fd gives to `take` until its end, or until `take`
// returns false. A read that a signal interrupted is made again, and one
// that would block (standard input may have been left non-blocking) waits
// for more. False when a read fails, with `why` the system's words for it.
bool read_pieces(int fd, const std::function<bool(std::string_view)>& take, std::string& why);

// What fd gives until its end, or its first `most` bytes when it holds more
// (a caller that must know there was more asks for one byte past its limit).
// Nothing when a read fails, with `why` set. The descriptor stays open.
std::optional<std::string> read_up_to(int fd, std::size_t most, std::string& why);

}  // namespace fdread
