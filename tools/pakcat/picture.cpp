/*
 * Turns a text screen into rows of palette indexes and runs the job of writing one picture per
 * FILE. A painter pulls cells from its source one text line at a time, keeps that line's dots in a
 * band, and serves pixel rows from it until a row of another line is wanted. The run over the
 * FILEs does no drawing itself: it picks targets, calls load and then write, and turns failures
 * into reports and a status.
 */
#include "tools/pakcat/picture.h"

#include <sys/stat.h>

#include <cstring>
#include <set>

#include "tools/pakcat/outputs.h"
#include "tools/pakcat/png.h"

namespace pakcat {

// The initialisers lean on the members' declaration order: the widths need font_, and scaled_
// needs width_. At scale 1 scaled_ stays empty, because row() then hands out the band itself.
CellPainter::CellPainter(const PictureStyle& style, int columns, int lines, CellSource cells)
    : font_(glyphs::font(style.font)),
      style_(style),
      columns_(columns),
      width_(columns * font_.width * style.scale),
      height_(lines * glyphs::glyph_height * style.scale),
      cells_(std::move(cells)),
      band_(static_cast<std::size_t>(columns * font_.width) * glyphs::glyph_height),
      scaled_(style.scale > 1 ? static_cast<std::size_t>(width_) : 0)
{}

void CellPainter::paint_line(int line)
{
    const int w = font_.width;
    const std::size_t stride = static_cast<std::size_t>(columns_) * w;
    for (int x = 0; x < columns_; ++x) {
        const Word cell = cells_(line, x);
        // Bit 7 blinks the glyph; the background has the colours 0-7 only.
        const std::uint8_t bg = (cell.col >> 4) & 7;
        // With col 0x9E the background is 1 and the glyph 14; in the hidden phase both become 1,
        // so flip is 0 and the cell is plain background.
        const bool hidden = (cell.col & 0x80) != 0 && !style_.blink_lit;
        const std::uint8_t fg = hidden ? bg : cell.col & 15;
        const std::uint64_t back = bg * glyphs::every_byte;
        // XOR with flip turns background into foreground where the mask is set: for 14 on 1, flip
        // is 15 and 1 ^ 15 = 14.
        const std::uint64_t flip = static_cast<std::uint8_t>(fg ^ bg) * glyphs::every_byte;
        const std::uint16_t* rows = font_.rows[cell.ch];
        std::uint8_t* out = &band_[static_cast<std::size_t>(x) * w];
        for (int y = 0; y < glyphs::glyph_height; ++y, out += stride) {
            const unsigned bits = rows[y];
            // The first eight dots; a ninth is the lowest bit.
            const std::uint64_t eight =
                back ^ (glyphs::dot_masks.of[(bits >> (w - 8)) & 0xFF] & flip);
            std::memcpy(out, &eight, 8);
            if (w == 9)
                out[8] = (bits & 1U) != 0 ? fg : bg;
        }
    }
    painted_ = line;
}

const std::uint8_t* CellPainter::row(int y)
{
    const int scale = style_.scale;
    const int band_height = glyphs::glyph_height * scale;
    const int line = y / band_height;
    if (line != painted_) {
        paint_line(line);
        // The new line may be asked for the same glyph row, which would otherwise return the old
        // line's dots.
        scaled_row_ = -1;
    }
    const int glyph_row = (y % band_height) / scale;
    const std::uint8_t* dots = &band_[static_cast<std::size_t>(glyph_row) * columns_ * font_.width];
    if (scale == 1)
        return dots;
    if (glyph_row != scaled_row_) {
        std::uint8_t* p = scaled_.data();
        for (int x = 0; x < columns_ * font_.width; ++x, p += scale)
            std::memset(p, dots[x], static_cast<std::size_t>(scale));
        scaled_row_ = glyph_row;
    }
    return scaled_.data();
}

CellSource cells_of(const art::Picture& p)
{
    // The picture must outlive the returned source.
    return [&p](int line, int x) {
        const art::Cell& c = p.at(x, line);
        return Word{c.attr, c.ch};
    };
}

bool names_folder(const std::string& out)
{
    struct stat st {};
    return (!out.empty() && out.back() == '/') ||
           (::stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

int run_png(const PngRun& run, const std::vector<const char*>& files,
            const std::function<std::string(const char*)>& load,
            const std::function<std::string(const std::string&)>& write,
            const std::function<void(std::string_view, std::string_view)>& report)
{
    const bool folder = names_folder(run.out);
    int status = 0;
    // Two FILEs of the same name from different folders would make the same
    // picture file; the second must not silently replace the first.
    std::set<std::string> written;
    for (const char* name : files) {
        const std::string_view n = name;
        const std::string target = png_target(run, folder, n);
        if (target.empty()) {
            report("standard input", "has no name to give its picture in " + run.out);
            status = 1;
            continue;
        }
        if (const std::string why = load(name); !why.empty()) {
            report(n == "-" ? "standard input" : n, why);
            status = 1;
            continue;
        }
        // Claimed only after a successful load, so an unreadable FILE does not block a later one
        // with the same target.
        if (!written.insert(target).second) {
            report(target, "already written from another FILE of the same name");
            status = 1;
            continue;
        }
        const std::string why = write(target);
        if (!why.empty()) {
            report(target == "-" ? "standard output" : target, why);
            status = 1;
        }
    }
    return status;
}

}  // namespace pakcat
