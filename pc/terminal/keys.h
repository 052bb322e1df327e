// The terminal's key decoder: the bytes a terminal sends for keys and mouse
// reports, turned into PC keystrokes (character code and scan code of a US
// keyboard) and mouse events. Pure: bytes and the time in, events out, so it
// is tested without a terminal.
#pragma once

#include <array>
#include <cstddef>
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

// The key decoder's view of a CSI or SS3 as far as it has come: what it
// says so far, never its bytes, so a sequence of any length costs the same
// few bytes.
struct KeySequence {
    enum class Step : std::uint8_t { more, done, cut };
    enum class Phase : std::uint8_t { first, params, inter };
    bool ss3 = false;
    bool alt = false;  // Esc before it: Alt with the key
    Phase phase = Phase::first;
    byte prefix = 0;   // CSI's private marker, < = > ?
    byte inter = 0;    // its last intermediate byte, 20h..2Fh
    bool odd = false;  // a private marker past the first byte: nothing we know
    bool digits = false;
    bool sub = false;  // inside a ':' sub-parameter: only the first one counts
    std::array<int, 8> params{};
    std::size_t count = 0;
    int mod = 0;  // the modifier parameter
    byte final = 0;
    std::size_t length = 0;  // bytes between the introducer and the final byte

    Step take(byte b);
    // Where, from i on, the first byte is that take() must look at: the
    // bytes before it only lengthen the sequence.
    std::size_t plain_run(std::string_view s, std::size_t i) const;
    int param(std::size_t n, int fallback) const;

private:
    bool take_param(byte b);
    Step end_with(byte b);
};

class KeyDecoder {
public:
    // How long a lone Esc waits for the rest of a sequence before it is the
    // Esc key. A terminal sends a key's bytes in one write, but a remote
    // link can split them over packets that arrive tens of milliseconds
    // apart when it is congested; 100 ms covers that and is still about the
    // shortest delay a person notices after a key press. Whatever finishes
    // such a sequence later is dropped, not typed (see feed).
    static constexpr unsigned default_esc_timeout_ms = 100;

    // No key sends a longer sequence; one that goes on past this is dropped
    // whole, and this is also the most the decoder ever holds back.
    static constexpr std::size_t max_sequence = 64;

    explicit KeyDecoder(bool utf8 = true, unsigned esc_timeout_ms = default_esc_timeout_ms);

    // A key sequence the terminal's description names (key_up and so on).
    // Only sequences that begin with Esc are taken: single control bytes
    // keep their usual meaning.
    void add_sequence(std::string_view bytes, Keystroke key);

    // Bytes read from the terminal at now_ms. Anything already pending whose
    // time ran out before these bytes came is resolved first. Bytes that
    // come within one more timeout after an Esc or a sequence timed out, and
    // continue it, are its tail: they are decoded with it and dropped.
    void feed(std::string_view bytes, std::uint64_t now_ms, std::vector<Input>& out);

    // Resolve what is still pending once its time is up: a lone Esc becomes
    // the Esc key, an unfinished sequence is dropped.
    void expire(std::uint64_t now_ms, std::vector<Input>& out);

    // When expire() has work to do, or nothing when no byte is pending.
    std::optional<std::uint64_t> deadline() const;

    // The bytes held back for a sequence not yet complete: never more than
    // max_sequence, however much of one sequence comes.
    std::size_t held() const { return pending_.size(); }

    // Forget pending bytes and held buttons (after a suspend, say).
    void reset();

private:
    using Sequence = KeySequence;

    void time_out(std::uint64_t at, std::vector<Input>& out);
    void process(bool final, std::vector<Input>& out);
    std::size_t scan_open(std::string_view s, std::vector<Input>& out);
    std::size_t skip_string(std::string_view s);
    std::size_t decode_one(std::string_view s, bool final, std::vector<Input>& out);
    std::size_t decode_utf8(std::string_view s, bool final, std::vector<Input>& out);
    std::size_t decode_escape(std::string_view s, bool final, std::vector<Input>& out);
    std::optional<std::size_t> decode_described(std::string_view s, bool final,
                                                std::vector<Input>& out);
    std::size_t decode_alt_sequence(std::string_view s, bool final, std::vector<Input>& out);
    std::size_t decode_string_start(std::string_view s, bool final, std::vector<Input>& out);
    std::size_t decode_csi(std::string_view s, std::size_t start, bool alt, bool final,
                           std::vector<Input>& out);
    std::size_t open_sequence(std::string_view s, std::size_t start, bool ss3, bool alt, bool final,
                              std::vector<Input>& out);
    std::size_t decode_x10_mouse(std::string_view s, std::size_t start, bool final,
                                 std::vector<Input>& out);
    void act(const Sequence& q, std::vector<Input>& out);
    void mouse(int code, int col, int row, bool release, std::vector<Input>& out);

    bool utf8_;
    unsigned timeout_ms_;
    // Bytes of a unit not yet complete: an Esc, an introducer, a prefix of
    // a described sequence, a mouse report, a UTF-8 character.
    std::string pending_;
    std::optional<Sequence> open_;
    bool in_string_ = false;
    // The pending unit timed out once; what completes it is dropped.
    bool late_ = false;
    // An Esc or introducer that timed out, and until when its tail may come.
    std::string tail_;
    std::uint64_t tail_until_ = 0;
    std::uint64_t last_ms_ = 0;
    bool after_cr_ = false;
    std::uint16_t buttons_ = 0;
    std::vector<std::pair<std::string, Keystroke>> sequences_;
};

// The mouse driver's view of a report: 8 units per character cell, relative
// to the 80x25 screen whose top left stands at (origin_col, origin_row) in
// the terminal; a pointer outside the screen counts as at its nearest edge.
MouseState mouse_units(const MouseEvent& event, int origin_col, int origin_row);

}  // namespace pc::term
