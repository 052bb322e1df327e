// The headless PC for tests: keys and mouse moves come from a script, time is
// a virtual clock that moves only when the program waits, and every frame
// shown is kept with the time it was shown.
//
//   pc::Headless h;                  // installed at once, machine at power-on
//   h.press({pc::keys::Down, pc::keys::Enter});
//   h.press_at(10, pc::keys::Esc);   // once frame 10 has been shown
//   PAKSHOW::main();
//   EXPECT_EQ(pc::row_text(h.frame(3), 0).substr(0, 5), "Hello");
//
// Delivery: a scripted key reaches the keyboard buffer at a wait (a delay or
// a blocking key read), one key per wait, never at a poll; so a program sees
// one key per frame, and a display that discards keys typed while it loaded
// does not swallow the next one. Mouse moves scripted before a key arrive at
// the same wait as it. A blocking read that the script can no longer answer,
// or more waits or frames than max_waits, throws headless_error: a test fails
// with a message and never hangs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pc/backend.h"
#include "pc/keyboard.h"

namespace pc {

class headless_error : public std::runtime_error {
public:
    enum class Kind { keys_ran_out, wait_limit, poll_limit };
    headless_error(Kind kind, const std::string& what) : std::runtime_error(what), kind(kind) {}
    Kind kind;
};

class Headless final : public Backend {
public:
    // Installs itself (pc::install resets the machine); the destructor
    // detaches it again if it is still the installed backend.
    Headless();
    ~Headless() override;
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    // ---- the script ----
    void press(Keystroke k);
    void press(std::initializer_list<Keystroke> ks);
    // Each character as typed on a US keyboard (pc::ascii_key).
    void type(std::string_view text);
    // Delivered at the first wait after frame `frame` (0-based) was shown,
    // instead of the next scripted key of that wait.
    void press_at(std::size_t frame, Keystroke k);
    // The mouse is at (x, y) in driver units with these buttons held.
    void move_mouse(std::uint16_t x, std::uint16_t y, std::uint16_t buttons = 0);
    // Scripted keys and mouse moves not yet delivered.
    std::size_t pending() const { return script_.size() + scheduled_.size(); }

    // Called at every wait with the index of the frame just shown and the
    // clock, before the script delivers; it may press keys, push them with
    // pc::push_key, or report the mouse.
    std::function<void(std::size_t frame, std::uint64_t ms)> on_wait;

    // ---- settings ----
    bool has_mouse = false;    // whether INITMOUSE finds a driver
    unsigned key_wait_ms = 1;  // what a blocking key read costs the clock
    std::size_t max_waits = 200000;
    std::size_t max_polls = 1000000;  // polls in a row without a wait
    int rows_shown = screen_rows;     // as a terminal 80 columns by this

    // ---- what was shown ----
    std::size_t frame_count() const { return shown_.size(); }
    const Frame& frame(std::size_t n) const;
    std::uint64_t frame_ms(std::size_t n) const;
    const Frame& last_frame() const;
    // The attribute controller's blink bit and the palette as they were
    // when frame n was shown: a bright background where blink was off.
    bool frame_blink(std::size_t n) const;
    const std::array<Rgb, 16>& frame_palette(std::size_t n) const;
    // The visible cells' own colours when frame n was shown
    // (pc::visible_cell_colours), or null when no cell had any.
    const CellColourFrame* frame_cell_colours(std::size_t n) const;
    std::size_t waits() const { return waits_; }
    bool mouse_reporting() const { return mouse_on_; }

    // ---- Backend ----
    void present(const Frame& frame) override;
    void poll() override;
    void sleep(unsigned ms) override;
    void wait_key() override;
    std::uint64_t clock_ms() override { return clock_; }
    bool mouse_supported() override { return has_mouse; }
    void mouse_enable(bool on) override { mouse_on_ = on; }
    int shown_rows() override { return rows_shown; }

private:
    struct Event {
        bool is_key;
        Keystroke key;
        std::uint16_t x, y, buttons;
    };
    struct Scheduled {
        std::size_t after_frame;
        Keystroke key;
    };
    struct Shown {
        std::size_t image;
        std::uint64_t ms;
        bool blink;
        std::size_t palette;  // in palettes_
        std::size_t own;      // in owns_, or no_own
    };
    static constexpr std::size_t no_own = ~std::size_t{0};

    void on_a_wait();
    std::size_t last_frame_index() const { return shown_.empty() ? 0 : shown_.size() - 1; }

    std::deque<Event> script_;
    std::vector<Scheduled> scheduled_;
    std::uint64_t clock_ = 0;
    std::size_t waits_ = 0;
    std::size_t polls_ = 0;
    bool mouse_on_ = false;

    // A long run shows the same few hundred pictures over and over, so each
    // distinct frame is kept once.
    std::vector<std::unique_ptr<Frame>> images_;
    std::unordered_multimap<std::uint64_t, std::size_t> by_hash_;
    std::vector<Shown> shown_;
    std::vector<std::array<Rgb, 16>> palettes_;
    // Cells' own colours come with pictures that scroll, so they are kept
    // once each as the frames are.
    std::vector<std::unique_ptr<CellColourFrame>> owns_;
    std::unordered_multimap<std::uint64_t, std::size_t> owns_by_hash_;
};

// The 80 characters of a row as bytes, exactly as in video memory.
std::string row_text(const Frame& frame, int row);
inline const Cell& cell_at(const Frame& frame, int x, int y) { return frame[y * screen_cols + x]; }

}  // namespace pc
