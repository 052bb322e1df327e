// The SAUCE record art editors append to a file: 128 bytes at the very end,
// after a Ctrl-Z, optionally preceded by a comment block of 64-byte lines.
// Only bytes that lie inside the file are ever looked at; a record whose
// numbers disagree with the file around it is said to be malformed, with
// what is wrong, and its comments are then read only where they fit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sauce {

constexpr std::size_t record_bytes = 128;
constexpr std::size_t comment_id_bytes = 5;  // "COMNT"
constexpr std::size_t comment_line_bytes = 64;
// The most a record with its comments can take: 255 lines.
constexpr std::size_t max_tail_bytes = record_bytes + comment_id_bytes + 255 * comment_line_bytes;

// The fields as stored: CP437 bytes at their full width, numbers decoded.
struct Record {
    std::string title;   // 35
    std::string author;  // 20
    std::string group;   // 20
    std::string date;    // 8, CCYYMMDD
    std::uint32_t file_size = 0;
    std::uint8_t data_type = 0;
    std::uint8_t file_type = 0;
    std::uint16_t tinfo[4] = {};
    std::uint8_t comment_count = 0;
    std::uint8_t flags = 0;
    std::string font;                   // 22
    std::vector<std::string> comments;  // 64 bytes each
};

enum class Status { none, ok, malformed };

struct Result {
    Status status = Status::none;
    Record record;
    std::vector<std::string> problems;  // why it is malformed
};

// The record of a file whose last bytes are tail and whose whole size is
// file_size (tail may be the whole file, or at least its last max_tail_bytes).
Result parse(std::string_view tail, std::uint64_t file_size);

// The record of an open regular file, read with pread from its end; nothing
// else of the file is read. Sets why and gives none when it cannot read.
Result read(int fd, std::string& why);

// A field for a list: NULs as blanks and the trailing blanks gone.
std::string trimmed(std::string_view field);
// CCYYMMDD as YYYY-MM-DD, or empty when the field is not eight digits.
std::string iso_date(std::string_view date);

const char* data_type_name(std::uint8_t data_type);
// The file type's name, or empty where the data type gives it no names.
std::string file_type_name(std::uint8_t data_type, std::uint8_t file_type);
// Whether width and lines (tinfo[0], tinfo[1]) and the text flags mean
// anything for this kind of file.
bool has_text_size(std::uint8_t data_type, std::uint8_t file_type);
bool has_text_flags(std::uint8_t data_type, std::uint8_t file_type);

// The text flags by name.
bool ice_colours(std::uint8_t flags);
const char* letter_spacing(std::uint8_t flags);
const char* aspect_ratio(std::uint8_t flags);

}  // namespace sauce
