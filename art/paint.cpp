/*
 * Turns a Picture's cells into rows of pixels, one text line at a time. The Painter's constructor
 * settles the font and the pixel format and sizes its buffers; row() then finds the text line a
 * pixel row falls in and has paint() redraw the band only when that line changes. The Painter
 * keeps a reference to the Picture, which must outlive it and stay unchanged while rows are read.
 */
#include "art/paint.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace art {

// One such cell is enough to make the whole picture three bytes a pixel.
bool any_rgb(const Picture& p)
{
    return std::any_of(p.cells.begin(), p.cells.end(), [](const Cell& c) { return c.rgb; });
}

bool rom_font(const Picture& p, RomChoice& out)
{
    std::string name = p.font_name;
    // The length test keeps a name that is only " 437" from becoming empty and so passing for the
    // VGA's.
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
        // out is filled even on failure, so paint_font can ignore the result.
        out = {glyphs::Font::vga9, 9, "IBM VGA 9x16"};
        return false;
    }
    return true;
}

namespace {

// The VGA's ninth column: blank but for the line-drawing codes C0h-DFh,
// which repeat their eighth.
std::uint16_t ninth(int code, std::uint16_t eight_dots)
{
    const bool repeat = code >= 0xC0 && code <= 0xDF;
    // A row of FFh becomes 1FFh for code C4h but 1FEh for 41h.
    return static_cast<std::uint16_t>(eight_dots << 1 | (repeat ? eight_dots & 1U : 0U));
}

}  // namespace

// A font chosen in style wins over an embedded one, and an embedded one over SAUCE's name.
PaintFont paint_font(const Picture& p, const PaintStyle& style)
{
    PaintFont f;
    if (p.font && !style.font_chosen) {
        // An embedded font is eight dots wide, as XBin and the editors have it.
        f.width = 8;
        f.height = p.font->height;
        f.glyphs = p.font->glyphs;
        f.rows.assign(p.font->rows.begin(), p.font->rows.end());
        // Pads a short font with blank rows, so that paint() can index every glyph without a
        // check.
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

// The members are initialised in the order the class declares them: dots_ needs font_, and the
// buffers need dots_ and rgb_. With 80 columns of 9x16 cells the band takes 720 * 16 = 11,520
// bytes, or three times that in RGB.
Painter::Painter(const Picture& p, const PaintStyle& style, int columns, int lines)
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

const std::uint8_t* Painter::row(int y)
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
    // Only the width is stretched here; the height comes from successive y giving the same glyph
    // row.
    for (int x = 0; x < dots_; ++x)
        for (int k = 0; k < style_.scale; ++k, out += bytes)
            std::memcpy(out, dots + x * bytes, static_cast<std::size_t>(bytes));
    return scaled_.data();
}

void Painter::paint(int line)
{
    const int w = font_.width, h = font_.height;
    const int bytes = rgb_ ? 3 : 1;
    const std::size_t stride = static_cast<std::size_t>(dots_) * bytes;
    const bool wide = font_.glyphs == 512;
    for (int x = 0; x < columns_; ++x) {
        Cell c;  // past the picture: blank
        c.ch = 0;
        if (line < p_.height && x < p_.width)
            c = p_.at(x, line);
        const int bg = (c.attr >> 4) & (p_.ice ? 15 : 7);
        const bool hidden = !p_.ice && (c.attr & 0x80) != 0 && !style_.blink_lit;
        // Hiding a blinking glyph paints it in its own background, so the cell keeps its colour.
        const int fg = hidden ? bg : c.attr & 15;
        // With 512 characters, the foreground's bright picks the second 256.
        const int g = wide ? c.ch | (c.attr & 8) << 5 : c.ch;
        // In a 512-glyph font, character 41h with attribute 0Fh is glyph 141h; the same bit still
        // counts in the foreground colour.
        const std::uint16_t* rows = &font_.rows[static_cast<std::size_t>(g * h)];
        std::uint8_t* out = &band_[static_cast<std::size_t>(x * w) * bytes];
        if (!rgb_) {
            // Eight dots in one store: bg ^ (mask & (fg ^ bg)).
            const std::uint64_t back = static_cast<std::uint64_t>(bg) * glyphs::every_byte;
            // With bg 1 and fg 7 flip is 6 in each byte: a set mask gives 1 ^ 6 = 7, a clear one
            // leaves 1.
            const std::uint64_t flip = static_cast<std::uint64_t>(fg ^ bg) * glyphs::every_byte;
            for (int y = 0; y < h; ++y, out += stride) {
                const unsigned bits = rows[y];
                // The shift drops the ninth dot of a nine-dot row, which is stored on its own
                // below; widths under 8 would make it negative.
                const std::uint64_t eight =
                    back ^ (glyphs::dot_masks.of[(bits >> (w - 8)) & 0xFF] & flip);
                std::memcpy(out, &eight, 8);
                if (w == 9)
                    out[8] = static_cast<std::uint8_t>((bits & 1U) != 0 ? fg : bg);
            }
            continue;
        }
        // Cells without colours of their own go through the palette here, as all rows of this
        // picture are RGB.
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

}  // namespace art
