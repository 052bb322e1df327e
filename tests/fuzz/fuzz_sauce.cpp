// Arbitrary bytes as the end of an art file, through the SAUCE reader.
//
// Beyond the sanitizers' findings: whatever the record's numbers say, what
// comes back lies inside the file. A record is only ever the last 128 bytes;
// comments are read only when their whole block fits before it, as many as
// the count says; and a record said to be good claims no more data than
// the file holds before its metadata. The same bytes read as the tail of a
// larger file must give the same record.
//
// Every byte of a record is the file's, so whatever pakcat --info makes of it
// (its problems included) must hold no byte a terminal acts on, in a UTF-8
// locale and in any other, and its JSON must parse, as strict UTF-8.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sauce/sauce.h"
#include "tools/pakcat/info.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_sauce: %s\n", what);
    std::abort();
}

// The length of the well-formed UTF-8 character at the start of s and its
// code point, or 0: no overlong forms, no surrogates, nothing past U+10FFFF.
std::size_t utf8_char(std::string_view s, char32_t& cp)
{
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    std::size_t n = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
        n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        n = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        n = 4;
    else
        return 0;
    cp = lead & (0x7F >> n);
    if (s.size() < n)
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Text for a terminal: line feeds apart, no C0 control, DEL or C1 control;
// with utf8 well-formed UTF-8, else printable ASCII alone.
void check_text(std::string_view text, bool utf8)
{
    while (!text.empty()) {
        char32_t cp = 0;
        const std::size_t n = utf8_char(text, cp);
        if (n == 0 || (!utf8 && n > 1))
            fail(utf8 ? "a report is not UTF-8" : "a report outside UTF-8 is not ASCII");
        if ((cp < 0x20 && cp != '\n') || (cp >= 0x7F && cp <= 0x9F))
            fail("a report holds a control character");
        text.remove_prefix(n);
    }
}

// A strict reading of JSON (RFC 8259): true when the whole of text is one
// value, every string well-formed UTF-8 without a raw control character.
class Json {
public:
    explicit Json(std::string_view text) : s_(text) {}
    bool whole()
    {
        if (!value(0))
            return false;
        blanks();
        return at_ == s_.size();
    }

private:
    void blanks()
    {
        while (at_ < s_.size() &&
               (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t' || s_[at_] == '\r'))
            ++at_;
    }
    bool eat(char c)
    {
        blanks();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool word(std::string_view w)
    {
        if (s_.substr(at_).starts_with(w)) {
            at_ += w.size();
            return true;
        }
        return false;
    }
    bool digits()
    {
        const std::size_t from = at_;
        while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9')
            ++at_;
        return at_ > from;
    }
    bool number()
    {
        if (at_ < s_.size() && s_[at_] == '-')
            ++at_;
        if (at_ < s_.size() && s_[at_] == '0')
            ++at_;
        else if (!digits())
            return false;
        if (at_ < s_.size() && s_[at_] == '.') {
            ++at_;
            if (!digits())
                return false;
        }
        if (at_ < s_.size() && (s_[at_] == 'e' || s_[at_] == 'E')) {
            ++at_;
            if (at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-'))
                ++at_;
            return digits();
        }
        return true;
    }
    bool string()
    {
        if (!eat('"'))
            return false;
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c == '\\') {
                ++at_;
                if (at_ >= s_.size())
                    return false;
                const char e = s_[at_++];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i, ++at_)
                        if (at_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[at_])))
                            return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
                continue;
            }
            char32_t cp = 0;
            const std::size_t n = utf8_char(s_.substr(at_), cp);
            if (n == 0 || cp < 0x20)
                return false;
            at_ += n;
        }
        return false;
    }
    template <class Item>
    bool list(char close, Item item)
    {
        if (eat(close))
            return true;
        do
            if (!item())
                return false;
        while (eat(','));
        return eat(close);
    }
    bool value(int depth)
    {
        if (depth > 64)
            return false;
        blanks();
        if (at_ >= s_.size())
            return false;
        switch (s_[at_]) {
        case '{': ++at_; return list('}', [&] { return string() && eat(':') && value(depth + 1); });
        case '[': ++at_; return list(']', [&] { return value(depth + 1); });
        case '"': return string();
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: return number();
        }
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

// The reports pakcat --info makes of the bytes, in the locale LC_ALL names.
void check_reports(std::string_view bytes, const char* locale, bool utf8)
{
    ::setenv("LC_ALL", locale, 1);
    const auto r = sauce::parse(bytes, bytes.size());
    for (const auto& p : r.problems)
        check_text(p, utf8);
    std::string text;
    pakcat::record_info("art.ans", false, r, pakcat::InfoFormat::text, utf8, true, text);
    check_text(text, utf8);
    std::string json = pakcat::info_begin(pakcat::InfoFormat::json);
    pakcat::record_info("art.ans", false, r, pakcat::InfoFormat::json, utf8, true, json);
    pakcat::record_info("-", true, r, pakcat::InfoFormat::json, utf8, false, json);
    json += pakcat::info_end(pakcat::InfoFormat::json, true);
    if (!Json(json).whole())
        fail("the JSON report does not parse as strict UTF-8 JSON");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto r = sauce::parse(bytes, size);
    if (r.status == sauce::Status::none) {
        if (size >= sauce::record_bytes && bytes.substr(size - 128).starts_with("SAUCE"))
            fail("a record at the end was not seen");
        return 0;
    }
    if (r.status == sauce::Status::ok && !r.problems.empty())
        fail("a good record with problems");
    if (r.status == sauce::Status::malformed && r.problems.empty())
        fail("a malformed record without a reason");
    const auto& c = r.record.comments;
    if (!c.empty()) {
        if (c.size() != r.record.comment_count)
            fail("not as many comment lines as the count");
        const std::size_t block = 5 + 64 * c.size();
        if (block + 128 > size || bytes.substr(size - 128 - block, 5) != "COMNT")
            fail("comments read from outside the file or without their block");
        for (const auto& line : c)
            if (line.size() != 64)
                fail("a comment line is not 64 bytes");
    }
    if (r.status == sauce::Status::ok) {
        const std::size_t metadata = 128 + (c.empty() ? 0 : 5 + 64 * c.size());
        if (r.record.file_size > size - metadata)
            fail("a good record claims more data than the file holds");
    }
    // Only the tail matters; a file that is longer than the tail it gave us
    // by up to the largest block must agree on the record itself.
    if (size >= sauce::max_tail_bytes) {
        const auto again = sauce::parse(bytes.substr(size - sauce::max_tail_bytes), size);
        if (again.status != r.status || again.record.comments != c)
            fail("the record read from the tail alone is another");
    }
    check_reports(bytes, "C.UTF-8", true);
    check_reports(bytes, "C", false);
    return 0;
}
