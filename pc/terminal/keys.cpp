// Terminals disagree on what a key sends, so the decoder takes every common
// form at once: xterm's CSI and SS3 keys with their modifier parameter, the
// VT220 "CSI n ~" keys, rxvt's suffixes, the Linux console's F-keys, the
// forms of newer keyboard protocols, and whatever the terminfo entry names.
// Anything else a terminal may send (mouse reports, focus, paste markers,
// replies, strings) is recognised by its grammar and never becomes a key.
// A new key form is usually a row of the final-byte table (or a number of
// tilde_key); only a new grammar needs code of its own.
#include "pc/terminal/keys.h"

#include <algorithm>
#include <array>

#include "glyphs/cp437.h"
#include "glyphs/utf8.h"

namespace pc::term {

namespace {

constexpr byte esc = 0x1B;

void push_key(std::vector<Input>& out, Keystroke k)
{
    out.push_back(Input{Input::Kind::key, k, {}});
}

bool is_final(byte b) { return b >= 0x40 && b <= 0x7E; }

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
Mods mods_from(int param, bool alt)
{
    const int m = param > 1 ? param - 1 : 0;
    return {(m & 1) != 0, alt || (m & 10) != 0, (m & 4) != 0};
}

Keystroke key_for_byte(byte b)
{
    switch (b) {
    case '\r':
    case '\n': return keys::Enter;
    case '\t': return keys::Tab;
    case 0x08:
    case 0x7F: return keys::Backspace;
    default: break;
    }
    if (b < 0x20)
        return ctrl_key(static_cast<char>('@' + b));
    return {b, scan_code_of(static_cast<char>(b))};
}

// A character with modifiers, from the keyboard protocols that report keys
// by code point (CSI code;mods u and xterm's CSI 27;mods;code ~).
std::optional<Keystroke> char_key(int code, Mods m)
{
    switch (code) {
    case 13: return m.alt ? Keystroke{0, 28} : keys::Enter;
    case 9: return m.shift ? keys::BackTab : m.alt ? Keystroke{0, 165} : keys::Tab;
    case 27: return keys::Esc;
    case 8:
    case 127: return m.alt ? Keystroke{0, 14} : keys::Backspace;
    default: break;
    }
    if (code >= 0x20 && code < 0x7F) {
        const char c = static_cast<char>(code);
        if (m.ctrl && keyboard_tables::is_letter(c))
            return Keystroke{static_cast<byte>(c & 0x1F), scan_code_of(c)};
        if (m.alt)
            return alt_key(c);
        return Keystroke{static_cast<byte>(c), scan_code_of(c)};
    }
    if (code >= 0x80 && code < 0x110000) {
        const int c = glyphs::cp437_from_unicode(static_cast<char32_t>(code));
        if (c >= 0)
            return Keystroke{static_cast<byte>(c), 0};
    }
    return std::nullopt;
}

// The VT220 "CSI n ~" key numbers, with rxvt's shifted F-keys: the key,
// and whether the number itself says Shift.
std::optional<std::pair<Ext, bool>> tilde_key(int n)
{
    const auto f = [](int k) { return static_cast<Ext>(static_cast<int>(Ext::f1) + k - 1); };
    switch (n) {
    case 1:
    case 7: return std::pair{Ext::home, false};
    case 2: return std::pair{Ext::ins, false};
    case 3: return std::pair{Ext::del, false};
    case 4:
    case 8: return std::pair{Ext::end, false};
    case 5: return std::pair{Ext::pgup, false};
    case 6: return std::pair{Ext::pgdn, false};
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return std::pair{f(n - 10), false};
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return std::pair{f(n - 11), false};
    case 23: return std::pair{Ext::f11, false};
    case 24: return std::pair{Ext::f12, false};
    case 25:
    case 26: return std::pair{f(n - 22), true};
    case 28:
    case 29: return std::pair{f(n - 23), true};
    case 31:
    case 32:
    case 33:
    case 34: return std::pair{f(n - 24), true};
    default: return std::nullopt;
    }
}

std::uint16_t button_bit(int b)
{
    // Terminals number the buttons left, middle, right; the driver's bits
    // are left, right, middle.
    switch (b) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 2;
    default: return 0;
    }
}

// What a CSI or SS3 sequence means by its final byte.
enum class Means : std::uint8_t {
    nothing,     // focus reports, keypad 5 and whatever no key sends
    ext,         // an extended key, with the sequence's modifiers
    fkey,        // the same, but a CSI with a first parameter other than 1
                 // is a report (CSI row;col R), which we never ask for
    key,         // one keystroke, whatever the modifiers
    keypad,      // the application keypad: the key that types final - 40h
    tilde,       // the VT220 key numbers: CSI n ~, and rxvt's $ ^ @
    code_point,  // CSI code;mods u
    mouse,       // urxvt's decimal report, CSI b;x;y M
};

struct Meaning {
    Means means = Means::nothing;
    Ext ext = Ext::up;
    // The modifier parameter the final byte itself stands for (rxvt's
    // suffixes); 0 where the sequence's own counts.
    std::uint8_t mod = 0;
    Keystroke key{};
};

struct Final {
    char final = 0;
    Meaning csi, ss3;
};

constexpr Meaning ext(Ext e, std::uint8_t mod = 0) { return {Means::ext, e, mod, {}}; }
constexpr Meaning fkey(Ext e) { return {Means::fkey, e, 0, {}}; }
constexpr Meaning key(Keystroke k) { return {Means::key, Ext::up, 0, k}; }
constexpr Meaning tilde(std::uint8_t mod) { return {Means::tilde, Ext::up, mod, {}}; }
constexpr Meaning none{};
constexpr Meaning keypad{Means::keypad};
constexpr Meaning code_point{Means::code_point};
constexpr Meaning decimal_mouse{Means::mouse};

// Both forms in one table: most final bytes mean the same key after either.
// clang-format off
constexpr Final finals[] = {
    {'A', ext(Ext::up),    ext(Ext::up)},    {'B', ext(Ext::down), ext(Ext::down)},
    {'C', ext(Ext::right), ext(Ext::right)}, {'D', ext(Ext::left), ext(Ext::left)},
    {'H', ext(Ext::home),  ext(Ext::home)},  {'F', ext(Ext::end),  ext(Ext::end)},
    {'P', fkey(Ext::f1),   fkey(Ext::f1)},   {'Q', fkey(Ext::f2),  fkey(Ext::f2)},
    {'R', fkey(Ext::f3),   fkey(Ext::f3)},   {'S', fkey(Ext::f4),  fkey(Ext::f4)},
    // rxvt's arrows: Shift after CSI, Ctrl after SS3
    {'a', ext(Ext::up, 2),    ext(Ext::up, 5)},    {'b', ext(Ext::down, 2), ext(Ext::down, 5)},
    {'c', ext(Ext::right, 2), ext(Ext::right, 5)}, {'d', ext(Ext::left, 2), ext(Ext::left, 5)},
    {'Z', key(keys::BackTab), none},
    {'M', decimal_mouse,      key(keys::Enter)},  // after SS3, the keypad's Enter
    {'I', none,               key(keys::Tab)},    // CSI I is focus in
    {'X', none,               key({'=', 13})},
    {'~', tilde(0), none}, {'$', tilde(2), none}, {'^', tilde(5), none}, {'@', tilde(6), none},
    // the keypad's * + , - . / and 0-9 after SS3 (CSI u: a key by its code point)
    {'j', none, keypad}, {'k', none, keypad}, {'l', none, keypad}, {'m', none, keypad},
    {'n', none, keypad}, {'o', none, keypad}, {'p', none, keypad}, {'q', none, keypad},
    {'r', none, keypad}, {'s', none, keypad}, {'t', none, keypad}, {'u', code_point, keypad},
    {'v', none, keypad}, {'w', none, keypad}, {'x', none, keypad}, {'y', none, keypad},
};
// clang-format on

const Meaning& meaning_of(bool ss3, byte final)
{
    static constexpr auto by_byte = [] {
        std::array<Final, 128> t{};
        for (const Final& row : finals)
            t[static_cast<byte>(row.final)] = row;
        return t;
    }();
    if (final >= by_byte.size())
        return none;
    return ss3 ? by_byte[final].ss3 : by_byte[final].csi;
}

// The Alt key with the character after an Esc, or nothing when the PC has
// no such key.
std::optional<Keystroke> alt_with(byte c)
{
    const Keystroke k = alt_key(c == '\n' ? '\r' : c == 0x7F ? '\b' : static_cast<char>(c));
    if (k.scan == 0)
        return std::nullopt;
    return k;
}

// A CSI or SS3 begun and not ended, with Alt's Esc before it or not.
bool unfinished_sequence(std::string_view s)
{
    if (s.starts_with("\x1b\x1b"))
        s.remove_prefix(1);
    return s.size() > 2 && (s.starts_with("\x1b[") || s.starts_with("\x1bO"));
}

// A lone Esc, or an introducer with nothing after it yet.
bool bare_introducer(std::string_view s)
{
    return s == "\x1b" || s == "\x1b[" || s == "\x1bO" || s == "\x1b\x1b[" || s == "\x1b\x1bO";
}

// What the backend reads at once; a larger feed is taken in pieces of this
// size, so nothing is ever copied whole.
constexpr std::size_t feed_slice = 4096;

}  // namespace

