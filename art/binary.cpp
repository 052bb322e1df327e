// The formats that hold video memory's own character and attribute pairs:
// binary text bare, XBin with its header, palette, font and compression,
// ArtWorx and iCE Draw with their palettes and fonts; and TundraDraw, whose
// cells name their colours in 24 bits.
#include <algorithm>
#include <cstring>

#include "art/formats.h"

namespace art::detail {
namespace {

// The casts to byte matter because char may be signed: a byte such as 90h would otherwise widen to
// a negative number and set the high bits. The low byte comes first, so 50h 00h gives 80. Nothing
// is checked here; callers make sure both bytes exist.
std::uint16_t le16(std::string_view d, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<byte>(d[at]) | static_cast<byte>(d[at + 1]) << 8);
}

// High byte first, as the 32-bit positions in read_tundra are stored: 00h 00h 01h 02h gives 258.
// The caller has already made sure that four bytes are there.
std::uint32_t be32(std::string_view d, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<byte>(d[at + i]);
    return v;
}

// A VGA DAC value, six bits, as eight.
byte dac(byte v)
{
    // The top two bits are dropped, then the highest two of the six are repeated at the bottom, so
    // the range keeps both its ends: 0 stays 0, 63 becomes 252 + 3 = 255, and 32 becomes 130.
    v &= 63;
    return static_cast<byte>(v << 2 | v >> 4);
}

// Sixteen colours of three six-bit values each, from palette entries
// `entries` of the bytes at p.
void palette_from(std::string_view p, const byte (&entries)[16], Picture& out)
{
    for (std::size_t i = 0; i < 16; ++i) {
        // p must reach two bytes past the highest entry's start. The largest entry used by any
        // caller is 63, whose last byte is 191, just inside a 192-byte palette; in_order ends at
        // byte 47 of 48.
        const std::size_t at = entries[i] * 3u;
        out.palette[i] = {dac(static_cast<byte>(p[at])), dac(static_cast<byte>(p[at + 1])),
                          dac(static_cast<byte>(p[at + 2]))};
    }
}

constexpr byte in_order[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Takes a copy of the rows, so the font does not depend on the input staying alive. Callers pass
// exactly height * glyphs bytes, one byte per row: 16 * 256 = 4096.
Font font_from(std::string_view rows, int height, int glyphs)
{
    Font f;
    f.height = height;
    f.glyphs = glyphs;
    f.rows.assign(rows.begin(), rows.end());
    return f;
}

// Character and attribute pairs into a picture `width` wide, as many lines as
// they fill (the last one blank where they end in it); false, with a note,
// when that is more than a picture holds.
bool pairs_into(std::string_view pairs, int width, Picture& p, const Options& o, const char* what)
{
    const std::uint64_t cells = pairs.size() / 2;
    // Rounded up to whole lines: 170 cells at width 80 give 249 / 80 = 3 lines, the last 70 cells
    // of which stay blank. The width must be above zero.
    const std::uint64_t lines =
        (cells + static_cast<unsigned>(width) - 1) / static_cast<unsigned>(width);
    // Comes before the cells are allocated, so that an oversized input is turned down without
    // taking the memory for it.
    if (!fits(o, static_cast<std::uint64_t>(width), lines, p, what))
        return false;
    p.width = width;
    p.height = static_cast<int>(lines);
    p.cells.assign(static_cast<std::size_t>(lines) * static_cast<std::size_t>(width), Cell{});
    for (std::size_t i = 0; i < cells; ++i) {
        p.cells[i].ch = static_cast<byte>(pairs[2 * i]);
        p.cells[i].attr = static_cast<byte>(pairs[2 * i + 1]);
    }
    // The division above already left the odd byte out of the cells; it is only reported.
    if (pairs.size() % 2 != 0)
        p.notes.push_back(std::string(what) + " ends in half a cell");
    return true;
}

void truncated(Picture& p, const char* what, const char* part)
{
    p.notes.push_back(std::string(what) + " is cut short in its " + part);
}

}  // namespace

void read_binary_text(const Input& in, Picture& p)
{
    // The data has no header, so the width can come only from the SAUCE record, with 160 columns
    // where that gives none, and the height follows from the amount of data.
    p.ice = in.ice;
    pairs_into(in.data, in.sauce_width > 0 ? in.sauce_width : 160, p, *in.options,
               "the binary text");
}

// The parts are read in file order, with `at` moving past each: the 11-byte header, then the
// palette and font if flagged, then the picture. Width, height and cells are set only once the
// optional parts are in, so an earlier return leaves notes but no cells. A picture that stops
// early keeps what was read, the rest blank.
void read_xbin(const Input& in, Picture& p)
{
    constexpr const char* what = "the XBin";
    const std::string_view d = in.data;
    constexpr std::size_t header = 11;
    if (d.size() < header) {
        truncated(p, what, "header");
        return;
    }
    const int width = le16(d, 5), height = le16(d, 7);
    const int font_height = static_cast<byte>(d[9]);
    const byte flags = static_cast<byte>(d[10]);
    const bool has_palette = (flags & 1) != 0, has_font = (flags & 2) != 0;
    const bool compressed = (flags & 4) != 0;
    const int glyphs = (flags & 16) != 0 ? 512 : 256;
    p.ice = (flags & 8) != 0;
    if (width == 0 || height == 0) {
        p.notes.push_back("the XBin holds no picture (" + std::to_string(width) + " x " +
                          std::to_string(height) + " cells)");
        return;
    }
    if (!fits(*in.options, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), p,
              what))
        return;

