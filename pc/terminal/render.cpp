// The terminal renderer.
//
// It keeps a picture of what the terminal shows now, cell by cell, plus the
// terminal's pen (current colours) and cursor, and for each frame sends the
// fewest bytes it can find that turn one into the other: a scroll when the
// frame is the last one moved by some rows and that sends fewer bytes than
// drawing in place (both are counted before either is sent), then only the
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
#include <algorithm>
#include <array>
#include <cstring>

#include "pc/terminal/render.h"

namespace pc::term {
namespace {

constexpr int cols = screen_cols;
constexpr int rows = screen_rows;
constexpr int cells = screen_cells;

// What one cell looks like on the terminal: glyph in bits 0-7, foreground in
// bits 8-11, background in bits 12-15 (8-15 only with blink off). Blank
// glyphs carry foreground 0, as their foreground cannot be seen, so blanks
// compare equal by background.
using Look = std::uint16_t;
// A cell whose look we do not know (never drawn, or erased by a scroll into
// the terminal's default colours): never equal to a real look, as glyph FFh
// is always a blank.
constexpr Look unknown = 0xFFFF;
// A cell of the screen outside the part the terminal shows: the same in
// what is wanted and what is shown, so it is never drawn.
constexpr Look clipped = 0xFEFF;

constexpr bool is_blank(Look l) { return (l & 0xFF) == ' '; }

inline Look look_of(Cell c, bool blink_phase, bool blink)
{
    byte ch = c.ch;
    // With blink on, bit 7 blinks the foreground: in the hidden half only
    // the background shows. With it off, bit 7 is the background's bright.
    if (blink && (c.attr & 0x80) != 0 && !blink_phase)
        ch = ' ';
    if (ch == 0x00 || ch == 0xFF)
        ch = ' ';
    unsigned fg = ch == ' ' ? 0u : (c.attr & 0x0Fu);
    unsigned bg = (c.attr >> 4) & (blink ? 0x07u : 0x0Fu);
    return static_cast<Look>(ch | fg << 8 | bg << 12);
}

// One SGR parameter, already spelt out ("38;5;130").
struct Param {
    char text[20];
    byte len;
};

Param param(const char* s)
{
    Param p{};
    p.len = static_cast<byte>(std::strlen(s));
    std::memcpy(p.text, s, p.len);
    return p;
}

Param param_num(const char* prefix, int a, int b = -1, int c = -1)
{
    char buf[24];
    int n = 0;
    for (const char* q = prefix; *q != '\0'; ++q)
        buf[n++] = *q;
    for (int v : {a, b, c}) {
        if (v < 0)
            break;
        if (n > static_cast<int>(std::strlen(prefix)))
            buf[n++] = ';';
        if (v >= 100)
            buf[n++] = static_cast<char>('0' + v / 100);
        if (v >= 10)
            buf[n++] = static_cast<char>('0' + v / 10 % 10);
        buf[n++] = static_cast<char>('0' + v % 10);
    }
    buf[n] = '\0';
    return param(buf);
}

// The terminal's pen as the SGR parameters of a mode see it: a colour
// number per mode (-1 the terminal's default), bold and reverse video.
struct Pen {
    std::int8_t fg = -1, bg = -1, bold = 0, rev = 0;
};

// The nearest of the PC's own sixteen to a colour of another palette.
int nearest_pc(Rgb c)
{
    int best = 0, best_d = -1;
    for (int i = 0; i < 16; ++i) {
        const Rgb p = pc_palette[static_cast<std::size_t>(i)];
        const int dr = c.r - p.r, dg = c.g - p.g, db = c.b - p.b;
        const int d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d)
            best = i, best_d = d;
    }
    return best;
}

struct Palette {
    ColorMode mode;
    std::array<Rgb, 16> colours;
    // Each colour as the nearest of the PC's, for the modes that have those
    // at best.
    int pc[16];
    Param fg[16];
    Param bg[16];

