#include "tools/pakcat/artcat.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "art/dos.h"
#include "pc/terminal/render.h"
#include "printable/printable.h"
#include "services/services.h"
#include "tools/pakcat/pakcat.h"
#include "tools/pakcat/png.h"

namespace pakcat {

// ---- reading -----------------------------------------------------------------

bool read_input(const char* name, bool from_stdin, std::uint64_t max, std::string& bytes,
                std::string& why)
{
    bytes.clear();
    // A member of an archive among the FILEs is found first, as fopen finds
    // it.
    if (!from_stdin) {
        if (const auto member = services::find_member(name)) {
            std::uint64_t data = 0;
            std::size_t take = 0;
            while (take < member->size() && data <= max)
                data += (*member)[take++] != '\r';
            bytes.assign(member->substr(0, take));
            return true;
        }
    }
    const int fd = from_stdin ? STDIN_FILENO : services::open_bytes(name);
    if (fd < 0) {
        why = services::open_failure(name);
        return false;
    }
    std::uint64_t data = 0;  // bytes read that are not CRs
    char chunk[65536];
    bool ok = true;
    while (data <= max) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        if (n < 0) {
            why = std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        std::size_t take = static_cast<std::size_t>(n);
        for (std::size_t i = 0; i < take; ++i) {
            if (chunk[i] != '\r' && ++data > max) {
                take = i + 1;
                break;
            }
        }
        bytes.append(chunk, take);
    }
    if (!from_stdin)
        ::close(fd);
    return ok;
}

// ---- cells ---------------------------------------------------------------------

namespace {

constexpr char hex[] = "0123456789ABCDEF";

void hex_byte(std::string& out, art::byte b)
{
    out += hex[b >> 4];
    out += hex[b & 15];
}

bool any_rgb(const art::Picture& p)
{
    return std::any_of(p.cells.begin(), p.cells.end(), [](const art::Cell& c) { return c.rgb; });
}

// The colours a cell shows: its own, or its attribute's in the picture's
// palette (bit 7 the background's bright where the picture is iCE).
pc::Rgb fg_of(const art::Picture& p, const art::Cell& c)
{
    return c.rgb ? c.fg : p.palette[c.attr & 15];
}
pc::Rgb bg_of(const art::Picture& p, const art::Cell& c)
{
    return c.rgb ? c.bg : p.palette[static_cast<std::size_t>((c.attr >> 4) & (p.ice ? 15 : 7))];
}

}  // namespace

void dump_art_cells(const art::Picture& p, std::string& out)
{
    const bool rgb = any_rgb(p);
    out += "CELLS " + std::to_string(p.width) + " " + std::to_string(p.height);
    if (p.ice)
        out += " ice";
    if (rgb)
        out += " rgb";
    out += '\n';
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const art::Cell& c = p.at(x, y);
            hex_byte(out, c.attr);
            hex_byte(out, c.ch);
            if (!rgb)
                continue;
            for (const pc::Rgb& col : {fg_of(p, c), bg_of(p, c)}) {
                hex_byte(out, col.r);
                hex_byte(out, col.g);
                hex_byte(out, col.b);
            }
        }
        out += '\n';
    }
}

// ---- the terminal ----------------------------------------------------------------

namespace {

void append_num(std::string& out, int v) { out += std::to_string(v); }

// A cell's own colours in a mode that shows more than the sixteen.
std::string sgr_rgb(pc::Rgb fg, pc::Rgb bg, pc::term::ColorMode mode)
{
    std::string s = "\x1b[0;";
    if (mode == pc::term::ColorMode::truecolor) {
        s += "38;2;";
        append_num(s, fg.r);
        s += ';';
        append_num(s, fg.g);
        s += ';';
        append_num(s, fg.b);
        s += ";48;2;";
        append_num(s, bg.r);
        s += ';';
        append_num(s, bg.g);
        s += ';';
        append_num(s, bg.b);
    } else {
        s += "38;5;";
        append_num(s, pc::term::xterm256_nearest(fg, false));
        s += ";48;5;";
        append_num(s, pc::term::xterm256_nearest(bg, false));
    }
    s += 'm';
    return s;
}

}  // namespace

