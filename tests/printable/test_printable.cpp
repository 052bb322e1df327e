/*
 * Checks how text is made fit for a terminal: names from outside are escaped, CP437 content is
 * translated into what the PC's screen would show, and ASCII capitals are folded. Whether UTF-8
 * may go out as it is comes from a flag or, without one, from the locale variables, so names and
 * content have one expected string for each kind of locale. Tables pin exact results, while a byte
 * scan over large ranges of input checks the one property that must hold throughout, that no
 * control gets through.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "printable/printable.h"

namespace {

using namespace std::string_literals;

struct Case {
    const char* what;
    // Rows with a NUL inside need the s suffix, as a plain literal would stop there.
    std::string text;
    // Well-formed characters stay, except C1 controls: C2 9B is valid UTF-8 but is escaped. Bad
    // sequences are escaped byte by byte, so E0 80 9B shows as three escapes. A backslash is
    // doubled, which keeps a name that spells out an escape apart from a real one.
    std::string utf8;   // shown in a UTF-8 locale
    std::string ascii;  // shown in any other locale
};

// Names as a hostile pack or command line has them.
const Case outside_cases[] = {
    {"plain name", "CAT.ANS", "CAT.ANS", "CAT.ANS"},
    {"clipboard write", "\x1b]52;c;aGk=\a.ANS", "\\e]52;c;aGk=\\a.ANS", "\\e]52;c;aGk=\\a.ANS"},
    {"title and clear", "\x1b]0;x\x1b\\\x1b[2J", "\\e]0;x\\e\\\\\\e[2J", "\\e]0;x\\e\\\\\\e[2J"},
    {"carriage return hides the start", "evil\rok", "evil\\rok", "evil\\rok"},
    {"every named control", "\a\b\t\n\v\f\r\x1b", "\\a\\b\\t\\n\\v\\f\\r\\e",
     "\\a\\b\\t\\n\\v\\f\\r\\e"},
    {"other C0 and DEL", "\x01\x1f\x7f"s, "\\x01\\x1f\\x7f", "\\x01\\x1f\\x7f"},
    {"NUL inside", "a\0b"s, "a\\x00b", "a\\x00b"},
    {"a backslash is not an escape", "\\e", "\\\\e", "\\\\e"},
    {"8-bit CSI, OSC, ST",
     "\x9b"
     "2J\x9d\x9c",
     "\\x9b2J\\x9d\\x9c", "\\x9b2J\\x9d\\x9c"},
    {"UTF-8 C1 CSI",
     "\xc2\x9b"
     "2J",
     "\\xc2\\x9b2J", "\\xc2\\x9b2J"},
    {"accents and CJK", "Caf\xc3\xa9 \xe6\x97\xa5", "Caf\xc3\xa9 \xe6\x97\xa5",
     "Caf\\xc3\\xa9 \\xe6\\x97\\xa5"},
    {"emoji, four bytes", "\xf0\x9f\x90\x88", "\xf0\x9f\x90\x88", "\\xf0\\x9f\\x90\\x88"},
    {"no-break space is no control", "\xc2\xa0", "\xc2\xa0", "\\xc2\\xa0"},
    {"Latin-1 name", "Caf\xe9", "Caf\\xe9", "Caf\\xe9"},
    {"overlong slash", "\xc0\xaf", "\\xc0\\xaf", "\\xc0\\xaf"},
    {"overlong ESC", "\xe0\x80\x9b", "\\xe0\\x80\\x9b", "\\xe0\\x80\\x9b"},
    {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\\xed\\xa0\\x80"},
    {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", "\\xf4\\x90\\x80\\x80"},
    {"cut short at the end", "ab\xe6\x97", "ab\\xe6\\x97", "ab\\xe6\\x97"},
    {"cut short by a control", "\xe6\x1b[m", "\\xe6\\e[m", "\\xe6\\e[m"},
    {"lone continuation", "\x80x", "\\x80x", "\\x80x"},
    {"empty", "", "", ""},
};

TEST(Outside, HostileNamesAreEscapedInEitherLocale)
{
    for (const Case& c : outside_cases) {
        EXPECT_EQ(printable::outside(c.text, true), c.utf8) << c.what;
        EXPECT_EQ(printable::outside(c.text, false), c.ascii) << c.what;
    }
}

// Whatever the input, nothing a terminal acts on gets out: checked over every
// two-byte string and every lead byte with every continuation pair, which
// covers each class of sequence the UTF-8 check has to tell apart.
bool safe(std::string_view shown, bool utf8)
{
    for (std::size_t n = 0; n < shown.size(); ++n) {
        const auto b = static_cast<unsigned char>(shown[n]);
        // Newline and tab count as well: they have to come out spelled as a backslash and a
        // letter.
        if (b < 0x20 || b == 0x7f)
            return false;
        // Without UTF-8 a high byte may itself be a control, as 9Bh is the 8-bit CSI.
        if (b >= 0x80 && !utf8)
            return false;
        // C2 80 to C2 9F encode the C1 controls U+0080 to U+009F; C2 A0, the no-break space, is
        // the first pair allowed through.
        if (b == 0xc2 && n + 1 < shown.size() && static_cast<unsigned char>(shown[n + 1]) < 0xa0)
            return false;
    }
    return true;
}

TEST(Outside, NoControlByteEverGetsOut)
{
    for (const bool utf8 : {true, false}) {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b) {
                // The braces list the characters, so the string has two bytes even where one is
                // NUL.
                const std::string text{static_cast<char>(a), static_cast<char>(b)};
                // Stops at the first failure, where 65536 pairs in each locale could otherwise
                // flood the log.
                ASSERT_TRUE(safe(printable::outside(text, utf8), utf8))
                    << utf8 << ' ' << a << ' ' << b;
            }
        // The second byte runs from 70h to C7h, past both ends of the continuation range 80h-BFh.
        // The third is ESC, a continuation byte from the start, the C1 part or the end of that
        // range, or C0h just beyond it.
        for (int lead = 0xc0; lead < 256; ++lead)
            for (int b = 0x70; b < 0xc8; ++b)
                for (int c : {0x1b, 0x80, 0x9b, 0xbf, 0xc0}) {
                    // The closing 9B completes a four-byte character, as in F0 90 80 9B, or stands
                    // alone after a shorter one, as in E2 94 80 9B.
                    const std::string text{static_cast<char>(lead), static_cast<char>(b),
                                           static_cast<char>(c), '\x9b'};
                    ASSERT_TRUE(safe(printable::outside(text, utf8), utf8))
                        << lead << ' ' << b << ' ' << c;
                }
    }
}

TEST(Outside, LocaleIsTakenFromTheEnvironment)
{
    const char* name = "\xc3\xa9\x1b";
    // LC_ALL is the variable to set because it overrules the others, whatever the surroundings
    // have in them.
    setenv("LC_ALL", "de_DE.UTF-8@euro", 1);
    EXPECT_EQ(printable::outside(name), "\xc3\xa9\\e");
    setenv("LC_ALL", "C", 1);
    // Differs from the first answer only if the environment is looked at on each call; a
    // remembered locale would fail here.
    EXPECT_EQ(printable::outside(name), "\\xc3\\xa9\\e");
    // The environment belongs to the whole process, so the setting must not stay for later tests.
    unsetenv("LC_ALL");
}

TEST(Content, Cp437ReadsAsTheScreenShowsIt)
{
    struct {
        // In the ascii column each CP437 byte becomes one look-alike, so the width stays the same:
        // C9 CD BB turns into +=+.
        std::string cp437, utf8, ascii;
    } const cases[] = {
        {"Caf\x82", "Caf\xc3\xa9", "Cafe"},
        // Control codes are the PC's pictures, never controls.
        {"\x1b[2J\r\a", "\xe2\x86\x90[2J\xe2\x99\xaa\xe2\x80\xa2", "<[2Jd."},
        {"\xc9\xcd\xbb", "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97", "+=+"},
        {"\x9b\x7f", "\xc2\xa2\xe2\x8c\x82", "c^"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(printable::content(c.cp437, true), c.utf8) << c.cp437;
        EXPECT_EQ(printable::content(c.cp437, false), c.ascii) << c.cp437;
    }
    // Each of the 256 codes once, NUL included. No exact text is expected, only that nothing a
    // terminal acts on is left.
    std::string all;
    for (int ch = 0; ch < 256; ++ch)
        all += static_cast<char>(ch);
    EXPECT_TRUE(safe(printable::content(all, true), true));
    EXPECT_TRUE(safe(printable::content(all, false), false));
}

TEST(Locale, CharacterSetFromTheVariables)
{
    struct Case {
        // Null stands for a variable that is not set, as getenv reports it. The first of the three
        // with a value decides alone.
        const char *all, *ctype, *lang;
        bool utf8;
    };
    // clang-format off
    const Case cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "C.utf8", true},
        {nullptr, "de_DE.UTF-8@euro", "C", true},
        {"C", "en_US.UTF-8", "en_US.UTF-8", false},  // LC_ALL decides
        {"", "", "en_GB.UTF-8", true},                // empty is unset
        {nullptr, nullptr, "en_US.ISO-8859-1", false},
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, "UTF-8", false},           // no codeset part
        {nullptr, nullptr, nullptr, false},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(printable::locale_is_utf8(c.all, c.ctype, c.lang), c.utf8)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
            << (c.lang ? c.lang : "-");
}

TEST(LowerAscii, OnlyTheAsciiLettersFold)
{
    struct Case {
        // Views of literals, which live as long as the program, so the table needs no copies.
        std::string_view in, out;
    };
    // clang-format off
    const Case cases[] = {
        {"MENU.BIN", "menu.bin"},
        {"CaT.AnS", "cat.ans"},
        {"@[`{AZaz09", "@[`{azaz09"},    // the bytes either side of the letters stay
        {"\x8E\x99\xC7.ZIP", "\x8E\x99\xC7.zip"},  // CP437's capitals are not ASCII's
        {"", ""},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(printable::lower_ascii(c.in), c.out) << c.in;
}

}  // namespace