// ---- the grammar of CSI and SS3 ---------------------------------------------

int KeySequence::param(std::size_t n, int fallback) const
{
    return n < count && params[n] > 0 ? params[n] : fallback;
}

KeySequence::Step KeySequence::end_with(byte b)
{
    if (!is_final(b))
        return Step::cut;
    final = b;
    return Step::done;
}

bool KeySequence::take_param(byte b)
{
    if (b >= '0' && b <= '9') {
        if (!sub && count < params.size())
            params[count] = std::min(params[count] * 10 + (b - '0'), 65535);
        digits = true;
    } else if (b == ';') {
        if (count < params.size())
            ++count;
        sub = false;
        digits = false;
    } else if (b == ':') {
        sub = true;
    } else if (b >= 0x3C && b <= 0x3F) {
        odd = true;
    } else {
        return false;
    }
    return true;
}

KeySequence::Step KeySequence::take(byte b)
{
    if (ss3) {
        // Old xterms put the modifier between SS3 and the key: ESC O 5 A.
        if (b < '0' || b > '9')
            return end_with(b);
        mod = std::min(mod * 10 + (b - '0'), 255);
        ++length;
        return Step::more;
    }
    switch (phase) {
    case Phase::first:
        phase = Phase::params;
        if (b >= '<' && b <= '?') {
            prefix = b;
            ++length;
            return Step::more;
        }
        [[fallthrough]];
    case Phase::params:
        if (take_param(b)) {
            ++length;
            return Step::more;
        }
        if (digits || count > 0)
            count = std::min(count + 1, params.size());
        mod = param(1, 1);
        phase = Phase::inter;
        [[fallthrough]];
    case Phase::inter: break;
    }
    // rxvt ends Shift+key with '$' where the rest use '~'.
    if (b == '$' && prefix == 0 && inter == 0 && count > 0) {
        final = b;
        return Step::done;
    }
    if (b < 0x20 || b > 0x2F)
        return end_with(b);
    inter = b;
    ++length;
    return Step::more;
}

