/*
 * Gives each Format a fixed string that is never null and needs no freeing.
 */
#include "art/picture.h"

namespace art {

const char* format_name(Format format)
{
    switch (format) {
    case Format::ansi: return "ANSI";
    case Format::pcboard: return "PCBoard";
    case Format::xbin: return "XBin";
    case Format::binary_text: return "binary text";
    case Format::artworx: return "ArtWorx ADF";
    case Format::icedraw: return "iCE Draw";
    case Format::tundra: return "TundraDraw";
    case Format::dos: return "ANSI (the pack's loader)";
    }
    // Reached only by a value outside the enum.
    return "unknown";
}

}  // namespace art
