// Terminals disagree on what a key sends, so the decoder takes every common
// form at once: xterm's CSI and SS3 keys with their modifier parameter, the
// VT220 "CSI n ~" keys, rxvt's suffixes, the Linux console's F-keys, the
// forms of newer keyboard protocols, and whatever the terminfo entry names.
// Anything else a terminal may send (mouse reports, focus, paste markers,
// replies, strings) is recognised by its grammar and never becomes a key.
#include "pc/terminal/keys.h"

#include <algorithm>
#include <array>

#include "pc/terminal/render.h"

namespace pc::term {

namespace {

constexpr byte esc = 0x1B;

// clang-format off
// Scan codes of a US PC keyboard for the printable ASCII range 20h..7Eh.
constexpr std::array<byte, 95> ascii_scan = {
    57,  2, 40,  4,  5,  6,  8, 40, 10, 11,  9, 13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11,  2,  3,  4,  5,  6,  7,  8,  9, 10, 39, 39, 51, 13, 52, 53,  // 0123456789:;<=>?
     3, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @ABCDEFGHIJKLMNO
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27,  7, 12,  // PQRSTUVWXYZ[\]^_
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // `abcdefghijklmno
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // pqrstuvwxyz{|}~
};

// The extended keys and the scan codes the PC gives them alone, with Shift,
// with Ctrl and with Alt (the character code is always 0).
enum Ext : std::uint8_t {
    k_up, k_down, k_right, k_left, k_home, k_end, k_pgup, k_pgdn, k_ins, k_del,
    k_f1, k_f2, k_f3, k_f4, k_f5, k_f6, k_f7, k_f8, k_f9, k_f10, k_f11, k_f12,
    k_count
};
struct ExtScans { byte plain, shift, ctrl, alt; };
constexpr std::array<ExtScans, k_count> ext_scans = {{
    { 72,  72, 141, 152},  // Up
    { 80,  80, 145, 160},  // Down
    { 77,  77, 116, 157},  // Right
    { 75,  75, 115, 155},  // Left
    { 71,  71, 119, 151},  // Home
    { 79,  79, 117, 159},  // End
    { 73,  73, 132, 153},  // Page Up
    { 81,  81, 118, 161},  // Page Down
    { 82,  82, 146, 162},  // Insert
    { 83,  83, 147, 163},  // Delete
    { 59,  84,  94, 104}, { 60,  85,  95, 105}, { 61,  86,  96, 106},  // F1-F3
    { 62,  87,  97, 107}, { 63,  88,  98, 108}, { 64,  89,  99, 109},  // F4-F6
    { 65,  90, 100, 110}, { 66,  91, 101, 111}, { 67,  92, 102, 112},  // F7-F9
    { 68,  93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},  // F10-F12
}};

// The numeric keypad in application mode (SS3 j..y): character, scan code.
constexpr std::array<Keystroke, 16> keypad = {{
    {'*', 55}, {'+', 78}, {',', 51}, {'-', 74}, {'.', 83}, {'/', 53},
    {'0', 82}, {'1', 79}, {'2', 80}, {'3', 81}, {'4', 75},
    {'5', 76}, {'6', 77}, {'7', 71}, {'8', 72}, {'9', 73},
}};
// clang-format on

constexpr Keystroke key_esc{27, 1};
constexpr Keystroke key_enter{13, 28};
constexpr Keystroke key_tab{9, 15};
constexpr Keystroke key_backspace{8, 14};
constexpr Keystroke key_backtab{0, 15};

struct Mods {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
Mods mods_from(int param, bool alt)
{
    const int m = param > 1 ? param - 1 : 0;
    return {(m & 1) != 0, alt || (m & 10) != 0, (m & 4) != 0};
}

Keystroke ext_key(Ext k, Mods m)
{
    const ExtScans& s = ext_scans[k];
    return {0, m.ctrl ? s.ctrl : m.alt ? s.alt : m.shift ? s.shift : s.plain};
}

bool is_letter(byte c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Alt with a printable key, as the PC keyboard BIOS gives it.
Keystroke alt_key(byte c)
{
    if (c == ' ') return {' ', 57};
    const byte sc = scan_code_of(c);
    // The digit row (1..0, -, =) has Alt codes of its own, 120..131.
    if (!is_letter(c) && sc >= 2 && sc <= 13) return {0, static_cast<byte>(sc + 118)};
    return {0, sc};
}

Keystroke key_for_byte(byte b)
{
    switch (b) {
    case '\r':
    case '\n': return key_enter;
    case '\t': return key_tab;
    case 0x08:
    case 0x7F: return key_backspace;
    case 0x00: return {0, 3};  // Ctrl-@ is an extended key on the PC
    case 0x1C: return {0x1C, 43};
    case 0x1D: return {0x1D, 27};
    case 0x1E: return {0x1E, 7};
    case 0x1F: return {0x1F, 12};
    default: break;
    }
    if (b < 0x20) return {b, scan_code_of(static_cast<byte>('a' + b - 1))};
    return {b, scan_code_of(b)};
}

// A character with modifiers, from the keyboard protocols that report keys
// by code point (CSI code;mods u and xterm's CSI 27;mods;code ~).
std::optional<Keystroke> char_key(int code, Mods m)
{
    switch (code) {
    case 13: return m.alt ? Keystroke{0, 28} : key_enter;
    case 9: return m.shift ? key_backtab : m.alt ? Keystroke{0, 165} : key_tab;
    case 27: return key_esc;
    case 8:
    case 127: return m.alt ? Keystroke{0, 14} : key_backspace;
    default: break;
    }
    if (code >= 0x20 && code < 0x7F) {
        const byte c = static_cast<byte>(code);
        if (m.ctrl && is_letter(c)) return Keystroke{static_cast<byte>(c & 0x1F), scan_code_of(c)};
        if (m.alt) return alt_key(c);
        return Keystroke{c, scan_code_of(c)};
    }
    if (code >= 0x80 && code < 0x110000) {
        const int c = cp437_from_unicode(static_cast<char32_t>(code));
        if (c >= 0) return Keystroke{static_cast<byte>(c), 0};
    }
    return std::nullopt;
}

// The VT220 "CSI n ~" key numbers, with rxvt's shifted F-keys.
std::optional<std::pair<Ext, bool>> tilde_key(int n)
{
    switch (n) {
    case 1:
    case 7: return std::pair{k_home, false};
    case 2: return std::pair{k_ins, false};
    case 3: return std::pair{k_del, false};
    case 4:
    case 8: return std::pair{k_end, false};
    case 5: return std::pair{k_pgup, false};
    case 6: return std::pair{k_pgdn, false};
    case 11: case 12: case 13: case 14: case 15:
        return std::pair{static_cast<Ext>(k_f1 + n - 11), false};
    case 17: case 18: case 19: case 20: case 21:
        return std::pair{static_cast<Ext>(k_f6 + n - 17), false};
    case 23: return std::pair{k_f11, false};
    case 24: return std::pair{k_f12, false};
    case 25: return std::pair{k_f3, true};
    case 26: return std::pair{k_f4, true};
    case 28: return std::pair{k_f5, true};
    case 29: return std::pair{k_f6, true};
    case 31: return std::pair{k_f7, true};
    case 32: return std::pair{k_f8, true};
    case 33: return std::pair{k_f9, true};
    case 34: return std::pair{k_f10, true};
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

void push_key(std::vector<Input>& out, Keystroke k)
{
    out.push_back(Input{Input::Kind::key, k, {}});
}

bool is_final(byte b) { return b >= 0x40 && b <= 0x7E; }

// Past this many bytes a CSI is nothing a key sends; the rest is skipped
// without being kept.
constexpr std::size_t csi_limit = 64;

}  // namespace

byte scan_code_of(byte ascii)
{
    if (ascii < 0x20 || ascii > 0x7E) return 0;
    return ascii_scan[ascii - 0x20];
}

MouseState mouse_units(const MouseEvent& event, int origin_col, int origin_row)
{
    const int x = std::clamp(event.col - origin_col, 0, screen_cols - 1);
    const int y = std::clamp(event.row - origin_row, 0, screen_rows - 1);
    return {static_cast<std::uint16_t>(x * 8), static_cast<std::uint16_t>(y * 8), event.buttons};
}

KeyDecoder::KeyDecoder(bool utf8, unsigned esc_timeout_ms) : utf8_(utf8), timeout_ms_(esc_timeout_ms) {}

void KeyDecoder::add_sequence(std::string_view bytes, Keystroke key)
{
    if (bytes.size() < 2 || static_cast<byte>(bytes[0]) != esc) return;
    // Mouse reports have their own decoding; a description's kmous must not
    // shadow it.
    if (bytes.starts_with("\x1b[M") || bytes.starts_with("\x1b[<")) return;
    for (const auto& [seq, k] : sequences_)
        if (seq == bytes) return;
    sequences_.emplace_back(bytes, key);
}

void KeyDecoder::reset()
{
    pending_.clear();
    skip_ = Skip::none;
    after_cr_ = false;
    buttons_ = 0;
}

std::optional<std::uint64_t> KeyDecoder::deadline() const
{
    if (pending_.empty() && skip_ == Skip::none) return std::nullopt;
    return last_ms_ + timeout_ms_;
}

void KeyDecoder::expire(std::uint64_t now_ms, std::vector<Input>& out)
{
    const auto due = deadline();
    if (due && now_ms >= *due) process(true, out);
}

void KeyDecoder::feed(std::string_view bytes, std::uint64_t now_ms, std::vector<Input>& out)
{
    expire(now_ms, out);
    // A CR LF pair from one key press is one Enter; its two bytes come
    // together, a second key press never that fast.
    if (now_ms >= last_ms_ + timeout_ms_) after_cr_ = false;
    pending_.append(bytes);
    last_ms_ = now_ms;
    process(false, out);
}

void KeyDecoder::process(bool final, std::vector<Input>& out)
{
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        const std::string_view s = std::string_view(pending_).substr(pos);
        if (skip_ != Skip::none) {
            pos += skip_bytes(s);
            if (skip_ != Skip::none) break;
            continue;
        }
        const std::size_t used = decode_one(s, final, out);
        if (used == 0) break;
        pos += used;
    }
    pending_.erase(0, pos);
    if (final) {
        pending_.clear();
        skip_ = Skip::none;
    }
}

std::size_t KeyDecoder::skip_bytes(std::string_view s)
{
    for (std::size_t i = 0; i < s.size(); ++i) {
        const byte b = static_cast<byte>(s[i]);
        if (skip_ == Skip::csi) {
            if (b >= 0x20 && b <= 0x3F) continue;
            skip_ = Skip::none;
            return is_final(b) ? i + 1 : i;
        }
        // A string (OSC, DCS, SOS, PM, APC) ends with BEL or ST, and is
        // cut short by CAN, SUB or any other Esc.
        if (b == 0x07 || b == 0x18 || b == 0x1A) {
            skip_ = Skip::none;
            return i + 1;
        }
        if (b == esc) {
            if (i + 1 == s.size()) return i;  // wait: ST or a new sequence
            skip_ = Skip::none;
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
    if (b == esc) return decode_escape(s, final, out);
    if (b >= 0x80) {
        if (utf8_) return decode_utf8(s, final, out);
        // A terminal that does not speak UTF-8 most likely sends Latin-1.
        const int c = cp437_from_unicode(b);
        if (c >= 0) push_key(out, {static_cast<byte>(c), 0});
        return 1;
    }
    if (b == '\n' && was_cr) return 1;
    after_cr_ = b == '\r';
    push_key(out, key_for_byte(b));
    return 1;
}

std::size_t KeyDecoder::decode_utf8(std::string_view s, bool final, std::vector<Input>& out)
{
    const byte lead = static_cast<byte>(s[0]);
    const std::size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (n == 0) return 1;  // not a lead byte: dropped
    char32_t cp = lead & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if (i >= s.size()) return final ? s.size() : 0;
        const byte c = static_cast<byte>(s[i]);
        if ((c & 0xC0) != 0x80) return i;  // broken: drop it, keep the byte that broke it
        cp = (cp << 6) | (c & 0x3F);
    }
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    const bool invalid = cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
    if (!overlong && !invalid) {
        const int c = cp437_from_unicode(cp);
        if (c >= 0) {
            const byte ch = static_cast<byte>(c);
            push_key(out, {ch, scan_code_of(ch)});
        }
    }
    return n;
}

std::size_t KeyDecoder::decode_escape(std::string_view s, bool final, std::vector<Input>& out)
{
    // The terminal's own description first; a longer entry that these bytes
    // begin waits for the rest.
    std::size_t best = 0;
    const Keystroke* best_key = nullptr;
    bool longer = false;
    for (const auto& [seq, key] : sequences_) {
        if (s.starts_with(seq)) {
            if (seq.size() > best) {
                best = seq.size();
                best_key = &key;
            }
        } else if (seq.size() > s.size() && std::string_view(seq).starts_with(s)) {
            longer = true;
        }
    }
    if (longer && !final) return 0;
    if (best_key) {
        push_key(out, *best_key);
        return best;
    }

    if (s.size() < 2) {
        if (!final) return 0;
        push_key(out, key_esc);
        return 1;
    }
    const byte c = static_cast<byte>(s[1]);
    switch (c) {
    case '[': return decode_csi(s, 2, false, final, out);
    case 'O': return decode_ss3(s, 2, false, final, out);
    case ']':
    case 'P':
    case 'X':
    case '^':
    case '_':
        // Alt with the key, or the start of a string: only what follows tells.
        if (s.size() == 2) {
            if (!final) return 0;
            push_key(out, alt_key(c));
            return 2;
        }
        skip_ = Skip::string;
        return 2;
    case esc: {
        // Esc before a key sequence is how some terminals send Alt with it.
        if (s.size() < 3) {
            if (!final) return 0;
            push_key(out, key_esc);
            return 1;
        }
        const std::string_view rest = s.substr(1);
        std::size_t n = 0;
        if (rest[1] == '[')
            n = decode_csi(rest, 2, true, final, out);
        else if (rest[1] == 'O')
            n = decode_ss3(rest, 2, true, final, out);
        else {
            push_key(out, key_esc);
            return 1;
        }
        return n == 0 ? 0 : n + 1;
    }
    default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
        push_key(out, alt_key(c));
        return 2;
    }
    switch (c) {
    case '\r':
    case '\n': push_key(out, {0, 28}); return 2;
    case 0x08:
    case 0x7F: push_key(out, {0, 14}); return 2;
    case '\t': push_key(out, {0, 165}); return 2;
    default: break;
    }
    // Alt on a key the PC does not have: the character stands alone.
    if (c >= 0x80) return 1;
    push_key(out, key_esc);
    return 1;
}

std::size_t KeyDecoder::decode_csi(std::string_view s, std::size_t start, bool alt, bool final,
                                   std::vector<Input>& out)
{
    if (s.size() == start) {
        if (!final) return 0;
        push_key(out, alt_key('['));
        return start;
    }
    const byte first = static_cast<byte>(s[start]);
    if (first == '[') {  // the Linux console's F1-F5: CSI [ A..E
        if (s.size() < start + 2) return final ? s.size() : 0;
        const byte f = static_cast<byte>(s[start + 1]);
        if (f >= 'A' && f <= 'E') push_key(out, ext_key(static_cast<Ext>(k_f1 + f - 'A'), mods_from(1, alt)));
        return start + 2;
    }
    if (first == 'M') {  // X10 mouse report: three bytes, each offset by 32
        if (s.size() < start + 4) return final ? s.size() : 0;
        const int cb = static_cast<byte>(s[start + 1]) - 32;
        const int cx = static_cast<byte>(s[start + 2]) - 33;
        const int cy = static_cast<byte>(s[start + 3]) - 33;
        mouse(cb, cx, cy, false, out);
        return start + 4;
    }

    std::size_t i = start;
    byte prefix = 0;
    if (first >= '<' && first <= '?') prefix = s[i++];
    std::array<int, 8> params{};
    std::size_t count = 0;
    bool digits = false;
    bool sub = false;  // inside a ':' sub-parameter: only the first one counts
    bool odd = false;  // a private marker after the first byte: nothing we know
    for (; i < s.size(); ++i) {
        const byte b = static_cast<byte>(s[i]);
        if (b >= '0' && b <= '9') {
            if (!sub && count < params.size()) params[count] = std::min(params[count] * 10 + (b - '0'), 65535);
            digits = true;
        } else if (b == ';') {
            if (count < params.size()) ++count;
            sub = false;
            digits = false;
        } else if (b == ':') {
            sub = true;
        } else if (b >= 0x3C && b <= 0x3F) {
            odd = true;
        } else {
            break;
        }
    }
    if (digits || count > 0) count = std::min(count + 1, params.size());
    byte inter = 0;
    for (; i < s.size(); ++i) {
        const byte b = static_cast<byte>(s[i]);
        if (b < 0x20 || b > 0x2F) break;
        // rxvt ends Shift+key with '$' where the rest use '~'.
        if (b == '$' && prefix == 0 && inter == 0 && count > 0) break;
        inter = b;
    }
    if (i >= s.size()) {
        if (i - start > csi_limit) {
            skip_ = Skip::csi;
            return s.size();
        }
        return final ? s.size() : 0;
    }
    const byte f = static_cast<byte>(s[i]);
    if (!is_final(f) && f != '$') return i;  // cut short: drop it, keep the byte
    ++i;
    if (odd) return i;

    const auto param = [&](std::size_t n, int fallback) { return n < count && params[n] > 0 ? params[n] : fallback; };

    if (prefix == '<') {  // SGR mouse report: CSI < b;x;y M (press, motion) or m (release)
        if ((f == 'M' || f == 'm') && count >= 3) mouse(params[0], params[1] - 1, params[2] - 1, f == 'm', out);
        return i;
    }
    // Replies, private forms and intermediates: nothing a key sends.
    if (prefix != 0 || inter != 0) return i;

    const Mods m = mods_from(param(1, 1), alt);
    switch (f) {
    case 'A': push_key(out, ext_key(k_up, m)); break;
    case 'B': push_key(out, ext_key(k_down, m)); break;
    case 'C': push_key(out, ext_key(k_right, m)); break;
    case 'D': push_key(out, ext_key(k_left, m)); break;
    case 'H': push_key(out, ext_key(k_home, m)); break;
    case 'F': push_key(out, ext_key(k_end, m)); break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
        // CSI 1;5P is Ctrl+F1; any other first parameter (a cursor report,
        // which we never ask for) is no key.
        if (count == 0 || params[0] == 1) push_key(out, ext_key(static_cast<Ext>(k_f1 + f - 'P'), m));
        break;
    case 'Z': push_key(out, key_backtab); break;
    case 'M':  // urxvt's decimal mouse report: CSI b;x;y M
        if (count >= 3) mouse(params[0] - 32, params[1] - 1, params[2] - 1, false, out);
        break;
    case 'a': push_key(out, ext_key(k_up, mods_from(2, alt))); break;  // rxvt Shift+arrows
    case 'b': push_key(out, ext_key(k_down, mods_from(2, alt))); break;
    case 'c': push_key(out, ext_key(k_right, mods_from(2, alt))); break;
    case 'd': push_key(out, ext_key(k_left, mods_from(2, alt))); break;
    case 'u':
        if (auto k = char_key(param(0, 0), m)) push_key(out, *k);
        break;
    case '~':
    case '$':
    case '^':
    case '@': {
        const int n = param(0, 0);
        if (n == 27 && count >= 3) {  // xterm's modifyOtherKeys: CSI 27;mods;code ~
            if (auto k = char_key(params[2], m)) push_key(out, *k);
            break;
        }
        const auto key = tilde_key(n);
        if (!key) break;  // paste markers (200, 201) and unknown numbers
        Mods km = f == '$' ? mods_from(2, alt) : f == '^' ? mods_from(5, alt) : f == '@' ? mods_from(6, alt) : m;
        km.shift = km.shift || key->second;
        push_key(out, ext_key(key->first, km));
        break;
    }
    default: break;  // focus in/out (I, O), keypad 5 (E, G) and the rest
    }
    return i;
}

std::size_t KeyDecoder::decode_ss3(std::string_view s, std::size_t start, bool alt, bool final,
                                   std::vector<Input>& out)
{
    if (s.size() == start) {
        if (!final) return 0;
        push_key(out, alt_key('O'));
        return start;
    }
    // Old xterms put the modifier between SS3 and the key: ESC O 5 A.
    std::size_t i = start;
    int mod = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') mod = std::min(mod * 10 + (s[i++] - '0'), 255);
    if (i == s.size()) return final ? s.size() : 0;
    const byte f = static_cast<byte>(s[i]);
    if (!is_final(f)) {
        if (i > start) return i;
        push_key(out, alt_key('O'));
        return start;
    }
    ++i;
    const Mods m = mods_from(mod, alt);
    switch (f) {
    case 'A': push_key(out, ext_key(k_up, m)); break;
    case 'B': push_key(out, ext_key(k_down, m)); break;
    case 'C': push_key(out, ext_key(k_right, m)); break;
    case 'D': push_key(out, ext_key(k_left, m)); break;
    case 'H': push_key(out, ext_key(k_home, m)); break;
    case 'F': push_key(out, ext_key(k_end, m)); break;
    case 'P':
    case 'Q':
    case 'R':
    case 'S': push_key(out, ext_key(static_cast<Ext>(k_f1 + f - 'P'), m)); break;
    case 'M': push_key(out, key_enter); break;
    case 'I': push_key(out, key_tab); break;
    case 'X': push_key(out, {'=', 13}); break;
    case 'a': push_key(out, ext_key(k_up, mods_from(5, alt))); break;  // rxvt Ctrl+arrows
    case 'b': push_key(out, ext_key(k_down, mods_from(5, alt))); break;
    case 'c': push_key(out, ext_key(k_right, mods_from(5, alt))); break;
    case 'd': push_key(out, ext_key(k_left, mods_from(5, alt))); break;
    default:
        if (f >= 'j' && f <= 'y') push_key(out, keypad[f - 'j']);
        break;
    }
    return i;
}

void KeyDecoder::mouse(int code, int col, int row, bool release, std::vector<Input>& out)
{
    if (code < 0 || (code & 128) != 0) return;  // extra buttons: the driver knows three
    const int b = code & 3;
    col = std::max(col, 0);
    row = std::max(row, 0);
    MouseEvent::Action action;
    if (code & 64) {
        if (b > 1) return;  // sideways wheel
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
