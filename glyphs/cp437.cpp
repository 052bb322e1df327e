// The PC character set: one table of the 256 glyphs, their
// UTF-8 spellings, ASCII stand-ins, and the way back for typed text.
#include <algorithm>
#include <array>
#include <utility>

#include "glyphs/cp437.h"

namespace glyphs {
namespace {

using byte = std::uint8_t;

// The PC's glyphs, control codes included: on the PC every code is a
// picture, and art files use the smileys, arrows and suits as pictures.
// clang-format off
constexpr std::array<char32_t, 256> cp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// What a terminal without UTF-8 gets instead: printable ASCII only, so that
// no byte of a picture can ever act as a control on the terminal (9Bh is a
// CSI to an 8-bit terminal).
constexpr char ascii[257] =
    " oOv***.#o#o+dd*><|!PS_|^v><L-^v"
    " !\"#$%&'()*+,-./0123456789:;<=>?"
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"
    "`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>.:#|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFTOd8fen=+><()/~o..vn2# ";
// clang-format on

static_assert(sizeof(ascii) == 257, "one stand-in per code");

// Other spellings of a glyph that people type or tools emit.
constexpr std::pair<char32_t, byte> aliases[] = {
    {0x00A0, 0xFF},  // no-break space
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign for Omega
    {0x2211, 0xE4},  // n-ary sum for Sigma
    {0x2205, 0xED},  // empty set for phi
    {0x03D5, 0xED},  // phi symbol
    {0x2208, 0xEE},  // element of for epsilon
    {0x2022, 0x07},  // bullet (also the table's own)
    {0x25AA, 0xFE},  // small black square
};

constexpr int encode_utf8(char32_t cp, char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

struct Utf8Glyphs {
    std::array<std::array<char, 4>, 256> text{};
    std::array<byte, 256> len{};
    constexpr Utf8Glyphs()
    {
        for (int c = 0; c < 256; ++c) {
            // The no-break space at FFh would cost two bytes for a blank.
            char32_t cp = c == 0xFF ? U' ' : cp437[static_cast<std::size_t>(c)];
            len[static_cast<std::size_t>(c)] =
                static_cast<byte>(encode_utf8(cp, text[static_cast<std::size_t>(c)].data()));
        }
    }
};
constexpr Utf8Glyphs utf8_glyphs;

struct Reverse {
    std::array<std::pair<char32_t, byte>, 128 + std::size(aliases)> map{};
    constexpr Reverse()
    {
        std::size_t n = 0;
        for (int c = 0x80; c < 0x100; ++c)
            map[n++] = {cp437[static_cast<std::size_t>(c)], static_cast<byte>(c)};
        for (const auto& a : aliases)
            map[n++] = a;
        std::sort(map.begin(), map.end());
    }
};
constexpr Reverse reverse;

// The control-code glyphs typed back: below 80h only these need a search,
// everything else there is ASCII and itself.
struct ControlGlyphs {
    std::array<std::pair<char32_t, byte>, 33> map{};
    constexpr ControlGlyphs()
    {
        for (int c = 1; c < 0x20; ++c)
            map[static_cast<std::size_t>(c - 1)] = {cp437[static_cast<std::size_t>(c)],
                                                    static_cast<byte>(c)};
        map[31] = {cp437[0x7F], 0x7F};
        map[32] = {U'\U0010FFFF', 0};  // never typed; keeps the table full
        std::sort(map.begin(), map.end());
    }
};
constexpr ControlGlyphs control_glyphs;

template <std::size_t N>
int lookup(const std::array<std::pair<char32_t, byte>, N>& map, char32_t cp)
{
    auto it = std::lower_bound(
        map.begin(), map.end(), cp,
        [](const std::pair<char32_t, byte>& e, char32_t v) { return e.first < v; });
    return it != map.end() && it->first == cp ? it->second : -1;
}

}  // namespace

char32_t cp437_to_unicode(std::uint8_t ch) { return cp437[ch]; }

std::string_view glyph_utf8(std::uint8_t ch)
{
    return {utf8_glyphs.text[ch].data(), utf8_glyphs.len[ch]};
}

char glyph_ascii(std::uint8_t ch) { return ascii[ch]; }

int cp437_from_unicode(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    if (int c = lookup(control_glyphs.map, cp); c > 0)
        return c;
    return lookup(reverse.map, cp);
}

}  // namespace glyphs
