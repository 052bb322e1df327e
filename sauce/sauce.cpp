/*
 * Finds and decodes the metadata record at the end of an art file, and puts its numeric codes into
 * words. Reading from a descriptor fetches just the tail and passes it with the file's size to the
 * parser, which decodes the fixed fields, then the comments, then checks the stored sizes against
 * the real one. Each disagreement is added to a list of problems, and that list decides the final
 * status. The remaining functions keep no state and work on single fields of a decoded record.
 */
#include "sauce/sauce.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "printable/printable.h"

namespace sauce {

namespace {

// The caller must know that at + 1 lies inside s, as indexing is unchecked. The casts stop a byte
// of 80h or more from being sign-extended over the other half: 50h 00h reads as 80.
std::uint16_t le16(std::string_view s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      static_cast<unsigned char>(s[at + 1]) << 8);
}

std::uint32_t le32(std::string_view s, std::size_t at)
{
    // The high half is widened before the shift, since shifting a promoted 16-bit value by 16
    // could overflow an int.
    return static_cast<std::uint32_t>(le16(s, at)) | static_cast<std::uint32_t>(le16(s, at + 2))
                                                         << 16;
}

// The 128 bytes: ID and version, then the fields in their stored order.
Record fields_of(std::string_view r)
{
    Record rec;
    // Each offset is the one before plus its width: 5 bytes of ID and 2 of version make 7, then 7
    // + 35 = 42, and so on to the font at 106, whose 22 bytes end at 128.
    rec.title = std::string(r.substr(7, 35));
    rec.author = std::string(r.substr(42, 20));
    rec.group = std::string(r.substr(62, 20));
    rec.date = std::string(r.substr(82, 8));
    rec.file_size = le32(r, 90);
    rec.data_type = static_cast<std::uint8_t>(r[94]);
    rec.file_type = static_cast<std::uint8_t>(r[95]);
    for (std::size_t n = 0; n < 4; ++n)
        rec.tinfo[n] = le16(r, 96 + 2 * n);
    rec.comment_count = static_cast<std::uint8_t>(r[104]);
    rec.flags = static_cast<std::uint8_t>(r[105]);
    rec.font = std::string(r.substr(106, 22));
    return rec;
}

// The comment block the count asks for, where the file holds it.
void read_comments(std::string_view tail, std::uint64_t file_size, Result& out)
{
    const std::size_t count = out.record.comment_count;
    if (count == 0)
        return;
    // Two lines make a block of 5 + 2 * 64 = 133 bytes, so file and tail must each hold at least
    // 261.
    const std::uint64_t block = comment_id_bytes + count * comment_line_bytes;
    // This has to come before the subtraction below, which is unsigned and would wrap to a huge
    // offset if the block did not fit.
    if (block + record_bytes > file_size || block + record_bytes > tail.size()) {
        out.problems.push_back("the comment count (" + std::to_string(count) +
                               " lines) reaches past the start of the file");
        return;
    }
    const auto start = tail.size() - record_bytes - block;
    const auto bytes = tail.substr(start, block);
    if (!bytes.starts_with("COMNT")) {
        out.problems.push_back("the record counts " + std::to_string(count) +
                               " comment lines, but no comment block stands before it");
        return;
    }
    for (std::size_t n = 0; n < count; ++n)
        out.record.comments.emplace_back(
            bytes.substr(comment_id_bytes + n * comment_line_bytes, comment_line_bytes));
}

}  // namespace

Result parse(std::string_view tail, std::uint64_t file_size)
{
    // Status starts as none, so the early returns below mean that no record was found, not that a
    // bad one was.
    Result out;
    // A tail longer than the file it claims to end is no tail of it.
    if (tail.size() < record_bytes || file_size < tail.size())
        return out;
    const auto r = tail.substr(tail.size() - record_bytes);
    if (!r.starts_with("SAUCE"))
        return out;
    out.record = fields_of(r);
    // A strange version is noted, but the fields are still decoded and handed back.
    if (r.substr(5, 2) != "00")
        out.problems.push_back("version " + printable::quoted(r.substr(5, 2)) +
                               " where 00 is the only one there is");
    read_comments(tail, file_size, out);
    // Counts the comments actually read, not the number the record claims, so this must follow
    // read_comments. That also keeps the subtraction from wrapping, as those bytes were shown to
    // fit. A 1000-byte file with two comment lines has 261 bytes of metadata and 739 before it.
    const std::uint64_t metadata =
        record_bytes + (out.record.comments.empty()
                            ? 0
                            : comment_id_bytes + out.record.comments.size() * comment_line_bytes);
    const std::uint64_t before = file_size - metadata;
    if (out.record.file_size > before)
        out.problems.push_back("the file size field (" + std::to_string(out.record.file_size) +
                               " bytes) is more than the " + std::to_string(before) +
                               " bytes before the record");
    out.status = out.problems.empty() ? Status::ok : Status::malformed;
    return out;
}

