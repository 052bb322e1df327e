// The PC character set, CP437: every code is a glyph on the PC, control codes
// included, and this is the one table that says which.
#pragma once

#include <cstdint>
#include <string_view>

namespace glyphs {

// The CP437 glyph of a character code as a Unicode code point: control codes
// are glyphs too (1 smiley ... 7F house); 00h shows as a blank.
char32_t cp437_to_unicode(std::uint8_t ch);
// The same as UTF-8 text of one character cell. The blank codes 00h, 20h and
// FFh are all a plain space, the cheapest blank to send.
std::string_view glyph_utf8(std::uint8_t ch);
// A readable printable-ASCII stand-in for a locale that is not UTF-8:
// + - | = for frames, # for blocks, letters without their accents.
char glyph_ascii(std::uint8_t ch);
// Typed text back to the character set: -1 where CP437 has no such glyph.
// Code points below 80h are themselves; a few look-alikes (Greek beta for
// sharp s, micro sign and mu, n-ary sum and Sigma) are accepted too.
int cp437_from_unicode(char32_t cp);

}  // namespace glyphs