std::size_t KeySequence::plain_run(std::string_view s, std::size_t i) const
{
    const byte lo = ss3 ? '0' : phase == Phase::inter ? 0x20 : 0x30;
    const byte hi = ss3 ? '9' : phase == Phase::inter ? 0x2F : 0x3F;
    // '$' may end a CSI (rxvt); take() decides.
    while (i < s.size()) {
        const byte b = static_cast<byte>(s[i]);
        if (b < lo || b > hi || b == '$')
            break;
        ++i;
    }
    return i;
}

// ---- the decoder ------------------------------------------------------------

MouseState mouse_units(const MouseEvent& event, int origin_col, int origin_row)
{
    const int x = std::clamp(event.col - origin_col, 0, screen_cols - 1);
    const int y = std::clamp(event.row - origin_row, 0, screen_rows - 1);
    return {static_cast<std::uint16_t>(x * 8), static_cast<std::uint16_t>(y * 8), event.buttons};
}

KeyDecoder::KeyDecoder(bool utf8, unsigned esc_timeout_ms)
    : utf8_(utf8), timeout_ms_(esc_timeout_ms)
{}

void KeyDecoder::add_sequence(std::string_view bytes, Keystroke key)
{
    if (bytes.size() < 2 || bytes.size() > max_sequence || static_cast<byte>(bytes[0]) != esc)
        return;
    // Mouse reports have their own decoding; a description's kmous must not
    // shadow it.
    if (bytes.starts_with("\x1b[M") || bytes.starts_with("\x1b[<"))
        return;
    for (const auto& [seq, k] : sequences_)
        if (seq == bytes)
            return;
    sequences_.emplace_back(bytes, key);
}

