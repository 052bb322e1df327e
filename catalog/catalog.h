// A pack folder's CATALOG.TXT and MENU.BIN, read and checked. pakgen builds
// what this gives into the program, and pakshow --pack reads a folder with it
// at start-up, so a pack is judged by one set of rules wherever it is opened.
//
// CATALOG.TXT holds 27 lines NAME.EXT|author|description (# lines and blank
// lines ignored); MENU.BIN the 80x25 menu screen, character then attribute,
// optionally followed by the metadata an editor saves. Problems come as
// FILE:LINE: error: ..., all of them from one reading; a field written as *
// alone is taken from the art file's SAUCE record.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace catalog {

namespace fs = std::filesystem;

constexpr int entries = 27;
constexpr std::size_t name_width = 12;
constexpr std::size_t author_width = 12;
constexpr std::size_t desc_width = 24;
constexpr std::size_t menu_bytes = 4000;
// Far past any real catalogue or menu image, and small enough that a wrong
// file (a disk image, /dev/zero behind a link) ends in a message, not a hang.
constexpr std::uintmax_t max_file_bytes = 1 << 20;

struct Entry {
    int line = 0;
    std::string file;         // the open name, as written
    std::string display;      // 12 characters
    std::string author;       // 12 characters, CP437
    std::string description;  // 24 characters, CP437
    bool from_sauce = false;  // a field was taken from the art's record
};

// Messages in the order they were found, one a line, names and paths in
// them already made safe to print.
class Report {
public:
    void error(const fs::path& file, int line, std::string_view problem);
    void warning(const fs::path& file, int line, std::string_view problem);
    void note(const fs::path& file, int line, std::string_view problem);
    int errors() const { return errors_; }
    const std::string& text() const { return text_; }
    // For a pack whose art lives elsewhere (a test pack: its tests write the
    // art where they run), art missing from the folder is no news to report.
    void expect_art_elsewhere() { art_elsewhere_ = true; }
    bool art_elsewhere() const { return art_elsewhere_; }

private:
    void add(const fs::path& file, int line, const char* kind, std::string_view problem);
    int errors_ = 0;
    bool art_elsewhere_ = false;
    std::string text_;
};

// A pack's files held in memory (an archive's members, by their names under
// its top folder). find looks a name up as the run-time's open does: the
// exact name, else the first in byte order that differs only in case.
struct MemoryFile {
    std::string name;
    std::string_view bytes;
};
struct MemoryFiles {
    std::vector<MemoryFile> files;
    const MemoryFile* find(std::string_view name) const;

private:
    // By name, and by name in lower case then name; made again whenever
    // files has grown or shrunk since. A copy makes its own.
    struct Index {
        std::vector<const MemoryFile*> by_name;
        std::vector<std::pair<std::string, const MemoryFile*>> by_lower;
        Index() = default;
        Index(const Index&) {}
        Index& operator=(const Index&)
        {
            by_name.clear();
            by_lower.clear();
            return *this;
        }
    };
    mutable Index index_;
    void index() const;
};

struct Pack {
    std::vector<Entry> entries;  // 27 when the report has no errors
    std::string menu;            // 4000 bytes when the report has no errors
    // Every file what was read depends on: the two pack files and the art
    // whose records gave fields.
    std::vector<fs::path> inputs;
    // A list made from the art files (no CATALOG.TXT): every one of them, of
    // which entries holds the first 27. Empty for a catalogue.
    std::vector<Entry> made;
    bool menu_drawn = false;
};

fs::path catalog_path(const fs::path& folder);
fs::path menu_path(const fs::path& folder);

// Both files of the folder, every problem of both in the report.
Pack read_pack(const fs::path& folder, Report& report);
std::vector<Entry> read_catalog(const fs::path& folder, Report& report,
                                std::vector<fs::path>& inputs);
std::optional<std::string> read_menu(const fs::path& folder, Report& report);

// The same over bytes already read (the catalogue's art is still looked up
// in folder, for the * fields and the missing-art warnings).
std::vector<Entry> parse_catalog(std::string_view data, const fs::path& folder, Report& report,
                                 std::vector<fs::path>& inputs);
// The same with the art in memory; where names the pack in messages.
std::vector<Entry> parse_catalog(std::string_view data, const fs::path& where,
                                 const MemoryFiles& files, Report& report);
// Why the bytes are not a menu image, or empty when they are one.
std::string menu_problem(std::string_view data);

// A regular file's bytes, no more than limit of them; nothing, with why,
// for a file that is missing, special, too large or unreadable.
std::optional<std::string> read_small_file(const fs::path& path, std::uintmax_t limit,
                                           std::string& why);

// The art file a catalogue name finds in folder: the exact name, else the
// same name in another case, as the run-time's open looks for it. Empty when
// there is no such regular file.
fs::path find_art(const fs::path& folder, std::string_view name);

// The problem with a name as a bare 8.3 file name, or empty when none.
std::string name_problem(std::string_view name);

// NAME.EXT as the list shows it: the base filled to 8, the dots lined up.
std::string display_name(std::string_view name);

// Outside text (a folder's name) for the screen: each UTF-8 character with a
// CP437 glyph as that glyph, anything else (controls, bytes that are not
// UTF-8, characters the PC lacks) as '?'.
std::string cp437_of(std::string_view outside);

}  // namespace catalog
