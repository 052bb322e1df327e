#include "catalog/catalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fdread/fdread.h"
#include "glyphs/cp437.h"
#include "glyphs/utf8.h"
#include "printable/printable.h"
#include "sauce/sauce.h"

namespace catalog {

namespace {

using printable::outside;

std::string named(std::string_view name) { return printable::quoted(name); }

// ---- UTF-8 ----

// One UTF-8 character from s at i: its code point and length, or nothing
// when the bytes there are not well-formed UTF-8.
std::optional<std::pair<char32_t, std::size_t>> utf8_at(std::string_view s, std::size_t i)
{
    const glyphs::Utf8Char c = glyphs::decode_utf8(s.substr(i));
    if (c.kind != glyphs::Utf8Char::ok)
        return std::nullopt;
    return std::pair{c.cp, c.length};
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
    return 1 + static_cast<int>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// The character set's own glyph table, shared with the terminal renderer, so
// a UTF-8 catalogue can ask for a smiley or an arrow by writing it. Control
// characters and DEL stay out: a field holds what the menu can show.
std::optional<char> cp437_from(char32_t cp)
{
    if (cp < 0x20 || cp == 0x7F)
        return std::nullopt;
    const int c = glyphs::cp437_from_unicode(cp);
    if (c <= 0)
        return std::nullopt;
    return static_cast<char>(c);
}

bool dos_name_char(char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool is_regular(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// ---- the catalogue, line by line ----

struct Line {
    int number;
    std::string_view text;
};

// One reading of CATALOG.TXT. Each step reports its own problems and leaves
// the next step what it can still check, so one run names them all.
class CatalogParser {
public:
    CatalogParser(const fs::path& folder, Report& report, std::vector<fs::path>& inputs,
                  const MemoryFiles* memory = nullptr)
        : folder_(folder),
          path_(catalog_path(folder)),
          report_(report),
          inputs_(inputs),
          memory_(memory)
    {}

    std::vector<Entry> parse(std::string_view data)
    {
        if (!decode(data))
            return {};
        int count = 0;
        int last_line = 0;
        for (const auto& line : lines(last_line)) {
            if (++count == entries + 1)
                error(line.number, "a 28th entry: the catalogue holds exactly 27");
            if (auto e = entry(line))
                catalog_.push_back(std::move(*e));
        }
        if (!report_.art_elsewhere())
            warn_missing_art();
        if (count < entries)
            error(last_line == 0 ? 1 : last_line, std::to_string(count) +
                                                      (count == 1 ? " entry" : " entries") +
                                                      ": the catalogue needs exactly 27");
        return std::move(catalog_);
    }

private:
    void error(int line, const std::string& problem) { report_.error(path_, line, problem); }

    // The text without what follows a DOS editor's end-of-file mark, and
    // whether it is UTF-8. With a byte order mark the file says it is UTF-8,
    // so bytes that are not are an error rather than CP437 by guess; without
    // one it is UTF-8 when it is well-formed and uses more than ASCII.
    bool decode(std::string_view data)
    {
        text_ = data.substr(0, data.find('\x1A'));
        utf8_ = text_.starts_with("\xEF\xBB\xBF");
        if (utf8_) {
            text_.remove_prefix(3);
            if (const auto bad = first_bad_utf8(text_); bad != text_.npos) {
                error(line_of(text_, bad),
                      "not valid UTF-8, though the file starts with a UTF-8 mark");
                return false;
            }
            return true;
        }
        utf8_ = first_bad_utf8(text_) == text_.npos &&
                std::any_of(text_.begin(), text_.end(), [](char c) { return c & 0x80; });
        return true;
    }

    // The entry lines, CR LF or LF ended; comments and blank lines left out.
    std::vector<Line> lines(int& last_line) const
    {
        std::vector<Line> out;
        int number = 0;
        for (std::size_t pos = 0; pos < text_.size();) {
            auto end = text_.find('\n', pos);
            if (end == text_.npos)
                end = text_.size();
            std::string_view line = text_.substr(pos, end - pos);
            pos = end + 1;
            last_line = ++number;
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            if (line.empty() || line.front() == '#' || line.find_first_not_of(" \t") == line.npos)
                continue;
            out.push_back({number, line});
        }
        return out;
    }

    std::optional<Entry> entry(const Line& line)
    {
        const auto fields = split(line);
        if (fields.empty())
            return std::nullopt;
        Entry e;
        e.line = line.number;
        e.file = std::string(fields[0]);
        const auto problem = name_problem(fields[0]);
        if (!problem.empty())
            error(line.number, problem);
        std::optional<sauce::Record> record;
        if (problem.empty() && (fields[1] == "*" || fields[2] == "*"))
            record = record_of(e.file, line.number);
        auto a =
            field(fields[1], record, &sauce::Record::author, author_width, line.number, "author");
        auto d =
            field(fields[2], record, &sauce::Record::title, desc_width, line.number, "description");
        if (!problem.empty() || !a || !d)
            return std::nullopt;
        e.display = display_name(e.file);
        e.author = std::move(*a);
        e.description = std::move(*d);
        e.from_sauce = record.has_value();
        return e;
    }

    // NAME.EXT|author|description, or nothing after saying what is wrong.
    std::vector<std::string_view> split(const Line& line)
    {
        std::vector<std::string_view> fields;
        for (std::size_t from = 0;;) {
            const auto bar = line.text.find('|', from);
            fields.push_back(line.text.substr(from, bar == line.text.npos ? bar : bar - from));
            if (bar == line.text.npos)
                break;
            from = bar + 1;
        }
        if (fields.size() == 3)
            return fields;
        if (fields.size() > 3)
            error(line.number, "too many fields (" + std::to_string(fields.size()) +
                                   "); NAME.EXT|author|description expected, with no '|' "
                                   "inside a field");
        else
            error(line.number, fields.size() == 1 ? "the author and the description are missing; "
                                                    "NAME.EXT|author|description expected"
                                                  : "the description is missing; "
                                                    "NAME.EXT|author|description expected");
        return {};
    }

    // A field as it will show: * alone takes the record's field (cut to the
    // width, since nobody wrote it for this list), anything else is the
    // catalogue's own text and must fit.
    std::optional<std::string> field(std::string_view written,
                                     const std::optional<sauce::Record>& record,
                                     std::string sauce::Record::*from, std::size_t width, int line,
                                     const char* what)
    {
        if (written == "*") {
            if (!record)
                return std::nullopt;
            auto text = sauce::trimmed((*record).*from);
            text.resize(width, ' ');
            return text;
        }
        auto text = to_cp437(written, line, what);
        if (!text)
            return std::nullopt;
        return fit(std::move(*text), width, line, what);
    }

    // The record of a * line's art file; the file becomes an input of the
    // build, so that editing its record builds the pack again.
    std::optional<sauce::Record> record_of(const std::string& name, int line)
    {
        if (memory_ != nullptr)
            return record_in_memory(name, line);
        const auto art = find_art(folder_, name);
        if (art.empty()) {
            error(line, "'*' takes a field from the SAUCE record of " + named(name) +
                            ", which is not in the pack folder");
            return std::nullopt;
        }
        inputs_.push_back(art);
        std::string why = "cannot open: ";
        sauce::Result r;
        const int fd = ::open(art.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            why += std::strerror(errno);
        } else {
            why.clear();
            r = sauce::read(fd, why);
            ::close(fd);
        }
        if (!why.empty()) {
            error(line, "'*' takes a field from the SAUCE record of " + named(name) +
                            ", which cannot be read: " + why);
            return std::nullopt;
        }
        return sound_record(r, name, line);
    }

    std::optional<sauce::Record> record_in_memory(const std::string& name, int line)
    {
        const MemoryFile* art = memory_->find(name);
        if (art == nullptr) {
            error(line, "'*' takes a field from the SAUCE record of " + named(name) +
                            ", which is not in the pack");
            return std::nullopt;
        }
        inputs_.push_back(folder_ / art->name);
        return sound_record(sauce::parse(art->bytes, art->bytes.size()), name, line);
    }

    std::optional<sauce::Record> sound_record(const sauce::Result& r, const std::string& name,
                                              int line)
    {
        if (r.status != sauce::Status::ok) {
            error(line, "'*' takes a field from the SAUCE record of " + named(name) + ", which " +
                            (r.status == sauce::Status::none
                                 ? std::string("has none")
                                 : "has a malformed one: " + r.problems.front()));
            return std::nullopt;
        }
        return r.record;
    }

    bool art_present(const std::string& name) const
    {
        return memory_ != nullptr ? memory_->find(name) != nullptr
                                  : !find_art(folder_, name).empty();
    }

    // A field's text in CP437, or nothing after reporting why not.
    std::optional<std::string> to_cp437(std::string_view field, int line, const char* what)
    {
        std::string out;
        for (std::size_t i = 0; i < field.size();) {
            char32_t cp = static_cast<unsigned char>(field[i]);
            std::size_t len = 1;
            if (utf8_) {
                const auto c = utf8_at(field, i);  // the whole file was checked
                cp = c->first;
                len = c->second;
            }
            // A control byte in a field is a slip of the editor (a tab, a stray
            // CR), not a glyph anyone meant; a NUL would even cut the row short
            // on screen and let the previous selection show through.
            if (cp < 0x20 || (utf8_ && cp == 0x7F)) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02Xh", static_cast<unsigned>(cp));
                error(line, std::string("control character ") + hex + " in the " + what);
                return std::nullopt;
            }
            const auto b = utf8_ ? cp437_from(cp) : std::optional<char>(field[i]);
            if (!b) {
                char u[16];
                std::snprintf(u, sizeof u, "U+%04X", static_cast<unsigned>(cp));
                error(line,
                      std::string("character ") + u + " in the " + what + " has no CP437 form");
                return std::nullopt;
            }
            out += *b;
            i += len;
        }
        return out;
    }

    // Kept as written, leading blanks included, and filled with blanks.
    // Blanks written past the width would only be filling anyway, so they
    // do not count as going over it.
    std::optional<std::string> fit(std::string text, std::size_t width, int line, const char* what)
    {
        const auto last = text.find_last_not_of(' ');
        const std::size_t used = last == std::string::npos ? 0 : last + 1;
        if (used > width) {
            error(line, std::string("the ") + what + " has " + std::to_string(used) +
                            " characters; at most " + std::to_string(width) + " fit");
            return std::nullopt;
        }
        text.resize(width, ' ');
        return text;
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
            report_.warning(path_, missing.front()->line,
                            "none of the 27 art files is in " + place());
            return;
        }
        for (const auto* e : missing)
            report_.warning(
                path_, e->line,
                named(e->file) + " is not in " + place() + "; the entry will show nothing");
    }

    std::string place() const { return memory_ != nullptr ? "the archive" : "the pack folder"; }

    const fs::path& folder_;
    const fs::path path_;
    Report& report_;
    std::vector<fs::path>& inputs_;
    const MemoryFiles* memory_;
    std::string_view text_;
    bool utf8_ = false;
    std::vector<Entry> catalog_;
};

// The tail after the 4000 image bytes, when it is metadata an editor
// saves: an optional end-of-file byte, an optional comment block, and a
// 128-byte SAUCE record. Returns the problem, or empty when it fits.
std::string tail_problem(std::string_view tail)
{
    if (tail == "\x1A")
        return {};
    if (tail.starts_with('\x1A'))
        tail.remove_prefix(1);
    if (tail.size() < sauce::record_bytes)
        return "is not a SAUCE record (too short)";
    const auto record = tail.substr(tail.size() - sauce::record_bytes);
    if (!record.starts_with("SAUCE00"))
        return "does not end in a SAUCE record";
    auto comments = tail.substr(0, tail.size() - sauce::record_bytes);
    if (comments.empty())
        return {};
    if (!comments.starts_with("COMNT") ||
        (comments.size() - sauce::comment_id_bytes) % sauce::comment_line_bytes != 0 ||
        comments.size() == sauce::comment_id_bytes)
        return "comes before the SAUCE record but is not a SAUCE comment block";
    return {};
}

}  // namespace

// ---- Report ----

void Report::add(const fs::path& file, int line, const char* kind, std::string_view problem)
{
    text_ += outside(file.string());
    if (line > 0)
        text_ += ':' + std::to_string(line);
    text_ += ": ";
    text_ += kind;
    text_ += ": ";
    text_ += problem;
    text_ += '\n';
}

void Report::error(const fs::path& file, int line, std::string_view problem)
{
    ++errors_;
    add(file, line, "error", problem);
}

void Report::warning(const fs::path& file, int line, std::string_view problem)
{
    add(file, line, "warning", problem);
}

void Report::note(const fs::path& file, int line, std::string_view problem)
{
    add(file, line, "note", problem);
}

// ---- files ----

fs::path catalog_path(const fs::path& folder) { return folder / "CATALOG.TXT"; }
fs::path menu_path(const fs::path& folder) { return folder / "MENU.BIN"; }

std::optional<std::string> read_small_file(const fs::path& path, std::uintmax_t limit,
                                           std::string& why)
{
    // Not blocking in the open: a FIFO would wait there for a writer that
    // never comes before the type could be looked at.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> data;
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "is a folder, not a file";
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
    } else {
        // Read one byte past the limit, so that a file that grew since the
        // stat is still caught.
        data = fdread::read_up_to(fd, limit + 1, why);
        if (data && data->size() > limit) {
            why = "larger than " + std::to_string(limit / 1024) +
                  " KiB; no catalogue or menu image is that large";
            data.reset();
        }
    }
    ::close(fd);
    return data;
}

fs::path find_art(const fs::path& folder, std::string_view name)
{
    if (is_regular(folder / name))
        return folder / name;
    const auto want = printable::lower_ascii(name);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (printable::lower_ascii(it->path().filename().string()) == want &&
            is_regular(it->path()))
            return it->path();
    return {};
}

std::string name_problem(std::string_view name)
{
    if (name.empty())
        return "the file name is empty";
    const auto n = "the file name " + named(name);
    if (name.find_first_of("/\\:") != name.npos)
        return n +
               " has a drive or folder in it; a bare 8.3 name is opened from the current "
               "folder";
    if (name.find(' ') != name.npos)
        return n + " has a blank in it";
    if (name.find("..") != name.npos)
        return n + " has '..' in it";
    const auto dot = name.find('.');
    if (dot == name.npos)
        return n + " has no extension; NAME.EXT needed";
    if (name.find('.', dot + 1) != name.npos)
        return n + " has more than one dot";
    if (dot == 0 || dot > 8)
        return n + " needs 1 to 8 characters before the dot";
    const auto ext = name.size() - dot - 1;
    if (ext == 0 || ext > 3)
        return n + " needs 1 to 3 characters after the dot";
    for (char c : name)
        if (c != '.' && !dos_name_char(c))
            return n + " has a character a DOS file name cannot have";
    return {};
}

std::string display_name(std::string_view name)
{
    const auto dot = name.find('.');
    std::string d(name.substr(0, dot));
    d.resize(8, ' ');
    d += name.substr(dot);
    d.resize(name_width, ' ');
    return d;
}

std::string cp437_of(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = utf8_at(text, i);
        const auto b = c ? cp437_from(c->first) : std::nullopt;
        out += b ? *b : '?';
        i += c ? c->second : 1;
    }
    return out;
}