void KeyDecoder::reset()
{
    pending_.clear();
    open_.reset();
    in_string_ = false;
    late_ = false;
    tail_.clear();
    after_cr_ = false;
    buttons_ = 0;
}

std::optional<std::uint64_t> KeyDecoder::deadline() const
{
    if (pending_.empty() && !open_ && !in_string_)
        return std::nullopt;
    return last_ms_ + timeout_ms_;
}

void KeyDecoder::expire(std::uint64_t now_ms, std::vector<Input>& out)
{
    for (auto due = deadline(); due && now_ms >= *due; due = deadline())
        time_out(*due, out);
}

void KeyDecoder::time_out(std::uint64_t at, std::vector<Input>& out)
{
    if (!late_ && (open_ || in_string_ || unfinished_sequence(pending_))) {
        // The rest may yet come over a slow link: one more timeout, and
        // whatever completes it then is dropped.
        late_ = true;
        last_ms_ = at;
        return;
    }
    // A lone Esc is the Esc key, a bare introducer Alt with its key, for
    // all that may still follow; what follows soon is their tail (feed).
    const bool introducer = !late_ && bare_introducer(pending_);
    if (introducer)
        tail_ = pending_;
    process(true, out);
    if (introducer)
        tail_until_ = at + timeout_ms_;
}

void KeyDecoder::feed(std::string_view bytes, std::uint64_t now_ms, std::vector<Input>& out)
{
    expire(now_ms, out);
    if (bytes.empty())
        return;
    // A CR LF pair from one key press is one Enter; its two bytes come
    // together, a second key press never that fast.
    if (now_ms >= last_ms_ + timeout_ms_)
        after_cr_ = false;
    // An Esc that timed out and its sequence's tail close behind: an Esc
    // then the key [ or O, typed that fast, is far less likely than a
    // split sequence. After [ or O, anything that goes on is a tail.
    if (!tail_.empty() && now_ms < tail_until_ &&
        (tail_.size() > 1 || bytes[0] == '[' || bytes[0] == 'O')) {
        pending_ = tail_;
        late_ = true;
    }
    tail_.clear();
    last_ms_ = now_ms;
    for (std::size_t pos = 0; pos < bytes.size(); pos += feed_slice) {
        pending_.append(bytes.substr(pos, feed_slice));
        process(false, out);
    }
}