    Palette(ColorMode m, const std::array<Rgb, 16>& rgb) : mode(m), colours(rgb)
    {
        for (int c = 0; c < 16; ++c) {
            const Rgb col = rgb[static_cast<std::size_t>(c)];
            pc[c] = rgb == pc_palette ? c : nearest_pc(col);
            const int n = pc[c];
            const int x256 = rgb == pc_palette ? xterm256_for_pc(c) : xterm256_nearest(col, false);
            switch (m) {
            case ColorMode::truecolor:
                fg[c] = param_num("38;2;", col.r, col.g, col.b);
                bg[c] = param_num("48;2;", col.r, col.g, col.b);
                break;
            case ColorMode::c256:
                fg[c] = param_num("38;5;", x256);
                bg[c] = param_num("48;5;", x256);
                break;
            case ColorMode::c16:
                fg[c] = param_num("", (n & 8 ? 90 : 30) + ansi_for_pc(n));
                bg[c] = param_num("", (n & 8 ? 100 : 40) + ansi_for_pc(n));
                break;
            // Eight colours and bold: a bright background is shown dark, as
            // the nearest that can be.
            case ColorMode::c8:
                fg[c] = param_num("", 30 + ansi_for_pc(c));
                bg[c] = param_num("", 40 + ansi_for_pc(c));
                break;
            case ColorMode::none:
                fg[c] = param("");
                bg[c] = param("");
                break;
            }
        }
    }

    // The pen a look needs. Fields a mode has no use for stay at their
    // default, so they never differ and never cost a byte.
    Pen pen_for(Look l) const
    {
        int fg = (l >> 8) & 15, bg = (l >> 12) & 15;
        Pen p;
        switch (mode) {
        case ColorMode::truecolor:
        case ColorMode::c256:
        case ColorMode::c16:
            p.fg = static_cast<std::int8_t>(fg);
            p.bg = static_cast<std::int8_t>(bg);
            break;
        case ColorMode::c8:
            p.fg = static_cast<std::int8_t>(pc[fg] & 7);
            p.bg = static_cast<std::int8_t>(pc[bg] & 7);
            p.bold = static_cast<std::int8_t>(pc[fg] >> 3);
            break;
        case ColorMode::none:
            p.bold = static_cast<std::int8_t>(pc[fg] >> 3);
            p.rev = pc[bg] != 0 ? 1 : 0;
            break;
        }
        return p;
    }

    // The parameters that take the pen from `from` to `to`; a blank glyph
    // shows no foreground, so its foreground and bold are left as they are.
    // Returns the number of bytes written to buf (no CSI, no final m).
    int change(const Pen& from, const Pen& to, bool blank, char* buf) const
    {
        int n = 0;
        auto add = [&](const char* s, int len) {
            if (n > 0)
                buf[n++] = ';';
            std::memcpy(buf + n, s, static_cast<std::size_t>(len));
            n += len;
        };
        if (!blank && to.fg != from.fg && to.fg >= 0) {
            // In c8 the colour is fg & 7; the table is indexed by PC colour.
            const Param& p = fg[to.fg];
            add(p.text, p.len);
        }
        if (to.bg != from.bg && to.bg >= 0)
            add(bg[to.bg].text, bg[to.bg].len);
        if (!blank && to.bold != from.bold)
            to.bold ? add("1", 1) : add("22", 2);
        if (to.rev != from.rev)
            to.rev ? add("7", 1) : add("27", 2);
        return n;
    }
};

// The pen once `change` has been sent.
Pen after_change(const Pen& from, const Pen& to, bool blank)
{
    Pen p = to;
    if (blank) {
        p.fg = from.fg;
        p.bold = from.bold;
    }
    return p;
}

// Terminal positions run past 999 on a wide enough window.
int digits(int v)
{
    int n = 1;
    for (; v >= 10; v /= 10)
        ++n;
    return n;
}

template <class Out>
void append_num(Out& out, int v)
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

std::uint64_t hash_row(const Look* p)
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < cols; i += 4) {
        std::uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h;
}

