// The terminal's key decoder: the bytes a terminal sends for keys and mouse
// reports, turned into PC keystrokes (character code and scan code of a US
// keyboard) and mouse events. Pure: bytes and the time in, events out, so it
// is tested without a terminal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/keyboard.h"

namespace pc::term {

struct MouseEvent {
    enum class Action : std::uint8_t { press, release, motion, wheel_up, wheel_down };
    Action action;
    // The terminal cell under the pointer, 0-based from the terminal's top left.
    int col;
    int row;
    // Buttons held once this event has taken effect, as the mouse driver
    // reports them: bit 0 left, bit 1 right, bit 2 middle.
    std::uint16_t buttons;
    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

struct Input {
    enum class Kind : std::uint8_t { key, mouse };
    Kind kind;
    Keystroke key{};
    MouseEvent mouse{};
};

class KeyDecoder {
public:
    // A lone Esc must not wait for more than a few tens of milliseconds;
    // the bytes of one key sequence arrive together far faster than that.
    static constexpr unsigned default_esc_timeout_ms = 30;

    explicit KeyDecoder(bool utf8 = true, unsigned esc_timeout_ms = default_esc_timeout_ms);

    // A key sequence the terminal's description names (key_up and so on).
    // Only sequences that begin with Esc are taken: single control bytes
    // keep their usual meaning.
    void add_sequence(std::string_view bytes, Keystroke key);

    // Bytes read from the terminal at now_ms. Anything already pending whose
    // time ran out before these bytes came is resolved first.
    void feed(std::string_view bytes, std::uint64_t now_ms, std::vector<Input>& out);

    // Resolve what is still pending once its time is up: a lone Esc becomes
    // the Esc key, an unfinished sequence is dropped.
    void expire(std::uint64_t now_ms, std::vector<Input>& out);

    // When expire() has work to do, or nothing when no byte is pending.
    std::optional<std::uint64_t> deadline() const;

    // Forget pending bytes and held buttons (after a suspend, say).
    void reset();

private:
    enum class Skip : std::uint8_t { none, string, csi };

    void process(bool final, std::vector<Input>& out);
    std::size_t decode_one(std::string_view s, bool final, std::vector<Input>& out);
    std::size_t decode_escape(std::string_view s, bool final, std::vector<Input>& out);
    std::size_t decode_csi(std::string_view s, std::size_t start, bool alt, bool final,
                           std::vector<Input>& out);
    std::size_t decode_ss3(std::string_view s, std::size_t start, bool alt, bool final,
                           std::vector<Input>& out);
    std::size_t decode_utf8(std::string_view s, bool final, std::vector<Input>& out);
    std::size_t skip_bytes(std::string_view s);
    void mouse(int code, int col, int row, bool release, std::vector<Input>& out);

    bool utf8_;
    unsigned timeout_ms_;
    std::string pending_;
    std::uint64_t last_ms_ = 0;
    Skip skip_ = Skip::none;
    bool after_cr_ = false;
    std::uint16_t buttons_ = 0;
    std::vector<std::pair<std::string, Keystroke>> sequences_;
};

// The mouse driver's view of a report: 8 units per character cell, relative
// to the 80x25 screen whose top left stands at (origin_col, origin_row) in
// the terminal; a pointer outside the screen counts as at its nearest edge.
MouseState mouse_units(const MouseEvent& event, int origin_col, int origin_row);

// The scan code a US PC keyboard gives a printable ASCII character (the
// shifted and unshifted character of a key share it); 0 for other bytes.
byte scan_code_of(byte ascii);

}  // namespace pc::term