void print_art(const art::Picture& p, pc::term::ColorMode mode, bool utf8, std::string& out)
{
    using pc::term::ColorMode;
    const bool colour = mode != ColorMode::none;
    const bool own_colours = mode == ColorMode::truecolor || mode == ColorMode::c256;
    std::array<std::string, 256> sgr;
    for (int y = 0; y < p.height; ++y) {
        char ascii = ' ';
        auto glyph = [&](int x) {
            const art::byte ch = p.at(x, y).ch;
            if (utf8)
                return pc::term::glyph_utf8(ch);
            ascii = pc::term::glyph_ascii(ch);
            return std::string_view(&ascii, 1);
        };
        int end = p.width;
        if (!colour)
            while (end > 0 && glyph(end - 1) == " ")
                --end;
        // The pen the terminal has now: an attribute, or -2 for a cell's own
        // colours, and -1 for none yet.
        int shown = -1;
        pc::Rgb shown_fg{}, shown_bg{};
        for (int x = 0; x < end; ++x) {
            const art::Cell& c = p.at(x, y);
            if (colour && c.rgb && own_colours) {
                if (shown != -2 || !(c.fg == shown_fg) || !(c.bg == shown_bg)) {
                    out += sgr_rgb(c.fg, c.bg, mode);
                    shown = -2;
                    shown_fg = c.fg;
                    shown_bg = c.bg;
                }
            } else if (colour && c.attr != shown) {
                // Blink is asked of the terminal as it stands, where the
                // picture blinks at all.
                if (sgr[c.attr].empty())
                    sgr[c.attr] = pc::term::sgr_for(c.attr, mode, !p.ice, p.ice, p.palette);
                out += sgr[c.attr];
                shown = c.attr;
            }
            out += glyph(x);
        }
        if (colour)
            out += "\x1b[0m";
        out += '\n';
    }
}

// ---- pixels ----------------------------------------------------------------------

