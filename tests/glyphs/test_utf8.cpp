/*
 * Runs the UTF-8 decoder over a table of short byte strings and compares what it reports about the
 * character at the front of each: its kind, its length and, for a good one, its code point. The
 * rows sit on the edges of the encoding: the lowest and highest code points of a length, both
 * sides of the surrogate gap, the end of Unicode, and sequences that break off or run out. One
 * loop walks the table, so a new case is a new row.
 */
#include <gtest/gtest.h>

#include <string>

#include "glyphs/utf8.h"

namespace {

using glyphs::Utf8Char;
using namespace std::string_literals;

struct Case {
    const char* what;
    // A std::string and not a char pointer, because one row is a lone NUL: its s suffix keeps the
    // length of 1, where a pointer would give an empty text.
    std::string bytes;
    Utf8Char::Kind kind;
    char32_t cp;  // when ok
    // How many bytes the result covers. For an invalid sequence that is the part that could still
    // have begun a character: E2 94 41 gives 2, so a caller that skips them meets the A next,
    // while E0 9F BF gives 1 because 9F cannot follow E0. For an incomplete one it is all the
    // bytes there are.
    std::size_t length;
};

// clang-format off
const Case cases[] = {
    {"ASCII",                       "A",                    Utf8Char::ok,         U'A',       1},
    {"NUL is a character",          "\0"s,                  Utf8Char::ok,         0,          1},
    {"two bytes, lowest",           "\xC2\x80",             Utf8Char::ok,         0x80,       2},
    {"two bytes, highest",          "\xDF\xBF",             Utf8Char::ok,         0x7FF,      2},
    {"three bytes, lowest",         "\xE0\xA0\x80",         Utf8Char::ok,         0x800,      3},
    {"last before surrogates",      "\xED\x9F\xBF",         Utf8Char::ok,         0xD7FF,     3},
    {"first after surrogates",      "\xEE\x80\x80",         Utf8Char::ok,         0xE000,     3},
    {"four bytes, lowest",          "\xF0\x90\x80\x80",     Utf8Char::ok,         0x10000,    4},
    {"U+10FFFF",                    "\xF4\x8F\xBF\xBF",     Utf8Char::ok,         0x10FFFF,   4},
    {"only the first character",    "\xC3\xA9z",            Utf8Char::ok,         0xE9,       2},
    {"continuation byte alone",     "\x80",                 Utf8Char::invalid,    0,          1},
    {"overlong NUL",                "\xC0\x80",             Utf8Char::invalid,    0,          1},
    {"overlong two-byte lead",      "\xC1\xBF",             Utf8Char::invalid,    0,          1},
    {"overlong three bytes",        "\xE0\x9F\xBF",         Utf8Char::invalid,    0,          1},
    {"overlong four bytes",         "\xF0\x8F\xBF\xBF",     Utf8Char::invalid,    0,          1},
    {"first surrogate",             "\xED\xA0\x80",         Utf8Char::invalid,    0,          1},
    {"last surrogate",              "\xED\xBF\xBF",         Utf8Char::invalid,    0,          1},
    {"past U+10FFFF",               "\xF4\x90\x80\x80",     Utf8Char::invalid,    0,          1},
    {"lead past F4",                "\xF5\x80\x80\x80",     Utf8Char::invalid,    0,          1},
    {"FF",                          "\xFF",                 Utf8Char::invalid,    0,          1},
    {"broken after the lead",       "\xE2" "A",             Utf8Char::invalid,    0,          1},
    {"broken at the third byte",    "\xE2\x94" "A",         Utf8Char::invalid,    0,          2},
    {"broken at the fourth byte",   "\xF0\x9F\x98" "A",     Utf8Char::invalid,    0,          3},
    {"a new lead breaks it",        "\xE2\xE2\x94\x80",     Utf8Char::invalid,    0,          1},
    {"cut short, already overlong", "\xE0\x80",             Utf8Char::invalid,    0,          1},
    {"two of three",                "\xE2\x94",             Utf8Char::incomplete, 0,          2},
    {"lead of four alone",          "\xF0",                 Utf8Char::incomplete, 0,          1},
    {"three of four",               "\xF4\x8F\xBF",         Utf8Char::incomplete, 0,          3},
};
// clang-format on

TEST(Utf8, DecodesOneCharacter)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Utf8Char got = glyphs::decode_utf8(c.bytes);
        EXPECT_EQ(got.kind, c.kind);
        EXPECT_EQ(got.length, c.length);
        // The zeros in the other rows are only fillers: cp is not checked for them.
        if (c.kind == Utf8Char::ok) {
            EXPECT_EQ(got.cp, c.cp);
        }
    }
}

}  // namespace
