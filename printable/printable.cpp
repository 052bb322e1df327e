/*
 * Copies a string into a new one fit for a terminal, by one of two routes. The first walks the
 * input a character at a time and either passes it or spells it as an escape; the second looks
 * each byte up in the glyph table. The one-argument forms read the locale from the environment and
 * hand the answer to their two-argument namesakes, so a caller with many strings can ask once and
 * pass the flag itself.
 */
#include "printable/printable.h"

#include <cstdint>
#include <cstdlib>

#include "glyphs/cp437.h"
#include "glyphs/utf8.h"

namespace printable {
namespace {

bool names_utf8(std::string_view v)
{
    // "en_US.UTF-8", "C.utf8", "de_DE.UTF-8@euro": the codeset follows the dot.
    const auto dot = v.find('.');
    if (dot == std::string_view::npos)
        return false;
    std::string_view codeset = v.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    // Hyphens and underscores are dropped and case is folded, so "UTF-8", "utf8" and "UTF_8" all
    // compare equal.
    std::string folded;
    for (const char ch : codeset)
        if (ch != '-' && ch != '_')
            folded += ch;
    return lower_ascii(folded) == "utf8";
}

void escape(std::string& out, unsigned char b)
{
    static constexpr char hex[] = "0123456789abcdef";
    switch (b) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    case 0x1b: out += "\\e"; return;
    default:
        out += "\\x";
        // High nibble first: 9Bh gives 9, then 11, which is 'b', so \x9b.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
}

// The length of the well-formed UTF-8 sequence that starts text, or 0: no
// overlong forms, no surrogates, nothing past U+10FFFF, and none of the C1
// controls U+0080-U+009F, which a terminal may act on as it would on 80h-9Fh.
std::size_t utf8_sequence(std::string_view text)
{
    const glyphs::Utf8Char c = glyphs::decode_utf8(text);
    if (c.kind != glyphs::Utf8Char::ok || (c.cp >= 0x80 && c.cp <= 0x9F))
        return 0;
    return c.length;
}

}  // namespace

bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang)
{
    // The first non-empty value settles it even when it says no: LC_ALL=C with LANG=en_US.UTF-8
    // gives false.
    for (const char* v : {lc_all, lc_ctype, lang})
        if (v != nullptr && *v != '\0')
            return names_utf8(v);
    return false;
}

bool locale_is_utf8()
{
    return locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

std::string outside(std::string_view text, bool utf8)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto b = static_cast<unsigned char>(text[0]);
        // Tested before the printable range, which contains the backslash (5Ch) and would let it
        // through single.
        if (b == '\\') {
            out += "\\\\";
        } else if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
        } else if (const std::size_t n = b >= 0x80 && utf8 ? utf8_sequence(text) : 0; n > 0) {
            // The whole sequence goes at once, and continue skips the one-byte step below, which
            // would otherwise eat the next character's first byte.
            out.append(text.substr(0, n));
            text.remove_prefix(n);
            continue;
        } else {
            // Only one byte is given up, so decoding starts afresh at the next: E2h 41h comes out
            // as \xe2A.
            escape(out, b);
        }
        text.remove_prefix(1);
    }
    return out;
}

std::string outside(std::string_view text) { return outside(text, locale_is_utf8()); }

std::string quoted(std::string_view text)
{
    // Appended in place: "'" + outside(text) + "'" draws a false -Wrestrict
    // from g++ 12 at -O3.
    std::string q = "'";
    q += outside(text);
    q += '\'';
    return q;
}

std::string content(std::string_view cp437, bool utf8)
{
    std::string out;
    out.reserve(cp437.size());
    for (const char ch : cp437) {
        const auto code = static_cast<std::uint8_t>(ch);
        if (utf8)
            out += glyphs::glyph_utf8(code);
        else
            out += glyphs::glyph_ascii(code);
    }
    return out;
}

std::string content(std::string_view cp437) { return content(cp437, locale_is_utf8()); }

std::string lower_ascii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace printable
