// Inside the art reading: what every decoder is given, and the decoders.
// Each is pure (the bytes in, a picture out) and bounded: it never holds more
// cells than the options allow, and a header that claims more is refused
// with a note before anything is allocated.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "art/picture.h"

namespace art::detail {

struct Input {
    // The art's own bytes: the SAUCE record, its comments and the Ctrl-Z
    // before them are gone.
    std::string_view data;
    const sauce::Result* sauce;
    const Options* options;
    // The iCE flag from the options over SAUCE's, for the formats that have
    // no say of their own.
    bool ice;
    // Columns SAUCE gives for this format, 0 when it says none.
    int sauce_width;
};

// The most cells a picture may hold, and whether a picture of w x h cells
// fits; with a note in p when it does not.
bool fits(const Options& o, std::uint64_t w, std::uint64_t h, Picture& p, const char* what);

// The nearest of the sixteen colours to c, from first to last (a foreground
// may be any of the sixteen, a background with blink on one of the first
// eight).
byte nearest(const std::array<pc::Rgb, 16>& palette, pc::Rgb c, int last = 15);

void read_ansi(const Input& in, Picture& p);
void read_pcboard(const Input& in, Picture& p);
void read_binary_text(const Input& in, Picture& p);
void read_xbin(const Input& in, Picture& p);
void read_artworx(const Input& in, Picture& p);
void read_icedraw(const Input& in, Picture& p);
void read_tundra(const Input& in, Picture& p);

}  // namespace art::detail
