// Arbitrary bytes from a terminal, in reads of arbitrary sizes at arbitrary
// times, through the key decoder. Each read is one header byte and the
// bytes: its length in the low five bits, whether the backend woke at each
// deadline before it in the next, the pause before it in the top two.
//
// Beyond the sanitizers' findings: the decoder never holds back more than
// its bound, whatever comes; after expire(now) nothing is due at or before
// now; once time has run out nothing is pending; and the same bytes read
// one at a time, at the same moments, give the same events.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pc/keyboard.h"
#include "pc/terminal/keys.h"

namespace {

using pc::term::Input;
using pc::term::KeyDecoder;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_keys: %s\n", what);
    std::abort();
}

// Pauses a slow link could make: none, within the timeout, past it, past
// the window for a sequence's tail.
constexpr std::uint64_t pauses[4] = {0, 40, 120, 250};

// A few entries as a terminal's description gives them, one a prefix of
// another, so the decoder's waiting for a longer entry is exercised.
void describe(KeyDecoder& d)
{
    d.add_sequence("\x1b[[A", pc::keys::f(1));
    d.add_sequence("\x1b[[5~", pc::keys::PgUp);
    d.add_sequence("\x1b[1~", pc::keys::Home);
    d.add_sequence("\x1b{A", pc::keys::Up);
}

void check(const KeyDecoder& d, std::uint64_t now)
{
    if (d.held() > KeyDecoder::max_sequence)
        fail("more held back than the bound");
    if (const auto due = d.deadline(); due && *due <= now)
        fail("a deadline already past after expire");
}

// As the backend does, which wakes whenever the decoder's deadline comes.
void wake(KeyDecoder& d, std::uint64_t now, std::vector<Input>& out)
{
    for (auto due = d.deadline(); due && *due <= now; due = d.deadline())
        d.expire(*due, out);
}

bool same(const std::vector<Input>& a, const std::vector<Input>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind)
            return false;
        if (a[i].kind == Input::Kind::key ? !(a[i].key == b[i].key) : !(a[i].mouse == b[i].mouse))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    KeyDecoder whole, split;
    describe(whole);
    describe(split);
    std::vector<Input> a, b;
    std::uint64_t now = 1000;
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto header = static_cast<std::uint8_t>(bytes[pos++]);
        now += pauses[header >> 6];
        const std::string_view read = bytes.substr(pos, header & 0x1F);
        pos += read.size();
        if ((header & 0x20) != 0) {
            wake(whole, now, a);
            wake(split, now, b);
        }
        whole.feed(read, now, a);
        if (read.empty())
            split.feed(read, now, b);
        for (const char c : read)
            split.feed(std::string_view(&c, 1), now, b);
        check(whole, now);
        check(split, now);
    }
    whole.expire(now + 1000, a);
    split.expire(now + 1000, b);
    if (whole.deadline() || whole.held() != 0)
        fail("bytes still pending after the time ran out");
    if (!same(a, b))
        fail("the same bytes read one at a time gave other events");
    for (const Input& in : a)
        if (in.kind == Input::Kind::mouse && (in.mouse.col < 0 || in.mouse.row < 0))
            fail("a mouse event off the terminal");
    return 0;
}
