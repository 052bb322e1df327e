// Reading UTF-8 one character at a time: the typed keys, a catalogue's
// fields and the text that reaches a message all take characters from here,
// so that what counts as well-formed is decided once.
#pragma once

#include <cstddef>
#include <string_view>

namespace glyphs {

struct Utf8Char {
    enum Kind {
        ok,          // a well-formed character: `cp`, `length` bytes
        incomplete,  // all of the bytes begin a well-formed character, which they cut short
        invalid,     // not one: the first `length` bytes (at least one) are to be skipped
    };
    Kind kind;
    char32_t cp;  // the code point, when ok
    std::size_t length;
};

// The character that begins `s` (which is not empty). Well-formed means no
// overlong form, no surrogate, nothing past U+10FFFF. An ill-formed sequence
// is skipped by its longest part that could have begun a character, so the
// byte that broke it starts the next one.
Utf8Char decode_utf8(std::string_view s);

}  // namespace glyphs
