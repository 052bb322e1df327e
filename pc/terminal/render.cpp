// The terminal renderer.
//
// It keeps a picture of what the terminal shows now, cell by cell, plus the
// terminal's pen (current colours) and cursor, and for each frame sends the
// fewest bytes it can find that turn one into the other: a scroll when the
// frame is the last one moved by some rows and that sends fewer bytes than
// drawing in place (both are drafted before either is sent), then only the
// cells that differ, with colour changes only where the colour changes,
// cursor moves only where a run of changed cells is broken, and runs of
// blanks erased where that is shorter than writing them.
//
// A row a scroll brings in is erased by the terminal; where the terminal
// erases in the pen's background (bce), the pen is set before the scroll
// so that the new row already shows the blanks it wants, and only what
// differs from them is sent.
//
// Only plain VT100/ECMA-48 sequences are used (CUP, CUF, CUB, CR, LF, IND,
// RI, DECSTBM, ED, EL, SGR, and ECH on terminals with bce), which every
// terminal we aim at has, the Linux console included (it lacks SU/SD, hence
// IND and RI for scrolling).
//
// The parts, each in a file of its own: what the terminal shows (screen.h:
// the looks of its cells, look.h, and its pen, cursor and scroll region),
// the pens of a colour mode (pen.h), the cost of a way (cost.h), the writer
// of moves, pens, rows and erases into a sink that sends or counts
// (writer.h), and the scroll planner (planner.h). Here they meet: a frame
// becomes looks, the planner weighs a scroll, the writer writes.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "pc/terminal/look.h"
#include "pc/terminal/pen.h"
#include "pc/terminal/planner.h"
#include "pc/terminal/render.h"
#include "pc/terminal/screen.h"
#include "pc/terminal/writer.h"

namespace pc::term {

Glyphs::Glyphs(bool utf8)
{
    for (int ch = 0; ch < 256; ++ch) {
        const char ascii = glyph_ascii(static_cast<byte>(ch));
        const std::string_view g =
            utf8 ? glyph_utf8(static_cast<byte>(ch)) : std::string_view(&ascii, 1);
        std::memcpy(text[ch], g.data(), std::min(g.size(), sizeof text[ch]));
        len[ch] = static_cast<byte>(std::min(g.size(), sizeof text[ch]));
    }
}

namespace {

// The glyph a cell shows: with blink on, bit 7 blinks the foreground, and in
// the hidden half only the background shows; codes 00h and FFh are blanks.
inline byte shown_glyph(Cell c, bool blink_phase, bool blink)
{
    if (blink && (c.attr & 0x80) != 0 && !blink_phase)
        return ' ';
    return c.ch == 0x00 || c.ch == 0xFF ? byte{' '} : c.ch;
}

// A cell in colours of its own, as the mode shows them; its attribute still
// says whether it blinks.
inline Look look_of(Cell c, const CellColours& own, bool blink_phase, bool blink,
                    const Palette& palette)
{
    const byte glyph = shown_glyph(c, blink_phase, blink);
    const Colour bg = palette.shown(own.bg);
    return glyph == ' ' ? Look::blank(bg) : Look::cell(glyph, palette.shown(own.fg), bg);
}

}  // namespace

struct Renderer::State {
    Palette palette;
    Glyphs glyphs;
    TermCaps caps;
    bool blink = true;
    Geometry geo;
    // Every row of looks: the terminal's, the frame's.
    std::unique_ptr<RowStore> store = std::make_unique<RowStore>();
    Shown shown;
    // Have we set a scroll region narrower than the terminal since the last
    // reset (so it must be put back)?
    bool region_touched = false;
    // The frame to show, by its rows in the store.
    RowIndex want{};
    Drafts drafts;

    State(ColorMode m, bool utf8, TermCaps c) : palette(m, pc_palette), glyphs(utf8), caps(c)
    {
        shown.forget(geo, *store);
    }

    Writer writer() const { return Writer{palette, glyphs, caps, geo}; }

    std::uint64_t hash(RowStore::Index i)
    {
        RowStore& st = *store;
        const RowStore::Mask bit = RowStore::Mask{1} << i;
        if ((st.hashed & bit) == 0) {
            st.look_hash[i] = hash_row(st.row(i));
            st.hashed |= bit;
        }
        return st.look_hash[i];
    }

    // Row r of the frame in palette words: its looks wherever its cells
    // have no colours of their own. With blink off, bit 7 is the
    // background's bright.
    void words_of_row(const Frame& frame, bool blink_phase, int r, std::uint16_t* words) const
    {
        const Cell* cells = frame.data() + r * cols;
        const byte hide = blink && !blink_phase ? 0x80 : 0x00;
        const unsigned bg_bits = blink ? 0x07u : 0x0Fu;
        // Without a branch, which compilers vectorise.
        for (int i = 0; i < cols; ++i) {
            const byte attr = cells[i].attr;
            byte ch = (attr & hide) != 0 ? byte{' '} : cells[i].ch;
            ch = ch == 0x00 || ch == 0xFF ? byte{' '} : ch;
            const unsigned fg = ch == ' ' ? 0u : attr & 0x0Fu;
            words[i] = static_cast<std::uint16_t>(ch | fg << 8 | ((attr >> 4) & bg_bits) << 12);
        }
    }

