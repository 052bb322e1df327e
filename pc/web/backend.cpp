// The browser backend: 9x16 VGA glyphs in the PC's palette (or a cell's own
// colours) on a 720x400 canvas, redrawn only where a cell's look changed.
#include "pc/web/backend.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "glyphs/font.h"
#include "pc/web/keys.h"

// ---- the page's side ---------------------------------------------------------

// clang-format off
// The rectangle x, y, w, h of the screen's pixels onto the canvas.
EM_JS(void, page_blit, (const void* pixels, int x, int y, int w, int h), {
    Module.page.blit(HEAPU8, pixels, x, y, w, h);
});
// A frame is on the canvas: `cells` of it redrawn, for the program's
// present or (blink set) for a turn of the blink.
EM_JS(void, page_presented, (int cells, int blink), {
    Module.page.presented(cells, blink !== 0);
});
// The next queued input into out[0..3]: 1 key (ch, scan), 2 mouse (col, row,
// buttons); 0 when the queue is empty.
EM_JS(int, page_take, (int* out), {
    const e = Module.page.take();
    if (!e) return 0;
    for (let i = 0; i < 4; ++i) HEAP32[(out >> 2) + i] = e[i] | 0;
    return e[0];
});
// Yields to the browser until ms have passed (ms < 0: no time limit) or,
// with keys set, a key is typed; the program resumes where it was.
EM_JS(void, page_wait, (double ms, int keys), {
    return Asyncify.handleSleep(function(wake) { Module.page.wait(ms, keys !== 0, wake); });
});
EM_JS(void, page_mouse, (int on), {
    Module.page.mouse(on !== 0);
});
EM_JS(void, page_ended, (), {
    Module.page.ended();
});
// clang-format on

namespace pc::web {

namespace {

constexpr int cell_w = 9;
constexpr int cell_h = glyphs::glyph_height;
constexpr int width = screen_cols * cell_w;
constexpr int height = screen_rows * cell_h;

// A colour as a canvas pixel (RGBA bytes in memory order).
std::uint32_t pixel_of(Rgb c) { return c.r | c.g << 8 | c.b << 16 | 0xFFu << 24; }

// The sixteen colours as canvas pixels: the PC's, or a picture's own while
// it is shown (pc::palette).
using Pixels16 = std::array<std::uint32_t, 16>;
Pixels16 pixels_of(const std::array<Rgb, 16>& colours)
{
    Pixels16 p{};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i] = pixel_of(colours[i]);
    return p;
}
Pixels16 palette = pixels_of(pc_palette);

// What a cell looks like at one blink phase, in the pixels it is painted
// with: the hidden half of a blinking cell is its background alone.
struct Look {
    byte ch;
    std::uint32_t fg;
    std::uint32_t bg;
    friend bool operator==(const Look&, const Look&) = default;
};

// With the blink bit off (iCE), bit 7 is a bright background instead. A
// cell's own colours stand for its attribute's, which still says whether
// it blinks.
Look look_of(Cell c, bool lit, bool blink = true, const CellColours* own = nullptr)
{
    const bool hidden = blink && (c.attr & 0x80) != 0 && !lit;
    const byte ch = hidden ? byte{' '} : c.ch;
    if (own != nullptr && own->set)
        return {ch, pixel_of(own->fg), pixel_of(own->bg)};
    return {ch, palette[c.attr & 0x0F], palette[(c.attr >> 4) & (blink ? 0x07 : 0x0F)]};
}

// The screen as pixels: a changed cell is painted here, a scroll moves them
// here, and what changed goes to the canvas as one rectangle. (Moving the
// canvas's own pixels makes the browser copy the whole canvas at the next
// put, which costs more than putting all of it from here.)
std::array<std::uint32_t, width * height> pixels;

void paint_at(std::uint32_t* line, Look l)
{
    const glyphs::GlyphFont& font = glyphs::vga9;
    const std::uint32_t fg = l.fg;
    const std::uint32_t bg = l.bg;
    for (int y = 0; y < cell_h; ++y, line += width) {
        const unsigned bits = font.rows[l.ch][y];
        for (int x = 0; x < cell_w; ++x)
            line[x] = ((bits >> (cell_w - 1 - x)) & 1U) != 0 ? fg : bg;
    }
}

void paint(int col, int row, Look l)
{
    paint_at(&pixels[static_cast<std::size_t>(row * cell_h * width + col * cell_w)], l);
}

// The top line of the picture whose window `frame` shows, or -1.
int window_top(const PictureSource& source, const Frame& frame)
{
    std::array<Cell, screen_cols> line;
    const int last_top = std::max(0, source.lines() - screen_rows);
    for (int top = 0; top <= last_top; ++top) {
        bool same = true;
        for (int r = 0; r < screen_rows && same; ++r) {
            source.line(top + r, line.data());
            same = std::equal(line.begin(), line.end(), frame.begin() + r * screen_cols);
        }
        if (same)
            return top;
    }
    return -1;
}

// How many rows the shown screen moved to become `want` (positive: up, the
// picture scrolling on; negative: down), or 0 when it did not move as a
// whole. A picture scrolls one line a frame, so only one row either way is
// looked for.
int moved_rows(const std::array<Look, screen_cells>& shown,
               const std::array<Look, screen_cells>& want)
{
    const auto row = [](const std::array<Look, screen_cells>& a, int r) {
        return a.begin() + r * screen_cols;
    };
    const auto rest = static_cast<std::ptrdiff_t>((screen_rows - 1) * screen_cols);
    if (std::equal(row(want, 0), row(want, 0) + rest, row(shown, 1)) &&
        !std::equal(want.begin(), want.end(), shown.begin()))
        return 1;
    if (std::equal(row(want, 1), row(want, 1) + rest, row(shown, 0)) &&
        !std::equal(want.begin(), want.end(), shown.begin()))
        return -1;
    return 0;
}

class WebBackend final : public Backend {
public:
    WebBackend() : t0_(emscripten_get_now()) {}