// Bytes counted instead of sent, while the renderer weighs one way of
// drawing a frame against another.
struct Count {
    std::size_t n = 0;
    void operator+=(char) { ++n; }
    void operator+=(std::string_view s) { n += s.size(); }
    void append(const char*, std::size_t len) { n += len; }
    std::size_t size() const { return n; }
};

// The terminal's state besides what it shows.
struct Term {
    Pen pen;
    // The cursor in terminal cells; row -1 unknown, col -1 unknown on a
    // known row (after the last column, where terminals differ on what a
    // relative move does).
    int cur_row = -1, cur_col = -1;
    // Does the terminal's scroll region stand on our 25 rows?
    bool region_ok = false;
};

int ech_len(int n) { return n == 1 ? 3 : 3 + digits(n); }

}  // namespace

struct Renderer::State {
    Palette palette;
    bool utf8;
    TermCaps caps;
    bool blink = true;

    int term_cols = cols, term_rows = rows;
    int origin_col = 0, origin_row = 0;
    // The part of the screen drawn, from its top left: all of it unless the
    // terminal is smaller or the I/O side keeps a row for itself.
    int vis_cols = cols, vis_rows = rows;

    // What the terminal shows, in looks; valid false until the terminal has
    // been cleared by us.
    bool valid = false;
    Look shown[cells];
    Term term;
    // Have we set a scroll region narrower than the terminal since the last
    // reset (so it must be put back)?
    bool region_touched = false;
    // Each character code as the terminal is sent it.
    char glyph_text[256][4];
    byte glyph_len[256];

    Look want[cells];
    // What a row brought in by a scroll shows, while a scroll is weighed.
    Look erased_row[cols];

    State(ColorMode m, bool u, TermCaps c) : palette(m, pc_palette), utf8(u), caps(c)
    {
        std::fill(std::begin(shown), std::end(shown), unknown);
        for (int ch = 0; ch < 256; ++ch) {
            const char ascii = glyph_ascii(static_cast<byte>(ch));
            const std::string_view g =
                utf8 ? glyph_utf8(static_cast<byte>(ch)) : std::string_view(&ascii, 1);
            std::memcpy(glyph_text[ch], g.data(), std::min(g.size(), sizeof glyph_text[ch]));
            glyph_len[ch] = static_cast<byte>(std::min(g.size(), sizeof glyph_text[ch]));
        }
    }

    bool fits() const
    {
        return vis_cols > 0 && vis_rows > 0 && origin_col + vis_cols <= term_cols &&
               origin_row + vis_rows <= term_rows;
    }

    void mask(Look* looks) const
    {
        if (vis_cols == cols && vis_rows == rows)
            return;
        for (int r = 0; r < rows; ++r)
            for (int c = r < vis_rows ? vis_cols : 0; c < cols; ++c)
                looks[r * cols + c] = clipped;
    }

    void forget()
    {
        valid = false;
        term.region_ok = false;
        term.cur_row = term.cur_col = -1;
        std::fill(std::begin(shown), std::end(shown), unknown);
        mask(shown);
    }

    // ---- geometry and erasing --------------------------------------------

    // Our rows end where the terminal's do, so erasing to the end of one
    // erases nothing of the terminal's own.
    bool rows_end_at_edge() const { return origin_col + vis_cols >= term_cols; }
    // A row a scroll brings in is erased across the whole terminal: only
    // when our screen is that wide may it take a colour of ours.
    bool full_width() const { return origin_col == 0 && term_cols <= vis_cols; }
    bool covers_terminal() const
    {
        return full_width() && origin_row == 0 && term_rows <= vis_rows;
    }

    // Can an erase leave this blank? With bce an erase fills with the pen's
    // background; without it, with the terminal's default colours, which
    // are a PC colour only where black is shown as the default.
    bool erasable(Look l) const
    {
        if (palette.mode == ColorMode::none)
            return (l >> 12) == 0;
        return caps.bce;
    }