    // Row r of the frame as looks, from its words (look.h: a second pass,
    // which compilers vectorise where one straight to looks they do not).
    void make(const Frame& frame, const CellColourFrame* own, bool blink_phase, int r,
              const std::uint16_t* words, Look* out) const
    {
        for (int i = 0; i < cols; ++i)
            out[i] = Look::palette_word(words[i]);
        if (own != nullptr) {
            const Cell* cells = frame.data() + r * cols;
            const CellColours* o = own->data() + r * cols;
            for (int i = 0; i < cols; ++i)
                if (o[i].set)
                    out[i] = look_of(cells[i], o[i], blink_phase, blink, palette);
        }
        geo.mask(r, out);
    }

    // The frame's rows in the store. A row in palette colours that the
    // terminal shows already is that row: a frame scrolled by a line makes
    // only the line it brings in.
    void take(const Frame& frame, const CellColourFrame* own, bool blink_phase)
    {
        RowStore& st = *store;
        const auto plain_row = [&](int r) {
            if (own == nullptr)
                return true;
            const CellColours* o = own->data() + r * cols;
            return std::none_of(o, o + cols, [](const CellColours& c) { return c.set; });
        };
        std::uint64_t shown_hash[rows];
        bool worded[rows];
        for (std::size_t s = 0; s < rows; ++s) {
            worded[s] = st.has_words(shown.row[s]);
            shown_hash[s] = st.words_hash[shown.row[s]];
        }
        const auto same = [&](int s, std::uint64_t h, const std::uint16_t* words) {
            const auto u = static_cast<std::size_t>(s);
            return s >= 0 && s < rows && worded[u] && shown_hash[u] == h &&
                   std::memcmp(st.words[shown.row[u]].data(), words, sizeof(Words)) == 0;
        };
        RowStore::Mask busy = mask_of(shown.row);
        for (int r = 0; r < rows; ++r) {
            const auto u = static_cast<std::size_t>(r);
            if (r >= geo.vis_rows) {
                want[u] = RowStore::clipped_row;
                continue;
            }
            Words words;
            words_of_row(frame, blink_phase, r, words.data());
            const bool plain = plain_row(r);
            std::uint64_t h = 0;
            if (plain) {
                h = hash_words(words.data());
                // Where it stood, then a line away, as a scroll leaves it,
                // then anywhere.
                int at = same(r, h, words.data())       ? r
                         : same(r + 1, h, words.data()) ? r + 1
                         : same(r - 1, h, words.data()) ? r - 1
                                                        : -1;
                for (int s = 0; at < 0 && s < rows; ++s)
                    if (same(s, h, words.data()))
                        at = s;
                if (at >= 0) {
                    want[u] = shown.row[static_cast<std::size_t>(at)];
                    continue;
                }
            }
            const RowStore::Index i = st.take(busy);
            busy |= RowStore::Mask{1} << i;
            make(frame, plain ? nullptr : own, blink_phase, r, words.data(), st.row(i));
            if (plain) {
                st.words[i] = words;
                st.words_hash[i] = h;
                st.worded |= RowStore::Mask{1} << i;
            }
            want[u] = i;
        }
    }

    // Do two rows show the same? By words where both have them.
    bool same_row(RowStore::Index a, RowStore::Index b) const
    {
        const RowStore& st = *store;
        if (a == b)
            return true;
        if (st.has_words(a) && st.has_words(b))
            return std::memcmp(st.words[a].data(), st.words[b].data(), sizeof(Words)) == 0;
        return std::memcmp(st.row(a), st.row(b), sizeof(Look) * cols) == 0;
    }

