// The writer: cursor moves, pens, glyphs, rows and erases, into the bytes
// sent or a draft of them, so that a way is weighed by the very bytes it
// would send (and the one chosen is sent as drafted). Every call keeps the
// Term it is given as the terminal will be once the bytes are written.
// Internal to the renderer.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "pc/terminal/cost.h"
#include "pc/terminal/pen.h"
#include "pc/terminal/render.h"
#include "pc/terminal/screen.h"

namespace pc::term {

// Each character code as the terminal is sent it.
struct Glyphs {
    char text[256][4];
    byte len[256];

    explicit Glyphs(bool utf8);
    std::string_view of(byte ch) const { return {text[ch], len[ch]}; }
};

enum class Move { none, cup, cuf, cub, cr, crlf };

// The cheapest way from the cursor to (row, col), and its length.
inline Move best_move(const Term& t, int row, int col, int& len)
{
    if (row == t.cur_row && col == t.cur_col) {
        len = 0;
        return Move::none;
    }
    Move m = Move::cup;
    len = cup_len(row, col);
    auto consider = [&](Move cand, int l) {
        if (l < len) {
            m = cand;
            len = l;
        }
    };
    if (row == t.cur_row) {
        if (t.cur_col >= 0 && col > t.cur_col)
            consider(Move::cuf, cuf_len(col - t.cur_col));
        if (t.cur_col >= 0 && col < t.cur_col)
            consider(Move::cub, cuf_len(t.cur_col - col));
        consider(Move::cr, 1 + cuf_len(col));
    } else if (t.cur_row >= 0 && row == t.cur_row + 1) {
        // Never a bare LF: with the terminal's output processing on it
        // would also return the carriage, and we would not know.
        consider(Move::crlf, 2 + cuf_len(col));
    }
    return m;
}

inline void append_num(std::string& out, int v)
{
    char buf[12];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0)
        out += buf[--n];
}

inline void append_csi_n(std::string& out, int n, char final)
{
    out += "\x1b[";
    if (n > 1)
        append_num(out, n);
    out += final;
}

inline void append_cuf(std::string& out, int n, char final)
{
    if (n != 0)
        append_csi_n(out, n, final);
}

inline void move_to(Term& t, int row, int col, std::string& out)
{
    int len;
    switch (best_move(t, row, col, len)) {
    case Move::none: return;
    case Move::cup:
        out += "\x1b[";
        if (row != 0 || col != 0)
            append_num(out, row + 1);
        if (col != 0) {
            out += ';';
            append_num(out, col + 1);
        }
        out += 'H';
        break;
    case Move::cuf: append_cuf(out, col - t.cur_col, 'C'); break;
    case Move::cub: append_cuf(out, t.cur_col - col, 'D'); break;
    case Move::cr:
        out += '\r';
        append_cuf(out, col, 'C');
        break;
    case Move::crlf:
        out += "\r\n";
        append_cuf(out, col, 'C');
        break;
    }
    t.cur_row = row;
    t.cur_col = col;
}

// What the writer writes with: the terminal's facts and our place in it.
struct Writer {
    const Palette& palette;
    const Glyphs& glyphs;
    TermCaps caps;
    const Geometry& geo;

    // ---- erasing -------------------------------------------------------

    // Can an erase leave this blank? With bce an erase fills with the pen's
    // background; without it, with the terminal's default colours, which
    // are a PC colour only where black is shown as the default.
    bool erasable(Look l) const
    {
        if (palette.mode() == ColorMode::none)
            return l.bg() == Colour::palette(0);
        return caps.bce;
    }

    // What an erase with this pen leaves in a cell, as far as we can know.
    Look erase_look(const Pen& p) const
    {
        if (p.rev != 0)
            return Look::unknown();
        if (palette.mode() == ColorMode::none)
            return Look::blank(Colour::palette(0));
        if (!caps.bce || p.bg < 0)
            return Look::unknown();
        return Look::blank(Colour::from_bits(static_cast<std::uint32_t>(p.bg)));
    }

    // ---- cells ---------------------------------------------------------

