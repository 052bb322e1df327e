// paksheet: the pack on one page, for its README. The menu as the program
// first shows it, with the list filled in, then the first screen of each of
// the 27 entries, each under its file name, drawn with the VGA glyphs and
// reduced by a whole factor with a box filter. Built with the pack's tables,
// like the program, so the menu is the one the program shows.
//
//   paksheet [--reduce=N] [--font=vga9|vga8] [--check] SHEET.png [PACKDIR]
//
// --check writes nothing: it decodes SHEET.png and says whether its pixels
// are the sheet the pack makes now (a committed sheet kept current).
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "glyphs/font.h"
#include "pc/headless.h"
#include "services/services.h"
#include "tools/pakcat/picture.h"
#include "tools/pakcat/png.h"
#include "viewer/PAKSHOW.h"

namespace {

constexpr int grid_columns = 4;
constexpr int tiles = 1 + ENTRIES;  // the menu, then every entry
constexpr int gap = 8;              // around tiles, in sheet pixels
constexpr int label_height = glyphs::glyph_height + 4;
constexpr std::uint8_t backdrop[3] = {0x22, 0x22, 0x22};
constexpr std::uint8_t label_ink[3] = {0xAA, 0xAA, 0xAA};

struct Options {
    int reduce = 2;
    glyphs::Font font = glyphs::Font::vga9;
    bool check = false;
    std::string sheet;
    std::string pack = ".";
};

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr,
                 "paksheet: %s\n"
                 "usage: paksheet [--reduce=N] [--font=vga9|vga8] [--check] SHEET.png [PACKDIR]\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    std::vector<std::string> args;
    for (int n = 1; n < argc; ++n) {
        const std::string_view a = argv[n];
        if (a.starts_with("--reduce=")) {
            const std::string_view v = a.substr(9);
            if (v.size() != 1 || v[0] < '1' || v[0] > '8')
                usage("--reduce takes a whole number from 1 to 8");
            o.reduce = v[0] - '0';
        } else if (a == "--font=vga9" || a == "--font=vga8") {
            o.font = a == "--font=vga9" ? glyphs::Font::vga9 : glyphs::Font::vga8;
        } else if (a == "--check") {
            o.check = true;
        } else if (a.starts_with("-")) {
            usage(("unknown option " + std::string(a)).c_str());
        } else {
            args.emplace_back(a);
        }
    }
    if (args.empty() || args.size() > 2)
        usage("name the sheet and, if not here, the pack's folder");
    o.sheet = args[0];
    if (args.size() == 2)
        o.pack = args[1];
    return o;
}

struct Sheet {
    int width, height;
    std::vector<std::uint8_t> rgb;

    std::uint8_t* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Text in the VGA font at full size: labels stay readable however far the
// tiles are reduced. Cut to what fits in width.
void draw_text(Sheet& s, const glyphs::GlyphFont& f, std::string_view text, int centre_x, int top,
               int width)
{
    const auto fits = static_cast<std::size_t>(std::max(0, width / f.width));
    text = text.substr(0, std::min(text.size(), fits));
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
    const int w = (painter.width() + reduce - 1) / reduce;
    std::vector<unsigned> sums(static_cast<std::size_t>(w) * 3);
    std::vector<unsigned> counts(static_cast<std::size_t>(w));
    for (int y0 = 0; y0 < painter.height(); y0 += reduce) {
        std::fill(sums.begin(), sums.end(), 0U);
        std::fill(counts.begin(), counts.end(), 0U);
        for (int y = y0; y < std::min(y0 + reduce, painter.height()); ++y) {
            const std::uint8_t* row = painter.row(y);
            for (int x = 0; x < painter.width(); ++x) {
                const pc::term::Rgb c = pc::term::pc_palette[row[x]];
                const auto i = static_cast<std::size_t>(x / reduce);
                sums[3 * i] += c.r;
                sums[3 * i + 1] += c.g;
                sums[3 * i + 2] += c.b;
                ++counts[i];
            }
        }
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = s.at(left + x, top + y0 / reduce);
            const unsigned n = counts[static_cast<std::size_t>(x)];
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(
                    (sums[static_cast<std::size_t>(3 * x + k)] + n / 2) / n);
        }
    }
}

// The menu as it first shows: the program started on the headless PC with
// an Esc waiting, so that it paints the menu, fills in the list and waits
// for its first key.
pc::Frame first_menu()
{
    pc::Headless h;
    h.press(pc::keys::Esc);
    PAKSHOW::main();
    return h.frame(0);
}

enum class Entry { shown, missing, unreadable };

