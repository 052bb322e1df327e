// The palette in a colour mode's terms: each colour's SGR parameters, and
// how a cell's own colours come to the colours the mode has.
#include "pc/terminal/pen.h"

#include "pc/terminal/render.h"

namespace pc::term {

namespace {

constexpr int distance(Rgb a, Rgb b)
{
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The nearest of the PC's own sixteen to a colour of another palette.
int nearest_pc(Rgb c)
{
    int best = 0, best_d = distance(c, pc_palette[0]);
    for (int i = 1; i < 16; ++i) {
        const int d = distance(c, pc_palette[static_cast<std::size_t>(i)]);
        if (d < best_d)
            best = i, best_d = d;
    }
    return best;
}

// The PC's colours are made of four levels a primary (00, 55, AA, FF): the
// top two bits of each name it.
struct PcByLevels {
    std::int8_t index[64]{};
    constexpr PcByLevels()
    {
        for (int i = 0; i < 16; ++i) {
            const Rgb c = pc_palette[static_cast<std::size_t>(i)];
            index[(c.r >> 6) << 4 | (c.g >> 6) << 2 | c.b >> 6] = static_cast<std::int8_t>(i);
        }
    }
};
constexpr PcByLevels pc_by_levels;
static_assert(pc_by_levels.index[(0xAA >> 6) << 4 | (0x55 >> 6) << 2] == 6, "brown");

// The 256-colour index of a fixed entry's own colour (the cube's or the grey
// ramp's, as xterm256_nearest gives them).
int fixed_index(Rgb c)
{
    if (c.r == c.g && c.g == c.b && c.r >= 8 && c.r <= 238 && (c.r - 8) % 10 == 0)
        return 232 + (c.r - 8) / 10;
    const auto level = [](int v) { return v == 0 ? 0 : (v - 55) / 40; };
    return 16 + 36 * level(c.r) + 6 * level(c.g) + level(c.b);
}

template <std::size_t N>
int spell(char (&buf)[N], const char* prefix, int a, int b = -1, int c = -1)
{
    int n = 0;
    for (const char* q = prefix; *q != '\0'; ++q)
        buf[n++] = *q;
    const int after_prefix = n;
    for (int v : {a, b, c}) {
        if (v < 0)
            break;
        if (n > after_prefix)
            buf[n++] = ';';
        if (v >= 100)
            buf[n++] = static_cast<char>('0' + v / 100);
        if (v >= 10)
            buf[n++] = static_cast<char>('0' + v / 10 % 10);
        buf[n++] = static_cast<char>('0' + v % 10);
    }
    return n;
}

}  // namespace

int Palette::pc_index(Rgb c)
{
    return pc_by_levels.index[(c.r >> 6) << 4 | (c.g >> 6) << 2 | c.b >> 6];
}

Palette::Palette(ColorMode m, const std::array<Rgb, 16>& rgb)
    : mode_(m), colours_(rgb), pcs_own_(rgb == pc_palette)
{
    for (int c = 0; c < 16; ++c) {
        const Rgb col = rgb[static_cast<std::size_t>(c)];
        pc_[c] = pcs_own_ ? c : nearest_pc(col);
        const int n = pc_[c];
        const int x256 = pcs_own_ ? xterm256_for_pc(c) : xterm256_nearest(col, false);
        Param& f = fg_[c];
        Param& b = bg_[c];
        int fl = 0, bl = 0;
        switch (m) {
        case ColorMode::truecolor:
            fl = spell(f.text, "38;2;", col.r, col.g, col.b);
            bl = spell(b.text, "48;2;", col.r, col.g, col.b);
            break;
        case ColorMode::c256:
            fl = spell(f.text, "38;5;", x256);
            bl = spell(b.text, "48;5;", x256);
            break;
        case ColorMode::c16:
            fl = spell(f.text, "", (n & 8 ? 90 : 30) + ansi_for_pc(n));
            bl = spell(b.text, "", (n & 8 ? 100 : 40) + ansi_for_pc(n));
            break;
        // Eight colours and bold: a bright background is shown dark, as the
        // nearest that can be. The pen holds the ANSI colour, 0-7.
        case ColorMode::c8:
            fl = spell(f.text, "", 30 + ansi_for_pc(c));
            bl = spell(b.text, "", 40 + ansi_for_pc(c));
            break;
        case ColorMode::none: break;
        }
        f.len = static_cast<byte>(fl);
        b.len = static_cast<byte>(bl);
    }
}

namespace {

// 0 to 255 spelt, the length in the last byte: the parts of a colour of its
// own are copied, not divided, as a frame in such colours asks at nearly
// every cell.
struct Decimals {
    char text[256][4]{};
    constexpr Decimals()
    {
        for (int v = 0; v < 256; ++v) {
            int n = 0;
            if (v >= 100)
                text[v][n++] = static_cast<char>('0' + v / 100);
            if (v >= 10)
                text[v][n++] = static_cast<char>('0' + v / 10 % 10);
            text[v][n++] = static_cast<char>('0' + v % 10);
            text[v][3] = static_cast<char>(n);
        }
    }
};
constexpr Decimals decimals;

}  // namespace

int Palette::spell_own(bool fg, Colour c, char* out) const
{
    const Rgb rgb = c.rgb();
    char text[20];
    int n = 0;
    switch (mode_) {
    case ColorMode::truecolor:
        std::memcpy(out, fg ? "38;2;" : "48;2;", 5);
        n = 5;
        for (const byte v : {rgb.r, rgb.g, rgb.b}) {
            // Three bytes each time; the next part or the caller writes
            // over what a shorter number leaves.
            std::memcpy(out + n, decimals.text[v], 3);
            n += decimals.text[v][3];
            out[n++] = ';';
        }
        return n - 1;
    case ColorMode::c256: n = spell(text, fg ? "38;5;" : "48;5;", fixed_index(rgb)); break;
    case ColorMode::c16: {
        const int pc = pc_index(rgb);
        n = spell(text, "", (pc & 8 ? (fg ? 90 : 100) : (fg ? 30 : 40)) + ansi_for_pc(pc));
        break;
    }
    // Their pens hold no colour of a look's.
    case ColorMode::c8:
    case ColorMode::none: break;
    }
    std::memcpy(out, text, static_cast<std::size_t>(n));
    return n;
}

int Palette::own_length(bool fg, Colour c) const
{
    const Rgb rgb = c.rgb();
    const auto digits = [](int v) { return v >= 100 ? 3 : v >= 10 ? 2 : 1; };
    switch (mode_) {
    case ColorMode::truecolor: return 7 + digits(rgb.r) + digits(rgb.g) + digits(rgb.b);
    case ColorMode::c256: return 5 + digits(fixed_index(rgb));
    // 30-37, 40-47 and 90-97; a bright background's 100-107 one more.
    case ColorMode::c16: return !fg && (pc_index(rgb) & 8) != 0 ? 3 : 2;
    case ColorMode::c8:
    case ColorMode::none: break;
    }
    return 0;
}

Colour Palette::nearest_shown(Rgb c) const
{
    const std::uint32_t key = Colour::own(c).bits();
    if (memo_.empty())
        memo_.resize(std::size_t{1} << memo_bits);
    Memo& m = memo_[(key * 0x9E3779B1u) >> (32 - memo_bits)];
    if (m.rgb == key)
        return m.shown;
    m.rgb = key;
    if (mode_ == ColorMode::c256) {
        m.shown = Colour::own(xterm256_rgb(xterm256_nearest(c, false)));
    } else {
        const int n = nearest_pc(c);
        m.shown =
            pcs_own_ ? Colour::palette(n) : Colour::own(pc_palette[static_cast<std::size_t>(n)]);
    }
    return m.shown;
}

}  // namespace pc::term