void KeyDecoder::process(bool final, std::vector<Input>& out)
{
    // While late_, the unit at the front completes a sequence that timed
    // out: what it means is dropped.
    std::vector<Input> dropped;
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        const std::string_view s = std::string_view(pending_).substr(pos);
        std::vector<Input>& to = late_ ? dropped : out;
        if (open_) {
            pos += scan_open(s, to);
        } else if (in_string_) {
            pos += skip_string(s);
            if (in_string_)
                break;  // all of it skipped, or an Esc at the end waits
        } else {
            const std::size_t used = decode_one(s, final, to);
            if (used == 0)
                break;
            pos += used;
        }
        if (!open_ && !in_string_)
            late_ = false;
    }
    pending_.erase(0, pos);
    if (final) {
        pending_.clear();
        open_.reset();
        in_string_ = false;
        late_ = false;
    }
}

std::size_t KeyDecoder::scan_open(std::string_view s, std::vector<Input>& out)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (open_->length > max_sequence) {
            // Past the bound what the bytes say no longer matters, only
            // where the sequence ends.
            i = open_->plain_run(s, i);
            if (i == s.size())
                break;
        }
        const Sequence::Step step = open_->take(static_cast<byte>(s[i]));
        if (step == Sequence::Step::more)
            continue;
        const Sequence q = *open_;
        open_.reset();
        if (step == Sequence::Step::cut) {
            // An introducer and a byte no sequence has: Alt with the
            // introducer's key; past that the sequence is dropped. Either
            // way the byte counts on its own.
            if (q.length == 0)
                push_key(out, alt_key(q.ss3 ? 'O' : '['));
            return i;
        }
        if (q.length <= max_sequence)
            act(q, out);
        return i + 1;
    }
    return s.size();
}

std::size_t KeyDecoder::skip_string(std::string_view s)
{
    // A string (OSC, DCS, SOS, PM, APC) ends with BEL or ST, and is cut
    // short by CAN, SUB or any other Esc.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const byte b = static_cast<byte>(s[i]);
        if (b == 0x07 || b == 0x18 || b == 0x1A) {
            in_string_ = false;
            return i + 1;
        }
        if (b == esc) {
            if (i + 1 == s.size())
                return i;  // wait: ST or a new sequence
            in_string_ = false;
            return s[i + 1] == '\\' ? i + 2 : i;
        }
    }
    return s.size();
}

std::size_t KeyDecoder::decode_one(std::string_view s, bool final, std::vector<Input>& out)
{
    const byte b = static_cast<byte>(s[0]);
    const bool was_cr = after_cr_;
    after_cr_ = false;
    if (b == esc)
        return decode_escape(s, final, out);
    if (b >= 0x80) {
        if (utf8_)
            return decode_utf8(s, final, out);
        // A terminal that does not speak UTF-8 most likely sends Latin-1.
        const int c = glyphs::cp437_from_unicode(b);
        if (c >= 0)
            push_key(out, {static_cast<byte>(c), 0});
        return 1;
    }
    if (b == '\n' && was_cr)
        return 1;
    after_cr_ = b == '\r';
    push_key(out, key_for_byte(b));
    return 1;
}

std::size_t KeyDecoder::decode_utf8(std::string_view s, bool final, std::vector<Input>& out)
{
    const glyphs::Utf8Char c = glyphs::decode_utf8(s);
    switch (c.kind) {
    case glyphs::Utf8Char::incomplete: return final ? s.size() : 0;
    case glyphs::Utf8Char::invalid: return c.length;  // dropped; the byte that broke it stays
    case glyphs::Utf8Char::ok: break;
    }
    if (const int ch = glyphs::cp437_from_unicode(c.cp); ch >= 0) {
        const byte b = static_cast<byte>(ch);
        push_key(out, {b, scan_code_of(static_cast<char>(b))});
    }
    return c.length;
}