    void render(const Frame& frame, const CellColourFrame* own, bool blink_phase, std::string& out)
    {
        if (!geo.fits())
            return;
        take(frame, own, blink_phase);
        RowStore& st = *store;
        const LookRows want_rows = rows_of(st, want);
        const Writer w = writer();
        Term& term = shown.term;
        if (!shown.valid) {
            // Start from a known terminal: default pen, no scroll region (a
            // stale one, ours from before a resize or anyone's, would make a
            // line feed scroll), everything blank, so the columns and rows
            // around our screen are blank too; where our screen is all the
            // terminal, blank in the colour most of the frame's blanks are.
            out += "\x1b[m\x1b[r";
            term.pen = Pen{};
            term.cur_row = term.cur_col = -1;
            term.region_ok = geo.origin_row == 0 && geo.term_rows == geo.vis_rows;
            if (geo.covers_terminal()) {
                const Look common = commonest_blank(w, want_rows);
                if (!common.is_unknown())
                    w.set_pen(term, common, out);
            }
            out += "\x1b[2J";
            const RowStore::Index erased = st.take(mask_of(want) | mask_of(shown.row));
            st.looks[erased].fill(w.erase_look(term.pen));
            geo.mask(0, st.row(erased));
            for (int r = 0; r < rows; ++r)
                shown.row[static_cast<std::size_t>(r)] =
                    r < geo.vis_rows ? erased : RowStore::clipped_row;
            shown.valid = true;
        } else {
            bool unchanged = true;
            for (std::size_t r = 0; r < rows && unchanged; ++r)
                unchanged = same_row(want[r], shown.row[r]);
            if (unchanged)
                return;
            if (caps.scroll_region) {
                RowHashes hw{}, hs{};
                for (int r = 0; r < geo.vis_rows; ++r) {
                    const auto u = static_cast<std::size_t>(r);
                    hw[u] = hash(want[u]);
                    hs[u] = hash(shown.row[u]);
                }
                const int shift = pick_shift(geo, hw, hs);
                if (shift != 0) {
                    const LookRows shown_rows = rows_of(st, shown.row);
                    if (const std::optional<ScrollWay> way =
                            plan_scroll(w, shift, {want_rows, words_of(st, want)},
                                        {shown_rows, words_of(st, shown.row)}, term, drafts)) {
                        if (!term.region_ok)
                            region_touched = true;
                        out += drafts.best;
                        term = way->after;
                        shown.row = want;
                        return;
                    }
                }
            }
        }
        const LookRows shown_rows = rows_of(st, shown.row);
        for (std::size_t r = 0; r < rows; ++r) {
            if (same_row(want[r], shown.row[r]))
                continue;
            w.draw_row(term, static_cast<int>(r), want_rows[r], shown_rows[r], out);
        }
        shown.row = want;
    }
};

Renderer::Renderer(ColorMode mode, bool utf8, TermCaps caps)
    : s_(std::make_unique<State>(mode, utf8, caps))
{}
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

void Renderer::set_geometry(int term_cols, int term_rows, int origin_col, int origin_row,
                            int shown_cols, int shown_rows)
{
    Geometry& g = s_->geo;
    g.term_cols = std::max(term_cols, 0);
    g.term_rows = std::max(term_rows, 0);
    g.origin_col = std::max(origin_col, 0);
    g.origin_row = std::max(origin_row, 0);
    g.vis_cols = std::clamp(shown_cols, 0, cols);
    g.vis_rows = std::clamp(shown_rows, 0, rows);
    s_->shown.forget(g, *s_->store);
}

bool Renderer::fits() const { return s_->geo.fits(); }

void Renderer::invalidate() { s_->shown.forget(s_->geo, *s_->store); }

void Renderer::set_display(bool blink, const std::array<Rgb, 16>& palette)
{
    s_->blink = blink;
    // The same looks in other colours: what the terminal shows is stale.
    if (palette != s_->palette.colours()) {
        s_->palette = Palette(s_->palette.mode(), palette);
        s_->shown.forget(s_->geo, *s_->store);
    }
}

void Renderer::render(const Frame& frame, const CellColourFrame* own, bool blink_phase,
                      std::string& out)
{
    s_->render(frame, own, blink_phase, out);
}

void Renderer::reset(std::string& out)
{
    out += "\x1b[m";
    if (s_->region_touched)
        out += "\x1b[r";
    s_->region_touched = false;
    s_->shown.term.pen = Pen{};
    s_->shown.forget(s_->geo, *s_->store);
}

namespace {

// From a reset to a look's pen: the default pen, with every field the mode
// uses set. Without the final m.
std::string sgr_from_reset(const Palette& palette, Look l)
{
    const Pen from{-2, -2, 0, 0};
    char buf[64];
    const int n = palette.change(from, palette.pen_for(l), false, buf);
    std::string s = "\x1b[0";
    if (n > 0) {
        s += ';';
        s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
}

}  // namespace

std::string sgr_for(byte attr, ColorMode mode, bool terminal_blink, bool ice,
                    const std::array<Rgb, 16>& colours)
{
    const Palette palette(mode, colours);
    std::string s =
        sgr_from_reset(palette, Look::cell('X', Colour::palette(attr & 0x0F),
                                           Colour::palette((attr >> 4) & (ice ? 15 : 7))));
    if (terminal_blink && !ice && (attr & 0x80) != 0)
        s += ";5";
    s += 'm';
    return s;
}

std::string sgr_for(Rgb fg, Rgb bg, ColorMode mode)
{
    // One palette a mode for the life of the program: a picture in colours
    // of its own asks for a sequence at nearly every cell.
    // In the order of ColorMode.
    static const std::array<Palette, 5> palettes = {
        Palette(ColorMode::truecolor, pc_palette), Palette(ColorMode::c256, pc_palette),
        Palette(ColorMode::c16, pc_palette), Palette(ColorMode::c8, pc_palette),
        Palette(ColorMode::none, pc_palette)};
    const Palette& palette = palettes[static_cast<std::size_t>(mode)];
    std::string s = sgr_from_reset(palette, Look::cell('X', palette.shown(fg), palette.shown(bg)));
    s += 'm';
    return s;
}

}  // namespace pc::term
