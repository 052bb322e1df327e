// A FILE's bytes for pakcat's readings and its contact sheet.
#pragma once

#include <cstdint>
#include <string>

namespace pakcat {

// A FILE's bytes, found as the program's fopen finds it ("-" with from_stdin:
// standard input, whatever it is). At most `max` bytes of data are wanted,
// counted as the loader's text mode counts them (without CRs), so that the
// pack's loader sees in them all it would see in the file; one more byte is
// kept where there is more, so that the reader knows. False, with why, when
// the FILE cannot be read.
bool read_input(const char* name, bool from_stdin, std::uint64_t max, std::string& bytes,
                std::string& why);

}  // namespace pakcat
