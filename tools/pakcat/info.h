// pakcat --info: the SAUCE record of each file, as text one field a line or
// as JSON for scripts. Only the record's own bytes at the end of the file
// are read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sauce/sauce.h"

namespace pakcat {

enum class InfoFormat { text, json };

// What reading the file for its picture made of it: the format, the size in
// cells, the font it is drawn in, whether bit 7 is a bright background, and
// what the reading fell back from.
struct ReadingInfo {
    std::string format;
    int width = 0, height = 0;
    std::string font;
    bool ice = false;
    std::vector<std::string> notes;
};

// The record of one file (standard input with from_stdin) added to out;
// false, with why, when the file could not be read. utf8 chooses how the
// record's CP437 text is shown in the text form; JSON is always UTF-8.
// first: no file's report stands before this one in the output. With
// reading, the report ends with it; with record, that is the file's record
// (read with its bytes, where they could be read only once).
bool file_info(const char* name, bool from_stdin, InfoFormat format, bool utf8, bool first,
               std::string& out, std::string& why, const ReadingInfo* reading = nullptr,
               const sauce::Result* record = nullptr);

// The report of a record already read, as file_info gives it.
void record_info(std::string_view name, bool from_stdin, const sauce::Result& r, InfoFormat format,
                 bool utf8, bool first, std::string& out, const ReadingInfo* reading = nullptr);

// A file that could not be read, in its place among the JSON records:
// {"file": ..., "error": why}.
void error_info(std::string_view name, bool from_stdin, std::string_view why, bool first,
                std::string& out);

// What stands around the records in each format: nothing for text, the
// brackets of an array for JSON.
std::string info_begin(InfoFormat format);
std::string info_end(InfoFormat format, bool any);

}  // namespace pakcat
