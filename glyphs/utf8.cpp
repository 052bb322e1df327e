/*
 * Decodes one character from the front of a string: the lead byte fixes the length and the second
 * byte's range, then each continuation byte adds six bits.
 */
#include "glyphs/utf8.h"

namespace glyphs {

Utf8Char decode_utf8(std::string_view s)
{
    const auto at = [&](std::size_t n) { return static_cast<unsigned char>(s[n]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return {Utf8Char::ok, lead, 1};
    std::size_t length = 0;
    // The second byte's range is where overlong forms, surrogates and code
    // points past U+10FFFF are ruled out.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return {Utf8Char::invalid, 0, 1};
    }
    // Keeps the lead's payload bits: for length 3 the mask is 0x0F, so E2 82 AC starts at 2 and
    // ends as 20AC.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t n = 1; n < length; ++n) {
        if (n >= s.size())
            return {Utf8Char::incomplete, 0, s.size()};
        const unsigned char b = at(n);
        // Here n counts the bytes accepted so far, so the offending one is left unread: E2 82 41
        // skips 2.
        if (b < (n == 1 ? low : 0x80) || b > (n == 1 ? high : 0xBF))
            return {Utf8Char::invalid, 0, n};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {Utf8Char::ok, cp, length};
}

}  // namespace glyphs
