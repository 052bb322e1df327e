// The terminal renderer.
//
// It keeps a picture of what the terminal shows now, cell by cell, plus the
// terminal's pen (current colours) and cursor, and for each frame sends the
// fewest bytes it can find that turn one into the other: a scroll when the
// frame is the last one moved by some rows, then only the cells that differ,
// with colour changes only where the colour changes and cursor moves only
// where a run of changed cells is broken.
//
// Only plain VT100/ECMA-48 sequences are used (CUP, CUF, CUB, CR, LF, IND,
// RI, DECSTBM, ED, SGR), which every terminal we aim at has, the Linux
// console included (it lacks SU/SD, hence IND and RI for scrolling).
#include <algorithm>
#include <cstring>

#include "pc/terminal/render.h"

namespace pc::term {
namespace {

constexpr int cols = screen_cols;
constexpr int rows = screen_rows;
constexpr int cells = screen_cells;

// What one cell looks like on the terminal: glyph in bits 0-7, foreground in
// bits 8-11, background in bits 12-14. Blank glyphs carry foreground 0, as
// their foreground cannot be seen, so blanks compare equal by background.
using Look = std::uint16_t;
// A cell whose look we do not know (never drawn, or erased by a scroll into
// the terminal's default colours): never equal to a real look.
constexpr Look unknown = 0xFFFF;
// A cell of the screen outside the part the terminal shows: the same in
// what is wanted and what is shown, so it is never drawn.
constexpr Look clipped = 0xFFFE;

constexpr bool is_blank(Look l) { return (l & 0xFF) == ' '; }

inline Look look_of(Cell c, bool blink_phase) {
    byte ch = c.ch;
    // Bit 7 blinks the foreground: in the hidden half only the background
    // shows.
    if ((c.attr & 0x80) != 0 && !blink_phase) ch = ' ';
    if (ch == 0x00 || ch == 0xFF) ch = ' ';
    unsigned fg = ch == ' ' ? 0u : (c.attr & 0x0Fu);
    unsigned bg = (c.attr >> 4) & 0x07u;
    return static_cast<Look>(ch | fg << 8 | bg << 12);
}

// One SGR parameter, already spelt out ("38;5;130").
struct Param {
    char text[20];
    byte len;
};

Param param(const char* s) {
    Param p{};
    p.len = static_cast<byte>(std::strlen(s));
    std::memcpy(p.text, s, p.len);
    return p;
}

Param param_num(const char* prefix, int a, int b = -1, int c = -1) {
    char buf[24];
    int n = 0;
    for (const char* q = prefix; *q != '\0'; ++q) buf[n++] = *q;
    for (int v : {a, b, c}) {
        if (v < 0) break;
        if (n > static_cast<int>(std::strlen(prefix))) buf[n++] = ';';
        if (v >= 100) buf[n++] = static_cast<char>('0' + v / 100);
        if (v >= 10) buf[n++] = static_cast<char>('0' + v / 10 % 10);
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

struct Palette {
    ColorMode mode;
    Param fg[16];
    Param bg[8];

    explicit Palette(ColorMode m) : mode(m) {
        for (int c = 0; c < 16; ++c) {
            Rgb rgb = pc_palette[static_cast<std::size_t>(c)];
            switch (m) {
            case ColorMode::truecolor: fg[c] = param_num("38;2;", rgb.r, rgb.g, rgb.b); break;
            case ColorMode::c256: fg[c] = param_num("38;5;", xterm256_for_pc(c)); break;
            case ColorMode::c16: fg[c] = param_num("", (c & 8 ? 90 : 30) + ansi_for_pc(c)); break;
            case ColorMode::c8: fg[c] = param_num("", 30 + ansi_for_pc(c)); break;
            case ColorMode::none: fg[c] = param(""); break;
            }
            if (c >= 8) continue;
            switch (m) {
            case ColorMode::truecolor: bg[c] = param_num("48;2;", rgb.r, rgb.g, rgb.b); break;
            case ColorMode::c256: bg[c] = param_num("48;5;", xterm256_for_pc(c)); break;
            case ColorMode::c16:
            case ColorMode::c8: bg[c] = param_num("", 40 + ansi_for_pc(c)); break;
            case ColorMode::none: bg[c] = param(""); break;
            }
        }
    }

    // The pen a look needs. Fields a mode has no use for stay at their
    // default, so they never differ and never cost a byte.
    Pen pen_for(Look l) const {
        int fg = (l >> 8) & 15, bg = (l >> 12) & 7;
        Pen p;
        switch (mode) {
        case ColorMode::truecolor:
        case ColorMode::c256:
        case ColorMode::c16:
            p.fg = static_cast<std::int8_t>(fg);
            p.bg = static_cast<std::int8_t>(bg);
            break;
        case ColorMode::c8:
            p.fg = static_cast<std::int8_t>(fg & 7);
            p.bg = static_cast<std::int8_t>(bg);
            p.bold = static_cast<std::int8_t>(fg >> 3);
            break;
        case ColorMode::none:
            p.bold = static_cast<std::int8_t>(fg >> 3);
            p.rev = bg != 0 ? 1 : 0;
            break;
        }
        return p;
    }

    // The parameters that take the pen from `from` to `to`; a blank glyph
    // shows no foreground, so its foreground and bold are left as they are.
    // Returns the number of bytes written to buf (no CSI, no final m).
    int change(const Pen& from, const Pen& to, bool blank, char* buf) const {
        int n = 0;
        auto add = [&](const char* s, int len) {
            if (n > 0) buf[n++] = ';';
            std::memcpy(buf + n, s, static_cast<std::size_t>(len));
            n += len;
        };
        if (!blank && to.fg != from.fg && to.fg >= 0) {
            // In c8 the colour is fg & 7; the table is indexed by PC colour.
            const Param& p = fg[to.fg];
            add(p.text, p.len);
        }
        if (to.bg != from.bg && to.bg >= 0) add(bg[to.bg].text, bg[to.bg].len);
        if (!blank && to.bold != from.bold) to.bold ? add("1", 1) : add("22", 2);
        if (to.rev != from.rev) to.rev ? add("7", 1) : add("27", 2);
        return n;
    }
};

// The pen once `change` has been sent.
Pen after_change(const Pen& from, const Pen& to, bool blank) {
    Pen p = to;
    if (blank) {
        p.fg = from.fg;
        p.bold = from.bold;
    }
    return p;
}

// Terminal positions run past 999 on a wide enough window.
int digits(int v) {
    int n = 1;
    for (; v >= 10; v /= 10) ++n;
    return n;
}

void append_num(std::string& out, int v) {
    char buf[12];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n > 0) out += buf[--n];
}

std::uint64_t hash_row(const Look* p) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < cols; i += 4) {
        std::uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 29;
    }
    return h;
}

}  // namespace