namespace {

// A font as the painter reads it: rows of `width` dots, the leftmost the
// highest bit, `height` rows a glyph.
struct PaintFont {
    int width = 8;
    int height = 16;
    int glyphs = 256;
    std::vector<std::uint16_t> rows;  // glyphs * height
};

// A ROM font and the dots a cell has: fonts-pc's, as SAUCE names them.
struct RomChoice {
    glyphs::Font font;
    int width;
    const char* name;
};

// The ROM font SAUCE's font name means; false where fonts-pc has none of
// that name (the VGA's is given then).
bool rom_font(const art::Picture& p, RomChoice& out)
{
    std::string name = p.font_name;
    if (name.size() > 4 && name.ends_with(" 437"))
        name.resize(name.size() - 4);
    // The VGA's cells are nine dots wide unless the art says eight; the
    // EGA's eight unless it says nine.
    const bool eight = p.letter_spacing == 8, nine = p.letter_spacing == 9;
    if (name.empty() || name == "IBM VGA")
        out = eight ? RomChoice{glyphs::Font::vga8, 8, "IBM VGA 8x16"}
                    : RomChoice{glyphs::Font::vga9, 9, "IBM VGA 9x16"};
    else if (name == "IBM VGA50")
        out = {glyphs::Font::cga, eight ? 8 : 9, eight ? "IBM VGA50 8x8" : "IBM VGA50 9x8"};
    else if (name == "IBM EGA")
        out = {glyphs::Font::ega, nine ? 9 : 8, nine ? "IBM EGA 9x14" : "IBM EGA 8x14"};
    else if (name == "IBM EGA43")
        out = {glyphs::Font::cga, nine ? 9 : 8, nine ? "IBM EGA43 9x8" : "IBM EGA43 8x8"};
    else {
        out = {glyphs::Font::vga9, 9, "IBM VGA 9x16"};
        return false;
    }
    return true;
}

// The VGA's ninth column: blank but for the line-drawing codes C0h-DFh,
// which repeat their eighth.
std::uint16_t ninth(int code, std::uint16_t eight_dots)
{
    const bool repeat = code >= 0xC0 && code <= 0xDF;
    return static_cast<std::uint16_t>(eight_dots << 1 | (repeat ? eight_dots & 1U : 0U));
}

PaintFont paint_font(const art::Picture& p, const PictureStyle& style)
{
    PaintFont f;
    if (p.font && !style.font_chosen) {
        // An embedded font is eight dots wide, as XBin and the editors have it.
        f.width = 8;
        f.height = p.font->height;
        f.glyphs = p.font->glyphs;
        f.rows.assign(p.font->rows.begin(), p.font->rows.end());
        f.rows.resize(static_cast<std::size_t>(f.glyphs) * static_cast<std::size_t>(f.height), 0);
        return f;
    }
    RomChoice rom{style.font, glyphs::font(style.font).width, ""};
    if (!style.font_chosen)
        rom_font(p, rom);
    const glyphs::GlyphFont& g = glyphs::font(rom.font);
    f.width = rom.width;
    f.height = g.height;
    f.rows.resize(256u * static_cast<unsigned>(g.height));
    for (int c = 0; c < 256; ++c)
        for (int y = 0; y < g.height; ++y)
            f.rows[static_cast<std::size_t>(c * g.height + y)] =
                rom.width > g.width ? ninth(c, g.rows[c][y]) : g.rows[c][y];
    return f;
}

// Each bit of a glyph row as a byte of all ones, the leftmost dot first.
struct DotMasks {
    std::uint64_t of[256];
    constexpr DotMasks() : of{}
    {
        for (unsigned bits = 0; bits < 256; ++bits)
            for (unsigned dot = 0; dot < 8; ++dot)
                if ((bits >> (7 - dot)) & 1U)
                    of[bits] |= std::uint64_t{0xFF} << (8 * dot);
    }
};
constexpr DotMasks dot_masks;
constexpr std::uint64_t every_byte = 0x0101010101010101ULL;

class ArtPainter {
public:
    ArtPainter(const art::Picture& p, const PictureStyle& style, int columns, int lines)
        : p_(p),
          font_(paint_font(p, style)),
          style_(style),
          columns_(columns),
          lines_(lines),
          rgb_(any_rgb(p)),
          dots_(columns * font_.width),
          band_(static_cast<std::size_t>(dots_) * static_cast<std::size_t>(font_.height) *
                (rgb_ ? 3 : 1)),
          scaled_(static_cast<std::size_t>(dots_) * static_cast<std::size_t>(style.scale) *
                  (rgb_ ? 3 : 1))
    {}

    int width() const { return dots_ * style_.scale; }
    int height() const { return lines_ * font_.height * style_.scale; }
    bool rgb() const { return rgb_; }

