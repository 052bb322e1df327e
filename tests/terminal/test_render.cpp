// The renderer against a real terminal emulator: libvterm reads the bytes
// the renderer produced, and what its screen shows must be the frame.
#include <gtest/gtest.h>
#include <vterm.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "pc/backend.h"
#include "pc/terminal/render.h"

namespace {

using pc::Cell;
using pc::Frame;
using pc::term::color_name;
using pc::term::ColorMode;
using pc::term::Renderer;

// The PC palette as written down for the terminal backend, kept apart from
// the renderer's own table on purpose.
constexpr std::uint32_t pc_rgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// ANSI colour n (red first) is this PC colour (blue first).
constexpr int pc_of_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int no_colour = -99;  // shown, but not as any PC colour
constexpr int default_colour = -1;

// The emulator. With bce it is libvterm's own screen, which erases in the
// pen's background; without, libvterm's parser and cursor over a screen of
// our own that erases in the default colours whatever the pen, as tmux and
// screen do.
class Vt {
public:
    Vt(int cols, int rows, bool utf8 = true, bool bce = true) : cols_(cols), rows_(rows)
    {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, utf8 ? 1 : 0);
        if (bce) {
            screen_ = vterm_obtain_screen(vt_);
            vterm_screen_reset(screen_, 1);
            return;
        }
        state_ = vterm_obtain_state(vt_);
        static const VTermStateCallbacks callbacks = [] {
            VTermStateCallbacks cb{};
            cb.putglyph = [](VTermGlyphInfo* info, VTermPos pos, void* user) {
                auto* self = static_cast<Vt*>(user);
                if (pos.row < 0 || pos.row >= self->rows_ || pos.col < 0 || pos.col >= self->cols_)
                    return 1;
                VTermScreenCell& c = self->own(pos.col, pos.row);
                c = self->erased_;
                c.chars[0] = info->chars[0];
                VTermValue v;
                vterm_state_get_penattr(self->state_, VTERM_ATTR_BOLD, &v);
                c.attrs.bold = v.boolean ? 1 : 0;
                vterm_state_get_penattr(self->state_, VTERM_ATTR_REVERSE, &v);
                c.attrs.reverse = v.boolean ? 1 : 0;
                vterm_state_get_penattr(self->state_, VTERM_ATTR_BLINK, &v);
                c.attrs.blink = v.boolean ? 1 : 0;
                vterm_state_get_penattr(self->state_, VTERM_ATTR_FOREGROUND, &v);
                c.fg = v.color;
                vterm_state_get_penattr(self->state_, VTERM_ATTR_BACKGROUND, &v);
                c.bg = v.color;
                return 1;
            };
            cb.moverect = [](VTermRect dest, VTermRect src, void* user) {
                auto* self = static_cast<Vt*>(user);
                const std::vector<VTermScreenCell> before = self->own_;
                for (int r = 0; r < dest.end_row - dest.start_row; ++r)
                    for (int c = 0; c < dest.end_col - dest.start_col; ++c)
                        self->own(dest.start_col + c, dest.start_row + r) =
                            before[static_cast<std::size_t>((src.start_row + r) * self->cols_ +
                                                            src.start_col + c)];
                return 1;
            };
            cb.erase = [](VTermRect rect, int, void* user) {
                auto* self = static_cast<Vt*>(user);
                for (int r = rect.start_row; r < rect.end_row; ++r)
                    for (int c = rect.start_col; c < rect.end_col; ++c)
                        self->own(c, r) = self->erased_;
                return 1;
            };
            return cb;
        }();
        erased_ = VTermScreenCell{};
        erased_.width = 1;
        vterm_state_get_default_colors(state_, &erased_.fg, &erased_.bg);
        own_.assign(static_cast<std::size_t>(cols * rows), erased_);
        vterm_state_set_callbacks(state_, &callbacks, this);
        vterm_state_reset(state_, 1);
    }
    ~Vt() { vterm_free(vt_); }
    Vt(const Vt&) = delete;
    Vt& operator=(const Vt&) = delete;

    void feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

    VTermScreenCell cell(int col, int row) const
    {
        if (state_ != nullptr)
            return own_[static_cast<std::size_t>(row * cols_ + col)];
        VTermScreenCell c;
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        return c;
    }
    std::uint32_t ch(int col, int row) const
    {
        std::uint32_t c = cell(col, row).chars[0];
        return c == 0 ? U' ' : c;  // never written and erased cells read as 0
    }

    // The PC colour a terminal colour stands for in a mode, decoded with the
    // terminal's own idea of the palette.
    int decode(VTermColor c, bool foreground, bool bold, ColorMode mode) const
    {
        if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c))
            return default_colour;
        switch (mode) {
        case ColorMode::truecolor:
            if (!VTERM_COLOR_IS_RGB(&c))
                return no_colour;
            for (int i = 0; i < 16; ++i)
                if (pc_rgb[i] == (std::uint32_t(c.rgb.red) << 16 | c.rgb.green << 8 | c.rgb.blue))
                    return i;
            return no_colour;
        case ColorMode::c256: {
            // Only the fixed cube and grey entries: the first sixteen are
            // whatever the user's theme made them.
            // libvterm's own cube is not xterm's, so the index is read the
            // way xterm and its followers show it.
            if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx < 16)
                return no_colour;
            int n = c.indexed.idx, cr, cg, cb;
            if (n >= 232) {
                cr = cg = cb = 8 + 10 * (n - 232);
            } else {
                static constexpr int level[6] = {0, 95, 135, 175, 215, 255};
                cr = level[(n - 16) / 36], cg = level[(n - 16) / 6 % 6], cb = level[(n - 16) % 6];
            }
            for (int i = 0; i < 16; ++i) {
                int r = pc_rgb[i] >> 16, g = (pc_rgb[i] >> 8) & 0xFF, b = pc_rgb[i] & 0xFF;
                if (std::abs(r - cr) <= 12 && std::abs(g - cg) <= 12 && std::abs(b - cb) <= 12)
                    return i;
            }
            return no_colour;
        }
        case ColorMode::c16:
            if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 15)
                return no_colour;
            return pc_of_ansi[c.indexed.idx & 7] | (c.indexed.idx & 8);
        case ColorMode::c8:
            if (!VTERM_COLOR_IS_INDEXED(&c) || c.indexed.idx > 7)
                return no_colour;
            return pc_of_ansi[c.indexed.idx] | (foreground && bold ? 8 : 0);
        case ColorMode::none: return no_colour;
        }
        return no_colour;
    }

    int cols() const { return cols_; }
    int rows() const { return rows_; }

private:
    VTermScreenCell& own(int col, int row)
    {
        return own_[static_cast<std::size_t>(row * cols_ + col)];
    }

    int cols_, rows_;
    VTerm* vt_;
    VTermScreen* screen_ = nullptr;
    VTermState* state_ = nullptr;  // only without bce
    std::vector<VTermScreenCell> own_;
    VTermScreenCell erased_{};
};

bool blank_code(pc::byte ch) { return ch == 0x00 || ch == 0x20 || ch == 0xFF; }