Result read(int fd, std::string& why)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return {};
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // At most 128 + 5 + 255 * 64 = 16453 bytes are fetched; a smaller file is read whole.
    const std::size_t want =
        size < max_tail_bytes ? static_cast<std::size_t>(size) : max_tail_bytes;
    std::string tail(want, '\0');
    std::size_t got = 0;
    while (got < want) {
        // A short read is continued from where it stopped. For a file of 20000 bytes the first
        // offset is 3547. pread leaves the descriptor's own position alone.
        const auto n =
            ::pread(fd, tail.data() + got, want - got, static_cast<off_t>(size - want + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            return {};
        }
        if (n == 0)
            break;  // cut short while we read: what was there is all there is
        got += static_cast<std::size_t>(n);
    }
    // The record is located from the end of the tail, so a partial one is refused rather than
    // parsed.
    if (got < want) {
        why = "the file shrank while it was read";
        return {};
    }
    // why is left untouched here, even when the file turns out to have no record.
    return parse(tail, size);
}

std::string trimmed(std::string_view field)
{
    std::string s(field);
    for (auto& c : s)
        if (c == '\0')
            c = ' ';
    // For an all-blank field the search gives npos, and npos + 1 wraps to 0, so everything is
    // erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string iso_date(std::string_view d)
{
    if (d.size() != 8)
        return {};
    // Only digits are checked, not the calendar: 19940231 becomes 1994-02-31.
    for (char c : d)
        if (c < '0' || c > '9')
            return {};
    return std::string(d.substr(0, 4)) + '-' + std::string(d.substr(4, 2)) + '-' +
           std::string(d.substr(6, 2));
}

const char* data_type_name(std::uint8_t t)
{
    // The stored code is the index, so the order of the names matters, here and in the tables
    // below.
    static const char* const names[] = {"none",        "character", "bitmap",  "vector",    "audio",
                                        "binary text", "XBin",      "archive", "executable"};
    return t < std::size(names) ? names[t] : "unknown";
}

std::string file_type_name(std::uint8_t data_type, std::uint8_t file_type)
{
    // clang-format off
    static const char* const character[] = {"ASCII", "ANSi", "ANSiMation", "RIP script",
        "PCBoard", "Avatar", "HTML", "Source", "TundraDraw"};
    static const char* const bitmap[] = {"GIF", "PCX", "LBM/IFF", "TGA", "FLI", "FLC", "BMP",
        "GL", "DL", "WPG", "PNG", "JPG", "MPG", "AVI"};
    static const char* const vector[] = {"DXF", "DWG", "WPG", "3DS"};
    static const char* const audio[] = {"MOD", "669", "STM", "S3M", "MTM", "FAR", "ULT", "AMF",
        "DMF", "OKT", "ROL", "CMF", "MID", "SADT", "VOC", "WAV", "SMP8", "SMP8S", "SMP16",
        "SMP16S", "PATCH8", "PATCH16", "XM", "HSC", "IT"};
    static const char* const archive[] = {"ZIP", "ARJ", "LZH", "ARC", "TAR", "ZOO", "RAR",
        "UC2", "PAK", "SQZ"};
    // clang-format on
    auto pick = [&](const auto& names) -> std::string {
        // The bound comes from whichever table is passed, as their lengths differ.
        return file_type < std::size(names) ? names[file_type] : "unknown";
    };
    switch (data_type) {
    case 1: return pick(character);
    case 2: return pick(bitmap);
    case 3: return pick(vector);
    case 4: return pick(audio);
    case 7: return pick(archive);
    default: return {};
    }
}

bool has_text_size(std::uint8_t data_type, std::uint8_t file_type)
{
    if (data_type == 6)
        return true;
    // Of the character types, this leaves out RIP script, HTML and Source.
    return data_type == 1 && (file_type <= 2 || file_type == 4 || file_type == 5 || file_type == 8);
}

bool has_text_flags(std::uint8_t data_type, std::uint8_t file_type)
{
    // Binary text (5) qualifies whatever its file type, which has no table of names above.
    return (data_type == 1 && file_type <= 2) || data_type == 5;
}

bool ice_colours(std::uint8_t flags) { return (flags & 1) != 0; }

const char* letter_spacing(std::uint8_t flags)
{
    static const char* const names[] = {"legacy", "8 pixels", "9 pixels", "invalid"};
    // Bits 1 and 2. The mask keeps the index within the four names: flags of 0Dh give 6 & 3 = 2,
    // "9 pixels".
    return names[(flags >> 1) & 3];
}

const char* aspect_ratio(std::uint8_t flags)
{
    static const char* const names[] = {"legacy", "stretch", "square", "invalid"};
    // Bits 3 and 4: the same 0Dh gives 1, "stretch".
    return names[(flags >> 3) & 3];
}

}  // namespace sauce
