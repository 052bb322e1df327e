#include "tools/pakcat/artcat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "art/dos.h"
#include "art/paint.h"
#include "pc/terminal/render.h"
#include "printable/printable.h"
#include "tools/pakcat/png.h"

namespace pakcat {

// ---- cells ---------------------------------------------------------------------

namespace {

constexpr char hex[] = "0123456789ABCDEF";

void hex_byte(std::string& out, art::byte b)
{
    out += hex[b >> 4];
    out += hex[b & 15];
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
    const bool rgb = art::any_rgb(p);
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

// The picture's first `lines` lines for a terminal. In colour every line
// carries all its cells, because the picture's black is its own and not the
// terminal's background, and ends with the attributes reset, so that a
// newline at the bottom of the screen does not fill the next line with the
// last cell's background. Without colour, blanks at the end of a line carry
// nothing and are left off.
void print_lines(const art::Picture& p, int lines, pc::term::ColorMode mode, bool utf8,
                 std::string& out)
{
    using pc::term::ColorMode;
    const bool colour = mode != ColorMode::none;
    const bool own_colours = mode == ColorMode::truecolor || mode == ColorMode::c256;
    // Making a sequence costs far more than copying one, and a picture uses
    // few attributes many times over.
    std::array<std::string, 256> sgr;
    for (int y = 0; y < lines; ++y) {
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
                    out += pc::term::sgr_for(c.fg, c.bg, mode);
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

}  // namespace

void print_art(const art::Picture& p, pc::term::ColorMode mode, bool utf8, std::string& out)
{
    print_lines(p, p.height, mode, utf8, out);
}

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

namespace {

art::PaintStyle paint_style(const PictureStyle& style)
{
    art::PaintStyle s;
    s.font = style.font;
    s.font_chosen = style.font_chosen;
    s.blink_lit = style.blink_lit;
    s.scale = style.scale;
    return s;
}

}  // namespace

FontChoice choose_font(const art::Picture& p, const PictureStyle& style)
{
    FontChoice c;
    const art::PaintFont f = art::paint_font(p, paint_style(style));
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
    art::RomChoice rom{};
    if (!art::rom_font(p, rom))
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
    art::Painter painter(p, paint_style(style), columns, lines);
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

Read read_bytes(std::string_view bytes, const char* name, const Reading& how)
{
    Read r;
    r.empty = bytes.empty();
    if (how.dos) {
        art::DosPicture d = art::read_dos_screen(bytes, name, {.whole_screen = true});
        r.picture = std::move(d.picture);
        r.maxy = d.maxy;
    } else {
        r.picture = art::read(bytes, name, how.options);
    }
    return r;
}

std::string read_file(const Reading& how, const char* name, Read& r)
{
    const bool from_stdin = std::strcmp(name, "-") == 0;
    std::string bytes, why;
    if (!read_input(name, from_stdin, how.options.max_bytes, bytes, why))
        return why;
    r = read_bytes(bytes, name, how);
    return {};
}

namespace {

// "MAXY n", then every line of the virtual screen, also those past MAXY: 80
// cells each as attribute and character in upper-case hex, the order of a
// Word.
void dump_dos_cells(const art::Picture& screen, int maxy, std::string& out)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    out += "MAXY ";
    out += std::to_string(maxy);
    out += '\n';
    for (int line = 0; line < screen.height; ++line) {
        for (int column = 0; column < screen.width; ++column) {
            const art::Cell& c = screen.at(column, line);
            const char digits[4] = {hex[c.attr >> 4], hex[c.attr & 15], hex[c.ch >> 4],
                                    hex[c.ch & 15]};
            out.append(digits, 4);
        }
        out += '\n';
    }
}

}  // namespace

int picture_lines(int maxy, bool first_screen_only)
{
    return first_screen_only ? viewer::page_rows : art::scrolled_lines(maxy);
}

void dump_cells(const Read& r, std::string& out)
{
    if (r.maxy < 0)
        dump_art_cells(r.picture, out);
    else
        dump_dos_cells(r.picture, r.maxy, out);
}

void print_read(const Read& r, pc::term::ColorMode mode, bool utf8, std::string& out)
{
    if (r.maxy < 0)
        print_art(r.picture, mode, utf8, out);
    else  // lines 0 to MAXY, the part of the virtual screen the viewer scrolls through
        print_lines(r.picture, std::clamp(r.maxy + 1, 0, r.picture.height), mode, utf8, out);
}

std::string write_read_png(const std::string& path, const Read& r, const PictureStyle& style,
                           bool first_screen_only)
{
    if (r.maxy < 0)
        return write_art_png(path, r.picture, style, first_screen_only);
    CellPainter painter(style, viewer::columns, picture_lines(r.maxy, first_screen_only),
                        cells_of(r.picture));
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
