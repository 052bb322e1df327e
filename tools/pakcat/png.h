// PNG files in and out, through libpng. Pictures are written a row at a time,
// so that memory stays bounded by one band of rows however tall or scaled the
// picture; a regular file is written into a temporary beside it that is
// renamed over it only once complete, so a failed or interrupted write leaves
// nothing behind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/pc.h"

namespace pakcat {

struct PngFormat {
    int width = 0;
    int height = 0;
    // 16-colour palette image (one palette index per pixel in the rows) or
    // 8-bit RGB (three bytes per pixel).
    bool rgb = false;
    // zlib's level, chosen by measuring the demo pack's 27 pieces (no
    // filters, CPU per file for the whole process): 1 gives 282 KB at 4.4 ms,
    // 6 152 KB at 6.0 ms, 7 147 KB at 6.0 ms, 8 136 KB at 8.1 ms and 9
    // 135 KB at 15 ms. Past 7 the time grows far faster than the size falls.
    int level = 7;
    // libpng's filters: on glyphs in flat colour every one of them, alone or
    // adaptive, makes the files larger (by 10 to 30% at level 7) and slower;
    // they pay only where colours blend, as in a reduced picture.
    bool filter = false;
};

// Gives row y (0 at the top, asked for in order) as width indexes or
// 3 * width RGB bytes; the pointer must stay good until the next call.
using RowSource = std::function<const std::uint8_t*(int y)>;

// Writes path as an output file is written (outfile/outfile.h): a regular
// file through a temporary renamed over it when complete, a device or FIFO
// in place, never a terminal; "-" is standard output. Empty on success, else
// why it failed (the temporary is removed).
std::string write_png(const std::string& path, const PngFormat& format, const RowSource& row,
                      const std::array<pc::Rgb, 16>& palette = pc::pc_palette);

// A picture as RGB, three bytes per pixel.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    const std::uint8_t* at(int x, int y) const
    {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// Any PNG decoded to 8-bit RGB (palettes expanded, alpha dropped). Empty on
// success, else why it failed.
std::string read_png(const std::string& path, RgbImage& out);

}  // namespace pakcat
