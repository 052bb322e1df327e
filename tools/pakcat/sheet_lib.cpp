/*
 * Lays screens out as tiles in one RGB buffer and feeds its rows to the PNG writer. The menu's
 * frame is tile 0 and the pieces follow in label order, each loaded just before it is drawn and
 * dropped afterwards. Both reach draw_tile through a cell source, so they are scaled alike.
 * make_sheet fixes the sheet's size first, and draw_tile and draw_text rely on that geometry to
 * stay within the buffer.
 */
#include "tools/pakcat/sheet.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "art/dos.h"
#include "pc/headless.h"
#include "services/services.h"
#include "tools/pakcat/input.h"
#include "tools/pakcat/picture.h"
#include "tools/pakcat/png.h"
#include "viewer/PAKSHOW.h"

namespace pakcat {

namespace {

constexpr int grid_columns = 4;
constexpr int gap = 8;  // around tiles, in sheet pixels
// The 4 spare rows are 2 above the label, where make_sheet starts it, and 2 below.
constexpr int label_height = glyphs::glyph_height + 4;
constexpr std::uint8_t backdrop[3] = {0x22, 0x22, 0x22};
constexpr std::uint8_t label_ink[3] = {0xAA, 0xAA, 0xAA};

// Text in the VGA font at full size: labels stay readable however far the
// tiles are reduced. Cut to what fits in width.
void draw_text(Sheet& s, const glyphs::GlyphFont& f, std::string_view text, int centre_x, int top,
               int width)
{
    // With 9-pixel glyphs a width of 360 holds 40 characters; a width below one glyph gives 0 and
    // nothing is drawn.
    const auto fits = static_cast<std::size_t>(std::max(0, width / f.width));
    text = text.substr(0, std::min(text.size(), fits));
    // Because the text was cut first, it cannot reach outside the width centred here.
    const int left = centre_x - static_cast<int>(text.size()) * f.width / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<std::uint8_t>(text[i]);
        for (int y = 0; y < glyphs::glyph_height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (f.dot(ch, x, y))
                    std::memcpy(s.at(left + static_cast<int>(i) * f.width + x, top + y), label_ink,
                                3);
    }
}

// One 80x25 screen into the sheet at (left, top), each reduce x reduce block
// of pixels averaged into one; blocks at the right and bottom edges that
// are cut short average what they hold.
void draw_tile(Sheet& s, const pakcat::PictureStyle& style, int reduce,
               const pakcat::CellSource& cells, int left, int top)
{
    pakcat::CellPainter painter(style, viewer::columns, viewer::page_rows, cells);
    // Rounded up so that a cut-short block still gets a pixel: 720 over 7 gives 103. make_sheet's
    // tile_w must round the same way.
    const int w = (painter.width() + reduce - 1) / reduce;
    // Holds one row of blocks at a time and is cleared for the next.
    std::vector<unsigned> sums(static_cast<std::size_t>(w) * 3);
    std::vector<unsigned> counts(static_cast<std::size_t>(w));
    for (int y0 = 0; y0 < painter.height(); y0 += reduce) {
        std::fill(sums.begin(), sums.end(), 0U);
        std::fill(counts.begin(), counts.end(), 0U);
        for (int y = y0; y < std::min(y0 + reduce, painter.height()); ++y) {
            const std::uint8_t* row = painter.row(y);
            for (int x = 0; x < painter.width(); ++x) {
                const pc::Rgb c = pc::pc_palette[row[x]];
                const auto i = static_cast<std::size_t>(x / reduce);
                sums[3 * i] += c.r;
                sums[3 * i + 1] += c.g;
                sums[3 * i + 2] += c.b;
                ++counts[i];
            }
        }
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = s.at(left + x, top + y0 / reduce);
            // Never zero, since rounding w up leaves at least one source column in each block.
            const unsigned n = counts[static_cast<std::size_t>(x)];
            // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 12 / 4 = 3, not 2.
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(
                    (sums[static_cast<std::size_t>(3 * x + k)] + n / 2) / n);
        }
    }
}

}  // namespace

