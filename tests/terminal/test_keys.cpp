// The key decoder: what terminals send, and the PC keystrokes and mouse
// events that must come out of it.
#include "pc/keyboard.h"
#include "pc/terminal/keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using pc::Keystroke;
using pc::term::Input;
using pc::term::KeyDecoder;
using pc::term::MouseEvent;
namespace keys = pc::keys;

using Pair = std::pair<int, int>;  // (character, scan): gtest prints these readably

// Keeps only the key events, in the order the decoder gave them. Mouse events are skipped without
// a word, so a test that expects none must also check that mice_of is empty.
std::vector<Pair> keys_of(const std::vector<Input>& in)
{
    std::vector<Pair> out;
    for (const Input& i : in)
        if (i.kind == Input::Kind::key)
            out.emplace_back(i.key.ch, i.key.scan);
    return out;
}

// The counterpart of keys_of for mouse events. Between them the two lists split one result by
// kind, but how keys and mouse events were interleaved is lost.
std::vector<MouseEvent> mice_of(const std::vector<Input>& in)
{
    std::vector<MouseEvent> out;
    for (const Input& i : in)
        if (i.kind == Input::Kind::mouse)
            out.push_back(i.mouse);
    return out;
}

// Lets a table mix named keys such as keys::Enter with literals such as {'a', 30}, and turns both
// into the same pairs that keys_of returns, so that the two lists can be compared directly. An
// empty list means that no key may come out.
std::vector<Pair> pairs(std::initializer_list<Keystroke> ks)
{
    std::vector<Pair> out;
    for (const Keystroke& k : ks)
        out.emplace_back(k.ch, k.scan);
    return out;
}

// Everything the decoder makes of these bytes once time has run out.
std::vector<Input> decode(KeyDecoder& d, std::string_view bytes, bool one_at_a_time = false)
{
    // All bytes arrive at time 0, whether in one read or many, so no wait can run out between
    // them. A view of length 1 rather than a C string is used for single bytes, because a zero
    // byte (Ctrl+@) has to get through as well.
    std::vector<Input> out;
    if (one_at_a_time)
        for (char c : bytes)
            d.feed(std::string_view(&c, 1), 0, out);
    else
        d.feed(bytes, 0, out);
    // Bytes that could still begin something longer stay in the decoder until time passes. A final
    // Esc, for example, only becomes a key here. 1000 ms is well past the 150 ms that the lone Esc
    // test allows, so whatever is pending gets settled.
    d.expire(1000, out);
    // With no deadline left, the same decoder can be handed to decode again, starting from time 0,
    // as the terminfo test does.
    EXPECT_FALSE(d.deadline().has_value()) << "bytes still pending after the time ran out";
    return out;
}

// One row of a table: a label for failure messages, the bytes sent, and the keys expected. The
// bytes are a std::string so that a row can hold a zero byte, which needs the constructor taking a
// length; a plain literal would end there.
struct KeyCase {
    const char* what;
    std::string bytes;
    std::vector<Pair> want;
};

// An extended key has character 0 and is told apart by its scan code alone. Ctrl+Up is ext(141),
// or the pair (0, 141), while the letter a is (97, 30).
constexpr Keystroke ext(int scan) { return {0, static_cast<pc::byte>(scan)}; }

