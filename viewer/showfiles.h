// pakshow FILE...: each file read as the artist meant it (or, with --dos, by
// the pack's own loader) and shown through our own viewer, Enter and n
// going on, p and Backspace back, Esc and q ending. The made lists read
// their entries the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "art/picture.h"
#include "artview/artview.h"
#include "pc/terminal/modes.h"

namespace showfiles {

struct Run {
    std::vector<const char*> files;
    pc::term::Choices choices;
    unsigned baud = 0;
    bool dos = false;  // the pack's own loader
};

// Shows the files in turn; the exit status: 0, or 1 when one could not be
// read (each named on stderr once the terminal is given back) or the
// terminal could not be used.
int run(const Run& run);

// A FILE operand's bytes: "-" as read from standard input, a member of an
// installed archive, else the file (found as the program finds its files),
// no more than the load limit of them. Nothing, with why, when it cannot be
// read.
std::optional<std::string> operand_bytes(const char* name, std::string& why);

// What the art reading makes of the bytes: art::read, or with dos the pack's
// own loader's picture.
art::Picture read(std::string_view bytes, std::string_view name, bool dos);

// One picture shown: arriving at the line's speed first when baud is set.
artview::Next show(std::string_view bytes, std::string_view name, bool dos,
                   artview::Settings& settings, unsigned baud);

}  // namespace showfiles