    // Bytes that writing this look at the cursor would cost, pen included.
    int cost(Look l, Pen& p) const
    {
        const bool blank = l.is_blank();
        const Pen to = palette.pen_for(l);
        const int glyph = glyphs.len[l.glyph()];
        if (pen_fits(p, to, blank))
            return glyph;
        const int n = palette.change_length(p, to, blank);
        p = after_change(p, to, blank);
        return (n > 0 ? n + 3 : 0) + glyph;
    }

    // The pen this look needs (for a blank, only its background).
    void set_pen(Term& t, Look l, std::string& out) const
    {
        const bool blank = l.is_blank();
        const Pen to = palette.pen_for(l);
        if (pen_fits(t.pen, to, blank))
            return;
        char buf[64];
        const int n = palette.change(t.pen, to, blank, buf);
        if (n > 0) {
            out += "\x1b[";
            out.append(buf, static_cast<std::size_t>(n));
            out += 'm';
        }
        t.pen = after_change(t.pen, to, blank);
    }

    void put(Term& t, Look l, std::string& out) const
    {
        set_pen(t, l, out);
        // A glyph is one to three bytes: byte by byte beats a copy's call.
        for (char ch : glyphs.of(l.glyph()))
            out += ch;
        // After the last column the cursor waits to wrap; where it stands
        // then is a matter terminals disagree on.
        t.cur_col = t.cur_col + 1 >= geo.term_cols ? -1 : t.cur_col + 1;
    }

    // Brings the cursor to column c of a row: by writing again the cells
    // up to it where that is shorter than a move (all of them already show
    // what the row wants).
    void reach(Term& t, int trow, int c, const Look* w, std::string& out) const
    {
        const int tcol = geo.origin_col + c;
        const int from = t.cur_row == trow && t.cur_col >= 0 ? t.cur_col - geo.origin_col : -1;
        if (from >= 0 && from < c) {
            int move_len;
            best_move(t, trow, tcol, move_len);
            Pen p = t.pen;
            int write_len = 0;
            for (int i = from; i < c && write_len <= move_len; ++i)
                write_len += cost(w[i], p);
            if (write_len <= move_len) {
                for (int i = from; i < c; ++i)
                    put(t, w[i], out);
                return;
            }
        }
        move_to(t, trow, tcol, out);
    }

    // ---- rows ----------------------------------------------------------

    // One row: the cells of w that s (what the terminal shows there) lacks.
    // Runs of one blank go by erasing where that is shorter than writing
    // them: to the end of the row (EL, or ECH where the terminal goes on),
    // or within it (ECH, with bce only: every terminal that has bce has
    // ECH, and one without may not). A draft stops once past the budget.
    void draw_row(Term& t, int r, const Look* w, const Look* s, std::string& out,
                  std::size_t budget = ~std::size_t{0}) const
    {
        const int vis_cols = geo.vis_cols;
        const int trow = geo.origin_row + r;
        const bool at_edge = geo.rows_end_at_edge();
        const Look tail_look = w[vis_cols - 1];
        int tail = vis_cols;
        if (tail_look.is_blank() && erasable(tail_look)) {
            tail = vis_cols - 1;
            while (tail > 0 && w[tail - 1] == tail_look)
                --tail;
        }
        int no_ech_before = 0;
        int c = 0;
        for (;;) {
            while (c < cols && w[c] == s[c])
                ++c;
            if (c == cols)
                return;
            if (c >= tail) {
                int last = vis_cols - 1;
                while (w[last] == s[last])
                    --last;
                const int span = last - c + 1;
                // A blank costs a byte, and the pen is the same either way.
                const int erase_len = at_edge ? 3 : caps.bce ? ech_len(span) : span;
                if (erase_len < span) {
                    reach(t, trow, c, w, out);
                    set_pen(t, tail_look, out);
                    if (at_edge)
                        out += "\x1b[K";
                    else
                        append_csi_n(out, span, 'X');
                    return;
                }
            }
            if (caps.bce && c >= no_ech_before && w[c].is_blank() && erasable(w[c])) {
                int e = c + 1;
                while (e < vis_cols && w[e] == w[c])
                    ++e;
                int last = e - 1;
                while (w[last] == s[last])
                    --last;
                const int span = last - c + 1;
                // The erase leaves the cursor where it was: a move over the
                // run follows.
                if (ech_len(span) + cuf_len(span) < span) {
                    reach(t, trow, c, w, out);
                    set_pen(t, w[c], out);
                    append_csi_n(out, span, 'X');
                    c = last + 1;
                    continue;
                }
                no_ech_before = e;
            }
            if (t.cur_row != trow || t.cur_col != geo.origin_col + c)
                reach(t, trow, c, w, out);
            put(t, w[c], out);
            ++c;
            if (out.size() > budget)
                return;
        }
    }