// ---- the two files ----

std::vector<Entry> parse_catalog(std::string_view data, const fs::path& folder, Report& report,
                                 std::vector<fs::path>& inputs)
{
    return CatalogParser(folder, report, inputs).parse(data);
}

std::vector<Entry> parse_catalog(std::string_view data, const fs::path& where,
                                 const MemoryFiles& files, Report& report)
{
    std::vector<fs::path> inputs;
    return CatalogParser(where, report, inputs, &files).parse(data);
}

void MemoryFiles::index() const
{
    if (index_.by_name.size() == files.size())
        return;
    index_.by_name.clear();
    index_.by_lower.clear();
    for (const MemoryFile& f : files) {
        index_.by_name.push_back(&f);
        index_.by_lower.emplace_back(printable::lower_ascii(f.name), &f);
    }
    std::stable_sort(index_.by_name.begin(), index_.by_name.end(),
                     [](const MemoryFile* a, const MemoryFile* b) { return a->name < b->name; });
    std::stable_sort(
        index_.by_lower.begin(), index_.by_lower.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second->name < b.second->name;
        });
}

const MemoryFile* MemoryFiles::find(std::string_view name) const
{
    index();
    const auto exact =
        std::lower_bound(index_.by_name.begin(), index_.by_name.end(), name,
                         [](const MemoryFile* f, std::string_view n) { return f->name < n; });
    if (exact != index_.by_name.end() && (*exact)->name == name)
        return *exact;
    const std::string key = printable::lower_ascii(name);
    const auto any =
        std::lower_bound(index_.by_lower.begin(), index_.by_lower.end(), key,
                         [](const auto& e, const std::string& k) { return e.first < k; });
    return any != index_.by_lower.end() && any->first == key ? any->second : nullptr;
}

