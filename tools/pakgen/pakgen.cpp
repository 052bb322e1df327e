// pakgen: builds a pack folder into the program.
//
//   pakgen PACK_FOLDER OUTPUT.cpp   write the catalogue tables and the menu image
//   pakgen --check PACK_FOLDER      check the pack and print the 27 rows as built
//
// The folder holds CATALOG.TXT (27 lines NAME.EXT|author|description, # lines
// and blank lines ignored) and MENU.BIN (the 80x25 menu screen, character then
// attribute, optionally followed by a SAUCE record). Problems are reported as
// FILE:LINE: error: ..., all of them in one run, and nothing is written then:
// a pack that does not fit the program must stop the build, not show up as a
// broken menu. A catalogue entry whose art file is not in the folder is only a
// warning, since the art is read at run time from wherever the program runs.
//
// CATALOG.TXT is taken as UTF-8 when it is valid UTF-8 holding at least one
// non-ASCII character (or starts with a byte order mark); each character is
// then mapped to its CP437 code, and one CP437 has not is an error. Any other
// file is CP437 already and its bytes are kept as they stand.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "glyphs/cp437.h"

namespace fs = std::filesystem;

namespace {

constexpr int entries = 27;
constexpr std::size_t name_width = 12;
constexpr std::size_t author_width = 12;
constexpr std::size_t desc_width = 24;
constexpr std::size_t menu_bytes = 4000;
constexpr std::size_t sauce_bytes = 128;
constexpr std::size_t comment_line_bytes = 64;

// The character set's own glyph table, shared with the terminal renderer, so
// a UTF-8 catalogue can ask for a smiley or an arrow by writing it. Control
// characters and DEL stay out: a field holds what the menu can show.
std::optional<std::uint8_t> cp437_from(char32_t cp)
{
    if (cp < 0x20 || cp == 0x7F)
        return std::nullopt;
    const int c = glyphs::cp437_from_unicode(cp);
    if (c <= 0)
        return std::nullopt;
    return static_cast<std::uint8_t>(c);
}

// One UTF-8 character from s at i: its code point and length, or nothing
// when the bytes there are not well-formed UTF-8.
std::optional<std::pair<char32_t, std::size_t>> utf8_at(std::string_view s, std::size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return std::pair{char32_t{b0}, std::size_t{1}};
    std::size_t len;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    if (i + len > s.size())
        return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    return std::pair{cp, len};
}

// Where s stops being well-formed UTF-8, or npos.
std::size_t first_bad_utf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = utf8_at(s, i);
        if (!c)
            return i;
        i += c->second;
    }
    return s.npos;
}

int line_of(std::string_view text, std::size_t offset)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

struct Entry {
    int line;
    std::string file;         // the open name, as written
    std::string display;      // 12 characters
    std::string author;       // 12 characters, CP437
    std::string description;  // 24 characters, CP437
};

class Pack {
public:
    explicit Pack(fs::path folder) : folder_(std::move(folder)) {}

    bool read()
    {
        read_catalog();
        read_menu();
        return errors_ == 0;
    }

    const std::vector<Entry>& catalog() const { return catalog_; }
    const std::string& menu() const { return menu_; }
    const fs::path& folder() const { return folder_; }

private:
    void error(const fs::path& file, int line, const std::string& problem)
    {
        ++errors_;
        std::cerr << file.string();
        if (line > 0)
            std::cerr << ':' << line;
        std::cerr << ": error: " << problem << '\n';
    }
    void warning(const fs::path& file, int line, const std::string& problem)
    {
        std::cerr << file.string() << ':' << line << ": warning: " << problem << '\n';
    }