// Does the emulator show this PC cell at (col, row)?
// With ice (the PC's blink bit off) bit 7 is the background's bright: eight
// colours show it as the dark one.
::testing::AssertionResult shows_cell(const Vt& vt, int col, int row, Cell want, bool phase,
                                      ColorMode mode, bool utf8, bool ice = false)
{
    VTermScreenCell got = vt.cell(col, row);
    bool hidden = !ice && (want.attr & 0x80) != 0 && !phase;
    bool blank = hidden || blank_code(want.ch);
    int fg = want.attr & 0x0F, bg = (want.attr >> 4) & (ice ? 0x0F : 0x07);
    if (ice && mode == ColorMode::c8)
        bg &= 7;
    char where[96];
    std::snprintf(where, sizeof where, "at %d,%d (char %02X attr %02X, %s, %s): ", col, row,
                  want.ch, want.attr, std::string(color_name(mode)).c_str(),
                  phase ? "shown" : "hidden");

    std::uint32_t want_ch = blank  ? U' '
                            : utf8 ? pc::term::cp437_to_unicode(want.ch)
                                   : pc::term::glyph_ascii(want.ch);
    if (vt.ch(col, row) != want_ch)
        return ::testing::AssertionFailure()
               << where << "glyph U+" << std::hex << vt.ch(col, row) << " for U+" << want_ch;
    if (got.attrs.blink)
        return ::testing::AssertionFailure() << where << "left to the terminal to blink";
    if (mode == ColorMode::none) {
        if (!blank && got.attrs.bold != (fg >= 8))
            return ::testing::AssertionFailure() << where << "bold wrong";
        if (got.attrs.reverse != (bg != 0))
            return ::testing::AssertionFailure() << where << "reverse wrong";
        return ::testing::AssertionSuccess();
    }
    int got_bg = vt.decode(got.bg, false, false, mode);
    if (got_bg != bg)
        return ::testing::AssertionFailure() << where << "background " << got_bg << " for " << bg;
    if (!blank) {
        int got_fg = vt.decode(got.fg, true, got.attrs.bold, mode);
        if (got_fg != fg)
            return ::testing::AssertionFailure()
                   << where << "foreground " << got_fg << " for " << fg;
    }
    return ::testing::AssertionSuccess();
}

// The whole emulator screen: the frame at the origin, blank around it.
::testing::AssertionResult shows(const Vt& vt, const Frame& f, bool phase, ColorMode mode,
                                 bool utf8 = true, int ox = 0, int oy = 0, bool ice = false)
{
    for (int row = 0; row < vt.rows(); ++row) {
        for (int col = 0; col < vt.cols(); ++col) {
            int x = col - ox, y = row - oy;
            if (x >= 0 && x < pc::screen_cols && y >= 0 && y < pc::screen_rows) {
                auto r =
                    shows_cell(vt, col, row, f[static_cast<std::size_t>(y * pc::screen_cols + x)],
                               phase, mode, utf8, ice);
                if (!r)
                    return r;
                continue;
            }
            VTermScreenCell c = vt.cell(col, row);
            if (vt.ch(col, row) != U' ' || !VTERM_COLOR_IS_DEFAULT_BG(&c.bg))
                return ::testing::AssertionFailure() << "outside the screen at " << col << ","
                                                     << row << " not the terminal's blank";
        }
    }
    return ::testing::AssertionSuccess();
}

Frame random_frame(std::mt19937& rng)
{
    Frame f;
    for (Cell& c : f)
        c = {static_cast<pc::byte>(rng()), static_cast<pc::byte>(rng())};
    return f;
}

// Art-like rows: runs of 4 to 12 cells of one colour, in blocks, shades and
// blanks, now and then blinking.
std::vector<Cell> art_picture(int lines, std::mt19937& rng)
{
    static constexpr pc::byte glyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0x20, 0xFE};
    std::vector<Cell> p(static_cast<std::size_t>(lines * pc::screen_cols));
    std::size_t i = 0;
    while (i < p.size()) {
        auto run = static_cast<std::size_t>(4 + rng() % 9);
        Cell c{glyphs[rng() % std::size(glyphs)],
               static_cast<pc::byte>(rng() % 128 | (rng() % 16 == 0 ? 0x80 : 0))};
        for (std::size_t j = 0; j < run && i < p.size(); ++j)
            p[i++] = c;
    }
    return p;
}

Frame window(const std::vector<Cell>& picture, int top)
{
    // A test that moves past its picture is wrong, and must say so rather
    // than show whatever lies beyond it.
    if (top < 0 ||
        static_cast<std::size_t>((top + pc::screen_rows) * pc::screen_cols) > picture.size())
        throw std::out_of_range("window at line " + std::to_string(top) + " of a picture of " +
                                std::to_string(picture.size() / pc::screen_cols) + " lines");
    Frame f;
    std::copy_n(picture.begin() + top * pc::screen_cols, pc::screen_cells, f.begin());
    return f;
}

std::string render(Renderer& r, const Frame& f, bool phase = true)
{
    std::string out;
    r.render(f, phase, out);
    return out;
}

constexpr ColorMode all_modes[] = {ColorMode::truecolor, ColorMode::c256, ColorMode::c16,
                                   ColorMode::c8, ColorMode::none};

// ---- frames on the emulator --------------------------------------------------

TEST(Render, RandomFramesAndTheirChangesInEveryMode)
{
    for (ColorMode mode : all_modes) {
        for (auto [utf8, bce] : {std::pair{true, false}, {false, false}, {true, true}}) {
            SCOPED_TRACE(std::string(color_name(mode)) + (utf8 ? " utf8" : " ascii") +
                         (bce ? " bce" : ""));
            std::mt19937 rng(static_cast<unsigned>(mode) * 7 + utf8);
            Vt vt(80, 25, utf8, bce);
            Renderer r(mode, utf8, {bce, true});
            Frame f = random_frame(rng);
            bool phase = true;
            vt.feed(render(r, f, phase));
            ASSERT_TRUE(shows(vt, f, phase, mode, utf8));
            // Changes of every size: single cells, short runs with gaps the
            // renderer may write over or move across, whole rows, blink.
            for (int step = 0; step < 60; ++step) {
                int changes = static_cast<int>(rng() % (step % 5 == 4 ? 400 : 12));
                for (int i = 0; i < changes; ++i) {
                    std::size_t at = rng() % pc::screen_cells;
                    std::size_t len = 1 + rng() % 6;
                    Cell c{static_cast<pc::byte>(rng()), static_cast<pc::byte>(rng())};
                    for (std::size_t j = at; j < at + len && j < f.size(); ++j)
                        f[j] = c;
                }
                if (step % 7 == 3)
                    phase = !phase;
                vt.feed(render(r, f, phase));
                ASSERT_TRUE(shows(vt, f, phase, mode, utf8)) << "step " << step;
            }
        }
    }
}

TEST(Render, EveryCharacterCodeIsItsGlyph)
{
    Frame f;
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = {static_cast<pc::byte>(i), static_cast<pc::byte>(0x07 + i / 256)};
    for (bool utf8 : {true, false}) {
        Vt vt(80, 25, utf8);
        Renderer r(ColorMode::c16, utf8);
        vt.feed(render(r, f));
        EXPECT_TRUE(shows(vt, f, true, ColorMode::c16, utf8)) << (utf8 ? "utf8" : "ascii");
    }
}