    std::size_t at = header;
    if (has_palette) {
        if (d.size() < at + 48) {
            truncated(p, what, "palette");
            return;
        }
        palette_from(d.substr(at, 48), in_order, p);
        at += 48;
    }
    if (has_font) {
        if (font_height < 1 || font_height > 32) {
            p.notes.push_back("the XBin's font is " + std::to_string(font_height) +
                              " rows high, where 1 to 32 can be: its own font is not used");
        }
        // Worked out from the stated height even when that font is refused, since its bytes still
        // have to be passed over to find the picture: 256 glyphs of 40 rows take 10240 bytes.
        const std::size_t bytes =
            static_cast<std::size_t>(glyphs) * static_cast<std::size_t>(font_height);
        if (d.size() < at + bytes) {
            truncated(p, what, "font");
            return;
        }
        if (font_height >= 1 && font_height <= 32)
            p.font = font_from(d.substr(at, bytes), font_height, glyphs);
        at += bytes;
    } else if (glyphs == 512) {
        p.notes.push_back("the XBin asks for 512 characters without a font of them");
    }

    p.width = width;
    p.height = height;
    const std::size_t cells = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    p.cells.assign(cells, Cell{});
    std::size_t n = 0;
    if (!compressed) {
        const std::string_view image = d.substr(at);
        // Both bytes of a pair must be present, so a lone byte at the end makes no cell. n is left
        // at the number of cells filled, which the check after both branches uses.
        for (; n < cells && 2 * n + 1 < image.size(); ++n) {
            p.cells[n].ch = static_cast<byte>(image[2 * n]);
            p.cells[n].attr = static_cast<byte>(image[2 * n + 1]);
        }
    } else {
        // Runs of up to 64: a count byte whose top two bits say what repeats
        // (nothing, the character, the attribute, or both), then the bytes.
        while (n < cells && at < d.size()) {
            const byte head = static_cast<byte>(d[at++]);
            const int kind = head >> 6;
            // The count is stored less one, so C4h is kind 3 with a run of 5. Capping it by the
            // cells left keeps a run from writing past the picture.
            const std::size_t run = std::min<std::size_t>((head & 63u) + 1u, cells - n);
            auto next = [&](byte& b) {
                if (at >= d.size())
                    return false;
                b = static_cast<byte>(d[at++]);
                return true;
            };
            byte ch = 0, attr = 0;
            // What repeats is read once, before the run; what varies is read per cell in the loop.
            // 82h is thus followed by one attribute and then three characters.
            if ((kind == 1 || kind == 3) && !next(ch))
                break;
            if ((kind == 2 || kind == 3) && !next(attr))
                break;
            bool ok = true;
            for (std::size_t k = 0; k < run && ok; ++k, ++n) {
                Cell& c = p.cells[n];
                c.ch = ch;
                c.attr = attr;
                // Where both vary, each cell's character comes before its attribute, so these two
                // reads must keep their order.
                if (kind == 0 || kind == 2)
                    ok = next(c.ch);
                if (ok && (kind == 0 || kind == 1))
                    ok = next(c.attr);
                // A cell that got only its character goes back to a blank instead of showing with
                // half its data.
                if (!ok)
                    c = Cell{};
            }
            if (!ok)
                break;
        }
    }
    if (n < cells)
        truncated(p, what, "picture");
}