// The entry's file loaded as VIEW loads it, from a start of its own: the
// cursor saved by an earlier piece would otherwise follow into the next.
Entry load_entry(const std::string& pack, int n)
{
    SAVEX = 0;
    SAVEY = 0;
    viewer::reset_state();
    const std::string path = pack + "/" + OPENNAME[n];
    services::FILE* stream = services::fopen(path.c_str(), OPENMODE[n]);
    if (stream == nullptr) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? Entry::unreadable : Entry::missing;
    }
    viewer::load(stream);
    services::fclose(stream);
    ANSI = nullptr;
    return Entry::shown;
}

Sheet make_sheet(const Options& o)
{
    pakcat::PictureStyle style;
    style.font = o.font;
    const glyphs::GlyphFont& f = glyphs::font(o.font);
    const int tile_w = (viewer::columns * f.width + o.reduce - 1) / o.reduce;
    const int tile_h = (viewer::page_rows * glyphs::glyph_height + o.reduce - 1) / o.reduce;
    const int grid_rows = (tiles + grid_columns - 1) / grid_columns;
    Sheet s{
        gap + grid_columns * (tile_w + gap), gap + grid_rows * (tile_h + label_height + gap), {}};
    s.rgb.resize(static_cast<std::size_t>(s.width) * s.height * 3);
    for (std::size_t i = 0; i < s.rgb.size(); ++i)
        s.rgb[i] = backdrop[i % 3];

    const pc::Frame menu = first_menu();
    for (int t = 0; t < tiles; ++t) {
        const int left = gap + (t % grid_columns) * (tile_w + gap);
        const int top = gap + (t / grid_columns) * (tile_h + label_height + gap);
        std::string label;
        Entry state = Entry::shown;
        pakcat::CellSource cells;
        if (t == 0) {
            label = "menu";
            cells = [&menu](int line, int x) {
                const pc::Cell& c = pc::cell_at(menu, x, line);
                return Word{c.attr, c.ch};
            };
        } else {
            label = OPENNAME[t - 1];
            state = load_entry(o.pack, t - 1);
            cells = pakcat::screen_cell;
        }
        if (state == Entry::shown) {
            draw_tile(s, style, o.reduce, cells, left, top);
        } else {
            for (int y = 0; y < tile_h; ++y)
                std::memset(s.at(left, top + y), 0, static_cast<std::size_t>(tile_w) * 3);
            draw_text(s, f, label, left + tile_w / 2, top + tile_h / 2 - glyphs::glyph_height,
                      tile_w);
            draw_text(s, f, state == Entry::missing ? "not in the pack" : "cannot be read",
                      left + tile_w / 2, top + tile_h / 2, tile_w);
        }
        draw_text(s, f, label, left + tile_w / 2, top + tile_h + 2, tile_w);
    }
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    Sheet sheet = make_sheet(o);

    // The committed sheet goes stale whenever the pack or the drawing
    // changes; whoever meets this needs the way to write it again.
    constexpr const char* rewrite =
        "paksheet: write it again (for the demo pack: cmake --build BUILD --target "
        "update_demo_sheet) and commit it\n";
    if (o.check) {
        pakcat::RgbImage committed;
        const std::string why = pakcat::read_png(o.sheet, committed);
        if (!why.empty()) {
            std::fprintf(stderr, "paksheet: %s: %s\n", o.sheet.c_str(), why.c_str());
            return 1;
        }
        if (committed.width != sheet.width || committed.height != sheet.height) {
            std::fprintf(stderr, "paksheet: %s is %dx%d, the pack makes %dx%d: out of date\n",
                         o.sheet.c_str(), committed.width, committed.height, sheet.width,
                         sheet.height);
            std::fputs(rewrite, stderr);
            return 1;
        }
        for (int y = 0; y < sheet.height; ++y)
            for (int x = 0; x < sheet.width; ++x)
                if (std::memcmp(committed.at(x, y), sheet.at(x, y), 3) != 0) {
                    std::fprintf(
                        stderr,
                        "paksheet: %s differs from the pack at pixel (%d, %d): out of date\n",
                        o.sheet.c_str(), x, y);
                    std::fputs(rewrite, stderr);
                    return 1;
                }
        return 0;
    }

    pakcat::PngFormat format;
    format.width = sheet.width;
    format.height = sheet.height;
    format.rgb = true;
    format.level = 9;
    format.filter = true;
    const std::string why =
        pakcat::write_png(o.sheet, format, [&](int y) { return sheet.at(0, y); });
    if (!why.empty()) {
        std::fprintf(stderr, "paksheet: %s: %s\n", o.sheet.c_str(), why.c_str());
        return 1;
    }
    return 0;
}