TEST(Render, ScrolledFramesScrollAndDrawOnlyTheNewRows)
{
    std::mt19937 rng(11);
    const std::vector<Cell> picture = art_picture(130, rng);
    struct Case {
        int shift;  // rows the picture moves up (negative: down)
        int term_cols, term_rows, ox, oy;
    };
    // clang-format off
    const Case cases[] = {
        {1, 80, 25, 0, 0}, {2, 80, 25, 0, 0}, {5, 80, 25, 0, 0}, {24, 80, 25, 0, 0},
        {-1, 80, 25, 0, 0}, {-3, 80, 25, 0, 0}, {-24, 80, 25, 0, 0},
        {1, 100, 31, 10, 3}, {-2, 100, 31, 10, 3}, {7, 80, 30, 0, 5}, {-7, 90, 25, 10, 0},
        {3, 1100, 1040, 1010, 1005},  // positions of four digits
    };
    // clang-format on
    for (ColorMode mode : {ColorMode::c256, ColorMode::truecolor, ColorMode::c8}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(color_name(mode)) + " shift " + std::to_string(c.shift) +
                         " in " + std::to_string(c.term_cols) + "x" + std::to_string(c.term_rows));
            Vt vt(c.term_cols, c.term_rows);
            Renderer r(mode, true);
            r.set_geometry(c.term_cols, c.term_rows, c.ox, c.oy);
            const int top = 50;
            Frame before = window(picture, top), after = window(picture, top + c.shift);
            vt.feed(render(r, before));
            std::string bytes = render(r, after);
            vt.feed(bytes);
            ASSERT_TRUE(shows(vt, after, true, mode, true, c.ox, c.oy));

            // The same frame reached by drawing only the rows that came in,
            // over a terminal that already shows all the others.
            int k = std::abs(c.shift);
            Frame others = after;
            int first = c.shift > 0 ? pc::screen_rows - k : 0;
            for (int i = first * pc::screen_cols; i < (first + k) * pc::screen_cols; ++i)
                others[static_cast<std::size_t>(i)] = {'?', 0x5A};
            Renderer base(mode, true);
            base.set_geometry(c.term_cols, c.term_rows, c.ox, c.oy);
            render(base, others);
            std::size_t new_rows = render(base, after).size();
            // Setting the scroll region, a cursor move and one IND or RI per
            // row, and the pen set again where the scroll reset it.
            EXPECT_LE(bytes.size(), new_rows + 2 * k + 48) << "new rows alone take " << new_rows;

            // Once more, with the scroll region already set.
            Frame again = window(picture, top + 2 * c.shift);
            vt.feed(render(r, again));
            ASSERT_TRUE(shows(vt, again, true, mode, true, c.ox, c.oy));
        }
    }
}

// Text-like rows: a few words or blocks, now and then two columns of them
// with a run of blanks between, then blanks to the end of the row in the
// background of the stretch of rows they are in (black or not); now and
// then a row of blanks only or one written to its last column.
std::vector<Cell> text_picture(int lines, std::mt19937& rng)
{
    std::vector<Cell> p(static_cast<std::size_t>(lines * pc::screen_cols));
    pc::byte bg = 0;
    for (int y = 0; y < lines; ++y) {
        if (rng() % 6 == 0)
            bg = static_cast<pc::byte>(rng() % 8);
        Cell* row = &p[static_cast<std::size_t>(y * pc::screen_cols)];
        const int end = rng() % 5 == 0   ? 0
                        : rng() % 7 == 0 ? pc::screen_cols
                                         : static_cast<int>(rng() % 60);
        const int gap = rng() % 3 == 0 ? static_cast<int>(rng() % 30) : end;
        const int gap_end = gap + 5 + static_cast<int>(rng() % 25);
        for (int x = 0; x < pc::screen_cols; ++x) {
            const pc::byte attr = static_cast<pc::byte>(bg << 4 | (x / 9 % 3 == 2 ? 0x0E : 0x07));
            if (x >= end || (x >= gap && x < gap_end))
                row[x] = {static_cast<pc::byte>(rng() % 9 == 0 ? 0x00 : ' '),
                          static_cast<pc::byte>(bg << 4 | rng() % 16)};
            else if (rng() % 6 == 0)
                row[x] = {' ', attr};
            else
                row[x] = {static_cast<pc::byte>(x % 11 == 0 ? 0xDB : 'a' + rng() % 26),
                          rng() % 13 == 0 ? static_cast<pc::byte>(rng() % 128) : attr};
        }
    }
    return p;
}

// Scrolled frames whose rows end in blanks, black and coloured, on
// terminals that erase in the pen's background and on ones that do not, and
// on terminals wider than the screen, where erasing to the end of a row
// would reach past it.
TEST(Render, ScrolledRowsEndingInBlanksWithAndWithoutBce)
{
    struct Geometry {
        int cols, rows, ox, oy;
    };
    const Geometry geometries[] = {
        {80, 25, 0, 0}, {100, 30, 10, 3}, {90, 25, 0, 0}, {80, 29, 0, 4}};
    const int moves[] = {1, 1, 1, 1, 1, 2, 1, 1, 3, -1, -1, -1, 5, -2, -1, 1, 1, 24, -7, 1};
    for (ColorMode mode : all_modes) {
        for (bool bce : {true, false}) {
            for (bool scroll_region : {true, false}) {
                for (const Geometry& g : geometries) {
                    if (!scroll_region && g.cols != 80)
                        continue;
                    SCOPED_TRACE(std::string(color_name(mode)) + (bce ? " bce" : " no bce") +
                                 (scroll_region ? "" : " no csr") + " in " +
                                 std::to_string(g.cols) + "x" + std::to_string(g.rows));
                    std::mt19937 rng(static_cast<unsigned>(mode) * 31 + bce * 2 + g.cols);
                    // The moves below climb to line 139; the window needs 25 more.
                    const std::vector<Cell> picture = text_picture(200, rng);
                    Vt vt(g.cols, g.rows, true, bce);
                    Renderer r(mode, true, {bce, scroll_region});
                    r.set_geometry(g.cols, g.rows, g.ox, g.oy);
                    int top = 40;
                    for (int step = 0; step < 60; ++step) {
                        top += moves[step % std::size(moves)];
                        Frame f = window(picture, top);
                        // Now and then a few cells change besides.
                        if (step % 4 == 3)
                            for (int i = 0; i < 6; ++i)
                                f[rng() % f.size()] = {
                                    static_cast<pc::byte>(rng() % 3 == 0 ? ' ' : rng()),
                                    static_cast<pc::byte>(rng())};
                        vt.feed(render(r, f));
                        ASSERT_TRUE(shows(vt, f, true, mode, true, g.ox, g.oy))
                            << "step " << step << " line " << top;
                    }
                }
            }
        }
    }
}