std::string menu_problem(std::string_view data)
{
    const auto size = std::to_string(data.size());
    if (data.size() < menu_bytes)
        return size +
               " bytes; the menu image is 4000 bytes (80x25 cells, character then "
               "attribute)";
    if (data.size() == menu_bytes)
        return {};
    const auto p = tail_problem(data.substr(menu_bytes));
    if (p.empty())
        return {};
    return size + " bytes: what follows the 4000 bytes of the image " + p;
}

std::vector<Entry> read_catalog(const fs::path& folder, Report& report,
                                std::vector<fs::path>& inputs)
{
    const auto path = catalog_path(folder);
    std::string why;
    const auto data = read_small_file(path, max_file_bytes, why);
    if (!data) {
        report.error(path, 0, "cannot read: " + why);
        return {};
    }
    inputs.push_back(path);
    return parse_catalog(*data, folder, report, inputs);
}

std::optional<std::string> read_menu(const fs::path& folder, Report& report)
{
    const auto path = menu_path(folder);
    std::string why;
    const auto data = read_small_file(path, max_file_bytes, why);
    if (!data) {
        report.error(path, 0, "cannot read: " + why);
        return std::nullopt;
    }
    if (const auto p = menu_problem(*data); !p.empty()) {
        report.error(path, 0, p);
        return std::nullopt;
    }
    return data->substr(0, menu_bytes);
}

Pack read_pack(const fs::path& folder, Report& report)
{
    Pack pack;
    pack.entries = read_catalog(folder, report, pack.inputs);
    if (auto menu = read_menu(folder, report)) {
        pack.menu = std::move(*menu);
        pack.inputs.push_back(menu_path(folder));
    }
    return pack;
}

}  // namespace catalog