    // What an erase with this pen leaves in a cell, as far as we can know.
    Look erase_look(const Pen& p) const
    {
        if (p.rev != 0)
            return unknown;
        if (palette.mode == ColorMode::none)
            return ' ';
        if (!caps.bce || p.bg < 0)
            return unknown;
        return static_cast<Look>(' ' | p.bg << 12);
    }

    // The backgrounds of the erasable blanks these rows show, a bit each.
    unsigned blank_colours(int first_row, int n_rows) const
    {
        unsigned bits = 0;
        const Look* w = want + first_row * cols;
        for (int i = 0; i < n_rows * cols; ++i)
            if (is_blank(w[i]))
                bits |= 1u << (w[i] >> 12);
        unsigned erasable_bits = 0;
        for (int b = 0; b < 16; ++b)
            if ((bits & 1u << b) != 0 && erasable(static_cast<Look>(' ' | b << 12)))
                erasable_bits |= 1u << b;
        return erasable_bits;
    }

    // The erasable blank most cells of these rows show; unknown if none.
    Look commonest_blank(int first_row, int n_rows) const
    {
        int count[16] = {};
        const Look* w = want + first_row * cols;
        for (int i = 0; i < n_rows * cols; ++i)
            if (is_blank(w[i]))
                ++count[w[i] >> 12];
        int best = 0;
        for (int b = 1; b < 16; ++b)
            if (count[b] > count[best])
                best = b;
        auto l = static_cast<Look>(' ' | best << 12);
        return count[best] > 0 && erasable(l) ? l : unknown;
    }

    // ---- cursor moves ------------------------------------------------------

    static int cup_len(int row, int col)
    {
        if (row == 0 && col == 0)
            return 3;
        if (col == 0)
            return 3 + digits(row + 1);
        return 4 + digits(row + 1) + digits(col + 1);
    }
    static int cuf_len(int n) { return n == 0 ? 0 : n == 1 ? 3 : 3 + digits(n); }

    enum class Move { none, cup, cuf, cub, cr, crlf };

    // The cheapest way from the cursor to (row, col), and its length.
    static Move best_move(const Term& t, int row, int col, int& len)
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

    template <class Out>
    static void append_csi_n(Out& out, int n, char final)
    {
        out += "\x1b[";
        if (n > 1)
            append_num(out, n);
        out += final;
    }

    template <class Out>
    static void append_cuf(Out& out, int n, char final)
    {
        if (n != 0)
            append_csi_n(out, n, final);
    }

    template <class Out>
    static void move_to(Term& t, int row, int col, Out& out)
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

    // ---- cells ---------------------------------------------------------

    std::string_view glyph(Look l) const
    {
        auto ch = static_cast<byte>(l & 0xFF);
        return {glyph_text[ch], glyph_len[ch]};
    }

    // Does the pen already show this look (for a blank, its background)?
    static bool pen_fits(const Pen& p, const Pen& to, bool blank)
    {
        return to.bg == p.bg && to.rev == p.rev && (blank || (to.fg == p.fg && to.bold == p.bold));
    }

    // Bytes that writing this look at the cursor would cost, pen included.
    int cost(Look l, Pen& p) const
    {
        bool blank = is_blank(l);
        Pen to = palette.pen_for(l);
        if (pen_fits(p, to, blank))
            return static_cast<int>(glyph(l).size());
        char buf[64];
        int n = palette.change(p, to, blank, buf);
        p = after_change(p, to, blank);
        return (n > 0 ? n + 3 : 0) + static_cast<int>(glyph(l).size());
    }

    // The pen this look needs (for a blank, only its background).
    template <class Out>
    void set_pen(Term& t, Look l, Out& out) const
    {
        bool blank = is_blank(l);
        Pen to = palette.pen_for(l);
        if (pen_fits(t.pen, to, blank))
            return;
        char buf[64];
        int n = palette.change(t.pen, to, blank, buf);
        if (n > 0) {
            out += "\x1b[";
            out.append(buf, static_cast<std::size_t>(n));
            out += 'm';
        }
        t.pen = after_change(t.pen, to, blank);
    }