    void present(const Frame& frame) override
    {
        presented_at_ = now();
        frame_ = frame;
        blink_ = blink_enabled();
        // A change of palette changes the looks of the cells it colours.
        if (pc::palette() != colours_) {
            colours_ = pc::palette();
            palette = pixels_of(colours_);
        }
        const CellColourFrame* own = visible_cell_colours();
        frame_has_own_ = own != nullptr;
        if (frame_has_own_)
            frame_own_ = *own;
        // A picture held still or moved by hand shows its own window; the
        // program's frames go on unseen until it ends.
        if (!held_)
            show_latest();
    }

    void poll() override
    {
        presented_at_ = -1;
        take_input();
        redraw_if_blink_turned();
    }

    void sleep(unsigned ms) override
    {
        if (moment_ != Moment::display) {
            // A display begins: still, where the person asked for no motion.
            moment_ = Moment::display;
            held_ = still_ && source_.lines != nullptr;
            by_hand_ = false;
            top_ = 0;
            if (held_)
                show_window();
        }
        // A delay shows the screen first (pc::wait_ms): it lasts ms from
        // then, as the PC's did, and putting the frame on the canvas is the
        // display's work, not more of the program's time.
        const double from = presented_at_ >= 0 ? presented_at_ : now();
        presented_at_ = -1;
        // A delay ends within a millisecond of its time (below); what it was
        // off by is made good in the next one, so delays in a row, as in a
        // scrolling picture, keep the PC's pace however the timers fall.
        const double until = from + ms - off_by_;
        for (;;) {
            const double left = until - now();
            // The page's timers count whole milliseconds, and one asked for
            // less than that waits 4 ms: the nearest millisecond is done.
            if (left < 1.0)
                break;
            // Wake for the blink's turn too, unless that leaves a remainder
            // too short for a timer: the blink may then turn a little late.
            const double turn = until_phase_turns() + turn_margin_ms;
            page_wait(blinking() && turn < left - 1.0 ? turn : left, 0);
            redraw_if_blink_turned();
        }
        off_by_ = std::clamp(now() - until, -1.0, 1.0);
        take_input();
    }

    void wait_key() override
    {
        if (held_) {
            held_ = false;
            show_latest();
        }
        moment_ = Moment::menu;
        presented_at_ = -1;
        off_by_ = 0;
        pushed_ = false;
        take_input();
        while (!pushed_) {
            // Nothing to wake for but a key, unless something blinks: then
            // once a phase, just after it turns (a timer may fire a little
            // early, and a wake before the turn would be one for nothing).
            page_wait(blinking() ? until_phase_turns() + turn_margin_ms : -1.0, 1);
            take_input();
            redraw_if_blink_turned();
        }
    }

    std::uint64_t clock_ms() override { return static_cast<std::uint64_t>(now()); }

    bool mouse_supported() override { return true; }
    void mouse_enable(bool on) override { page_mouse(on ? 1 : 0); }

    Moment moment() const { return viewing_ ? Moment::viewer : moment_; }
    void set_viewing(bool on) { viewing_ = on; }
    void end() { moment_ = Moment::ended; }
    void pictures_from(PictureSource s) { source_ = s; }
    const PictureSource& source() const { return source_; }
    const Frame& frame() const { return frame_; }

    // Reduced motion: the blink stands lit, and a display waits at its top.
    void set_still(bool still)
    {
        still_ = still;
        if (moment_ == Moment::display && source_.lines != nullptr && !by_hand_) {
            // A picture shown at the time stops where it is, or goes on.
            if (still && !held_) {
                held_ = true;
                top_ = std::max(0, window_top(source_, frame_));
            } else if (!still && held_) {
                held_ = false;
                show_latest();
                return;
            }
        }
        if (drawn_valid_)
            draw(true);
    }