    static std::optional<std::string> slurp(const fs::path& path, std::string& why)
    {
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            why = "is a folder, not a file";
            return std::nullopt;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            why = "read error";
            return std::nullopt;
        }
        return data;
    }

    // A field's text in CP437, or nothing after reporting why not.
    std::optional<std::string> to_cp437(std::string_view field, bool utf8, int line,
                                        const char* what)
    {
        std::string out;
        for (std::size_t i = 0; i < field.size();) {
            char32_t cp;
            std::size_t len = 1;
            if (utf8) {
                const auto c = utf8_at(field, i);  // the whole file was checked
                cp = c->first;
                len = c->second;
            } else {
                cp = static_cast<unsigned char>(field[i]);
            }
            // A control byte in a field is a slip of the editor (a tab, a stray
            // CR), not a glyph anyone meant; a NUL would even cut the row short
            // on screen and let the previous selection show through.
            if (cp < 0x20 || (utf8 && cp == 0x7F)) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02Xh", static_cast<unsigned>(cp));
                error(catalog_path(), line,
                      std::string("control character ") + hex + " in the " + what);
                return std::nullopt;
            }
            if (!utf8) {
                out += static_cast<char>(cp);
            } else if (const auto b = cp437_from(cp)) {
                out += static_cast<char>(*b);
            } else {
                char u[16];
                std::snprintf(u, sizeof u, "U+%04X", static_cast<unsigned>(cp));
                error(catalog_path(), line,
                      std::string("character ") + u + " in the " + what + " has no CP437 form");
                return std::nullopt;
            }
            i += len;
        }
        return out;
    }

    // Kept as written, leading blanks included, and filled with blanks.
    // Blanks written past the width would only be filling anyway, so they
    // do not count as going over it.
    std::optional<std::string> fit(std::string text, std::size_t width, int line,
                                   const char* what)
    {
        if (text.size() > width) {
            const auto last = text.find_last_not_of(' ');
            const std::size_t used = last == std::string::npos ? 0 : last + 1;
            if (used > width) {
                error(catalog_path(), line,
                      std::string("the ") + what + " has " + std::to_string(used) +
                          " characters; at most " + std::to_string(width) + " fit");
                return std::nullopt;
            }
            text.resize(used);
        }
        text.resize(width, ' ');
        return text;
    }

    static bool dos_name_char(char c)
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            return true;
        return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
    }

    // The problem with a name as a bare 8.3 file name, or empty when none.
    static std::string name_problem(std::string_view name)
    {
        if (name.empty())
            return "the file name is empty";
        if (name.find('/') != name.npos || name.find('\\') != name.npos ||
            name.find(':') != name.npos)
            return "the file name '" + std::string(name) +
                   "' has a drive or folder in it; a bare 8.3 name is opened from the current "
                   "folder";
        if (name.find(' ') != name.npos)
            return "the file name '" + std::string(name) + "' has a blank in it";
        if (name.find("..") != name.npos)
            return "the file name '" + std::string(name) + "' has '..' in it";
        const auto dot = name.find('.');
        if (dot == name.npos)
            return "the file name '" + std::string(name) + "' has no extension; NAME.EXT needed";
        if (name.find('.', dot + 1) != name.npos)
            return "the file name '" + std::string(name) + "' has more than one dot";
        const auto base = name.substr(0, dot);
        const auto ext = name.substr(dot + 1);
        if (base.empty() || base.size() > 8)
            return "the file name '" + std::string(name) + "' needs 1 to 8 characters before the dot";
        if (ext.empty() || ext.size() > 3)
            return "the file name '" + std::string(name) + "' needs 1 to 3 characters after the dot";
        for (char c : name)
            if (c != '.' && !dos_name_char(c))
                return "the file name '" + std::string(name) +
                       "' has a character a DOS file name cannot have";
        return {};
    }

    // Where the art file stands: exactly as named, or under the same name in
    // another case, as the run-time's open looks for it.
    bool art_present(const std::string& name) const
    {
        std::error_code ec;
        if (fs::is_regular_file(folder_ / name, ec))
            return true;
        auto lower = [](std::string s) {
            for (auto& c : s)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            return s;
        };
        const auto want = lower(name);
        for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
            if (lower(it->path().filename().string()) == want && it->is_regular_file(ec))
                return true;
        return false;
    }

    // One warning per missing file, or a single one for a pack that has no
    // art in it yet, so that nothing else drowns in the list.
    void warn_missing_art()
    {
        std::vector<const Entry*> missing;
        for (const auto& e : catalog_)
            if (!art_present(e.file))
                missing.push_back(&e);
        if (missing.size() == entries) {
            warning(catalog_path(), missing.front()->line,
                    "none of the 27 art files is in the pack folder");
            return;
        }
        for (const auto* e : missing)
            warning(catalog_path(), e->line,
                    e->file + " is not in the pack folder; the entry will show nothing");
    }

    fs::path catalog_path() const { return folder_ / "CATALOG.TXT"; }
    fs::path menu_path() const { return folder_ / "MENU.BIN"; }

    void read_catalog()
    {
        std::string why;
        auto data = slurp(catalog_path(), why);
        if (!data) {
            error(catalog_path(), 0, "cannot read: " + why);
            return;
        }
        std::string_view text = *data;
        // A DOS editor's end-of-file mark ends the text, as it does in text mode.
        if (const auto eof = text.find('\x1A'); eof != text.npos)
            text = text.substr(0, eof);
        // With a byte order mark the file says it is UTF-8, so bytes that are
        // not are an error rather than CP437 by guess.
        bool utf8 = text.starts_with("\xEF\xBB\xBF");
        if (utf8) {
            text.remove_prefix(3);
            if (const auto bad = first_bad_utf8(text); bad != text.npos) {
                error(catalog_path(), line_of(text, bad),
                      "not valid UTF-8, though the file starts with a UTF-8 mark");
                return;
            }
        } else {
            utf8 = first_bad_utf8(text) == text.npos &&
                   std::any_of(text.begin(), text.end(), [](char c) { return c & 0x80; });
        }

        int line_no = 0;
        int last_line = 0;
        int count = 0;
        for (std::size_t pos = 0; pos < text.size();) {
            auto end = text.find('\n', pos);
            if (end == text.npos)
                end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            pos = end + 1;
            ++line_no;
            last_line = line_no;
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            if (line.empty() || line.front() == '#' ||
                line.find_first_not_of(" \t") == line.npos)
                continue;

            ++count;
            if (count == entries + 1)
                error(catalog_path(), line_no,
                      "a 28th entry: the catalogue holds exactly 27");
            std::vector<std::string_view> fields;
            for (std::size_t from = 0;;) {
                const auto bar = line.find('|', from);
                fields.push_back(line.substr(from, bar == line.npos ? line.npos : bar - from));
                if (bar == line.npos)
                    break;
                from = bar + 1;
            }
            if (fields.size() < 3) {
                error(catalog_path(), line_no,
                      fields.size() == 1 ? "the author and the description are missing; "
                                           "NAME.EXT|author|description expected"
                                         : "the description is missing; "
                                           "NAME.EXT|author|description expected");
                continue;
            }
            if (fields.size() > 3) {
                error(catalog_path(), line_no,
                      "too many fields (" + std::to_string(fields.size()) +
                          "); NAME.EXT|author|description expected, with no '|' inside a field");
                continue;
            }
            Entry e;
            e.line = line_no;
            e.file = std::string(fields[0]);
            bool ok = true;
            if (const auto p = name_problem(fields[0]); !p.empty()) {
                error(catalog_path(), line_no, p);
                ok = false;
            }
            auto a = to_cp437(fields[1], utf8, line_no, "author");
            auto d = to_cp437(fields[2], utf8, line_no, "description");
            if (a)
                a = fit(*a, author_width, line_no, "author");
            if (d)
                d = fit(*d, desc_width, line_no, "description");
            if (!ok || !a || !d)
                continue;
            const auto dot = e.file.find('.');
            e.display = e.file.substr(0, dot);
            e.display.resize(8, ' ');
            e.display += e.file.substr(dot);
            e.display.resize(name_width, ' ');
            e.author = *a;
            e.description = *d;
            catalog_.push_back(std::move(e));
        }
        warn_missing_art();
        if (count < entries)
            error(catalog_path(), last_line == 0 ? 1 : last_line,
                  std::to_string(count) + (count == 1 ? " entry" : " entries") +
                      ": the catalogue needs exactly 27");
    }

    // The tail after the 4000 image bytes, when it is metadata an editor
    // saves: an optional end-of-file byte, an optional comment block, and a
    // 128-byte SAUCE record. Returns the problem, or empty when it fits.
    static std::string tail_problem(std::string_view tail)
    {
        if (tail == "\x1A")
            return {};
        if (tail.starts_with('\x1A'))
            tail.remove_prefix(1);
        if (tail.size() < sauce_bytes)
            return "is not a SAUCE record (too short)";
        const auto record = tail.substr(tail.size() - sauce_bytes);
        if (!record.starts_with("SAUCE00"))
            return "does not end in a SAUCE record";
        auto comments = tail.substr(0, tail.size() - sauce_bytes);
        if (comments.empty())
            return {};
        if (!comments.starts_with("COMNT") || (comments.size() - 5) % comment_line_bytes != 0 ||
            comments.size() == 5)
            return "comes before the SAUCE record but is not a SAUCE comment block";
        return {};
    }

    void read_menu()
    {
        std::string why;
        auto data = slurp(menu_path(), why);
        if (!data) {
            error(menu_path(), 0, "cannot read: " + why);
            return;
        }
        if (data->size() < menu_bytes) {
            error(menu_path(), 0,
                  std::to_string(data->size()) +
                      " bytes; the menu image is 4000 bytes (80x25 cells, character then "
                      "attribute)");
            return;
        }
        if (data->size() > menu_bytes) {
            const auto p = tail_problem(std::string_view(*data).substr(menu_bytes));
            if (!p.empty()) {
                error(menu_path(), 0,
                      std::to_string(data->size()) + " bytes: what follows the 4000 bytes of the "
                                                     "image " + p);
                return;
            }
        }
        menu_ = data->substr(0, menu_bytes);
    }

    fs::path folder_;
    int errors_ = 0;
    std::vector<Entry> catalog_;
    std::string menu_;
};

