/*
 * Feeds a program scripted input and records what it shows. The layer calls present before sleep
 * or wait_key, so when on_a_wait looks for due keys, the frame of that wait is already in shown_.
 * Input enters the machine through push_key and mouse_report at waits, while a poll just counts
 * towards its limit. Entries of shown_ hold indices into stores of distinct images, palettes and
 * own colours, which only grow, so an index stays valid.
 */
#include "pc/headless.h"

#include "pc/inspect.h"

#include <algorithm>
#include <cstring>

namespace pc {

namespace {

std::uint64_t frame_hash(const Frame& f)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const Cell& c : f) {
        h = (h ^ c.ch) * 1099511628211ull;
        h = (h ^ c.attr) * 1099511628211ull;
    }
    return h;
}

// Takes in every field that operator== compares. With set included, a cell set to black on black
// differs from an unset one, whose colours are zero too.
std::uint64_t own_hash(const CellColourFrame& f)
{
    std::uint64_t h = 14695981039346656037ull;
    for (const CellColours& c : f)
        for (const byte b : {c.fg.r, c.fg.g, c.fg.b, c.bg.r, c.bg.g, c.bg.b, byte{c.set}})
            h = (h ^ b) * 1099511628211ull;
    return h;
}

// The index of f in kept, added if it is new.
template <typename T>
std::size_t kept_once(const T& f, std::uint64_t h, std::vector<std::unique_ptr<T>>& kept,
                      std::unordered_multimap<std::uint64_t, std::size_t>& by_hash)
{
    auto [first, last] = by_hash.equal_range(h);
    // Equal hashes only name candidates; the full comparison decides, so a collision costs time
    // but never merges two pictures.
    for (auto it = first; it != last; ++it)
        if (*kept[it->second] == f)
            return it->second;
    kept.push_back(std::make_unique<T>(f));
    by_hash.emplace(h, kept.size() - 1);
    return kept.size() - 1;
}

}  // namespace

Headless::Headless() { install(this); }

Headless::~Headless()
{
    // A Headless made later may have installed itself since, and install would reset its machine.
    if (backend() == this)
        install(nullptr);
}

void Headless::press(Keystroke k) { script_.push_back({true, k, 0, 0, 0}); }

void Headless::press(std::initializer_list<Keystroke> ks)
{
    for (const Keystroke& k : ks)
        press(k);
}

void Headless::type(std::string_view text)
{
    // A character ascii_key does not know, such as \n, is queued as the keystroke {0, 0}; Enter is
    // \r.
    for (char c : text)
        press(ascii_key(c));
}

void Headless::press_at(std::size_t frame, Keystroke k) { scheduled_.push_back({frame, k}); }

void Headless::move_mouse(std::uint16_t x, std::uint16_t y, std::uint16_t buttons)
{
    // Moves share the queue with keys, which keeps their order relative to each other.
    script_.push_back({false, {0, 0}, x, y, buttons});
}

const Frame& Headless::frame(std::size_t n) const
{
    if (n >= shown_.size())
        throw std::out_of_range("pc::Headless::frame: frame " + std::to_string(n) + " asked for, " +
                                std::to_string(shown_.size()) + " shown");
    return *images_[shown_[n].image];
}

std::uint64_t Headless::frame_ms(std::size_t n) const
{
    if (n >= shown_.size())
        throw std::out_of_range("pc::Headless::frame_ms: frame " + std::to_string(n) +
                                " asked for, " + std::to_string(shown_.size()) + " shown");
    return shown_[n].ms;
}

const Frame& Headless::last_frame() const
{
    if (shown_.empty())
        throw std::out_of_range("pc::Headless::last_frame: no frame has been shown");
    return *images_[shown_.back().image];
}

bool Headless::frame_blink(std::size_t n) const
{
    frame_ms(n);  // the same check of n
    return shown_[n].blink;
}

const std::array<Rgb, 16>& Headless::frame_palette(std::size_t n) const
{
    frame_ms(n);
    return palettes_[shown_[n].palette];
}

