// Reading what a descriptor holds into memory, for every reader of a whole
// file or stream: a catalogue, a made list, a picture, standard input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace fdread {

// What fd gives until its end, or its first `most` bytes when it holds more
// (a caller that must know there was more asks for one byte past its limit).
// A read that a signal interrupted is made again. Nothing when a read fails,
// with `why` the system's words for it. The descriptor stays open.
std::optional<std::string> read_up_to(int fd, std::size_t most, std::string& why);

}  // namespace fdread