// A fixed-width row as a brace list, with its text in a comment beside it
// where that can be read.
std::string char_list(const std::string& row)
{
    std::string out = "{";
    for (std::size_t i = 0; i < row.size(); ++i) {
        const auto c = static_cast<unsigned char>(row[i]);
        char buf[12];
        if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\')
            std::snprintf(buf, sizeof buf, "'%c'", c);
        else
            std::snprintf(buf, sizeof buf, "'\\x%02X'", c);
        if (i)
            out += ", ";
        out += buf;
    }
    return out + "}";
}

std::string comment_text(const std::string& row)
{
    std::string out;
    for (char ch : row) {
        const auto c = static_cast<unsigned char>(ch);
        out += (c >= 0x20 && c < 0x7F && c != '\\') ? ch : '.';
    }
    while (out.find("*/") != out.npos)
        out.replace(out.find("*/"), 2, "*.");
    return out;
}

std::string generate(const Pack& pack)
{
    std::ostringstream o;
    o << "// Generated by pakgen from " << pack.folder().filename().string()
      << "/CATALOG.TXT and MENU.BIN. Do not edit: change the pack and build.\n"
      << "#include \"viewer/PAKSHOW.h\"\n\n"
      << "// clang-format off\n";
    auto table = [&](const char* type, const char* name, auto field) {
        o << "const " << type << ' ' << name << "[ENTRIES] = {\n";
        for (const auto& e : pack.catalog())
            o << "    " << char_list(field(e)) << ",  /* " << comment_text(field(e))
              << " */\n";
        o << "};\n\n";
    };
    table("fname", "FLIST", [](const Entry& e) { return e.display; });
    table("desc", "DLIST", [](const Entry& e) { return e.description; });
    table("author", "ALIST", [](const Entry& e) { return e.author; });
    o << "const char* const OPENNAME[ENTRIES] = {\n";
    for (const auto& e : pack.catalog())
        o << "    \"" << e.file << "\",\n";
    o << "};\n\nconst char* const OPENMODE[ENTRIES] = {\n";
    for (std::size_t i = 0; i < pack.catalog().size(); ++i)
        o << "    \"r\",\n";
    o << "};\n\nconst byte MENU[4000] = {\n";
    const auto& menu = pack.menu();
    for (std::size_t i = 0; i < menu.size(); i += 16) {
        o << "   ";
        for (std::size_t k = i; k < i + 16; ++k) {
            char buf[8];
            std::snprintf(buf, sizeof buf, " 0x%02X,", static_cast<unsigned char>(menu[k]));
            o << buf;
        }
        o << '\n';
    }
    o << "};\n// clang-format on\n";
    return o.str();
}