pc::Frame first_menu(const std::function<void()>& run)
{
    pc::Headless h;
    // Queued before run, which returns only when the menu has ended; a later key would come too
    // late.
    h.press(pc::keys::Esc);
    run();
    return h.frame(0);
}

Piece load_piece(const std::string& path)
{
    Piece piece;
    std::string bytes, why;
    if (read_input(path.c_str(), false, viewer::max_load_bytes, bytes, why)) {
        piece.picture = art::read_dos_screen(bytes, path, {.fresh_cursor = true}).picture;
        return piece;
    }
    // The read failed, so the reason is dropped and only existence decides: a path found on disk
    // or as a member is unreadable, otherwise missing.
    struct stat st {};
    piece.state = ::stat(path.c_str(), &st) == 0 || services::find_member(path.c_str())
                      ? Piece::State::unreadable
                      : Piece::State::missing;
    return piece;
}

Sheet make_sheet(const pc::Frame& menu, const std::vector<std::string>& labels,
                 const std::function<Piece(std::size_t)>& load, int reduce, glyphs::Font font)
{
    pakcat::PictureStyle style;
    style.font = font;
    const glyphs::GlyphFont& f = glyphs::font(font);
    const int tiles = 1 + static_cast<int>(labels.size());  // the menu, then every piece
    const int tile_w = (viewer::columns * f.width + reduce - 1) / reduce;
    const int tile_h = (viewer::page_rows * glyphs::glyph_height + reduce - 1) / reduce;
    // Rounded up: 27 pieces and the menu make 28 tiles, so 7 rows of 4.
    const int grid_rows = (tiles + grid_columns - 1) / grid_columns;
    Sheet s{
        gap + grid_columns * (tile_w + gap), gap + grid_rows * (tile_h + label_height + gap), {}};
    s.rgb.resize(static_cast<std::size_t>(s.width) * s.height * 3);
    // Pixels are packed with no row padding, so i % 3 is the colour channel throughout.
    for (std::size_t i = 0; i < s.rgb.size(); ++i)
        s.rgb[i] = backdrop[i % 3];

    for (int t = 0; t < tiles; ++t) {
        // With tiles 360 wide, tile 5 falls in column 1 of row 1, at left = 8 + 368 = 376.
        const int left = gap + (t % grid_columns) * (tile_w + gap);
        const int top = gap + (t / grid_columns) * (tile_h + label_height + gap);
        std::string label;
        // Stays in its default shown state for the menu. Declared before cells, it outlives a
        // source that may refer to its picture.
        Piece piece;
        pakcat::CellSource cells;
        if (t == 0) {
            label = "menu";
            cells = [&menu](int line, int x) {
                // The source is asked by line then column, while cell_at takes the column first.
                const pc::Cell& c = pc::cell_at(menu, x, line);
                return Word{c.attr, c.ch};
            };
        } else {
            label = labels[static_cast<std::size_t>(t - 1)];
            piece = load(static_cast<std::size_t>(t - 1));
            cells = cells_of(piece.picture);
        }
        if (piece.state == Piece::State::shown) {
            draw_tile(s, style, reduce, cells, left, top);
        } else {
            for (int y = 0; y < tile_h; ++y)
                std::memset(s.at(left, top + y), 0, static_cast<std::size_t>(tile_w) * 3);
            // The name ends and the reason starts at the tile's middle, so the two lines meet
            // there.
            draw_text(s, f, label, left + tile_w / 2, top + tile_h / 2 - glyphs::glyph_height,
                      tile_w);
            draw_text(s, f,
                      piece.state == Piece::State::missing ? "not in the pack" : "cannot be read",
                      left + tile_w / 2, top + tile_h / 2, tile_w);
        }
        draw_text(s, f, label, left + tile_w / 2, top + tile_h + 2, tile_w);
    }
    return s;
}

std::string write_sheet(const std::string& path, Sheet& sheet)
{
    pakcat::PngFormat format;
    format.width = sheet.width;
    format.height = sheet.height;
    format.rgb = true;
    format.level = 9;
    format.filter = true;
    // The buffer is not resized during the write, so each row pointer stays good as long as
    // write_png needs.
    return pakcat::write_png(path, format, [&](int y) { return sheet.at(0, y); });
}

}  // namespace pakcat