// The bytes of one scroll by a row of text: what comes in after the text
// is left to the erase where the terminal erases in the pen's background
// (bce) and our screen reaches its right edge; on a wider terminal the rows
// are erased in its own colours and the blanks go by ECH, never by EL, which
// would reach past our 80 columns; without bce the blanks are written.
TEST(Render, ScrolledTextRowSendsOnlyWhatTheErasedRowLacks)
{
    const std::string spaces(75, ' ');
    struct Case {
        int bg;
        bool bce;
        int width;
        std::string bytes;
    };
    // clang-format off
    const Case cases[] = {
        {0, true, 80, "\x1b" "D\rHello"},
        {1, true, 80, "\x1b" "D\rHello"},
        {0, true, 100, "\x1b[49m\x1b" "D\r\x1b[40mHello\x1b[75X"},
        {1, true, 100, "\x1b[49m\x1b" "D\r\x1b[44mHello\x1b[75X"},
        {0, false, 80, "\x1b" "D\rHello" + spaces},
        {1, false, 80, "\x1b" "D\rHello" + spaces},
        {1, false, 100, "\x1b[49m\x1b" "D\r\x1b[44mHello" + spaces},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE("background " + std::to_string(c.bg) + (c.bce ? " bce" : " no bce") + " in " +
                     std::to_string(c.width) + " columns");
        const auto row = [&](Frame& f, int r, const std::string& text) {
            for (int x = 0; x < pc::screen_cols; ++x) {
                const auto ch =
                    static_cast<pc::byte>(x < static_cast<int>(text.size()) ? text[x] : ' ');
                f[static_cast<std::size_t>(r * pc::screen_cols + x)] = {
                    ch, static_cast<pc::byte>(c.bg << 4 | 7)};
            }
        };
        Frame before, after;
        for (int r = 0; r < pc::screen_rows; ++r)
            row(before, r, "line " + std::to_string(r));
        for (int r = 0; r + 1 < pc::screen_rows; ++r)
            row(after, r, "line " + std::to_string(r + 1));
        row(after, pc::screen_rows - 1, "Hello");
        Vt vt(c.width, 25, true, c.bce);
        Renderer r(ColorMode::c16, true, {c.bce, true});
        r.set_geometry(c.width, 25, 0, 0);
        vt.feed(render(r, before));
        const std::string bytes = render(r, after);
        EXPECT_EQ(bytes, c.bytes);
        vt.feed(bytes);
        EXPECT_TRUE(shows(vt, after, true, ColorMode::c16));
    }
}

// The emulator without bce catches a renderer that counts on it.
TEST(Render, ErasingInThePensBackgroundShowsWrongWithoutBce)
{
    Frame before, after;
    before.fill({' ', 0x17});
    after.fill({' ', 0x17});
    for (int x = 0; x < 10; ++x)
        before[24 * 80 + x] = after[23 * 80 + x] = {'t', 0x1F};
    Vt vt(80, 25, true, false);
    Renderer r(ColorMode::c256, true, {true, true});
    vt.feed(render(r, before));
    vt.feed(render(r, after));
    EXPECT_FALSE(shows(vt, after, true, ColorMode::c256));
}

TEST(Render, UnchangedFrameSendsNothing)
{
    std::mt19937 rng(3);
    for (ColorMode mode : all_modes) {
        SCOPED_TRACE(color_name(mode));
        Renderer r(mode, true);
        Frame f = random_frame(rng);
        for (Cell& c : f)
            c.attr &= 0x7F;
        ASSERT_FALSE(render(r, f).empty());
        EXPECT_EQ(render(r, f), "");
        // Nothing blinks, so the other blink phase looks the same.
        EXPECT_EQ(render(r, f, false), "");
        // A blank's foreground cannot be seen.
        Frame g = f;
        g[100] = {' ', 0x1E};
        f[100] = {0x00, 0x12};
        render(r, f);
        EXPECT_EQ(render(r, g), "");
        r.invalidate();
        EXPECT_FALSE(render(r, f).empty());
    }
}

TEST(Render, BlinkingCellsShowOnlyTheirBackgroundInTheHiddenPhase)
{
    Frame f;
    f.fill({' ', 0x07});
    // Blinking glyphs over several backgrounds, one blinking blank, and a
    // steady neighbour that must not change with the phase.
    f[0] = {'A', 0x8F};
    f[1] = {0xDB, 0xCE};
    f[2] = {0x03, 0xF4};
    f[3] = {' ', 0x9F};
    f[4] = {'B', 0x4F};
    f[80 * 24 + 79] = {'Z', 0xA0};
    for (ColorMode mode : all_modes) {
        SCOPED_TRACE(color_name(mode));
        Vt vt(80, 25);
        Renderer r(mode, true);
        for (bool phase : {true, false, true, false}) {
            vt.feed(render(r, f, phase));
            ASSERT_TRUE(shows(vt, f, phase, mode));
        }
    }
}

TEST(Render, WithBlinkOffBitSevenIsABrightBackgroundInEveryMode)
{
    for (ColorMode mode : all_modes) {
        for (bool bce : {false, true}) {
            SCOPED_TRACE(std::string(color_name(mode)) + (bce ? " bce" : ""));
            std::mt19937 rng(static_cast<unsigned>(mode) + 40);
            Vt vt(80, 25, true, bce);
            Renderer r(mode, true, {bce, true});
            r.set_display(false, pc::pc_palette);
            // Art-like rows scrolled, so that blanks of the bright
            // backgrounds are erased and scrolled in as well as written.
            const std::vector<Cell> picture = art_picture(60, rng);
            for (int top = 0; top <= 35; top += 5) {
                const Frame f = window(picture, top);
                // The phase changes nothing: nothing blinks.
                for (bool phase : {true, false}) {
                    vt.feed(render(r, f, phase));
                    ASSERT_TRUE(shows(vt, f, phase, mode, true, 0, 0, true)) << "line " << top;
                }
            }
            // Blink on again: the same cells blink over the dark backgrounds.
            const Frame f = window(picture, 35);
            r.set_display(true, pc::pc_palette);
            vt.feed(render(r, f, false));
            ASSERT_TRUE(shows(vt, f, false, mode));
        }
    }
    // Sixteen colours name the bright backgrounds 100-107.
    Renderer r(ColorMode::c16, true);
    r.set_display(false, pc::pc_palette);
    Frame f;
    f.fill({'X', 0xF1});
    EXPECT_NE(render(r, f).find("107"), std::string::npos);
}

TEST(Render, APaletteShowsItsOwnColoursOrTheNearestOfTheSixteen)
{
    // The PC's sixteen in reverse order: the nearest of each is itself.
    std::array<pc::Rgb, 16> reversed;
    for (int i = 0; i < 16; ++i)
        reversed[static_cast<std::size_t>(i)] = pc::pc_palette[static_cast<std::size_t>(15 - i)];
    Frame f;
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = {static_cast<pc::byte>('A' + i % 26), static_cast<pc::byte>(i % 128)};
    for (ColorMode mode : {ColorMode::truecolor, ColorMode::c256, ColorMode::c16}) {
        SCOPED_TRACE(color_name(mode));
        Vt vt(80, 25);
        Renderer r(mode, true);
        vt.feed(render(r, f));
        r.set_display(true, reversed);
        // The same frame in other colours is drawn again: colour n shows as
        // the PC's 15 - n, so backgrounds 0-7 show as the bright 15-8 (read
        // here as bit 7 with blink off).
        vt.feed(render(r, f));
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 80; ++x) {
                const Cell c = f[static_cast<std::size_t>(y * 80 + x)];
                const auto seen =
                    static_cast<pc::byte>((15 - (c.attr & 15)) | (15 - (c.attr >> 4)) << 4);
                ASSERT_TRUE(shows_cell(vt, x, y, {c.ch, seen}, true, mode, true, true));
            }
    }
    // Any colour in truecolor as it is.
    Renderer r(ColorMode::truecolor, true);
    std::array<pc::Rgb, 16> own = pc::pc_palette;
    own[1] = {0x12, 0x34, 0x56};
    r.set_display(true, own);
    Frame g;
    g.fill({'Q', 0x10});
    EXPECT_NE(render(r, g).find("48;2;18;52;86"), std::string::npos);
}