    // Moves a display by hand by `lines` (positive: on down the picture);
    // from then on it is held where the person leaves it. False when no
    // picture is shown.
    bool move_by_hand(int lines)
    {
        if (moment_ != Moment::display || source_.lines == nullptr)
            return false;
        if (!held_) {
            held_ = true;
            top_ = std::max(0, window_top(source_, frame_));
        }
        by_hand_ = true;
        top_ = std::clamp(top_ + lines, 0, std::max(0, source_.lines() - screen_rows));
        show_window();
        return true;
    }

private:
    // How long after a turn of the blink the page is woken for it.
    static constexpr double turn_margin_ms = 2.0;

    double now() const { return emscripten_get_now() - t0_; }

    bool blinking() const { return blinks_ && !still_; }

    bool lit_at(double ms) const
    {
        return still_ || static_cast<std::uint64_t>(ms / blink_phase_ms) % 2 == 0;
    }

    // The program's latest frame, with its cells' own colours.
    void show_latest()
    {
        shown_has_own_ = frame_has_own_;
        if (shown_has_own_)
            shown_own_ = frame_own_;
        show(frame_);
    }

    void show(const Frame& frame)
    {
        shown_ = frame;
        blinks_ = blink_ && std::any_of(frame.begin(), frame.end(),
                                        [](const Cell& c) { return (c.attr & 0x80) != 0; });
        draw(false);
    }

    void show_window()
    {
        Frame f;
        for (int r = 0; r < screen_rows; ++r)
            source_.line(top_ + r, f.data() + r * screen_cols);
        // A display's picture is the pack's, in its attributes alone.
        shown_has_own_ = false;
        show(f);
    }

    double until_phase_turns() const
    {
        const double t = now();
        return (static_cast<double>(static_cast<std::uint64_t>(t / blink_phase_ms) + 1) *
                blink_phase_ms) -
               t;
    }

    void take_input()
    {
        int e[4];
        while (int kind = page_take(e)) {
            if (kind == 1) {
                if (push_key({static_cast<byte>(e[1]), static_cast<byte>(e[2])}))
                    pushed_ = true;
            } else if (kind == 2) {
                const int col = std::clamp(e[1], 0, screen_cols - 1);
                const int row = std::clamp(e[2], 0, screen_rows - 1);
                mouse_report(static_cast<std::uint16_t>(col * 8),
                             static_cast<std::uint16_t>(row * 8),
                             static_cast<std::uint16_t>(e[3] & 7));
            }
        }
    }

    void draw(bool blink_turn)
    {
        lit_ = lit_at(now());
        for (std::size_t i = 0; i < want_.size(); ++i)
            want_[i] = look_of(shown_[i], lit_, blink_, shown_has_own_ ? &shown_own_[i] : nullptr);
        // What changed, in cells: one rectangle for the canvas.
        int top = screen_rows, bottom = -1, left = screen_cols, right = -1;
        if (drawn_valid_) {
            // A scrolling picture: the pixels move and only the row that
            // came in is painted, as the terminal scrolls.
            if (const int k = moved_rows(drawn_, want_); k != 0) {
                const std::size_t row_px = static_cast<std::size_t>(cell_h * width);
                const std::size_t kept = (pixels.size() - row_px) * sizeof(std::uint32_t);
                const auto rest = static_cast<std::ptrdiff_t>((screen_rows - 1) * screen_cols);
                if (k > 0) {
                    std::memmove(pixels.data(), pixels.data() + row_px, kept);
                    std::copy(drawn_.begin() + screen_cols, drawn_.end(), drawn_.begin());
                } else {
                    std::memmove(pixels.data() + row_px, pixels.data(), kept);
                    std::copy_backward(drawn_.begin(), drawn_.begin() + rest, drawn_.end());
                }
                top = left = 0;
                bottom = screen_rows - 1;
                right = screen_cols - 1;
            }
        }
        int changed = 0;
        for (int row = 0; row < screen_rows; ++row) {
            for (int col = 0; col < screen_cols; ++col) {
                const std::size_t i = static_cast<std::size_t>(row * screen_cols + col);
                if (drawn_valid_ && want_[i] == drawn_[i])
                    continue;
                drawn_[i] = want_[i];
                paint(col, row, want_[i]);
                ++changed;
                top = std::min(top, row);
                bottom = std::max(bottom, row);
                left = std::min(left, col);
                right = std::max(right, col);
            }
        }
        if (bottom >= 0)
            page_blit(pixels.data(), left * cell_w, top * cell_h, (right - left + 1) * cell_w,
                      (bottom - top + 1) * cell_h);
        drawn_valid_ = true;
        page_presented(changed, blink_turn ? 1 : 0);
    }