// clang-format off
const std::vector<KeyCase> key_cases = {
    // printable keys and control bytes
    {"letters, digits, space, shifted", "aZ5 ~", pairs({{'a', 30}, {'Z', 44}, {'5', 6}, keys::Space, {'~', 41}})},
    {"punctuation by its key",          "[\\;'/", pairs({{'[', 26}, {'\\', 43}, {';', 39}, {'\'', 40}, {'/', 53}})},
    {"Enter as CR and as LF",           "\r", pairs({keys::Enter})},
    {"LF alone",                        "\n", pairs({keys::Enter})},
    {"CR LF is one Enter",              "\r\n", pairs({keys::Enter})},
    {"two CRs are two Enters",          "\r\r", pairs({keys::Enter, keys::Enter})},
    {"Tab and Shift+Tab",               "\t\x1b[Z", pairs({keys::Tab, ext(15)})},
    {"Backspace as DEL and as BS",      "\x7f\x08", pairs({keys::Backspace, keys::Backspace})},
    {"Ctrl+letters",                    "\x01\x1a\x03", pairs({{1, 30}, {26, 44}, {3, 46}})},
    {"Ctrl+@ is extended",              std::string("\0", 1), pairs({ext(3)})},
    // Alt
    {"Alt+letter, either case",         "\x1b" "a\x1b" "A\x1bz", pairs({ext(30), ext(30), ext(44)})},
    {"Alt+digit row",                   "\x1b" "1\x1b" "0\x1b-\x1b=", pairs({ext(120), ext(129), ext(130), ext(131)})},
    {"Alt+Enter, Alt+Backspace",        "\x1b\r\x1b\x7f", pairs({ext(28), ext(14)})},
    {"Alt+[ and Alt+O alone",           "\x1b[", pairs({ext(26)})},
    {"Alt+O alone",                     "\x1bO", pairs({ext(24)})},
    {"Alt+P alone (not a DCS)",         "\x1bP", pairs({ext(25)})},
    {"Esc Esc",                         "\x1b\x1b", pairs({keys::Esc, keys::Esc})},
    {"Esc then a control byte",         "\x1b\x01", pairs({keys::Esc, {1, 30}})},
    // cursor keys in every form
    {"CSI arrows",                      "\x1b[A\x1b[B\x1b[C\x1b[D", pairs({keys::Up, keys::Down, keys::Right, keys::Left})},
    {"SS3 arrows",                      "\x1bOA\x1bOB\x1bOC\x1bOD", pairs({keys::Up, keys::Down, keys::Right, keys::Left})},
    {"xterm modifiers",                 "\x1b[1;5A\x1b[1;3B\x1b[1;2C\x1b[1;9D", pairs({ext(141), ext(160), keys::Right, ext(155)})},
    {"Ctrl+Home, Ctrl+End",             "\x1b[1;5H\x1b[1;5F", pairs({ext(119), ext(117)})},
    {"old xterm SS3 modifier",          "\x1bO5A\x1bO2P", pairs({ext(141), ext(84)})},
    {"rxvt Shift and Ctrl arrows",      "\x1b[a\x1bOa\x1bOd", pairs({keys::Up, ext(141), ext(115)})},
    {"Esc before a sequence is Alt",    "\x1b\x1b[A\x1b\x1bOB", pairs({ext(152), ext(160)})},
    {"Home and End, CSI and SS3",       "\x1b[H\x1b[F\x1bOH\x1bOF", pairs({keys::Home, keys::End, keys::Home, keys::End})},
    {"Home and End, VT220 and rxvt",    "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", pairs({keys::Home, keys::End, keys::Home, keys::End})},
    {"Ins Del PgUp PgDn",               "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", pairs({keys::Ins, keys::Del, keys::PgUp, keys::PgDn})},
    {"Ctrl+PgUp xterm and rxvt",        "\x1b[5;5~\x1b[5^\x1b[6^", pairs({ext(132), ext(132), ext(118)})},
    {"rxvt Shift+Ins",                  "\x1b[2$", pairs({keys::Ins})},
    // F-keys
    {"F1-F4 SS3",                       "\x1bOP\x1bOQ\x1bOR\x1bOS", pairs({ext(59), ext(60), ext(61), ext(62)})},
    {"F1-F5 VT220",                     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", pairs({ext(59), ext(60), ext(61), ext(62), ext(63)})},
    {"F6-F12 VT220",                    "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
                                        pairs({ext(64), ext(65), ext(66), ext(67), ext(68), ext(133), ext(134)})},
    {"F1-F5 Linux console",             "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", pairs({ext(59), ext(60), ext(61), ext(62), ext(63)})},
    {"F-keys with modifiers",           "\x1b[1;5P\x1b[15;2~\x1b[24;3~\x1b[1;2R", pairs({ext(94), ext(88), ext(140), ext(86)})},
    {"rxvt shifted and Ctrl F-keys",    "\x1b[25~\x1b[34~\x1b[11^", pairs({ext(86), ext(93), ext(94)})},
    {"F1 in the bare CSI form",         "\x1b[P", pairs({ext(59)})},
    {"as long as a key may be",         "\x1b[" + std::string(60, '0') + "1;5A", pairs({ext(141)})},
    // keypad in application mode
    {"keypad Enter, digits, operators", "\x1bOM\x1bOp\x1bOy\x1bOj\x1bOm", pairs({keys::Enter, {'0', 82}, {'9', 73}, {'*', 55}, {'-', 74}})},
    // keyboard protocols that report code points
    {"CSI u and modifyOtherKeys",       "\x1b[97;5u\x1b[13u\x1b[27;3;120~", pairs({{1, 30}, keys::Enter, ext(45)})},
    // typed UTF-8 to CP437
    {"accented letters and blocks",     "\xc3\xa9\xc3\xbc\xc2\xa3\xe2\x96\x88\xe2\x96\x91", pairs({{0x82, 0}, {0x81, 0}, {0x9c, 0}, {0xdb, 0}, {0xb0, 0}})},
    {"a smiley is character 1",         "\xe2\x98\xba", pairs({{0x01, 0}})},
    {"no CP437 glyph: dropped",         "a\xe2\x82\xac\xf0\x9f\x98\x80" "b", pairs({{'a', 30}, {'b', 48}})},
    {"broken UTF-8 dropped",            "\xc3" "a\x80\xff\xed\xa0\x80" "b", pairs({{'a', 30}, {'b', 48}})},
    {"Alt with a non-ASCII key",        "\x1b\xc3\xa9", pairs({{0x82, 0}})},
};
// clang-format on

TEST(KeyDecoder, EveryFormOfEveryKeyWholeAndSplit)
{
    for (const KeyCase& c : key_cases) {
        // A sequence has to give the same keys however the reads cut it. Split, "\x1b[A" arrives
        // as three reads of one byte and must still be a single Up, not Esc, '[' and 'A'.
        for (bool split : {false, true}) {
            // A new decoder for each run, so that neither pending bytes nor held mouse buttons
            // from one row can change the next.
            KeyDecoder d;
            const std::vector<Input> got = decode(d, c.bytes, split);
            EXPECT_EQ(keys_of(got), c.want) << c.what << (split ? " (one byte per read)" : "");
            // keys_of would hide a key sequence misread as a mouse report, so the other kind is
            // checked too.
            EXPECT_TRUE(mice_of(got).empty()) << c.what;
        }
    }
}

// clang-format off
const std::vector<KeyCase> dropped_cases = {
    {"focus in and out",           "\x1b[I\x1b[O", {}},
    {"paste markers, text stays",  "\x1b[200~hi\x1b[201~", pairs({{'h', 35}, {'i', 23}})},
    {"OSC ended by BEL",           "\x1b]11;rgb:0000/0000/0000\x07" "a", pairs({{'a', 30}})},
    {"OSC ended by ST",            "\x1b]52;c;aGVsbG8=\x1b\\a", pairs({{'a', 30}})},
    {"DCS reply",                  "\x1bP1+r544e=787465726d\x1b\\a", pairs({{'a', 30}})},
    {"APC",                        "\x1b_Gi=1;OK\x1b\\a", pairs({{'a', 30}})},
    {"string cut by a new Esc",    "\x1b]0;title\x1b[A", pairs({keys::Up})},
    {"device attribute replies",   "\x1b[?62;22c\x1b[>1;10;0c", {}},
    {"cursor report",              "\x1b[12;40R", {}},
    {"unknown CSI and SS3",        "\x1b[99z\x1b[1;2;3;4;5;6;7;8;9;10q\x1bOz\x1b[=5u", {}},
    {"keypad 5 has no key",        "\x1b[E\x1b[G\x1bOE", {}},
    {"a CSI cut by a control byte","\x1b[12\x01", pairs({{1, 30}})},
    {"an endless CSI",             "\x1b[" + std::string(300, '1') + "~a", pairs({{'a', 30}})},
    {"an endless SS3",             "\x1bO" + std::string(300, '5') + "Pa", pairs({{'a', 30}})},
};
// clang-format on

TEST(KeyDecoder, TerminalEventsNeverBecomeKeys)
{
    // The expected list is not always empty: several rows put ordinary text next to the dropped
    // bytes. The row with the paste markers must yield h and i, which shows that dropping stops
    // exactly at the end of each sequence.
    for (const KeyCase& c : dropped_cases) {
        for (bool split : {false, true}) {
            KeyDecoder d;
            const std::vector<Input> got = decode(d, c.bytes, split);
            EXPECT_EQ(keys_of(got), c.want) << c.what << (split ? " (one byte per read)" : "");
            EXPECT_TRUE(mice_of(got).empty()) << c.what;
        }
    }
}

// Four phases run on one decoder with a clock that only moves forward: Esc alone, a key split in
// time, a key that comes too late, and a sequence never finished. Each phase must leave nothing
// pending, or the next would start wrong.
TEST(KeyDecoder, LoneEscOnceItsTimeIsUp)
{
    KeyDecoder d;
    std::vector<Input> out;
    d.feed("\x1b", 1000, out);
    EXPECT_TRUE(out.empty()) << "Esc could still begin a sequence";
    // An assertion that stops the test, since the lines below read the value of the deadline and
    // an empty optional has none.
    ASSERT_TRUE(d.deadline().has_value());
    // Long enough for a key split over a slow link, short enough to feel
    // immediate.
    EXPECT_GE(*d.deadline(), 1080u);
    // The Esc came at 1000, so the two limits allow a wait of 80 to 150 ms.
    EXPECT_LE(*d.deadline(), 1150u);
    // The deadline itself counts as expired: one millisecond earlier nothing may come out, and at
    // that exact time Esc must. A caller can therefore sleep until the deadline and call expire
    // once.
    d.expire(*d.deadline() - 1, out);
    EXPECT_TRUE(out.empty());
    d.expire(*d.deadline(), out);
    EXPECT_EQ(keys_of(out), pairs({keys::Esc}));
    EXPECT_FALSE(d.deadline().has_value());

    // The rest of a sequence arriving in a later read, in time, is one key.
    out.clear();
    // The three reads span 10 ms, well within the wait, and join up as "\x1b[1;5A", which is
    // Ctrl+Up. Read apart, they would have been typed as separate characters.
    d.feed("\x1b[", 2000, out);
    d.feed("1;5", 2005, out);
    d.feed("A", 2010, out);
    EXPECT_EQ(keys_of(out), pairs({ext(141)}));

    // A key that comes after the time ran out is not Alt with it, even when
    // nobody called expire in between.
    out.clear();
    // The gap is 100 ms with no expire call, so feed has to settle the old Esc by its own time
    // argument before it looks at the new byte. Otherwise "\x1bx" would be Alt+X, ext(45). This
    // also means that the wait after a lone Esc can be at most 100 ms.
    d.feed("\x1b", 3000, out);
    d.feed("x", 3100, out);
    EXPECT_EQ(keys_of(out), pairs({keys::Esc, {'x', 45}}));

    // Half a sequence that never finishes is dropped, not typed; a key
    // that comes once its tail could no longer come is a key.
    out.clear();
    // "\x1b[1;" can't be anything a person typed, so on expiry it yields no key at all, unlike a
    // lone Esc. The q at 4500 comes 500 ms later and must not be swallowed as the missing tail.
    d.feed("\x1b[1;", 4000, out);
    d.expire(4500, out);
    d.feed("q", 4500, out);
    EXPECT_EQ(keys_of(out), pairs({{'q', 16}}));
}

// A key's bytes split by a slow link: within the timeout the key arrives
// whole; after it, the Esc or the introducer is what was typed, and the
// rest, coming within one more timeout, is dropped rather than typed.
TEST(KeyDecoder, SplitKeyOverASlowLink)
{
    // The head is sent at time 0 and the tail gap_ms later. The expected keys leave out the
    // closing q, which the loop adds to every row.
    struct Case {
        const char* head;
        const char* tail;
        std::uint64_t gap_ms;
        std::vector<Pair> want;
    };
    // clang-format off
    const Case cases[] = {
        {"\x1b",     "[A",    35,  pairs({keys::Up})},
        {"\x1b",     "[A",    80,  pairs({keys::Up})},
        {"\x1b[",    "A",     80,  pairs({keys::Up})},
        {"\x1bO",    "P",     80,  pairs({ext(59)})},
        {"\x1b[1;",  "5A",    80,  pairs({ext(141)})},
        {"\x1b",     "[A",    150, pairs({keys::Esc})},
        {"\x1b",     "OP",    150, pairs({keys::Esc})},
        {"\x1b",     "[1;5A", 190, pairs({keys::Esc})},
        {"\x1b[",    "A",     150, pairs({ext(26)})},
        {"\x1bO",    "H",     150, pairs({ext(24)})},
        {"\x1b[1;",  "5A",    150, {}},
        {"\x1b[<0;5", ";3M",  150, {}},
        {"\x1b",     "x",     150, pairs({keys::Esc, {'x', 45}})},               // no tail: a key
        {"\x1b",     "[A",    250, pairs({keys::Esc, {'[', 26}, {'A', 30}})},    // too late to be one
    };
    // clang-format on
    for (const Case& c : cases) {
        // The backend wakes at every deadline; a busy one may only read.
        for (bool woken : {true, false}) {
            // Both runs must agree, so a key can't depend on whether the caller woke at the
            // deadline or only noticed the time on its next read.
            KeyDecoder d;
            std::vector<Input> out;
            d.feed(c.head, 0, out);
            // The deadline is asked for again after every expire, because settling the head can
            // start a further wait for a late tail. The loop ends when none is due by the time the
            // tail arrives. For "\x1b" and a gap of 35 it never runs, and the tail completes Up.
            if (woken)
                for (auto due = d.deadline(); due && *due <= c.gap_ms; due = d.deadline())
                    d.expire(*due, out);
            // In the run without a wake-up this call has to do all the catching up. With "\x1b"
            // and then "[1;5A" at 190, it must give Esc and drop the tail; with "[A" at 250 the
            // time for a tail is over, and '[' and 'A' are typed.
            d.feed(c.tail, c.gap_ms, out);
            d.expire(c.gap_ms + 1000, out);
            // The q proves that the decoder has gone back to normal: one still waiting for a tail,
            // or still discarding, would lose it or turn it into something else.
            d.feed("q", c.gap_ms + 1000, out);
            std::vector<Pair> want = c.want;
            want.emplace_back('q', 16);
            EXPECT_EQ(keys_of(out), want)
                << testing::PrintToString(std::string(c.head)) << " then " << c.tail << " "
                << c.gap_ms << " ms later" << (woken ? "" : ", no wake-up between");
            EXPECT_TRUE(mice_of(out).empty());
        }
    }
}

// A paste of 8 MB of one sequence that never ends, in the reads the
// backend makes: the decoder holds no more than a key's worth of it at any
// time, and none of it, the final byte included, arrives as keys.
TEST(KeyDecoder, EndlessSequencesAreHeldWithinABound)
{
    // A form is sent as the head once, then the filler many times, then the end that would
    // normally complete the sequence.
    struct Form {
        const char* what;
        std::string head;
        char filler;
        std::string end;
    };
    // clang-format off
    const Form forms[] = {
        {"CSI parameters",     "\x1b[",     '1', "A"},
        {"CSI separators",     "\x1b[",     ';', "A"},
        {"CSI intermediates",  "\x1b[1",    ' ', "~"},
        {"SGR mouse report",   "\x1b[<",    '3', "M"},
        {"SS3 modifier",       "\x1bO",     '5', "P"},
        {"Alt with CSI",       "\x1b\x1b[", '2', "H"},
        {"Alt with SS3",       "\x1b\x1bO", '2', "H"},
        {"OSC",                "\x1b]",     'x', "\x07"},
        {"DCS",                "\x1bP",     'q', "\x1b\\"},
        {"APC",                "\x1b_",     'G', "\x1b\\"},
    };
    // clang-format on
    constexpr std::size_t total = 8 << 20;
    // 8 << 20 is 8388608 bytes, which makes 2048 reads of 4096 bytes for each form.
    constexpr std::size_t read_size = 4096;
    for (const Form& f : forms) {
        KeyDecoder d;
        std::vector<Input> out;
        // The filler is shortened by the head's length, so the first read is exactly 4096 bytes
        // like the rest and the loop's step stays the same.
        std::string read = f.head + std::string(read_size - f.head.size(), f.filler);
        std::uint64_t ms = 0;
        std::size_t most = 0;
        for (std::size_t sent = 0; sent < total; sent += read.size()) {
            // Time moves on by 1 ms per read. The input never pauses long enough to be cut off by
            // a wait, although the whole feed spans about two seconds.
            d.feed(read, ms++, out);
            // Sampled after every read, because a decoder that let its buffer grow and cleared it
            // at the end would look fine if asked only once.
            most = std::max(most, d.held());
            // From the second read on there is only filler. Repeating the head would begin a new
            // sequence in every read, and none would ever be longer than 4096 bytes.
            if (sent == 0)
                read.assign(read_size, f.filler);
        }
        // The end byte must close the overlong sequence without being taken for a key: the "A"
        // after the CSI parameters must give neither Up nor a letter. The q right behind it must
        // survive, so discarding has to stop at that byte and not later.
        d.feed(f.end + "q", ms, out);
        d.expire(ms + 1000, out);
        EXPECT_LE(most, KeyDecoder::max_sequence) << f.what;
        // Checking against max_sequence alone would pass however large that constant became. The
        // row "as long as a key may be" pulls the other way: its 2 + 60 + 4 = 66 bytes must still
        // decode as Ctrl+Up.
        EXPECT_LE(KeyDecoder::max_sequence, 256u) << "a bound, not a buffer";
        EXPECT_EQ(keys_of(out), pairs({{'q', 16}})) << f.what;
        EXPECT_TRUE(mice_of(out).empty()) << f.what;
    }
}

// Added sequences sit beside the built-in ones and last for the life of the decoder, so the three
// decode calls below share them. What is tested is who wins when the two overlap.
TEST(KeyDecoder, TerminfoSequences)
{
    KeyDecoder d;
    d.add_sequence("\x1b{A", keys::Up);      // odd, but the description says so
    d.add_sequence("\x1b[M", keys::Down);    // a mouse report prefix is never a key
    d.add_sequence("\x0b", keys::Up);        // single control bytes keep their meaning
    d.add_sequence("\x1b[[5~", keys::PgUp);  // longer than the console's F-key form
    // The added "\x1b{A" works, but 0x0b stays Ctrl+K, character 11 with scan 37, although it was
    // also added as Up.
    EXPECT_EQ(keys_of(decode(d, "\x1b{A\x0b")), pairs({keys::Up, {0x0b, 37}}));
    // Fed byte by byte, "\x1b[[" fits both the added PgUp and the console's F1. The decoder has to
    // wait for the next byte: '5' leads to the longer sequence, 'A' ends the shorter one.
    EXPECT_EQ(keys_of(decode(d, "\x1b[[5~\x1b[[A", true)), pairs({keys::PgUp, ext(59)}));
    // Had "\x1b[M" been accepted as Down, the three bytes after it would have been typed as a
    // space and two exclamation marks. They have to be read as button, column and row.
    const std::vector<Input> m = decode(d, "\x1b[M !!");
    EXPECT_TRUE(keys_of(m).empty());
    EXPECT_EQ(mice_of(m).size(), 1u);
}

TEST(KeyDecoder, LatinOneWhenTheLocaleIsNotUtf8)
{
    KeyDecoder d(false);
    // With false, each high byte is a character by itself: 0xe9 and 0xfc become CP437 0x82 and
    // 0x81 with scan 0. The literal is cut before the a because a hex escape takes in every hex
    // digit that follows, and a is one.
    EXPECT_EQ(keys_of(decode(d,
                             "\xe9\xfc"
                             "a")),
              pairs({{0x82, 0}, {0x81, 0}, {'a', 30}}));
}

// ---- mouse -----------------------------------------------------------------

using A = MouseEvent::Action;

// The events list action, column, row and buttons. Cells count from 0 though reports count from 1,
// so "5;3" is 4, 2. Buttons are those held after the event: 1 left, 2 right, 4 middle. Right and
// then middle pressed give 2 and then 6; releasing right leaves 4.
struct MouseCase {
    const char* what;
    std::string bytes;
    std::vector<MouseEvent> want;
};

// clang-format off
const std::vector<MouseCase> mouse_cases = {
    {"SGR left press and release", "\x1b[<0;5;3M\x1b[<0;5;3m", {{A::press, 4, 2, 1}, {A::release, 4, 2, 0}}},
    {"SGR right and middle",       "\x1b[<2;1;1M\x1b[<1;1;1M\x1b[<2;1;1m\x1b[<1;1;1m",
                                   {{A::press, 0, 0, 2}, {A::press, 0, 0, 6}, {A::release, 0, 0, 4}, {A::release, 0, 0, 0}}},
    {"SGR drag and plain motion",  "\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<35;3;1M",
                                   {{A::press, 0, 0, 1}, {A::motion, 1, 0, 1}, {A::motion, 2, 0, 0}}},
    {"SGR wheel keeps buttons",    "\x1b[<2;9;9M\x1b[<64;9;9M\x1b[<65;9;9M",
                                   {{A::press, 8, 8, 2}, {A::wheel_up, 8, 8, 2}, {A::wheel_down, 8, 8, 2}}},
    {"SGR with modifiers",         "\x1b[<16;7;8M\x1b[<20;7;8m", {{A::press, 6, 7, 1}, {A::release, 6, 7, 0}}},
    {"SGR far away",               "\x1b[<35;300;200M", {{A::motion, 299, 199, 0}}},
    {"SGR sideways wheel, extra buttons dropped", "\x1b[<66;1;1M\x1b[<128;1;1M", {}},
    {"X10 press and release",      "\x1b[M \"#\x1b[M#\"#", {{A::press, 1, 2, 1}, {A::release, 1, 2, 0}}},
    {"X10 wheel and motion",       "\x1b[M`!!\x1b[MC$%", {{A::wheel_up, 0, 0, 0}, {A::motion, 3, 4, 0}}},
    {"urxvt decimal report",       "\x1b[34;10;5M\x1b[35;10;5M", {{A::press, 9, 4, 2}, {A::release, 9, 4, 0}}},
};
// clang-format on

TEST(KeyDecoder, MouseReports)
{
    for (const MouseCase& c : mouse_cases) {
        for (bool split : {false, true}) {
            // The decoder remembers held buttons between reports. The wheel row ends with the
            // right button down, so a shared decoder would carry a 2 into the rows after it.
            KeyDecoder d;
            const std::vector<Input> got = decode(d, c.bytes, split);
            EXPECT_EQ(mice_of(got), c.want) << c.what << (split ? " (one byte per read)" : "");
            EXPECT_TRUE(keys_of(got).empty()) << c.what;
        }
    }
}

TEST(KeyDecoder, KeysTypedAmongMouseReportsArriveWhole)
{
    KeyDecoder d;
    const std::vector<Input> got = decode(d,
                                          "a\x1b[<35;1;1M\x1b[A\x1b[<0;2;2M\x1b[<0;2;2m"
                                          "b\x1b[M#!!\r",
                                          true);
    // The X10 report takes exactly three bytes after its M, "#!!", so the carriage return behind
    // it must still come out as Enter.
    EXPECT_EQ(keys_of(got), pairs({{'a', 30}, keys::Up, {'b', 48}, keys::Enter}));
    // Three SGR reports (motion, press, release) and the one X10 release.
    EXPECT_EQ(mice_of(got).size(), 4u);
}

// A text cell is 8 mouse units each way, counted from the screen's own corner: column 89 gives (89
// - 10) * 8 = 632 and row 27 gives (27 - 3) * 8 = 192. Those are also the largest values, so
// column 99 in the margin gives 632 too, and column 0 gives 0.
TEST(MouseUnits, CornersOfACentredScreen)
{
    // A 100x31 terminal with the screen centred at column 10, row 3.
    struct Case {
        int col, row;
        pc::MouseState want;
    };
    // clang-format off
    const Case cases[] = {
        {10, 3,  {0, 0, 1}},     {89, 3,  {632, 0, 1}},
        {10, 27, {0, 192, 1}},   {89, 27, {632, 192, 1}},
        {50, 15, {320, 96, 1}},
        {0, 0,   {0, 0, 1}},     {99, 30, {632, 192, 1}},  // in the margin: the nearest edge
    };
    // clang-format on
    for (const Case& c : cases) {
        const pc::MouseState got = pc::term::mouse_units({A::press, c.col, c.row, 1}, 10, 3);
        EXPECT_EQ(got.x, c.want.x) << c.col << "," << c.row;
        EXPECT_EQ(got.y, c.want.y) << c.col << "," << c.row;
        EXPECT_EQ(got.buttons, 1);
    }
}

// Keys mixed with every kind of terminal event, cut into reads at random
// places: exactly the keys come out, in order.
TEST(KeyDecoder, RandomMixOfKeysAndEvents)
{
    // clang-format off
    const std::vector<KeyCase> tokens = {
        {"", "q", pairs({{'q', 16}})},             {"", "\x1b[A", pairs({keys::Up})},
        {"", "\x1bOS", pairs({ext(62)})},          {"", "\x1b[6~", pairs({keys::PgDn})},
        {"", "\x1b[1;5D", pairs({ext(115)})},      {"", "\r", pairs({keys::Enter})},
        {"", "\xc3\xa9", pairs({{0x82, 0}})},      {"", "\x1bk", pairs({ext(37)})},
        {"", "\x1b[<0;12;7M", {}},                 {"", "\x1b[<0;12;7m", {}},
        {"", "\x1b[<35;80;25M", {}},               {"", "\x1b[M`!!", {}},
        {"", "\x1b[I", {}},                        {"", "\x1b[O", {}},
        {"", "\x1b]11;rgb:1/2/3\x1b\\", {}},       {"", "\x1bP>|tmux 3.3a\x1b\\", {}},
        {"", "\x1b[?1;2c", {}},
    };
    // clang-format on
    std::mt19937 rng(7);
    // The generator has a fixed seed and its output is reduced with % instead of a library
    // distribution, so a failing round number names the same bytes on every run.
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        std::vector<Pair> want;
        for (int n = 0; n < 30; ++n) {
            const KeyCase& t = tokens[rng() % tokens.size()];
            // Tokens are joined with nothing between them, so each must be complete and unable to
            // merge with its neighbour. A bare Esc would turn a following q into Alt+Q, and a line
            // feed after "\r" would vanish into one Enter.
            bytes += t.bytes;
            want.insert(want.end(), t.want.begin(), t.want.end());
        }
        KeyDecoder d;
        std::vector<Input> out;
        for (std::size_t pos = 0; pos < bytes.size();) {
            // Reads are 1 to 9 bytes long, cut short at the end of the input. The length is never
            // 0, so the loop always moves on.
            const std::size_t len = std::min<std::size_t>(1 + rng() % 9, bytes.size() - pos);
            // Everything is sent at time 0: a cut may fall anywhere, inside a UTF-8 character too,
            // but none can count as a slow one.
            d.feed(std::string_view(bytes).substr(pos, len), 0, out);
            pos += len;
        }
        d.expire(1000, out);
        ASSERT_EQ(keys_of(out), want) << "round " << round;
    }
}

}  // namespace