// ---- cells with colours of their own ------------------------------------------

// The nearest of the PC's sixteen and the nearest fixed 256-colour entry,
// searched here the long way, apart from the renderer's own.
int nearest_of_sixteen(pc::Rgb c)
{
    int best = 0, best_d = -1;
    for (int i = 0; i < 16; ++i) {
        const int dr = c.r - static_cast<int>(pc_rgb[i] >> 16),
                  dg = c.g - static_cast<int>(pc_rgb[i] >> 8 & 0xFF),
                  db = c.b - static_cast<int>(pc_rgb[i] & 0xFF);
        const int d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d)
            best = i, best_d = d;
    }
    return best;
}

int nearest_fixed_entry(pc::Rgb c)
{
    static constexpr int level[6] = {0, 95, 135, 175, 215, 255};
    int best = 16, best_d = -1;
    for (int n = 16; n < 256; ++n) {
        const int e[3] = {n >= 232 ? 8 + 10 * (n - 232) : level[(n - 16) / 36],
                          n >= 232 ? 8 + 10 * (n - 232) : level[(n - 16) / 6 % 6],
                          n >= 232 ? 8 + 10 * (n - 232) : level[(n - 16) % 6]};
        const int d =
            (c.r - e[0]) * (c.r - e[0]) + (c.g - e[1]) * (c.g - e[1]) + (c.b - e[2]) * (c.b - e[2]);
        if (best_d < 0 || d < best_d)
            best = n, best_d = d;
    }
    return best;
}

// Does the emulator show a terminal colour that stands for this colour of a
// cell's own in the mode: itself in truecolor, the nearest fixed entry in 256
// colours, the nearest of the PC's sixteen below (dark, with bold for a
// bright foreground, in eight colours).
bool shows_own_colour(VTermColor got, bool bold, pc::Rgb want, bool foreground, ColorMode mode)
{
    if (VTERM_COLOR_IS_DEFAULT_FG(&got) || VTERM_COLOR_IS_DEFAULT_BG(&got))
        return false;
    const int pc = nearest_of_sixteen(want);
    switch (mode) {
    case ColorMode::truecolor:
        return VTERM_COLOR_IS_RGB(&got) && got.rgb.red == want.r && got.rgb.green == want.g &&
               got.rgb.blue == want.b;
    case ColorMode::c256:
        return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == nearest_fixed_entry(want);
    case ColorMode::c16:
        return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == (pc & 8) + pc_of_ansi[pc & 7];
    case ColorMode::c8:
        return VTERM_COLOR_IS_INDEXED(&got) && got.indexed.idx == pc_of_ansi[pc & 7] &&
               (!foreground || bold == (pc >= 8));
    case ColorMode::none: return false;
    }
    return false;
}

// A cell with colours of its own, as the emulator shows it.
::testing::AssertionResult shows_own(const Vt& vt, int col, int row, Cell cell, pc::CellColours own,
                                     bool phase, bool blink, ColorMode mode)
{
    const VTermScreenCell got = vt.cell(col, row);
    const bool blank = (blink && (cell.attr & 0x80) != 0 && !phase) || blank_code(cell.ch);
    char where[120];
    std::snprintf(where, sizeof where,
                  "at %d,%d (char %02X attr %02X, %02X%02X%02X on %02X%02X%02X, %s): ", col, row,
                  cell.ch, cell.attr, own.fg.r, own.fg.g, own.fg.b, own.bg.r, own.bg.g, own.bg.b,
                  std::string(color_name(mode)).c_str());
    const std::uint32_t want_ch = blank ? U' ' : pc::term::cp437_to_unicode(cell.ch);
    if (vt.ch(col, row) != want_ch)
        return ::testing::AssertionFailure() << where << "glyph U+" << std::hex << vt.ch(col, row);
    if (got.attrs.blink)
        return ::testing::AssertionFailure() << where << "left to the terminal to blink";
    if (mode == ColorMode::none) {
        const int fg = nearest_of_sixteen(own.fg), bg = nearest_of_sixteen(own.bg);
        if ((!blank && got.attrs.bold != (fg >= 8)) || got.attrs.reverse != (bg != 0))
            return ::testing::AssertionFailure() << where << "bold or reverse wrong";
        return ::testing::AssertionSuccess();
    }
    if (!shows_own_colour(got.bg, false, own.bg, false, mode))
        return ::testing::AssertionFailure() << where << "background wrong";
    if (!blank && !shows_own_colour(got.fg, got.attrs.bold, own.fg, true, mode))
        return ::testing::AssertionFailure() << where << "foreground wrong";
    return ::testing::AssertionSuccess();
}

// Every cell of the frame: its own colours where it has them, else its
// attribute's.
::testing::AssertionResult shows_with_own(const Vt& vt, const Frame& f,
                                          const pc::CellColourFrame& own, bool phase, bool blink,
                                          ColorMode mode)
{
    for (int row = 0; row < pc::screen_rows; ++row)
        for (int col = 0; col < pc::screen_cols; ++col) {
            const auto i = static_cast<std::size_t>(row * pc::screen_cols + col);
            auto r = own[i].set ? shows_own(vt, col, row, f[i], own[i], phase, blink, mode)
                                : shows_cell(vt, col, row, f[i], phase, mode, true, !blink);
            if (!r)
                return r;
        }
    return ::testing::AssertionSuccess();
}

// A picture of art in 24-bit colours: runs of cells with colours of their
// own (gradients, and a few colours repeated, blank and not), now and then
// a run of cells in their attribute's colours only, and rows repeated, so
// that scrolls find them.
struct OwnPicture {
    std::vector<Cell> cells;
    std::vector<pc::CellColours> own;

    Frame frame(int top) const { return window(cells, top); }
    pc::CellColourFrame colours(int top) const
    {
        pc::CellColourFrame f;
        std::copy_n(own.begin() + top * pc::screen_cols, pc::screen_cells, f.begin());
        return f;
    }
};

OwnPicture own_picture(int lines, std::mt19937& rng)
{
    static constexpr pc::byte glyphs[] = {0xB0, 0xB1, 0xDB, 0xDC, 0xDF, 0x20, 0x00, 'a'};
    static constexpr pc::Rgb few[] = {{0x12, 0x34, 0x56}, {0xFE, 0x80, 0x01}, {0, 0, 0},
                                      {0xAA, 0x55, 0x00}, {0x08, 0x08, 0x09}, {0xFF, 0xFF, 0xFF}};
    const auto some = [&]() -> pc::Rgb {
        if (rng() % 3 == 0)
            return few[rng() % std::size(few)];
        return {static_cast<pc::byte>(rng()), static_cast<pc::byte>(rng()),
                static_cast<pc::byte>(rng())};
    };
    OwnPicture p;
    const auto n = static_cast<std::size_t>(lines * pc::screen_cols);
    p.cells.resize(n);
    p.own.resize(n);
    std::size_t i = 0;
    while (i < n) {
        if (i % pc::screen_cols == 0 && i >= pc::screen_cols && rng() % 5 == 0) {
            // A row again, as art repeats them.
            std::copy_n(p.cells.begin() + static_cast<std::ptrdiff_t>(i - pc::screen_cols),
                        pc::screen_cols, p.cells.begin() + static_cast<std::ptrdiff_t>(i));
            std::copy_n(p.own.begin() + static_cast<std::ptrdiff_t>(i - pc::screen_cols),
                        pc::screen_cols, p.own.begin() + static_cast<std::ptrdiff_t>(i));
            i += pc::screen_cols;
            continue;
        }
        const auto run = static_cast<std::size_t>(3 + rng() % 10);
        const Cell c{glyphs[rng() % std::size(glyphs)],
                     static_cast<pc::byte>(rng() % 128 | (rng() % 12 == 0 ? 0x80 : 0))};
        const bool own = rng() % 6 != 0;
        const pc::Rgb fg = some(), bg = some();
        const bool gradient = rng() % 3 == 0;
        for (std::size_t j = 0; j < run && i < n; ++j, ++i) {
            p.cells[i] = c;
            const auto step = static_cast<pc::byte>(gradient ? 9 * j : 0);
            p.own[i] = {{fg.r, static_cast<pc::byte>(fg.g + step), fg.b},
                        {static_cast<pc::byte>(bg.r + step), bg.g, bg.b},
                        own};
        }
    }
    return p;
}