    const std::uint8_t* row(int y)
    {
        const int band_height = font_.height * style_.scale;
        const int line = y / band_height;
        if (line != painted_) {
            paint(line);
            painted_ = line;
        }
        const int bytes = rgb_ ? 3 : 1;
        const int glyph_row = (y % band_height) / style_.scale;
        const std::uint8_t* dots =
            &band_[static_cast<std::size_t>(glyph_row) * static_cast<std::size_t>(dots_) * bytes];
        if (style_.scale == 1)
            return dots;
        std::uint8_t* out = scaled_.data();
        for (int x = 0; x < dots_; ++x)
            for (int k = 0; k < style_.scale; ++k, out += bytes)
                std::memcpy(out, dots + x * bytes, static_cast<std::size_t>(bytes));
        return scaled_.data();
    }

private:
    void paint(int line)
    {
        const int w = font_.width, h = font_.height;
        const int bytes = rgb_ ? 3 : 1;
        const std::size_t stride = static_cast<std::size_t>(dots_) * bytes;
        const bool wide = font_.glyphs == 512;
        for (int x = 0; x < columns_; ++x) {
            art::Cell c;  // past the picture: blank
            c.ch = 0;
            if (line < p_.height && x < p_.width)
                c = p_.at(x, line);
            const int bg = (c.attr >> 4) & (p_.ice ? 15 : 7);
            const bool hidden = !p_.ice && (c.attr & 0x80) != 0 && !style_.blink_lit;
            const int fg = hidden ? bg : c.attr & 15;
            // With 512 characters, the foreground's bright picks the second
            // 256.
            const int g = wide ? c.ch | (c.attr & 8) << 5 : c.ch;
            const std::uint16_t* rows = &font_.rows[static_cast<std::size_t>(g * h)];
            std::uint8_t* out = &band_[static_cast<std::size_t>(x * w) * bytes];
            if (!rgb_) {
                // Eight dots in one store: bg ^ (mask & (fg ^ bg)).
                const std::uint64_t back = static_cast<std::uint64_t>(bg) * every_byte;
                const std::uint64_t flip = static_cast<std::uint64_t>(fg ^ bg) * every_byte;
                for (int y = 0; y < h; ++y, out += stride) {
                    const unsigned bits = rows[y];
                    const std::uint64_t eight =
                        back ^ (dot_masks.of[(bits >> (w - 8)) & 0xFF] & flip);
                    std::memcpy(out, &eight, 8);
                    if (w == 9)
                        out[8] = static_cast<std::uint8_t>((bits & 1U) != 0 ? fg : bg);
                }
                continue;
            }
            const pc::Rgb back = c.rgb ? c.bg : p_.palette[static_cast<std::size_t>(bg)];
            const pc::Rgb fore = hidden  ? back
                                 : c.rgb ? c.fg
                                         : p_.palette[static_cast<std::size_t>(fg)];
            for (int y = 0; y < h; ++y, out += stride) {
                const unsigned bits = rows[y];
                for (int d = 0; d < w; ++d) {
                    const pc::Rgb& col = ((bits >> (w - 1 - d)) & 1U) != 0 ? fore : back;
                    out[3 * d] = col.r;
                    out[3 * d + 1] = col.g;
                    out[3 * d + 2] = col.b;
                }
            }
        }
    }

    const art::Picture& p_;
    PaintFont font_;
    PictureStyle style_;
    int columns_, lines_;
    bool rgb_;
    int dots_;
    std::vector<std::uint8_t> band_;
    std::vector<std::uint8_t> scaled_;
    int painted_ = -1;
};

}  // namespace

namespace {

// The CRT showed the text mode's whole screen (80 columns of the font's
// width, 400 rows of dots on the VGA, 350 on the EGA) as 4:3.
double crt_stretch(int font_width, int font_height)
{
    const double screen_rows = font_height == 14 ? 350.0 : 400.0;
    return (80.0 * font_width * 3.0 / 4.0) / screen_rows;
}

// Each row of pixels the nearest row of dots, the picture `stretch` times
// as tall.
std::string write_stretched(const std::string& path, PngFormat format, const RowSource& rows,
                            const std::array<pc::Rgb, 16>& palette, double stretch)
{
    if (stretch == 1.0)
        return write_png(path, format, rows, palette);
    const int dots = format.height;
    format.height = static_cast<int>(dots * stretch + 0.5);
    int at = -1;
    const std::uint8_t* last = nullptr;
    return write_png(
        path, format,
        [&](int y) {
            const int from = std::min(static_cast<int>(y / stretch), dots - 1);
            while (at < from)
                last = rows(++at);
            return last;
        },
        palette);
}

}  // namespace

FontChoice choose_font(const art::Picture& p, const PictureStyle& style)
{
    FontChoice c;
    const PaintFont f = paint_font(p, style);
    c.width = f.width;
    c.height = f.height;
    if (style.font_chosen) {
        c.name = style.font == glyphs::Font::vga8 ? "IBM VGA 8x16" : "IBM VGA 9x16";
        c.name += " (--font)";
        return c;
    }
    if (p.font) {
        c.name = "the file's own, 8x" + std::to_string(f.height) + ", " + std::to_string(f.glyphs) +
                 " characters";
        return c;
    }
    RomChoice rom{};
    if (!rom_font(p, rom))
        c.note = "SAUCE names the font " + printable::quoted(printable::content(p.font_name)) +
                 ", which fonts-pc does not have: drawn in IBM VGA";
    c.name = rom.name;
    return c;
}