std::size_t KeyDecoder::decode_escape(std::string_view s, bool final, std::vector<Input>& out)
{
    if (const auto used = decode_described(s, final, out))
        return *used;
    if (s.size() < 2) {
        if (!final)
            return 0;
        push_key(out, keys::Esc);
        return 1;
    }
    const byte c = static_cast<byte>(s[1]);
    switch (c) {
    case '[': return decode_csi(s, 2, false, final, out);
    case 'O': return open_sequence(s, 2, true, false, final, out);
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_': return decode_string_start(s, final, out);
    case esc: return decode_alt_sequence(s, final, out);
    default: break;
    }
    // Alt on a key the PC does not have: the character stands alone.
    if (c >= 0x80)
        return 1;
    if (const auto k = alt_with(c)) {
        push_key(out, *k);
        return 2;
    }
    push_key(out, keys::Esc);
    return 1;
}

// The terminal's own description first; a longer entry that these bytes
// begin waits for the rest. Nothing when no entry applies.
std::optional<std::size_t> KeyDecoder::decode_described(std::string_view s, bool final,
                                                        std::vector<Input>& out)
{
    const std::pair<std::string, Keystroke>* best = nullptr;
    bool longer = false;
    for (const auto& entry : sequences_) {
        const std::string& seq = entry.first;
        if (s.starts_with(seq)) {
            if (best == nullptr || seq.size() > best->first.size())
                best = &entry;
        } else if (seq.size() > s.size() && seq.starts_with(s)) {
            longer = true;
        }
    }
    if (longer && !final)
        return 0;
    if (best == nullptr)
        return std::nullopt;
    push_key(out, best->second);
    return best->first.size();
}

std::size_t KeyDecoder::decode_alt_sequence(std::string_view s, bool final, std::vector<Input>& out)
{
    // Esc before a key sequence is how some terminals send Alt with it.
    if (s.size() < 3 && !final)
        return 0;
    if (s.size() < 3 || (s[2] != '[' && s[2] != 'O')) {
        push_key(out, keys::Esc);
        return 1;
    }
    const std::string_view rest = s.substr(1);
    const std::size_t n = s[2] == '[' ? decode_csi(rest, 2, true, final, out)
                                      : open_sequence(rest, 2, true, true, final, out);
    return n == 0 ? 0 : n + 1;
}

std::size_t KeyDecoder::decode_string_start(std::string_view s, bool final, std::vector<Input>& out)
{
    // Alt with the key, or the start of a string: only what follows tells.
    if (s.size() == 2) {
        if (!final)
            return 0;
        push_key(out, alt_key(s[1]));
        return 2;
    }
    in_string_ = true;
    return 2;
}

std::size_t KeyDecoder::decode_csi(std::string_view s, std::size_t start, bool alt, bool final,
                                   std::vector<Input>& out)
{
    if (s.size() > start && s[start] == 'M')
        return decode_x10_mouse(s, start, final, out);
    if (s.size() > start && s[start] == '[') {  // the Linux console's F1-F5: CSI [ A..E
        if (s.size() < start + 2)
            return final ? s.size() : 0;
        const byte f = static_cast<byte>(s[start + 1]);
        if (f >= 'A' && f <= 'E')
            push_key(out, extended(static_cast<Ext>(static_cast<int>(Ext::f1) + f - 'A'),
                                   mods_from(1, alt)));
        return start + 2;
    }
    return open_sequence(s, start, false, alt, final, out);
}

// The introducer is taken; the rest is read a byte at a time by scan_open,
// never kept, so however long the sequence it costs no memory and no
// second look.
std::size_t KeyDecoder::open_sequence(std::string_view s, std::size_t start, bool ss3, bool alt,
                                      bool final, std::vector<Input>& out)
{
    if (s.size() == start) {
        if (!final)
            return 0;
        push_key(out, alt_key(ss3 ? 'O' : '['));
        return start;
    }
    open_.emplace();
    open_->ss3 = ss3;
    open_->alt = alt;
    return start;
}