struct Renderer::State {
    Palette palette;
    bool utf8;

    int term_cols = cols, term_rows = rows;
    int origin_col = 0, origin_row = 0;
    // The part of the screen drawn, from its top left: all of it unless the
    // terminal is smaller or the I/O side keeps a row for itself.
    int vis_cols = cols, vis_rows = rows;

    // What the terminal shows, in looks; valid false until the terminal has
    // been cleared by us.
    bool valid = false;
    Look shown[cells];
    Pen pen;
    // The cursor in terminal cells; row -1 unknown, col -1 unknown on a
    // known row (after the last column, where terminals differ on what a
    // relative move does, or after a scroll).
    int cur_row = -1, cur_col = -1;
    // Does the terminal's scroll region stand on our 25 rows, and have we
    // set one narrower than the terminal since the last reset (so it must
    // be put back)?
    bool region_ok = false;
    bool region_touched = false;
    char ascii_tab[256];

    Look want[cells];

    State(ColorMode m, bool u) : palette(m), utf8(u) {
        std::fill(std::begin(shown), std::end(shown), unknown);
        for (int c = 0; c < 256; ++c) ascii_tab[c] = glyph_ascii(static_cast<byte>(c));
    }

    bool fits() const {
        return vis_cols > 0 && vis_rows > 0 && origin_col + vis_cols <= term_cols && origin_row + vis_rows <= term_rows;
    }

    void mask(Look* looks) const {
        if (vis_cols == cols && vis_rows == rows) return;
        for (int r = 0; r < rows; ++r)
            for (int c = r < vis_rows ? vis_cols : 0; c < cols; ++c) looks[r * cols + c] = clipped;
    }

    void forget() {
        valid = false;
        region_ok = false;
        cur_row = cur_col = -1;
        std::fill(std::begin(shown), std::end(shown), unknown);
        mask(shown);
    }

    // ---- cursor moves ------------------------------------------------------

    static int cup_len(int row, int col) {
        if (row == 0 && col == 0) return 3;
        if (col == 0) return 3 + digits(row + 1);
        return 4 + digits(row + 1) + digits(col + 1);
    }
    static int cuf_len(int n) { return n == 0 ? 0 : n == 1 ? 3 : 3 + digits(n); }

    enum class Move { none, cup, cuf, cub, cr, crlf };

