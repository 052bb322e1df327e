// SAUCE records made field by field for the tests, so each case reads as the
// fields it is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_sauce {

struct Fields {
    std::string title, author, group, date = "19960704";
    std::int64_t file_size = -1;  // -1: the data's own size
    std::uint8_t data_type = 1, file_type = 1;
    std::uint16_t width = 80, lines = 25;
    int comment_count = -1;  // -1: as many as comments
    std::uint8_t flags = 0;
    std::string font = "IBM VGA";
    std::vector<std::string> comments;
    bool eof_mark = true;
    std::string version = "00";
};

inline std::string padded(std::string s, std::size_t n)
{
    s.resize(n, '\0');
    return s;
}

inline void put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// data, then an end-of-file mark, comment block and record as an editor
// writes them.
inline std::string with_record(const std::string& data, const Fields& f)
{
    std::string out = data;
    if (f.eof_mark)
        out += '\x1A';
    if (!f.comments.empty()) {
        out += "COMNT";
        for (const auto& c : f.comments)
            out += padded(c, 64);
    }
    std::string r = "SAUCE" + f.version.substr(0, 2);
    r += padded(f.title, 35) + padded(f.author, 20) + padded(f.group, 20) + padded(f.date, 8);
    const auto size = static_cast<std::uint32_t>(f.file_size < 0 ? data.size() : f.file_size);
    put16(r, size & 0xFFFF);
    put16(r, size >> 16);
    r += static_cast<char>(f.data_type);
    r += static_cast<char>(f.file_type);
    put16(r, f.width);
    put16(r, f.lines);
    put16(r, 0);
    put16(r, 0);
    r += static_cast<char>(f.comment_count < 0 ? f.comments.size() : f.comment_count);
    r += static_cast<char>(f.flags);
    r += padded(f.font, 22);
    return out + r;
}

}  // namespace test_sauce