// Colours of a cell's own in every mode, drawn in place and scrolled, on
// terminals with bce and without, blink on and off, in both phases.
TEST(Render, OwnColoursShowAsNearAsEachModeComes)
{
    std::mt19937 rng(26);
    // The moves climb to line 79; the window needs 25 more.
    const OwnPicture picture = own_picture(110, rng);
    const int moves[] = {1, 1, 1, 2, -1, -1, 5, 1, 1, -3, 1, 24, -7, 1, 1};
    for (ColorMode mode : all_modes) {
        for (bool bce : {true, false}) {
            for (bool blink : {true, false}) {
                SCOPED_TRACE(std::string(color_name(mode)) + (bce ? " bce" : " no bce") +
                             (blink ? " blink" : " blink off"));
                Vt vt(80, 25, true, bce);
                Renderer r(mode, true, {bce, true});
                r.set_display(blink, pc::pc_palette);
                int top = 20;
                for (std::size_t step = 0; step < 2 * std::size(moves); ++step) {
                    top += moves[step % std::size(moves)];
                    const Frame f = picture.frame(top);
                    const pc::CellColourFrame own = picture.colours(top);
                    const bool phase = step % 4 < 2;
                    std::string bytes;
                    r.render(f, &own, phase, bytes);
                    vt.feed(bytes);
                    ASSERT_TRUE(shows_with_own(vt, f, own, phase, blink, mode))
                        << "step " << step << " line " << top;
                }
            }
        }
    }
}