    // Every row of want over what src says the terminal shows there. A
    // draft stops once past the budget (and returns false).
    bool draw(Term& t, const LookRows& want, const Look* const* src, std::string& out,
              std::size_t budget = ~std::size_t{0}) const
    {
        for (int r = 0; r < rows; ++r) {
            const Look* w = want[static_cast<std::size_t>(r)];
            // A row kept where a scroll moves it is the very row shown.
            if (w == src[r] || std::memcmp(w, src[r], sizeof(Look) * cols) == 0)
                continue;
            draw_row(t, r, w, src[r], out, budget);
            if (out.size() > budget)
                return false;
        }
        return true;
    }

    // ---- scrolling -----------------------------------------------------

    // Scrolls the region by `shift` rows (positive: the picture moves up,
    // as a scroll down the page does), with the pen set first to erase the
    // new rows to erase_to where our screen is the terminal's width
    // (unknown: the pen as it is). Returns what the new rows show.
    Look scroll(Term& t, int shift, Look erase_to, const LookRows& want, std::string& out) const
    {
        if (!geo.full_width()) {
            if (t.pen.bg != -1 || t.pen.rev != 0) {
                // The rows that scroll in are erased across the whole
                // terminal, in the pen's background on many terminals:
                // outside our 80 columns they must stay the terminal's own
                // blank.
                out += "\x1b[";
                if (t.pen.bg != -1)
                    out += "49";
                if (t.pen.rev != 0)
                    out += t.pen.bg != -1 ? ";27" : "27";
                out += 'm';
                t.pen.bg = -1;
                t.pen.rev = 0;
            }
        } else if (!erase_to.is_unknown()) {
            set_pen(t, erase_to, out);
        }
        if (!t.region_ok) {
            out += "\x1b[";
            append_num(out, geo.origin_row + 1);
            out += ';';
            append_num(out, geo.origin_row + geo.vis_rows);
            out += 'r';
            t.region_ok = true;
            t.cur_row = t.cur_col = -1;  // DECSTBM homes the cursor
        }
        const Look erased = erase_look(t.pen);
        const int k = shift < 0 ? -shift : shift;
        const int edge_r = shift > 0 ? geo.vis_rows - 1 : 0;
        const int edge = geo.origin_row + edge_r;
        if (t.cur_row != edge) {
            // IND and RI keep the column: stand where the row that comes in
            // at the edge is first drawn.
            const Look* w = want[static_cast<std::size_t>(edge_r)];
            int c = 0;
            while (c < geo.vis_cols && w[c] == erased)
                ++c;
            move_to(t, edge, geo.origin_col + (c == geo.vis_cols ? 0 : c), out);
        }
        for (int i = 0; i < k; ++i)
            out += shift > 0 ? "\x1b"
                               "D"
                             : "\x1b"
                               "M";
        return erased;
    }

    // A scroll written out whole: the scroll, then every row that still
    // differs from what it leaves. A draft stops once past the budget (and
    // returns false).
    bool scroll_and_draw(Term& t, int shift, Look erase_to, const LookRows& want,
                         const LookRows& shown,
                         std::string& out, std::size_t budget = ~std::size_t{0}) const
    {
        // What the rows the scroll brings in show: this way's own.
        Look erased_row[cols];
        const Look erased = scroll(t, shift, erase_to, want, out);
        std::fill(erased_row, erased_row + geo.vis_cols, erased);
        std::fill(erased_row + geo.vis_cols, std::end(erased_row), Look::clipped());
        const Look* src[rows];
        for (int r = 0; r < rows; ++r) {
            const int from = r + shift;
            if (r >= geo.vis_rows)
                src[r] = shown[static_cast<std::size_t>(r)];
            else
                src[r] = from < 0 || from >= geo.vis_rows ? erased_row
                                                          : shown[static_cast<std::size_t>(from)];
        }
        return draw(t, want, src, out, budget);
    }
};

}  // namespace pc::term
