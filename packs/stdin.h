// The FILE "-": the picture on standard input (a pipe, a file), read whole
// before the terminal is taken. The keys then come from the controlling
// terminal, which takes standard input's place for the terminal backend.
#pragma once

#include <string>

#include "services/services.h"

namespace packs {

// Reads standard input (no more than the load limit of it) and opens
// /dev/tty as the new standard input. False, with why, when standard input
// is the terminal itself or there is no terminal to read keys from.
bool take_standard_input(std::string& why);

// What was read: the bytes as they came, for readers of art.
const std::string& standard_input();

// A FILE operand opened for the loader: "-" as the bytes read, any other
// name by the services' own opening.
services::FILE* open_operand(const char* name);

}  // namespace packs