    void redraw_if_blink_turned()
    {
        if (blinking() && lit_at(now()) != lit_)
            draw(true);
    }

    double t0_;
    double presented_at_ = -1;  // when the frame a delay starts with came
    double off_by_ = 0;         // how late (early: negative) the last delay ended
    Frame frame_{};             // the program's latest
    Frame shown_{};             // what the canvas shows: that, or a held picture's window
    // Their cells' own colours, where any cell had some.
    CellColourFrame frame_own_{};
    CellColourFrame shown_own_{};
    bool frame_has_own_ = false;
    bool shown_has_own_ = false;
    std::array<Look, screen_cells> drawn_{};
    std::array<Look, screen_cells> want_{};
    bool drawn_valid_ = false;
    bool blinks_ = false;
    bool lit_ = true;
    bool pushed_ = false;
    Moment moment_ = Moment::menu;
    PictureSource source_{};
    bool still_ = false;
    bool held_ = false;
    bool by_hand_ = false;  // held because a person moved it
    bool viewing_ = false;
    bool blink_ = true;  // the blink bit when the frame came
    std::array<Rgb, 16> colours_ = pc_palette;
    int top_ = 0;  // a held picture's top line
};

WebBackend* instance = nullptr;
KeyUse key_use = nullptr;

// The page writes a keydown's key and code here (NUL-terminated, 64 bytes
// each) before it asks pakshow_key about them.
char key_buffer[128];

}  // namespace

Backend* backend()
{
    if (instance == nullptr)
        instance = new WebBackend;
    return instance;
}

void ended()
{
    if (instance != nullptr)
        instance->end();
    page_ended();
}

void take_keys(KeyUse use) { key_use = use; }

void viewing(bool on) { static_cast<WebBackend*>(backend())->set_viewing(on); }

const Frame& latest_frame() { return static_cast<WebBackend*>(backend())->frame(); }

void pictures_from(PictureSource source)
{
    static_cast<WebBackend*>(backend())->pictures_from(source);
}

void paint_lines(const PictureSource& source, int first, int count, std::uint32_t* out)
{
    std::array<Cell, screen_cols> line;
    for (int n = 0; n < count; ++n) {
        source.line(first + n, line.data());
        for (int col = 0; col < screen_cols; ++col)
            paint_at(out + static_cast<std::size_t>(n) * cell_h * width + col * cell_w,
                     look_of(line[static_cast<std::size_t>(col)], true));
    }
}

}  // namespace pc::web

extern "C" {

EMSCRIPTEN_KEEPALIVE char* pakshow_key_buffer() { return pc::web::key_buffer; }

// The keystroke for the keydown in the buffer as ch | scan << 8, or -1 when
// the browser keeps the key. It is asked from the page's event handler, while
// the program waits, and reads nothing of the program's state.
EMSCRIPTEN_KEEPALIVE int pakshow_key(unsigned modifiers)
{
    char* b = pc::web::key_buffer;
    b[63] = b[127] = '\0';
    const auto k = pc::web::keystroke_for(b, b + 64, modifiers);
    if (!k || pc::web::key_use == nullptr ||
        !pc::web::key_use(
            *k, pc::web::instance != nullptr ? pc::web::instance->moment() : pc::web::Moment::menu))
        return -1;
    return k->ch | k->scan << 8;
}

// What the program is doing: 0 waiting for a key, 1 showing a picture, 2
// ended, 3 in the entry point's own viewer (pc::web::Moment).
EMSCRIPTEN_KEEPALIVE int pakshow_moment()
{
    return static_cast<int>(pc::web::instance != nullptr ? pc::web::instance->moment()
                                                         : pc::web::Moment::menu);
}

// The program's latest screen, cell (col, row): ch | attr << 8.
EMSCRIPTEN_KEEPALIVE int pakshow_cell(int col, int row)
{
    if (pc::web::instance == nullptr || col < 0 || col >= pc::screen_cols || row < 0 ||
        row >= pc::screen_rows)
        return -1;
    const pc::Cell c =
        pc::web::instance->frame()[static_cast<std::size_t>(row * pc::screen_cols + col)];
    return c.ch | c.attr << 8;
}

EMSCRIPTEN_KEEPALIVE void pakshow_still(int still)
{
    static_cast<pc::web::WebBackend*>(pc::web::backend())->set_still(still != 0);
}

// 1 when a picture is shown and was moved.
EMSCRIPTEN_KEEPALIVE int pakshow_move(int lines)
{
    return pc::web::instance != nullptr && pc::web::instance->move_by_hand(lines) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const char* pakshow_font_attribution() { return glyphs::font_attribution; }
}