// The bytes of one cell in colours of its own, mode by mode, from a blank
// terminal: the SGR of each is the colour itself or its nearest.
TEST(Render, OwnColourBytesInEachMode)
{
    struct Case {
        ColorMode mode;
        std::string sgr;
    };
    // 123456 is nearest cube entry 23 and the PC's dark grey (8); F02010 is
    // cube entry 196 and the PC's red (4).
    const Case cases[] = {
        {ColorMode::truecolor, "\x1b[38;2;18;52;86;48;2;240;32;16mX"},
        {ColorMode::c256, "\x1b[38;5;23;48;5;196mX"},
        {ColorMode::c16, "\x1b[90;41mX"},
        {ColorMode::c8, "\x1b[30;41;1mX"},
        {ColorMode::none, "\x1b[1;7mX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(color_name(c.mode));
        Frame f;
        f.fill({' ', 0x00});
        f[0] = {'X', 0x07};
        pc::CellColourFrame own{};
        own[0] = {{0x12, 0x34, 0x56}, {0xF0, 0x20, 0x10}, true};
        Renderer r(c.mode, true, {false, true});
        std::string first;
        r.render(f, &own, true, first);
        EXPECT_NE(first.find(c.sgr), std::string::npos) << "in " << testing::PrintToString(first);
        // Its own colours changed: the cell is drawn again; back as they
        // were, again.
        own[0].bg = {0xF0, 0x20, 0x11};
        std::string again;
        r.render(f, &own, true, again);
        EXPECT_EQ(again.empty(), c.mode != ColorMode::truecolor)
            << "a colour the mode cannot tell apart sends nothing";
    }
}

// A blinking cell in colours of its own: in the hidden phase only its own
// background shows; with blink off bit 7 changes nothing of its colours.
TEST(Render, OwnColoursInABlinkingCell)
{
    Frame f;
    f.fill({' ', 0x07});
    f[0] = {'A', 0x8F};
    f[1] = {0xDB, 0xF4};
    f[2] = {'B', 0x0F};
    pc::CellColourFrame own{};
    own[0] = {{0x10, 0x20, 0x30}, {0x40, 0x50, 0x60}, true};
    own[1] = {{0xC0, 0xB0, 0xA0}, {0x90, 0x80, 0x70}, true};
    own[2] = {{0xC0, 0xB0, 0xA0}, {0x90, 0x80, 0x70}, true};
    for (ColorMode mode : all_modes) {
        for (bool blink : {true, false}) {
            SCOPED_TRACE(std::string(color_name(mode)) + (blink ? " blink" : " blink off"));
            Vt vt(80, 25);
            Renderer r(mode, true);
            r.set_display(blink, pc::pc_palette);
            for (bool phase : {true, false, true, false}) {
                std::string bytes;
                r.render(f, &own, phase, bytes);
                vt.feed(bytes);
                ASSERT_TRUE(shows_with_own(vt, f, own, phase, blink, mode));
            }
            // Blink off: no phase changes anything.
            if (!blink) {
                std::string bytes;
                r.render(f, &own, true, bytes);
                EXPECT_EQ(bytes, "");
            }
        }
    }
}

// Blanks in colours of their own compare by their background, as any blank.
TEST(Render, OwnColouredBlanksCompareByBackground)
{
    Frame f;
    f.fill({' ', 0x07});
    pc::CellColourFrame own{};
    for (auto& c : own)
        c = {{0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}, true};
    Renderer r(ColorMode::truecolor, true);
    std::string bytes;
    r.render(f, &own, true, bytes);
    for (auto& c : own)
        c.fg = {0x99, 0x88, 0x77};
    f[5] = {0x00, 0x1E};
    bytes.clear();
    r.render(f, &own, true, bytes);
    EXPECT_EQ(bytes, "");
}

// Frames without colours of their own send what they always did: no plane
// at all and a plane with no cell set give the same bytes, and in the modes
// that show the PC's sixteen at best, a cell whose own colours are its
// attribute's own PC colours is that cell.
TEST(Render, OwnColoursThatAreNoneOrThePalettesSendTheSameBytes)
{
    std::mt19937 rng(22);
    // The moves climb to line 91; the window needs 25 more.
    const std::vector<Cell> picture = art_picture(120, rng);
    const int moves[] = {1, 1, 2, -1, 1, 5, -3, 1, 24, -7, 1};
    for (ColorMode mode : all_modes) {
        for (bool bce : {true, false}) {
            SCOPED_TRACE(std::string(color_name(mode)) + (bce ? " bce" : " no bce"));
            Renderer plain(mode, true, {bce, true}), unset(mode, true, {bce, true}),
                same(mode, true, {bce, true});
            const bool sixteen_at_best =
                mode == ColorMode::c16 || mode == ColorMode::c8 || mode == ColorMode::none;
            int top = 10;
            for (std::size_t step = 0; step < 3 * std::size(moves); ++step) {
                top += moves[step % std::size(moves)];
                const Frame f = window(picture, top);
                const bool phase = step % 3 != 0;
                pc::CellColourFrame none{}, palettes{};
                for (std::size_t i = 0; i < f.size(); ++i)
                    palettes[i] = {pc::pc_palette[f[i].attr & 0x0F],
                                   pc::pc_palette[(f[i].attr >> 4) & 0x07], true};
                std::string a, b, c;
                plain.render(f, phase, a);
                unset.render(f, &none, phase, b);
                same.render(f, &palettes, phase, c);
                ASSERT_EQ(a, b) << "step " << step;
                if (sixteen_at_best) {
                    ASSERT_EQ(a, c) << "step " << step;
                }
            }
        }
    }
}

// A picture in colours of its own scrolls as any other: a scroll by a row
// sends about what the new row needs.
TEST(Render, OwnColouredPictureScrolls)
{
    std::mt19937 rng(7);
    const OwnPicture picture = own_picture(40, rng);
    for (ColorMode mode : {ColorMode::truecolor, ColorMode::c256}) {
        SCOPED_TRACE(color_name(mode));
        Renderer r(mode, true, {true, true});
        std::string first, scrolled;
        const pc::CellColourFrame before = picture.colours(5), after = picture.colours(6);
        r.render(picture.frame(5), &before, true, first);
        r.render(picture.frame(6), &after, true, scrolled);
        EXPECT_NE(scrolled.find("\x1b"
                                "D"),
                  std::string::npos);
        EXPECT_LT(scrolled.size() * 10, first.size());
    }
}

TEST(Render, OriginInALargerTerminal)
{
    std::mt19937 rng(5);
    const std::vector<Cell> picture = art_picture(60, rng);
    Vt vt(120, 40);
    // Whatever the terminal showed before is cleared.
    vt.feed("\x1b[44mjunk everywhere\x1b[30;100Hmore junk\x1b[m");
    Renderer r(ColorMode::c256, true);
    // Changes in place and scrolls both ways, then the screen moves (a
    // resize) and scrolls again in its new place.
    struct Step {
        int ox, oy, top;
    };
    // clang-format off
    const Step steps[] = {
        {20, 7, 10}, {20, 7, 10}, {20, 7, 11}, {20, 7, 14}, {20, 7, 13},
        {0, 0, 13}, {0, 0, 14}, {0, 0, 12}, {40, 15, 12}, {40, 15, 13},
    };
    // clang-format on
    int ox = -1, oy = -1;
    for (const Step& s : steps) {
        if (s.ox != ox || s.oy != oy)
            r.set_geometry(120, 40, ox = s.ox, oy = s.oy);
        Frame f = window(picture, s.top);
        for (int i = 0; i < 30; ++i)
            f[rng() % f.size()] = {static_cast<pc::byte>(rng()), static_cast<pc::byte>(rng())};
        vt.feed(render(r, f));
        ASSERT_TRUE(shows(vt, f, true, ColorMode::c256, true, ox, oy))
            << "at " << ox << "," << oy << " line " << s.top;
    }
}

TEST(Render, TooSmallTerminalGetsNothingUntilItFits)
{
    std::mt19937 rng(9);
    Frame f = random_frame(rng);
    Renderer r(ColorMode::c16, true);
    const std::array<int, 4> small[] = {
        {79, 25, 0, 0}, {80, 24, 0, 0}, {100, 30, 21, 0}, {100, 30, 0, 6}};
    for (auto [cols, rows, ox, oy] : small) {
        r.set_geometry(cols, rows, ox, oy);
        EXPECT_FALSE(r.fits());
        EXPECT_EQ(render(r, f), "") << cols << "x" << rows << " at " << ox << "," << oy;
    }
    Vt vt(80, 25);
    r.set_geometry(80, 25, 0, 0);
    EXPECT_TRUE(r.fits());
    vt.feed(render(r, f));
    EXPECT_TRUE(shows(vt, f, true, ColorMode::c16));
}

// A terminal smaller than the screen shows its top left part, cut, and the
// rows below that part (the I/O side's notice) are never touched, even as
// the picture scrolls.
TEST(Render, CutToASmallerTerminalLeavingTheRowsBelowAlone)
{
    std::mt19937 rng(11);
    const std::vector<Cell> picture = art_picture(60, rng);
    struct Size {
        int cols, rows, shown_cols, shown_rows;
    };
    // clang-format off
    const Size sizes[] = {{80, 24, 80, 24}, {80, 25, 80, 24}, {79, 25, 79, 24}, {60, 20, 60, 19}, {20, 5, 20, 4},
                          {100, 30, 80, 25}};
    // clang-format on
    const int tops[] = {0, 1, 2, 5, 4, 3, 3, 9, 30, 29, 35};
    for (const Size& z : sizes)
        for (bool bce : {false, true}) {
            SCOPED_TRACE(bce ? "bce" : "no bce");
            Vt vt(z.cols, z.rows, true, bce);
            Renderer r(ColorMode::c256, true, {bce, true});
            r.set_geometry(z.cols, z.rows, 0, 0, z.shown_cols, z.shown_rows);
            ASSERT_TRUE(r.fits());
            for (int top : tops) {
                Frame f = window(picture, top);
                for (int i = 0; i < 20; ++i)
                    f[rng() % f.size()] = {static_cast<pc::byte>(rng()),
                                           static_cast<pc::byte>(rng())};
                vt.feed(render(r, f));
                // What the I/O side keeps below, written after the first frame's
                // clear and never again.
                if (top == 0)
                    for (int row = z.shown_rows; row < z.rows; ++row)
                        vt.feed("\x1b[" + std::to_string(row + 1) + "HNOTICE");
                for (int row = 0; row < z.rows; ++row)
                    for (int col = 0; col < z.cols; ++col) {
                        if (row < z.shown_rows && col < z.shown_cols) {
                            ASSERT_TRUE(
                                shows_cell(vt, col, row,
                                           f[static_cast<std::size_t>(row * pc::screen_cols + col)],
                                           true, ColorMode::c256, true))
                                << z.cols << "x" << z.rows << " line " << top;
                        } else if (row >= z.shown_rows) {
                            const std::uint32_t want =
                                col < 6 ? static_cast<std::uint32_t>("NOTICE"[col]) : U' ';
                            ASSERT_EQ(vt.ch(col, row), want) << z.cols << "x" << z.rows << " line "
                                                             << top << " at " << col << "," << row;
                        }
                    }
            }
        }
}

TEST(Render, InvalidateRepaintsOverAnythingTheTerminalShows)
{
    std::mt19937 rng(13);
    Vt vt(80, 25);
    Renderer r(ColorMode::truecolor, true);
    Frame f = random_frame(rng);
    vt.feed(render(r, f));
    vt.feed("\x1b[H\x1b[1;5;41mA notice written over the screen\x1b[12;3Hand more");
    r.invalidate();
    vt.feed(render(r, f));
    EXPECT_TRUE(shows(vt, f, true, ColorMode::truecolor));
}

TEST(Render, ResetLeavesTheWholeTerminalScrolling)
{
    // Our scroll region covers rows 3..27 of 30; after reset a line feed at
    // the bottom must scroll the whole terminal again.
    std::mt19937 rng(17);
    const std::vector<Cell> picture = art_picture(40, rng);
    Vt vt(80, 30);
    Renderer r(ColorMode::c256, true);
    r.set_geometry(80, 30, 0, 2);
    vt.feed(render(r, window(picture, 0)));
    vt.feed(render(r, window(picture, 1)));
    std::string out;
    r.reset(out);
    vt.feed(out);
    vt.feed(
        "\x1b[1;1HZ\x1b[30;1H\x1b"
        "D");
    EXPECT_NE(vt.ch(0, 0), U'Z');
    VTermScreenCell c = vt.cell(5, 29);
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&c.bg)) << "the pen was not reset";
}

