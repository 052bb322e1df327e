// pakcat --baud on a terminal: a FILE printed as its bytes would arrive over
// a serial line, the picture so far drawn again in place as they come, the
// lines that leave the terminal's top going on into its scrollback.
#pragma once

#include <string>
#include <string_view>

#include "pc/terminal/modes.h"
#include "tools/pakcat/artcat.h"

namespace pakcat {

// Writes to standard output (a terminal) and ends with the whole picture
// printed, as print_read prints it. rows: the terminal's height.
void print_arriving(std::string_view bytes, const char* name, const Reading& how, unsigned baud,
                    int rows, pc::term::ColorMode mode, bool utf8);

}  // namespace pakcat