std::size_t KeyDecoder::decode_x10_mouse(std::string_view s, std::size_t start, bool final,
                                         std::vector<Input>& out)
{
    // Three bytes after CSI M, each offset by 32.
    if (s.size() < start + 4)
        return final ? s.size() : 0;
    const int cb = static_cast<byte>(s[start + 1]) - 32;
    const int cx = static_cast<byte>(s[start + 2]) - 33;
    const int cy = static_cast<byte>(s[start + 3]) - 33;
    mouse(cb, cx, cy, false, out);
    return start + 4;
}

void KeyDecoder::act(const Sequence& q, std::vector<Input>& out)
{
    if (q.odd)
        return;
    if (q.prefix == '<') {  // SGR mouse report: CSI < b;x;y M (press, motion) or m (release)
        if ((q.final == 'M' || q.final == 'm') && q.count >= 3)
            mouse(q.params[0], q.params[1] - 1, q.params[2] - 1, q.final == 'm', out);
        return;
    }
    // Replies, private forms and intermediates: nothing a key sends.
    if (q.prefix != 0 || q.inter != 0)
        return;

    const Meaning& what = meaning_of(q.ss3, q.final);
    const Mods m = mods_from(what.mod != 0 ? what.mod : q.mod, q.alt);
    switch (what.means) {
    case Means::nothing: break;
    case Means::fkey:
        if (q.count != 0 && q.params[0] != 1)
            break;
        [[fallthrough]];
    case Means::ext: push_key(out, extended(what.ext, m)); break;
    case Means::key: push_key(out, what.key); break;
    case Means::keypad: {
        const char c = static_cast<char>(q.final - 0x40);
        const Keystroke k = keypad_key(c);
        push_key(out, k.scan != 0 ? k : Keystroke{static_cast<byte>(c), scan_code_of(c)});
        break;
    }
    case Means::code_point:
        if (const auto k = char_key(q.param(0, 0), m))
            push_key(out, *k);
        break;
    case Means::mouse:
        if (q.count >= 3)
            mouse(q.params[0] - 32, q.params[1] - 1, q.params[2] - 1, false, out);
        break;
    case Means::tilde: {
        const int n = q.param(0, 0);
        if (n == 27 && q.count >= 3) {  // xterm's modifyOtherKeys: CSI 27;mods;code ~
            if (const auto k = char_key(q.params[2], mods_from(q.mod, q.alt)))
                push_key(out, *k);
            break;
        }
        const auto key = tilde_key(n);
        if (!key)
            break;  // paste markers (200, 201) and unknown numbers
        Mods km = m;
        km.shift = km.shift || key->second;
        push_key(out, extended(key->first, km));
        break;
    }
    }
}

void KeyDecoder::mouse(int code, int col, int row, bool release, std::vector<Input>& out)
{
    if (code < 0 || (code & 128) != 0)
        return;  // extra buttons: the driver knows three
    const int b = code & 3;
    col = std::max(col, 0);
    row = std::max(row, 0);
    MouseEvent::Action action;
    if (code & 64) {
        if (b > 1)
            return;  // sideways wheel
        action = b == 0 ? MouseEvent::Action::wheel_up : MouseEvent::Action::wheel_down;
    } else if (code & 32) {
        // Motion says which button is held; "none" mends a release we missed.
        action = MouseEvent::Action::motion;
        buttons_ = b == 3 ? 0 : static_cast<std::uint16_t>(buttons_ | button_bit(b));
    } else if (release || b == 3) {
        // X10 releases do not say which button: all are up.
        action = MouseEvent::Action::release;
        buttons_ = b == 3 ? 0 : static_cast<std::uint16_t>(buttons_ & ~button_bit(b));
    } else {
        action = MouseEvent::Action::press;
        buttons_ = static_cast<std::uint16_t>(buttons_ | button_bit(b));
    }
    out.push_back(Input{Input::Kind::mouse, {}, MouseEvent{action, col, row, buttons_}});
}

}  // namespace pc::term
