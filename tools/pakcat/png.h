// PNG files in and out, through libpng. Pictures are written a row at a time,
// so that memory stays bounded by one band of rows however tall or scaled the
// picture, and always into a temporary beside the target that is renamed over
// it only once complete: a failed or interrupted write leaves nothing behind.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pc/terminal/render.h"

namespace pakcat {

struct PngFormat {
    int width = 0;
    int height = 0;
    // 16-colour palette image (one palette index per pixel in the rows) or
    // 8-bit RGB (three bytes per pixel).
    bool rgb = false;
    // zlib's level: 1 is several times faster than the default for a size
    // that grows little on pictures of flat colour.
    int level = 1;
    // libpng's adaptive filters: worth their time only where colours blend,
    // as in a reduced picture.
    bool filter = false;
};

// Gives row y (0 at the top, asked for in order) as width indexes or
// 3 * width RGB bytes; the pointer must stay good until the next call.
using RowSource = std::function<const std::uint8_t*(int y)>;

// Writes path through a temporary in the same folder, renamed over path when
// complete. Empty on success, else why it failed (the temporary is removed).
std::string write_png(const std::string& path, const PngFormat& format, const RowSource& row,
                      const std::array<pc::term::Rgb, 16>& palette = pc::term::pc_palette);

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