const CellColourFrame* Headless::frame_cell_colours(std::size_t n) const
{
    frame_ms(n);
    return shown_[n].own == no_own ? nullptr : owns_[shown_[n].own].get();
}

void Headless::present(const Frame& f)
{
    // Checked here as well as at waits, since a program can call show() in a loop without waiting.
    if (shown_.size() >= max_waits)
        throw headless_error(headless_error::Kind::wait_limit,
                             "headless PC: more than " + std::to_string(max_waits) +
                                 " frames shown; the program does not end (at " +
                                 std::to_string(clock_) + " ms)");
    const std::size_t image = kept_once(f, frame_hash(f), images_, by_hash_);
    // show() refreshes this plane just before calling present, so it belongs to f; the next show()
    // reuses the buffer, hence the copy in kept_once.
    const CellColourFrame* own_colours = visible_cell_colours();
    const std::size_t own = own_colours == nullptr ? no_own
                                                   : kept_once(*own_colours, own_hash(*own_colours),
                                                               owns_, owns_by_hash_);
    // Programs change the palette rarely, if at all: each is kept once.
    std::size_t colours = 0;
    while (colours < palettes_.size() && palettes_[colours] != pc::palette())
        ++colours;
    if (colours == palettes_.size())
        palettes_.push_back(pc::palette());
    shown_.push_back({image, clock_, pc::blink_enabled(), colours, own});
}

void Headless::poll()
{
    if (++polls_ > max_polls)
        throw headless_error(
            headless_error::Kind::poll_limit,
            "headless PC: " + std::to_string(max_polls) +
                " polls without a wait; scripted keys arrive only at waits (at frame " +
                std::to_string(last_frame_index()) + ", " + std::to_string(clock_) + " ms)");
}

void Headless::on_a_wait()
{
    polls_ = 0;
    if (++waits_ > max_waits)
        throw headless_error(headless_error::Kind::wait_limit,
                             "headless PC: more than " + std::to_string(max_waits) +
                                 " waits; the program does not end (at " + std::to_string(clock_) +
                                 " ms)");
    // Runs before the due keys are looked up, so a key it scripts or schedules for a frame already
    // shown can arrive at this same wait.
    if (on_wait)
        on_wait(last_frame_index(), clock_);

    const std::size_t shown = shown_.size();
    bool delivered = false;
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        // Frame n has been shown once the count exceeds n: a key for frame 10 is due from 11
        // frames on. All due keys go in at one wait.
        if (it->after_frame < shown) {
            push_key(it->key);
            delivered = true;
            it = scheduled_.erase(it);
        } else {
            ++it;
        }
    }
    if (delivered)
        return;

    // Moves are reported until a key ends the wait: of move, move, key, key, this wait takes the
    // first three and the next takes the last.
    while (!script_.empty()) {
        const Event e = script_.front();
        script_.pop_front();
        if (e.is_key) {
            push_key(e.key);
            return;
        }
        mouse_report(e.x, e.y, e.buttons);
    }
}

void Headless::sleep(unsigned ms)
{
    // The clock moves first: a frame shown at 100 ms before a 50 ms sleep keeps 100, while on_wait
    // gets 150.
    clock_ += ms;
    on_a_wait();
}

void Headless::wait_key()
{
    clock_ += key_wait_ms;
    on_a_wait();
    // read_key shows the screen once and then loops on this call, so a key scheduled for a later
    // frame cannot come due meanwhile. A key pushed by on_wait counts as an answer.
    if (!key_waiting())
        throw headless_error(
            headless_error::Kind::keys_ran_out,
            "headless PC: the program waits for a key at frame " +
                std::to_string(last_frame_index()) + " (" + std::to_string(clock_) +
                " ms) and the script has none left" +
                (scheduled_.empty() ? "" : " before a key scheduled for a later frame"));
}

std::string row_text(const Frame& frame, int row)
{
    std::string s(screen_cols, ' ');
    // The row must be 0 to 24. Zero bytes are copied like others, so the length is 80 whatever the
    // cells hold.
    for (int x = 0; x < screen_cols; ++x)
        s[x] = static_cast<char>(cell_at(frame, x, row).ch);
    return s;
}

}  // namespace pc