std::string write_art_png(const std::string& path, const art::Picture& p, const PictureStyle& style,
                          bool first_screen_only)
{
    const int columns = first_screen_only ? std::min(p.width, pc::screen_cols) : p.width;
    const int lines = first_screen_only ? pc::screen_rows : p.height;
    ArtPainter painter(p, style, columns, lines);
    PngFormat format;
    format.width = painter.width();
    format.height = painter.height();
    format.rgb = painter.rgb();
    const FontChoice f = choose_font(p, style);
    return write_stretched(
        path, format, [&](int y) { return painter.row(y); }, p.palette,
        style.aspect ? crt_stretch(f.width, f.height) : 1.0);
}

// ---- one FILE, read either way ----------------------------------------------------

std::string read_file(const Reading& how, const char* name, Read& r)
{
    const bool from_stdin = std::strcmp(name, "-") == 0;
    std::string bytes, why;
    if (!read_input(name, from_stdin, how.options.max_bytes, bytes, why))
        return why;
    r.empty = bytes.empty();
    if (how.dos) {
        art::DosPicture d = art::read_dos_screen(bytes, name, true);
        r.picture = std::move(d.picture);
        r.maxy = d.maxy;
    } else {
        r.picture = art::read(bytes, name, how.options);
        r.maxy = -1;
    }
    return {};
}

namespace {

Word word_at(const art::Picture& p, int line, int column)
{
    const art::Cell& c = p.at(column, line);
    return Word{c.attr, c.ch};
}

}  // namespace

void dump_cells(const Read& r, std::string& out)
{
    if (r.maxy < 0) {
        dump_art_cells(r.picture, out);
        return;
    }
    dump_cells_of(
        r.maxy, [&](int line, int column) { return word_at(r.picture, line, column); }, out);
}

void print_read(const Read& r, pc::term::ColorMode mode, bool utf8, std::string& out)
{
    if (r.maxy < 0) {
        print_art(r.picture, mode, utf8, out);
        return;
    }
    print_picture_of(
        r.maxy, [&](int line, int column) { return word_at(r.picture, line, column); }, out, mode,
        utf8);
}

std::string write_read_png(const std::string& path, const Read& r, const PictureStyle& style,
                           bool first_screen_only)
{
    if (r.maxy < 0)
        return write_art_png(path, r.picture, style, first_screen_only);
    CellPainter painter(style, viewer::columns, picture_lines(r.maxy, first_screen_only),
                        [&](int line, int column) { return word_at(r.picture, line, column); });
    PngFormat format;
    format.width = painter.width();
    format.height = painter.height();
    const int width = glyphs::font(style.font).width;
    return write_stretched(
        path, format, [&](int y) { return painter.row(y); }, pc::pc_palette,
        style.aspect ? crt_stretch(width, glyphs::glyph_height) : 1.0);
}

std::string describe_file(const Reading& how, const char* name, ReadingInfo& info,
                          sauce::Result& record, bool& has_record)
{
    const bool from_stdin = std::strcmp(name, "-") == 0;
    struct stat st {};
    has_record = from_stdin && (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode));
    std::string bytes, why;
    if (!read_input(name, from_stdin, how.options.max_bytes, bytes, why))
        return why;
    if (has_record) {
        // A stream's record is at its end: past the load limit that is not
        // read, and waiting for it might never end.
        if (bytes.size() > how.options.max_bytes)
            return "more than " + std::to_string(how.options.max_bytes >> 20) +
                   " MiB: its end, where a SAUCE record stands, is not read";
        record = sauce::parse(bytes, bytes.size());
    }
    Read r;
    if (how.dos) {
        art::DosPicture d = art::read_dos_screen(bytes, name);
        r.picture = std::move(d.picture);
        r.maxy = d.maxy;
    } else {
        r.picture = art::read(bytes, name, how.options);
    }
    const art::Picture& p = r.picture;
    info.format = art::format_name(p.format);
    info.width = p.width;
    info.height = p.height;
    info.ice = p.ice;
    info.notes = p.notes;
    if (how.dos) {
        info.font = "IBM VGA 9x16";
    } else {
        const FontChoice f = choose_font(p, PictureStyle{});
        info.font = f.name;
        if (!f.note.empty())
            info.notes.push_back(f.note);
    }
    return {};
}

}  // namespace pakcat
