// The PC's sixteen colours and how the lesser terminal palettes stand in
// for them.
#include <algorithm>
#include <string_view>

#include "pc/terminal/render.h"

namespace pc::term {

namespace {

constexpr Rgb xterm_base[16] = {
    {0x00, 0x00, 0x00}, {0xCD, 0x00, 0x00}, {0x00, 0xCD, 0x00}, {0xCD, 0xCD, 0x00},
    {0x00, 0x00, 0xEE}, {0xCD, 0x00, 0xCD}, {0x00, 0xCD, 0xCD}, {0xE5, 0xE5, 0xE5},
    {0x7F, 0x7F, 0x7F}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
    {0x5C, 0x5C, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF},
};
constexpr byte cube_level[6] = {0, 95, 135, 175, 215, 255};

constexpr Rgb rgb_of(int index)
{
    if (index < 16)
        return xterm_base[index];
    if (index < 232) {
        int n = index - 16;
        return {cube_level[n / 36], cube_level[(n / 6) % 6], cube_level[n % 6]};
    }
    auto v = static_cast<byte>(8 + 10 * (index - 232));
    return {v, v, v};
}

constexpr int distance(Rgb a, Rgb b)
{
    int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

constexpr int nearest(Rgb c, bool with_base)
{
    // The fixed entries first, so that on a tie they win over a base colour
    // the user's theme may have changed.
    int best = 16, best_d = distance(c, rgb_of(16));
    for (int i = 17; i < 256; ++i) {
        int d = distance(c, rgb_of(i));
        if (d < best_d)
            best = i, best_d = d;
    }
    if (with_base) {
        for (int i = 0; i < 16; ++i) {
            int d = distance(c, rgb_of(i));
            if (d < best_d)
                best = i, best_d = d;
        }
    }
    return best;
}

struct PcIn256 {
    int index[16]{};
    constexpr PcIn256()
    {
        for (int c = 0; c < 16; ++c)
            index[c] = nearest(pc_palette[static_cast<std::size_t>(c)], false);
    }
};
constexpr PcIn256 pc_in_256;
static_assert(pc_in_256.index[6] == 130, "brown is the cube's AF5F00");

}  // namespace

Rgb xterm256_rgb(int index) { return rgb_of(index < 0 ? 0 : index > 255 ? 255 : index); }

namespace {

// The nearest fixed entry without a search: the cube is a product of six
// levels a primary, so its nearest entry is each primary's nearest level;
// the grey ramp's is the one nearest the primaries' mean. Ties go to the
// lower index, as the search's do.
struct LevelOf {
    byte level[256]{};
    constexpr LevelOf()
    {
        for (int v = 0; v < 256; ++v) {
            int best = 0;
            for (int l = 1; l < 6; ++l)
                if ((v - cube_level[l]) * (v - cube_level[l]) <
                    (v - cube_level[best]) * (v - cube_level[best]))
                    best = l;
            level[v] = static_cast<byte>(best);
        }
    }
};
constexpr LevelOf level_of;

int nearest_fixed(Rgb c)
{
    const int cube = 16 + 36 * level_of.level[c.r] + 6 * level_of.level[c.g] + level_of.level[c.b];
    int best = cube, best_d = distance(c, rgb_of(cube));
    const int sum = c.r + c.g + c.b;
    // Grey 232 + i is 8 + 10 i: the mean's neighbours on the ramp.
    const int i0 = std::clamp((sum - 24) / 30, 0, 23);
    for (int i = std::max(i0 - 1, 0); i <= std::min(i0 + 1, 23); ++i) {
        const int d = distance(c, rgb_of(232 + i));
        if (d < best_d)
            best = 232 + i, best_d = d;
    }
    return best;
}

}  // namespace

int xterm256_nearest(Rgb c, bool with_base)
{
    return with_base ? nearest(c, true) : nearest_fixed(c);
}

int xterm256_for_pc(int colour) { return pc_in_256.index[colour & 15]; }

int ansi_for_pc(int colour) { return pc::ansi_pc_colour[static_cast<std::size_t>(colour & 7)]; }

}  // namespace pc::term