// ---- colours -------------------------------------------------------------

TEST(Colours, SgrForEveryAttributeAndMode)
{
    for (ColorMode mode : all_modes) {
        for (int a = 0; a < 256; ++a) {
            auto attr = static_cast<pc::byte>(a);
            Vt vt(4, 1);
            // Whatever the pen was, the sequence sets it whole.
            vt.feed("\x1b[1;5;7;33;41m" + pc::term::sgr_for(attr, mode, false) + "X" +
                    pc::term::sgr_for(attr, mode, true) + "Y");
            ASSERT_TRUE(
                shows_cell(vt, 0, 0, {'X', static_cast<pc::byte>(attr & 0x7F)}, true, mode, true))
                << "attribute " << a;
            // With ice, bit 7 is the bright background, and nothing blinks.
            Vt ice(2, 1);
            ice.feed(pc::term::sgr_for(attr, mode, true, true) + "Z");
            ASSERT_TRUE(shows_cell(ice, 0, 0, {'Z', attr}, true, mode, true, true))
                << "attribute " << a;
            VTermScreenCell x = vt.cell(0, 0), y = vt.cell(1, 0);
            EXPECT_EQ(y.attrs.blink, (attr & 0x80) != 0) << color_name(mode) << " " << a;
            EXPECT_TRUE(vterm_color_is_equal(&x.fg, &y.fg) && vterm_color_is_equal(&x.bg, &y.bg) &&
                        x.attrs.bold == y.attrs.bold && x.attrs.reverse == y.attrs.reverse)
                << color_name(mode) << " " << a;
        }
    }
}

TEST(Colours, Nearest256)
{
    using pc::term::Rgb;
    struct Case {
        Rgb c;
        bool with_base;
        int index;
    };
    // clang-format off
    const Case cases[] = {
        {{0xAA, 0x55, 0x00}, false, 130}, {{0xAA, 0x55, 0x00}, true, 130},
        {{0x00, 0x00, 0x00}, true, 16},   // a tie goes to the fixed entry
        {{0xFF, 0xFF, 0xFF}, true, 231},
        {{0xCD, 0x00, 0x00}, true, 1},    {{0xCD, 0x00, 0x00}, false, 160},
        {{0x80, 0x80, 0x80}, true, 244},  {{0x08, 0x08, 0x09}, false, 232},
        {{0x5F, 0x87, 0x00}, false, 64},  {{0x55, 0x55, 0x55}, false, 240},
        {{0xEE, 0xEE, 0xEE}, true, 255},  {{0x00, 0x00, 0xEE}, true, 4},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(pc::term::xterm256_nearest(c.c, c.with_base), c.index)
            << int(c.c.r) << "," << int(c.c.g) << "," << int(c.c.b);
    for (int i = 16; i < 256; ++i)
        EXPECT_EQ(pc::term::xterm256_nearest(pc::term::xterm256_rgb(i), true), i);
}

// ---- the character set -------------------------------------------------------

char32_t decode_utf8(std::string_view s)
{
    auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    if (s.size() == 1 && b(0) < 0x80)
        return b(0);
    if (s.size() == 2 && (b(0) & 0xE0) == 0xC0)
        return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (s.size() == 3 && (b(0) & 0xF0) == 0xE0)
        return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    return 0xFFFFFFFF;
}

TEST(Cp437, KnownGlyphs)
{
    // clang-format off
    const std::pair<int, char32_t> cases[] = {
        {0x00, U' '}, {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x07, U'\u2022'}, {0x0D, U'\u266A'},
        {0x10, U'\u25BA'}, {0x18, U'\u2191'}, {0x1B, U'\u2190'}, {0x41, U'A'}, {0x7F, U'\u2302'},
        {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xA9, U'\u2310'}, {0xB0, U'\u2591'}, {0xB2, U'\u2593'},
        {0xB3, U'\u2502'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xDC, U'\u2584'},
        {0xDF, U'\u2580'}, {0xE0, U'\u03B1'}, {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'}, {0xEC, U'\u221E'},
        {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFB, U'\u221A'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    // clang-format on
    for (auto [code, cp] : cases)
        EXPECT_EQ(pc::term::cp437_to_unicode(static_cast<pc::byte>(code)), cp) << code;
}

TEST(Cp437, RoundTripAndUtf8Spelling)
{
    for (int c = 1; c < 256; ++c) {
        auto ch = static_cast<pc::byte>(c);
        char32_t cp = pc::term::cp437_to_unicode(ch);
        EXPECT_EQ(pc::term::cp437_from_unicode(cp), c) << std::hex << c;
        // A blank needs no special character on the terminal.
        EXPECT_EQ(decode_utf8(pc::term::glyph_utf8(ch)), c == 0xFF ? U' ' : cp) << std::hex << c;
    }
    EXPECT_EQ(pc::term::glyph_utf8(0), " ");
}

TEST(Cp437, TypedTextToCharacterCodes)
{
    // clang-format off
    const std::pair<char32_t, int> cases[] = {
        {U'a', 'a'}, {U'\r', 13}, {U'\x1b', 27}, {U'\u263A', 1}, {U'\u2302', 0x7F},
        {U'\u00E9', 0x82}, {U'\u2588', 0xDB}, {U'\u00A0', 0xFF}, {U'\u03B2', 0xE1}, {U'\u03BC', 0xE6},
        {U'\u00B5', 0xE6}, {U'\u2211', 0xE4}, {U'\u20AC', -1}, {U'\u00C0', -1}, {U'\u4E00', -1},
        {U'\U0001F600', -1}, {U'\U0010FFFF', -1},
    };
    // clang-format on
    for (auto [cp, code] : cases)
        EXPECT_EQ(pc::term::cp437_from_unicode(cp), code) << std::hex << unsigned(cp);
}

TEST(Cp437, AsciiStandIns)
{
    for (int c = 0; c < 256; ++c) {
        char a = pc::term::glyph_ascii(static_cast<pc::byte>(c));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "code " << c << " gives byte " << int(a);
        if (c >= 0x20 && c < 0x7F) {
            EXPECT_EQ(a, c);
        }
    }
    // clang-format off
    const std::pair<int, char> cases[] = {
        {0xDA, '+'}, {0xC4, '-'}, {0xB3, '|'}, {0xC9, '+'}, {0xCD, '='}, {0xBA, '|'}, {0xCE, '+'},
        {0xDB, '#'}, {0xDC, '#'}, {0xB2, '#'}, {0xB0, '.'}, {0x82, 'e'}, {0x9A, 'U'}, {0xE1, 'B'},
        {0x00, ' '}, {0xFF, ' '}, {0x10, '>'}, {0x18, '^'},
    };
    // clang-format on
    for (auto [code, a] : cases)
        EXPECT_EQ(pc::term::glyph_ascii(static_cast<pc::byte>(code)), a) << std::hex << code;
}

}  // namespace