    // The cheapest way from the cursor to (row, col), and its length.
    Move best_move(int row, int col, int& len) const {
        if (row == cur_row && col == cur_col) return len = 0, Move::none;
        Move m = Move::cup;
        len = cup_len(row, col);
        auto consider = [&](Move cand, int l) {
            if (l < len) m = cand, len = l;
        };
        if (row == cur_row) {
            if (cur_col >= 0 && col > cur_col) consider(Move::cuf, cuf_len(col - cur_col));
            if (cur_col >= 0 && col < cur_col) consider(Move::cub, cuf_len(cur_col - col));
            consider(Move::cr, 1 + cuf_len(col));
        } else if (cur_row >= 0 && row == cur_row + 1) {
            // Never a bare LF: with the terminal's output processing on it
            // would also return the carriage, and we would not know.
            consider(Move::crlf, 2 + cuf_len(col));
        }
        return m;
    }

    static void append_cuf(std::string& out, int n, char final) {
        if (n == 0) return;
        out += "\x1b[";
        if (n > 1) append_num(out, n);
        out += final;
    }

    void move_to(int row, int col, std::string& out) {
        int len;
        switch (best_move(row, col, len)) {
        case Move::none: return;
        case Move::cup:
            out += "\x1b[";
            if (row != 0 || col != 0) append_num(out, row + 1);
            if (col != 0) {
                out += ';';
                append_num(out, col + 1);
            }
            out += 'H';
            break;
        case Move::cuf: append_cuf(out, col - cur_col, 'C'); break;
        case Move::cub: append_cuf(out, cur_col - col, 'D'); break;
        case Move::cr:
            out += '\r';
            append_cuf(out, col, 'C');
            break;
        case Move::crlf:
            out += "\r\n";
            append_cuf(out, col, 'C');
            break;
        }
        cur_row = row;
        cur_col = col;
    }

    // ---- cells ---------------------------------------------------------

    std::string_view glyph(Look l) const {
        auto ch = static_cast<byte>(l & 0xFF);
        if (utf8) return glyph_utf8(ch);
        return {&ascii_tab[ch], 1};
    }

    // Bytes that writing this look at the cursor would cost, pen included.
    int cost(Look l, Pen& p) const {
        bool blank = is_blank(l);
        Pen to = palette.pen_for(l);
        char buf[64];
        int n = palette.change(p, to, blank, buf);
        p = after_change(p, to, blank);
        return (n > 0 ? n + 3 : 0) + static_cast<int>(glyph(l).size());
    }

    void put(Look l, std::string& out) {
        bool blank = is_blank(l);
        Pen to = palette.pen_for(l);
        char buf[64];
        int n = palette.change(pen, to, blank, buf);
        if (n > 0) {
            out += "\x1b[";
            out.append(buf, static_cast<std::size_t>(n));
            out += 'm';
        }
        pen = after_change(pen, to, blank);
        out += glyph(l);
        // After the last column the cursor waits to wrap; where it stands
        // then is a matter terminals disagree on.
        cur_col = cur_col + 1 >= term_cols ? -1 : cur_col + 1;
    }

    // ---- scrolling -----------------------------------------------------

    // Rows moved by `shift` (positive: the picture moved up, as a scroll
    // down the page does): how many cells would still differ.
    int differing(int shift) const {
        int n = 0;
        for (int r = 0; r < vis_rows; ++r) {
            int from = r + shift;
            if (from < 0 || from >= vis_rows) {
                n += cols;
                continue;
            }
            const Look* w = want + r * cols;
            const Look* s = shown + from * cols;
            for (int c = 0; c < cols; ++c) n += w[c] != s[c];
        }
        return n;
    }

    int pick_shift() const {
        std::uint64_t hw[rows], hs[rows];
        for (int r = 0; r < rows; ++r) {
            hw[r] = hash_row(want + r * cols);
            hs[r] = hash_row(shown + r * cols);
        }
        int best = 0, best_rows = 0;
        for (int r = 0; r < vis_rows; ++r) best_rows += hw[r] == hs[r];
        for (int k = 1; k < vis_rows; ++k) {
            int up = 0, down = 0;
            for (int r = 0; r + k < vis_rows; ++r) {
                up += hw[r] == hs[r + k];
                down += hw[r + k] == hs[r];
            }
            if (up > best_rows) best = k, best_rows = up;
            if (down > best_rows) best = -k, best_rows = down;
        }
        if (best == 0) return 0;
        // Rows compared by hash are only a guide; decide by cells, with a
        // few cells' worth for the scroll itself.
        int k = best < 0 ? -best : best;
        return differing(best) + k + 6 < differing(0) ? best : 0;
    }