void read_artworx(const Input& in, Picture& p)
{
    constexpr const char* what = "the ArtWorx file";
    const std::string_view d = in.data;
    constexpr std::size_t palette_bytes = 192, font_bytes = 4096;
    // The version byte, the 64 colours of the EGA's palette, the font.
    if (d.size() < 1 + palette_bytes + font_bytes) {
        truncated(p, what, d.size() < 1 + palette_bytes ? "palette" : "font");
        return;
    }
    // The text colours are EGA palette entries 0-5, 20, 7 and 56-63.
    static constexpr byte ega[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    // Skips the version byte. The palette is at 1, the font at 193 and the picture at 4289, which
    // is the least size accepted above.
    palette_from(d.substr(1, palette_bytes), ega, p);
    p.font = font_from(d.substr(1 + palette_bytes, font_bytes), 16, 256);
    p.ice = true;
    pairs_into(d.substr(1 + palette_bytes + font_bytes), 80, p, *in.options, what);
}

void read_icedraw(const Input& in, Picture& p)
{
    constexpr const char* what = "the iCE Draw file";
    const std::string_view d = in.data;
    constexpr std::size_t header = 12, font_bytes = 4096, palette_bytes = 48;
    if (d.size() < header + font_bytes + palette_bytes) {
        truncated(p, what, d.size() < header ? "header" : "font or palette");
        return;
    }
    // The header holds the last column's number, not the width: 79 means 80 columns. The sum is at
    // least 1, so the divisions by width below are sound.
    const int width = le16(d, 8) + 1;
    // The number of lines is not known until the runs are expanded, so only one line is tested
    // here; `most` bounds the rest.
    if (!fits(*in.options, static_cast<std::uint64_t>(width), 1, p, what))
        return;
    // The font and palette stand at the end of the file, so the picture is whatever lies between
    // the header and this offset.
    const std::size_t end = d.size() - font_bytes - palette_bytes;
    p.font = font_from(d.substr(end, font_bytes), 16, 256);
    palette_from(d.substr(end + font_bytes), in_order, p);
    p.ice = true;
    p.width = width;
    // Whole lines only: the last one is filled out with blanks.
    const std::uint64_t most =
        in.options->max_cells / static_cast<unsigned>(width) * static_cast<unsigned>(width);
    std::vector<Cell> cells;
    bool cut = false;
    // Checks the limit before inserting, since six bytes of input can ask for 65535 cells. What
    // still fits is kept, and `cut` ends the loop below.
    auto put = [&](byte ch, byte attr, std::size_t times) {
        if (cells.size() + times > most) {
            cut = true;
            times = static_cast<std::size_t>(most - cells.size());
        }
        Cell c;
        c.ch = ch;
        c.attr = attr;
        cells.insert(cells.end(), times, c);
    };
    // Pairs, where the pair 01h 00h begins a run: a 16-bit count, then the
    // pair to repeat.
    for (std::size_t at = header; at + 1 < end && !cut;) {
        const byte ch = static_cast<byte>(d[at]), attr = static_cast<byte>(d[at + 1]);
        // 01h 00h 05h 00h 41h 07h puts five cells of 41h in attribute 7. A count of 0 puts none.
        // The pair 01h 00h can itself be drawn only as the repeated pair of a run.
        if (ch == 1 && attr == 0) {
            if (at + 6 > end) {
                truncated(p, what, "picture");
                break;
            }
            put(static_cast<byte>(d[at + 4]), static_cast<byte>(d[at + 5]), le16(d, at + 2));
            at += 6;
        } else {
            put(ch, attr, 1);
            at += 2;
        }
    }
    if (cut)
        p.notes.push_back("the iCE Draw file's runs make more than the " + std::to_string(most) +
                          " cells a picture holds: cut there");
    const std::size_t w = static_cast<std::size_t>(width);
    // Rounds up to a full line, 170 cells at width 80 becoming 240, so that the height below
    // divides evenly.
    cells.resize((cells.size() + w - 1) / w * w, Cell{});
    p.height = static_cast<int>(cells.size() / w);
    p.cells = std::move(cells);
}

void read_tundra(const Input& in, Picture& p)
{
    constexpr const char* what = "the TundraDraw file";
    const std::string_view d = in.data;
    constexpr std::size_t header = 9;
    if (d.size() < header) {
        truncated(p, what, "header");
        return;
    }
    const int width = in.sauce_width > 0 ? in.sauce_width : 80;
    p.width = width;
    p.ice = true;
    const int max_lines = static_cast<int>(
        std::min<std::uint64_t>(in.options->max_cells / static_cast<unsigned>(width), 1u << 30));
    // The current colours last from cell to cell until a code changes them, so plain characters
    // take whatever was set before.
    pc::Rgb fg = p.palette[7], bg = p.palette[0];
    int x = 0, y = 0;
    bool cut = false;
    auto store = [&](byte ch) {
        // Wrapping waits for the next character, so a line filled exactly to its width does not
        // start an empty one.
        if (x >= width) {
            x = 0;
            ++y;
        }
        if (y >= max_lines) {
            cut = true;
            return;
        }
        // The picture grows only when a cell is stored: a position alone adds no lines, and lines
        // jumped over are filled with blanks. The width never changes, so cells already stored
        // keep their places.
        if (y >= p.height) {
            p.cells.resize(static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(width),
                           Cell{});
            p.height = y + 1;
        }
        Cell& c = p.at(x, y);
        c.ch = ch;
        c.rgb = true;
        c.fg = fg;
        c.bg = bg;
        // The nearest palette colours, background in the high four bits, for whatever shows
        // sixteen colours only.
        c.attr = static_cast<byte>(nearest(p.palette, bg) << 4 | nearest(p.palette, fg));
        ++x;
    };
    // `at` is the 00h before the three colour bytes, hence the offsets from 1.
    auto colour = [&](std::size_t at) {
        return pc::Rgb{static_cast<byte>(d[at + 1]), static_cast<byte>(d[at + 2]),
                       static_cast<byte>(d[at + 3])};
    };
    // 1: a position (line, column, 32 bits each, high byte first); 2, 4, 6:
    // a character in a new foreground, background or both (each 00h R G B);
    // anything else a character.
    for (std::size_t at = header; at < d.size() && !cut;) {
        const byte code = static_cast<byte>(d[at]);
        // The whole length including the code byte: 1 + 4 + 4 for a position, 1 + 1 + 4 for one
        // colour, 1 + 1 + 4 + 4 for both. Testing it once covers every read in the branches below.
        const std::size_t need = code == 1 ? 9 : code == 2 || code == 4 ? 6 : code == 6 ? 10 : 1;
        if (at + need > d.size()) {
            truncated(p, what, "picture");
            break;
        }
        if (code == 1) {
            const std::uint32_t line = be32(d, at + 1), column = be32(d, at + 5);
            // Limited while still unsigned, as a large value could turn negative as an int. A line
            // held at max_lines makes the next character set `cut`; a column held at width makes
            // it wrap.
            y = static_cast<int>(
                std::min<std::uint32_t>(line, static_cast<std::uint32_t>(max_lines)));
            x = static_cast<int>(
                std::min<std::uint32_t>(column, static_cast<std::uint32_t>(width)));
        } else if (code == 2 || code == 4 || code == 6) {
            // Both colours are set before the character is stored, so it is drawn in the new ones.
            // With code 6 the foreground comes first and the background four bytes later.
            if (code != 4)
                fg = colour(at + 2);
            if (code != 2)
                bg = colour(code == 6 ? at + 6 : at + 2);
            store(static_cast<byte>(d[at + 1]));
        } else {
            store(code);
        }
        at += need;
    }
    if (cut)
        p.notes.push_back("the TundraDraw picture is cut at " + std::to_string(max_lines) +
                          " lines, the most a picture holds");
}

}  // namespace art::detail