// The rows as the menu will show them, one entry a line:
// display name | author | description | open name, in CP437 bytes.
void print_rows(const Pack& pack)
{
    for (const auto& e : pack.catalog())
        std::cout << e.display << '|' << e.author << '|' << e.description << '|' << e.file
                  << '\n';
}

int usage(std::ostream& out, int status)
{
    out << "usage: pakgen PACK_FOLDER OUTPUT.cpp\n"
           "       pakgen --check PACK_FOLDER\n"
           "Builds a pack folder (CATALOG.TXT and MENU.BIN) into the viewer's tables, or\n"
           "with --check only checks it and prints the catalogue rows as they will show.\n";
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
        return usage(std::cout, 0);
    if (args.size() != 2)
        return usage(std::cerr, 2);

    const bool check = args[0] == "--check";
    Pack pack(check ? args[1] : args[0]);
    const fs::path output = check ? fs::path() : fs::path(args[1]);
    std::error_code ec;
    if (!fs::is_directory(pack.folder(), ec)) {
        std::cerr << pack.folder().string() << ": error: no such pack folder\n";
        if (!check)
            fs::remove(output, ec);
        return 1;
    }
    if (!pack.read()) {
        // No stale tables left behind, so the build tries again next time.
        if (!check)
            fs::remove(output, ec);
        return 1;
    }
    if (check) {
        print_rows(pack);
        return 0;
    }

    const std::string text = generate(pack);
    const fs::path temp = output.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::cerr << temp.string() << ": error: cannot write\n";
            fs::remove(temp, ec);
            return 1;
        }
    }
    fs::rename(temp, output, ec);
    if (ec) {
        std::cerr << output.string() << ": error: cannot write: " << ec.message() << '\n';
        fs::remove(temp, ec);
        return 1;
    }
    return 0;
}
