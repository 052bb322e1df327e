#include "tools/pakcat/info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "fdread/fdread.h"
#include "printable/printable.h"
#include "sauce/sauce.h"
#include "services/services.h"
#include "viewer/PAKSHOW.h"

namespace pakcat {

namespace {

// A pipe has no end to seek to: its bytes stream past, and only as many of
// the last as a record with all its comments can take are kept. A stream
// that goes on past the load limit has no end that will be seen: its record
// cannot be told, and waiting for it would never end on one that never does.
bool tail_of_stream(int fd, std::string& tail, std::uint64_t& size, std::string& why)
{
    size = 0;
    const bool ok = fdread::read_pieces(
        fd,
        [&](std::string_view piece) {
            size += piece.size();
            tail.append(piece);
            if (tail.size() > 2 * sauce::max_tail_bytes)
                tail.erase(0, tail.size() - sauce::max_tail_bytes);
            return size <= viewer::max_load_bytes;
        },
        why);
    if (ok && size > viewer::max_load_bytes) {
        why = "more than " + std::to_string(viewer::max_load_bytes >> 20) +
              " MiB: its end, where a SAUCE record stands, is not read";
        return false;
    }
    return ok;
}

bool read_record(const char* name, bool from_stdin, sauce::Result& r, std::string& why)
{
    if (from_stdin) {
        struct stat st {};
        if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
            r = sauce::read(STDIN_FILENO, why);
            return why.empty();
        }
        std::string tail;
        std::uint64_t size = 0;
        if (!tail_of_stream(STDIN_FILENO, tail, size, why))
            return false;
        r = sauce::parse(tail, size);
        return true;
    }
    // An archive's member, read into memory with the archive.
    if (const auto member = services::find_member(name)) {
        r = sauce::parse(*member, member->size());
        return true;
    }
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    r = sauce::read(fd, why);
    ::close(fd);
    return why.empty();
}

const char* status_name(sauce::Status s)
{
    switch (s) {
    case sauce::Status::ok: return "ok";
    case sauce::Status::malformed: return "malformed";
    default: return "none";
    }
}

// Binary text keeps its width in the file type, in pairs of columns.
unsigned width_of(const sauce::Record& rec)
{
    return rec.data_type == 5 ? 2u * rec.file_type : rec.tinfo[0];
}

struct Field {
    const char* name;
    std::string value;
    // Whether the field means anything for this kind of file: a bitmap's
    // record has no lines, an archive's no iCE colours. Text leaves the
    // others out; JSON gives them as null, so that every object has the
    // same keys.
    bool applies = true;
};

// The record's fields in the order they are listed, text fields as CP437
// still.
std::vector<Field> fields_of(const sauce::Record& rec)
{
    const std::string date = sauce::iso_date(rec.date);
    const bool size = sauce::has_text_size(rec.data_type, rec.file_type);
    const bool flags = sauce::has_text_flags(rec.data_type, rec.file_type);
    return {
        {"title", sauce::trimmed(rec.title)},
        {"author", sauce::trimmed(rec.author)},
        {"group", sauce::trimmed(rec.group)},
        {"date", date.empty() ? sauce::trimmed(rec.date) : date},
        {"file size", std::to_string(rec.file_size)},
        {"data type", sauce::data_type_name(rec.data_type)},
        {"file type", sauce::file_type_name(rec.data_type, rec.file_type)},
        {"width", std::to_string(width_of(rec)), size || rec.data_type == 5},
        {"lines", std::to_string(rec.tinfo[1]), size},
        {"iCE colours", sauce::ice_colours(rec.flags) ? "yes" : "no", flags},
        {"letter spacing", sauce::letter_spacing(rec.flags), flags},
        {"aspect ratio", sauce::aspect_ratio(rec.flags), flags},
        {"font", sauce::trimmed(rec.font), flags},
    };
}

// "  name:" and the value, as the record's fields are listed.
void text_field(const char* name, const std::string& value, std::string& out)
{
    std::string head = std::string("  ") + name + ":";
    head.resize(18, ' ');
    out += head + value + "\n";
}

// The outside text in it (a font's name) is made safe to print already.
void text_reading(const ReadingInfo& r, std::string& out)
{
    text_field("read as",
               r.format + ", " + std::to_string(r.width) + " x " + std::to_string(r.height) +
                   " cells, " + r.font + ", " + (r.ice ? "iCE colours" : "bit 7 blinking"),
               out);
    for (const std::string& n : r.notes)
        text_field("note", n, out);
}

void text_form(const std::string& shown_name, const sauce::Result& r, bool utf8, std::string& out,
               const ReadingInfo* reading)
{
    out += shown_name + ":\n";
    if (r.status == sauce::Status::none) {
        out += "  no SAUCE record\n";
        if (reading != nullptr)
            text_reading(*reading, out);
        return;
    }
    for (const auto& p : r.problems)
        out += "  malformed SAUCE record: " + p + "\n";
    for (const auto& f : fields_of(r.record)) {
        if (!f.applies)
            continue;
        std::string head = std::string("  ") + f.name + ":";
        // An empty field ends at its colon, with no blanks trailing.
        if (!f.value.empty())
            head.resize(18, ' ');
        out += head + printable::content(f.value, utf8) + "\n";
    }
    if (!r.record.comments.empty()) {
        out += "  comments:\n";
        for (const auto& c : r.record.comments)
            out += "    " + printable::content(sauce::trimmed(c), utf8) + "\n";
    }
    if (reading != nullptr)
        text_reading(*reading, out);
}

std::string json_string(std::string_view utf8_text)
{
    std::string out = "\"";
    for (char ch : utf8_text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

std::string json_key(const char* name)
{
    std::string k = printable::lower_ascii(name);
    std::replace(k.begin(), k.end(), ' ', '_');
    return json_string(k);
}

// What the reading made of the file, as "read": an object.
std::string json_reading(const ReadingInfo* r)
{
    if (r == nullptr)
        return "";
    std::string out = ", \"read\": {\"format\": " + json_string(r->format) +
                      ", \"width\": " + std::to_string(r->width) +
                      ", \"height\": " + std::to_string(r->height) +
                      ", \"font\": " + json_string(r->font) +
                      ", \"ice_colours\": " + (r->ice ? "true" : "false") + ", \"notes\": [";
    for (std::size_t n = 0; n < r->notes.size(); ++n)
        out += (n ? ", " : "") + json_string(r->notes[n]);
    return out + "]}";
}

// Numbers as numbers, text as its glyphs in UTF-8.
void json_form(std::string_view name, const sauce::Result& r, std::string& out,
               const ReadingInfo* reading)
{
    out += "  {\"file\": " + json_string(printable::outside(name, true));
    out += ", \"sauce\": " + json_string(status_name(r.status));
    if (r.status == sauce::Status::none) {
        out += json_reading(reading) + "}";
        return;
    }
    out += ", \"problems\": [";
    for (std::size_t n = 0; n < r.problems.size(); ++n)
        out += (n ? ", " : "") + json_string(r.problems[n]);
    out += "]";
    const auto& rec = r.record;
    for (const auto& f : fields_of(rec)) {
        const bool number = std::strcmp(f.name, "file size") == 0 ||
                            std::strcmp(f.name, "width") == 0 || std::strcmp(f.name, "lines") == 0;
        const bool flag = std::strcmp(f.name, "iCE colours") == 0;
        out += ", " + json_key(f.name) + ": ";
        if (!f.applies)
            out += "null";
        else if (number)
            out += f.value;
        else if (flag)
            out += sauce::ice_colours(rec.flags) ? "true" : "false";
        else
            out += json_string(printable::content(f.value, true));
    }
    out += ", \"comments\": [";
    for (std::size_t n = 0; n < rec.comments.size(); ++n)
        out += (n ? ", " : "") +
               json_string(printable::content(sauce::trimmed(rec.comments[n]), true));
    out += "]" + json_reading(reading) + "}";
}

}  // namespace

void record_info(std::string_view name, bool from_stdin, const sauce::Result& r, InfoFormat format,
                 bool utf8, bool first, std::string& out, const ReadingInfo* reading)
{
    const std::string shown = from_stdin ? std::string("standard input") : std::string(name);
    if (format == InfoFormat::json) {
        if (!first)
            out += ",\n";
        json_form(shown, r, out, reading);
    } else {
        if (!first)
            out += '\n';
        text_form(from_stdin ? shown : printable::outside(name), r, utf8, out, reading);
    }
}

bool file_info(const char* name, bool from_stdin, InfoFormat format, bool utf8, bool first,
               std::string& out, std::string& why, const ReadingInfo* reading,
               const sauce::Result* record)
{
    sauce::Result r;
    if (record != nullptr)
        r = *record;
    else if (!read_record(name, from_stdin, r, why))
        return false;
    record_info(name, from_stdin, r, format, utf8, first, out, reading);
    return true;
}

void error_info(std::string_view name, bool from_stdin, std::string_view why, bool first,
                std::string& out)
{
    if (!first)
        out += ",\n";
    const std::string shown =
        from_stdin ? std::string("standard input") : printable::outside(name, true);
    out += "  {\"file\": " + json_string(shown) + ", \"error\": " + json_string(why) + "}";
}

std::string info_begin(InfoFormat format) { return format == InfoFormat::json ? "[\n" : ""; }

std::string info_end(InfoFormat format, bool any)
{
    if (format != InfoFormat::json)
        return "";
    return any ? "\n]\n" : "]\n";
}

}  // namespace pakcat