    template <class Out>
    void put(Term& t, Look l, Out& out) const
    {
        set_pen(t, l, out);
        // A glyph is one to three bytes: byte by byte beats a copy's call.
        for (char ch : glyph(l))
            out += ch;
        // After the last column the cursor waits to wrap; where it stands
        // then is a matter terminals disagree on.
        t.cur_col = t.cur_col + 1 >= term_cols ? -1 : t.cur_col + 1;
    }

    // Brings the cursor to column c of a row: by writing again the cells
    // up to it where that is shorter than a move (all of them already show
    // what the row wants).
    template <class Out>
    void reach(Term& t, int trow, int c, const Look* w, Out& out) const
    {
        int tcol = origin_col + c;
        int from = t.cur_row == trow && t.cur_col >= 0 ? t.cur_col - origin_col : -1;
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

    // ---- the frame -----------------------------------------------------

    // One row: the cells of w that s (what the terminal shows there) lacks.
    // Runs of one blank go by erasing where that is shorter than writing
    // them: to the end of the row (EL, or ECH where the terminal goes on),
    // or within it (ECH, with bce only: every terminal that has bce has
    // ECH, and one without may not).
    template <class Out>
    void draw_row(Term& t, int r, const Look* w, const Look* s, Out& out,
                  std::size_t budget = ~std::size_t{0}) const
    {
        const int trow = origin_row + r;
        const bool at_edge = rows_end_at_edge();
        const Look tail_look = w[vis_cols - 1];
        int tail = vis_cols;
        if (is_blank(tail_look) && erasable(tail_look)) {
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
            if (caps.bce && c >= no_ech_before && is_blank(w[c]) && erasable(w[c])) {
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
            if (t.cur_row != trow || t.cur_col != origin_col + c)
                reach(t, trow, c, w, out);
            put(t, w[c], out);
            ++c;
            if (out.size() > budget)
                return;
        }
    }

    // Every row of want over what src says the terminal shows. A count
    // stops once past the budget (and returns false).
    template <class Out>
    bool draw(Term& t, const Look* const* src, Out& out, std::size_t budget) const
    {
        for (int r = 0; r < rows; ++r) {
            const Look* w = want + r * cols;
            if (std::memcmp(w, src[r], sizeof(Look) * cols) == 0)
                continue;
            draw_row(t, r, w, src[r], out, budget);
            if (out.size() > budget)
                return false;
        }
        return true;
    }

    // ---- scrolling -----------------------------------------------------

    int pick_shift() const
    {
        std::uint64_t hw[rows], hs[rows];
        for (int r = 0; r < rows; ++r) {
            hw[r] = hash_row(want + r * cols);
            hs[r] = hash_row(shown + r * cols);
        }
        int best = 0, best_rows = 0;
        for (int r = 0; r < vis_rows; ++r)
            best_rows += hw[r] == hs[r];
        for (int k = 1; k < vis_rows; ++k) {
            int up = 0, down = 0;
            for (int r = 0; r + k < vis_rows; ++r) {
                up += hw[r] == hs[r + k];
                down += hw[r + k] == hs[r];
            }
            if (up > best_rows)
                best = k, best_rows = up;
            if (down > best_rows)
                best = -k, best_rows = down;
        }
        return best;
    }

    // Scrolls the region by `shift` rows (positive: the picture moves up,
    // as a scroll down the page does), with the pen set first to erase the
    // new rows to erase_to where our screen is the terminal's width (unknown:
    // the pen as it is). Returns what the new rows show.
    template <class Out>
    Look scroll(Term& t, int shift, Look erase_to, Out& out) const
    {
        if (!full_width()) {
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
        } else if (erase_to != unknown) {
            set_pen(t, erase_to, out);
        }
        if (!t.region_ok) {
            out += "\x1b[";
            append_num(out, origin_row + 1);
            out += ';';
            append_num(out, origin_row + vis_rows);
            out += 'r';
            t.region_ok = true;
            t.cur_row = t.cur_col = -1;  // DECSTBM homes the cursor
        }
        const Look erased = erase_look(t.pen);
        const int k = shift < 0 ? -shift : shift;
        const int edge_r = shift > 0 ? vis_rows - 1 : 0;
        const int edge = origin_row + edge_r;
        if (t.cur_row != edge) {
            // IND and RI keep the column: stand where the row that comes in
            // at the edge is first drawn.
            const Look* w = want + edge_r * cols;
            int c = 0;
            while (c < vis_cols && w[c] == erased)
                ++c;
            move_to(t, edge, origin_col + (c == vis_cols ? 0 : c), out);
        }
        for (int i = 0; i < k; ++i)
            out += shift > 0 ? "\x1b"
                               "D"
                             : "\x1b"
                               "M";
        return erased;
    }

    // The rows the terminal shows after a scroll by shift, the new ones
    // erased_row.
    void shifted_rows(int shift, const Look* rows_out[rows]) const
    {
        for (int r = 0; r < rows; ++r) {
            int from = r + shift;
            if (r >= vis_rows)
                rows_out[r] = shown + r * cols;
            else
                rows_out[r] = from < 0 || from >= vis_rows ? erased_row : shown + from * cols;
        }
    }

    // A scroll written out whole (the scroll, then every row that still
    // differs), with the terminal as it leaves it, while it is weighed.
    struct Way {
        std::string out;
        Term t;
    };
    Way ways[2];

    // False once past the budget.
    bool write_scroll(Way& w, int shift, Look erase_to, std::size_t budget = ~std::size_t{0})
    {
        w.out.clear();
        w.t = term;
        std::fill(erased_row, erased_row + vis_cols, scroll(w.t, shift, erase_to, w.out));
        std::fill(erased_row + vis_cols, std::end(erased_row), clipped);
        const Look* src[rows];
        shifted_rows(shift, src);
        return draw(w.t, src, w.out, budget);
    }

    // Fewer bytes than drawing in place can take: every glyph that must be
    // written costs one at least (runs of blanks may go by erasing). Counts
    // only until it passes `enough`.
    std::size_t in_place_at_least(std::size_t enough) const
    {
        std::size_t n = 0;
        // A row at a time, with no test inside, which compilers vectorise.
        for (int r = 0; r < rows && n <= enough; ++r) {
            const Look* w = want + r * cols;
            const Look* s = shown + r * cols;
            int m = 0;
            for (int c = 0; c < cols; ++c)
                m += (w[c] != s[c]) & ((w[c] & 0xFF) != ' ');
            n += static_cast<std::size_t>(m);
        }
        return n;
    }

    // The scroll that sends fewer bytes than drawing in place, or null.
    const Way* choose()
    {
        if (!caps.scroll_region)
            return nullptr;
        const int shift = pick_shift();
        if (shift == 0)
            return nullptr;
        const int k = shift < 0 ? -shift : shift;
        write_scroll(ways[0], shift, unknown);
        const Way* best = &ways[0];
        if (full_width()) {
            // Erased in a blank the new rows show, they may need less.
            unsigned colours = blank_colours(shift > 0 ? vis_rows - k : 0, k);
            if (Look now = erase_look(term.pen); now != unknown)
                colours &= ~(1u << (now >> 12));
            for (int bg = 0; bg < 16; ++bg) {
                if ((colours & 1u << bg) == 0)
                    continue;
                Way& w = best == &ways[0] ? ways[1] : ways[0];
                if (write_scroll(w, shift, static_cast<Look>(' ' | bg << 12), best->out.size() - 1))
                    best = &w;
            }
        }
        const std::size_t budget = best->out.size();
        if (in_place_at_least(budget) > budget)
            return best;
        const Look* src[rows];
        for (int r = 0; r < rows; ++r)
            src[r] = shown + r * cols;
        Term t = term;
        Count n;
        // Ties go to drawing in place, which assumes less of the terminal.
        return draw(t, src, n, budget) && n.n <= budget ? nullptr : best;
    }

    void render(const Frame& frame, bool blink_phase, std::string& out)
    {
        if (!fits())
            return;
        for (int i = 0; i < cells; ++i)
            want[i] = look_of(frame[static_cast<std::size_t>(i)], blink_phase, blink);
        mask(want);
        if (!valid) {
            // Start from a known terminal: default pen, no scroll region (a
            // stale one, ours from before a resize or anyone's, would make a
            // line feed scroll), everything blank, so the columns and rows
            // around our screen are blank too; where our screen is all the
            // terminal, blank in the colour most of the frame's blanks are.
            out += "\x1b[m\x1b[r";
            term.pen = Pen{};
            term.cur_row = term.cur_col = -1;
            term.region_ok = origin_row == 0 && term_rows == vis_rows;
            if (covers_terminal()) {
                Look common = commonest_blank(0, rows);
                if (common != unknown)
                    set_pen(term, common, out);
            }
            out += "\x1b[2J";
            std::fill(std::begin(shown), std::end(shown), erase_look(term.pen));
            mask(shown);
            valid = true;
        } else {
            if (std::memcmp(want, shown, sizeof want) == 0)
                return;
            if (const Way* way = choose()) {
                if (!term.region_ok)
                    region_touched = true;
                out += way->out;
                term = way->t;
                std::memcpy(shown, want, sizeof shown);
                return;
            }
        }
        for (int r = 0; r < rows; ++r) {
            const Look* w = want + r * cols;
            Look* s = shown + r * cols;
            if (std::memcmp(w, s, sizeof(Look) * cols) == 0)
                continue;
            draw_row(term, r, w, s, out);
            std::memcpy(s, w, sizeof(Look) * cols);
        }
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
    s_->term_cols = std::max(term_cols, 0);
    s_->term_rows = std::max(term_rows, 0);
    s_->origin_col = std::max(origin_col, 0);
    s_->origin_row = std::max(origin_row, 0);
    s_->vis_cols = std::clamp(shown_cols, 0, cols);
    s_->vis_rows = std::clamp(shown_rows, 0, rows);
    s_->forget();
}

bool Renderer::fits() const { return s_->fits(); }

void Renderer::invalidate() { s_->forget(); }

void Renderer::set_display(bool blink, const std::array<Rgb, 16>& palette)
{
    s_->blink = blink;
    // The same looks in other colours: what the terminal shows is stale.
    if (palette != s_->palette.colours) {
        s_->palette = Palette(s_->palette.mode, palette);
        s_->forget();
    }
}

void Renderer::render(const Frame& frame, bool blink_phase, std::string& out)
{
    s_->render(frame, blink_phase, out);
}

void Renderer::reset(std::string& out)
{
    out += "\x1b[m";
    if (s_->region_touched)
        out += "\x1b[r";
    s_->region_touched = false;
    s_->term.pen = Pen{};
    s_->forget();
}

std::string sgr_for(byte attr, ColorMode mode, bool terminal_blink, bool ice,
                    const std::array<Rgb, 16>& colours)
{
    const Palette palette(mode, colours);
    Look l = static_cast<Look>('X' | (attr & 0x0F) << 8 | ((attr >> 4) & (ice ? 15 : 7)) << 12);
    // From a reset: the default pen, with every field the mode uses set.
    Pen from{-2, -2, 0, 0};
    char buf[64];
    int n = palette.change(from, palette.pen_for(l), false, buf);
    std::string s = "\x1b[0";
    if (n > 0) {
        s += ';';
        s.append(buf, static_cast<std::size_t>(n));
    }
    if (terminal_blink && !ice && (attr & 0x80) != 0)
        s += ";5";
    s += 'm';
    return s;
}

}  // namespace pc::term