    void scroll(int shift, std::string& out) {
        if (term_cols > vis_cols && (pen.bg != -1 || pen.rev != 0)) {
            // The rows that scroll in are erased across the whole terminal,
            // in the pen's background on many terminals: outside our 80
            // columns they must stay the terminal's own blank.
            out += "\x1b[";
            if (pen.bg != -1) out += "49";
            if (pen.rev != 0) out += pen.bg != -1 ? ";27" : "27";
            out += 'm';
            pen.bg = -1;
            pen.rev = 0;
        }
        if (!region_ok) {
            out += "\x1b[";
            append_num(out, origin_row + 1);
            out += ';';
            append_num(out, origin_row + vis_rows);
            out += 'r';
            region_ok = region_touched = true;
            cur_row = cur_col = -1;  // DECSTBM homes the cursor
        }
        int k = shift < 0 ? -shift : shift;
        int edge = shift > 0 ? origin_row + vis_rows - 1 : origin_row;
        if (cur_row != edge) move_to(edge, origin_col, out);
        for (int i = 0; i < k; ++i) out += shift > 0 ? "\x1b" "D" : "\x1b" "M";
        cur_col = -1;

        const int region = vis_rows * cols;
        if (shift > 0) {
            std::memmove(shown, shown + k * cols, sizeof(Look) * static_cast<std::size_t>(region - k * cols));
            std::fill(shown + region - k * cols, shown + region, unknown);
        } else {
            std::memmove(shown + k * cols, shown, sizeof(Look) * static_cast<std::size_t>(region - k * cols));
            std::fill(shown, shown + k * cols, unknown);
        }
        mask(shown);
    }

    // ---- the frame -----------------------------------------------------

    void draw_changes(std::string& out) {
        for (int r = 0; r < rows; ++r) {
            const Look* w = want + r * cols;
            Look* s = shown + r * cols;
            int trow = origin_row + r;
            int c = 0;
            for (;;) {
                while (c < cols && w[c] == s[c]) ++c;
                if (c == cols) break;
                int tcol = origin_col + c;
                int from = cur_row == trow && cur_col >= 0 ? cur_col - origin_col : -1;
                if (from >= 0 && from < c) {
                    // A short gap of unchanged cells may cost less to write
                    // again than to move over.
                    int move_len;
                    best_move(trow, tcol, move_len);
                    Pen p = pen;
                    int write_len = 0;
                    for (int i = from; i < c && write_len <= move_len; ++i) write_len += cost(w[i], p);
                    if (write_len <= move_len) {
                        for (int i = from; i < c; ++i) put(w[i], out);
                    } else {
                        move_to(trow, tcol, out);
                    }
                } else {
                    move_to(trow, tcol, out);
                }
                put(w[c], out);
                s[c] = w[c];
                ++c;
            }
        }
    }

    void render(const Frame& frame, bool blink_phase, std::string& out) {
        if (!fits()) return;
        for (int i = 0; i < cells; ++i) want[i] = look_of(frame[static_cast<std::size_t>(i)], blink_phase);
        mask(want);
        if (!valid) {
            // Start from a known terminal: default pen, no scroll region (a
            // stale one, ours from before a resize or anyone's, would make a
            // line feed scroll), everything blank, so the columns and rows
            // around our screen are blank too.
            out += "\x1b[m\x1b[r\x1b[2J";
            pen = Pen{};
            cur_row = cur_col = -1;
            region_ok = origin_row == 0 && term_rows == vis_rows;
            valid = true;
        } else {
            if (std::memcmp(want, shown, sizeof want) == 0) return;
            if (int shift = pick_shift(); shift != 0) scroll(shift, out);
        }
        draw_changes(out);
    }
};

Renderer::Renderer(ColorMode mode, bool utf8) : s_(std::make_unique<State>(mode, utf8)) {}
Renderer::~Renderer() = default;
Renderer::Renderer(Renderer&&) noexcept = default;
Renderer& Renderer::operator=(Renderer&&) noexcept = default;

void Renderer::set_geometry(int term_cols, int term_rows, int origin_col, int origin_row, int shown_cols,
                            int shown_rows) {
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

void Renderer::render(const Frame& frame, bool blink_phase, std::string& out) { s_->render(frame, blink_phase, out); }

void Renderer::reset(std::string& out) {
    out += "\x1b[m";
    if (s_->region_touched) out += "\x1b[r";
    s_->region_touched = false;
    s_->pen = Pen{};
    s_->forget();
}


std::string sgr_for(byte attr, ColorMode mode, bool terminal_blink) {
    Palette palette(mode);
    Look l = static_cast<Look>('X' | (attr & 0x0F) << 8 | ((attr >> 4) & 7) << 12);
    // From a reset: the default pen, with every field the mode uses set.
    Pen from{-2, -2, 0, 0};
    char buf[64];
    int n = palette.change(from, palette.pen_for(l), false, buf);
    std::string s = "\x1b[0";
    if (n > 0) {
        s += ';';
        s.append(buf, static_cast<std::size_t>(n));
    }
    if (terminal_blink && (attr & 0x80) != 0) s += ";5";
    s += 'm';
    return s;
}

}  // namespace pc::term
