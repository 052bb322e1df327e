#include "catalog/artfolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <system_error>

#include "printable/printable.h"
#include "sauce/sauce.h"

namespace catalog {

namespace {

bool present(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The record's fields, or nothing for a file without a sound one: a
// malformed record's numbers disagree with the file, so its text is not
// trusted to be the author's either.
std::optional<sauce::Record> record_of(const fs::path& art)
{
    const int fd = ::open(art.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string why;
    const sauce::Result r = sauce::read(fd, why);
    ::close(fd);
    if (!why.empty() || r.status != sauce::Status::ok)
        return std::nullopt;
    return r.record;
}

std::string fixed(std::string text, std::size_t width)
{
    text.resize(width, ' ');
    return text;
}

Entry made_entry(const std::string& name, const std::optional<sauce::Record>& record)
{
    Entry e;
    e.file = name;
    e.display = list_name(name);
    if (const auto& rec = record) {
        e.author = fixed(sauce::trimmed(rec->author), author_width);
        e.description = fixed(sauce::trimmed(rec->title), desc_width);
        e.from_sauce = true;
    } else {
        e.author = std::string(author_width, ' ');
        e.description = fixed(name, desc_width);
    }
    return e;
}

// An entry that shows nothing: no name to open, so Enter comes straight
// back to the menu.
Entry blank_entry()
{
    Entry e;
    e.display = std::string(name_width, ' ');
    e.author = std::string(author_width, ' ');
    e.description = std::string(desc_width, ' ');
    return e;
}

// ---- the drawn menu ----

constexpr int cols = 80;
constexpr int rows = 25;

// Where the program writes: the list's nine rows of 12 at column 7 from row
// 12, the selection on row 16, its author and description at column 46 of
// rows 14 and 15.
constexpr int list_x = 7, list_top = 12, list_bottom = 20, selected_row = 16;
constexpr int field_x = 46, author_row = 14, desc_row = 15;

constexpr std::uint8_t frame_attr = 0x03, box_attr = 0x0B, title_attr = 0x0E, rule_attr = 0x06,
                       label_attr = 0x07, key_attr = 0x0F, marker_attr = 0x0E, band_attr = 0x01;

struct Frame {
    char tl, tr, bl, br, h, v;
};
constexpr Frame double_line{'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};
constexpr Frame single_line{'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};

class Canvas {
public:
    Canvas() : cells_(menu_bytes, '\0')
    {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x)
                put(x, y, ' ', label_attr);
    }
    explicit Canvas(std::string cells) : cells_(std::move(cells)) {}

    void put(int x, int y, char ch, std::uint8_t attr)
    {
        if (x < 0 || x >= cols || y < 0 || y >= rows)
            return;
        const auto at = static_cast<std::size_t>(2 * (y * cols + x));
        cells_[at] = ch;
        cells_[at + 1] = static_cast<char>(attr);
    }

    void text(int x, int y, std::string_view s, std::uint8_t attr)
    {
        for (char c : s)
            put(x++, y, c, attr);
    }

    void box(int x0, int y0, int x1, int y1, const Frame& f, std::uint8_t attr)
    {
        for (int x = x0 + 1; x < x1; ++x) {
            put(x, y0, f.h, attr);
            put(x, y1, f.h, attr);
        }
        for (int y = y0 + 1; y < y1; ++y) {
            put(x0, y, f.v, attr);
            put(x1, y, f.v, attr);
        }
        put(x0, y0, f.tl, attr);
        put(x1, y0, f.tr, attr);
        put(x0, y1, f.bl, attr);
        put(x1, y1, f.br, attr);
    }

    std::string take() { return std::move(cells_); }

private:
    std::string cells_;
};

}  // namespace

bool is_art_name(std::string_view name)
{
    const auto dot = name.rfind('.');
    if (dot == name.npos)
        return false;
    // A pack's menu image is no picture of its own, though binary text
    // goes by the same extension.
    if (printable::lower_ascii(name) == "menu.bin")
        return false;
    const auto ext = printable::lower_ascii(name.substr(dot + 1));
    // Text and ANSI, and the other formats the art reading draws (XBin,
    // binary text, ArtWorx, iCE Draw, TundraDraw, PCBoard), as packs hold them.
    static constexpr std::array<std::string_view, 13> known{
        "ans", "asc", "nfo", "diz", "txt", "ice", "xb", "xbin", "bin", "adf", "idf", "tnd", "pcb"};
    return std::find(known.begin(), known.end(), ext) != known.end();
}

std::string list_name(std::string_view name)
{
    if (name_problem(name).empty())
        return display_name(name);
    if (name.size() <= name_width)
        return fixed(std::string(name), name_width);
    return std::string(name.substr(0, name_width - 1)) + long_name_marker;
}

bool listed_before(const std::string& a, const std::string& b)
{
    // What a pack says of itself comes first: its FILE_ID.DIZ, then its NFO.
    const auto rank = [](const std::string& name) {
        const auto l = printable::lower_ascii(name);
        return l == "file_id.diz" ? 0 : l.ends_with(".nfo") ? 1 : 2;
    };
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb;
    const auto la = printable::lower_ascii(a), lb = printable::lower_ascii(b);
    return la != lb ? la < lb : a < b;
}

std::vector<Entry> made_list(const fs::path& folder, Report& report)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Dot files include the ._ copies some archivers add beside each
        // file, which hold no art.
        if (name.starts_with('.') || !is_art_name(name))
            continue;
        std::error_code type_ec;
        if (!fs::is_regular_file(it->path(), type_ec))
            continue;
        names.push_back(name);
    }
    if (ec) {
        report.error(folder, 0, "cannot read the folder: " + ec.message());
        return {};
    }
    std::sort(names.begin(), names.end(), listed_before);
    std::vector<Entry> list;
    list.reserve(names.size());
    for (const auto& name : names)
        list.push_back(made_entry(name, record_of(folder / name)));
    if (list.empty())
        report.error(
            folder, 0,
            "no CATALOG.TXT and no art files to list (.ANS .ASC .NFO .DIZ .TXT .ICE .XB .BIN "
            ".ADF .IDF .TND .PCB)");
    return list;
}

std::vector<Entry> made_list(const MemoryFiles& files, const fs::path& where, Report& report)
{
    std::vector<const MemoryFile*> art;
    for (const MemoryFile& f : files.files)
        if (f.name.find('/') == std::string::npos && !f.name.starts_with('.') &&
            is_art_name(f.name))
            art.push_back(&f);
    std::sort(art.begin(), art.end(), [](const MemoryFile* a, const MemoryFile* b) {
        return listed_before(a->name, b->name);
    });
    std::vector<Entry> list;
    list.reserve(art.size());
    for (const MemoryFile* f : art) {
        std::optional<sauce::Record> record;
        if (auto r = sauce::parse(f->bytes, f->bytes.size()); r.status == sauce::Status::ok)
            record = std::move(r.record);
        list.push_back(made_entry(f->name, record));
    }
    if (list.empty())
        report.error(
            where, 0,
            "no CATALOG.TXT and no art files to list (.ANS .ASC .NFO .DIZ .TXT .ICE .XB .BIN "
            ".ADF .IDF .TND .PCB)");
    return list;
}

int group_count(std::size_t listed)
{
    return listed == 0 ? 1 : static_cast<int>((listed + entries - 1) / entries);
}

std::vector<Entry> group_of(const std::vector<Entry>& list, int group)
{
    std::vector<Entry> out;
    const std::size_t from = static_cast<std::size_t>(group) * entries;
    for (std::size_t i = from; i < list.size() && out.size() < entries; ++i)
        out.push_back(list[i]);
    while (out.size() < entries)
        out.push_back(blank_entry());
    return out;
}

std::vector<Entry> catalog_from_art(const fs::path& folder, Report& report)
{
    auto list = made_list(folder, report);
    if (list.empty())
        return {};
    return group_of(list, 0);
}

std::string drawn_menu(std::string_view title, Pictures pictures)
{
    Canvas c;
    c.box(0, 0, cols - 1, rows - 1, double_line, frame_attr);

    // The heading, centred in a box on a shaded band; a name too long for
    // the frame keeps its start.
    for (int y = 1; y <= 7; ++y)
        for (int x = 1; x < cols - 1; ++x)
            c.put(x, y, '\xB0', band_attr);
    const std::string_view shown = title.substr(0, cols - 10);
    const int title_width = static_cast<int>(shown.size());
    const int tx = (cols - title_width) / 2;
    for (int y = 3; y <= 5; ++y)
        for (int x = tx - 3; x < tx + title_width + 3; ++x)
            c.put(x, y, ' ', label_attr);
    c.box(tx - 3, 2, tx + title_width + 2, 6, double_line, rule_attr);
    c.text(tx, 4, shown, title_attr);

    // The list's frame, one cell around its rows, with markers either side
    // of the row that is always the selection.
    c.box(list_x - 2, list_top - 1, list_x + 13, list_bottom + 1, single_line, box_attr);
    c.text(list_x, list_top - 1, " Files ", key_attr);
    c.put(list_x - 1, selected_row, '\x10', marker_attr);
    c.put(list_x + 12, selected_row, '\x11', marker_attr);

    // The selection's fields, labelled to their left.
    c.box(30, author_row - 2, field_x + 27, desc_row + 2, single_line, box_attr);
    c.text(32, author_row - 2, " Selected ", key_attr);
    c.text(33, author_row, "Author", label_attr);
    c.text(33, desc_row, "Description", label_attr);
    c.put(field_x - 2, author_row, ':', label_attr);
    c.put(field_x - 2, desc_row, ':', label_attr);

    // The keys' help on row 23, under a rule that joins the outer frame.
    c.put(0, 22, '\xC7', frame_attr);
    c.put(cols - 1, 22, '\xB6', frame_attr);
    for (int x = 1; x < cols - 1; ++x)
        c.put(x, 22, '\xC4', frame_attr);
    struct Run {
        std::string_view text;
        std::uint8_t attr;
    };
    const Run help[] = {
        {"\x18\x19 PgUp PgDn Home End", key_attr},
        {" choose     ", label_attr},
        {"Enter", key_attr},
        {pictures == Pictures::catalogue ? " view, any key back     " : " view, q back, ? keys   ",
         label_attr},
        {"Esc", key_attr},
        {" quit", label_attr},
    };
    int width = 0;
    for (const auto& p : help)
        width += static_cast<int>(p.text.size());
    int x = (cols - width) / 2;
    for (const auto& p : help) {
        c.text(x, 23, p.text, p.attr);
        x += static_cast<int>(p.text.size());
    }
    return c.take();
}

std::string group_menu(std::string menu, bool drawn, int group, int groups)
{
    if (groups <= 1 || menu.size() != menu_bytes)
        return menu;
    Canvas c(std::move(menu));
    const std::string which =
        "group " + std::to_string(group + 1) + " of " + std::to_string(groups);
    struct Run {
        std::string text;
        std::uint8_t attr;
    };
    std::vector<Run> help;
    if (drawn) {
        // Beside the fields, where the list's own frame has no room for
        // hundreds of groups; the keys on the row an 80x24 terminal still
        // shows, in place of the help that had no Tab.
        c.text(33, 19, which, key_attr);
        help = {{"\x18\x19 PgUp PgDn Home End", key_attr},
                {" choose  ", label_attr},
                {"Enter", key_attr},
                {" view  ", label_attr},
                {"Tab", key_attr},
                {"/", label_attr},
                {"Shift+Tab", key_attr},
                {" group  ", label_attr},
                {"Esc", key_attr},
                {" quit", label_attr}};
    } else {
        // A pack's own menu image has its own help; the groups are only
        // said on its last row that 80x24 shows.
        help = {{which + ": ", key_attr},
                {"Tab", key_attr},
                {" next, ", label_attr},
                {"Shift+Tab", key_attr},
                {" previous", label_attr}};
    }
    const int first = drawn ? 1 : 0, last = drawn ? cols - 2 : cols - 1;
    for (int x = first; x <= last; ++x)
        c.put(x, 23, ' ', drawn ? label_attr : 0x07);
    int width = 0;
    for (const auto& r : help)
        width += static_cast<int>(r.text.size());
    int x = (cols - width) / 2;
    for (const auto& r : help) {
        c.text(x, 23, r.text, r.attr);
        x += static_cast<int>(r.text.size());
    }
    return c.take();
}

std::string folder_title(const fs::path& folder)
{
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec).lexically_normal();
    if (ec)
        p = folder;
    if (p.filename().empty())
        p = p.parent_path();
    const std::string name = p.filename().empty() ? p.string() : p.filename().string();
    return cp437_of(name);
}

Pack open_folder(const fs::path& folder, Report& report)
{
    Pack pack;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        report.error(folder, 0, "no such pack folder");
        return pack;
    }
    if (present(catalog_path(folder))) {
        pack.entries = read_catalog(folder, report, pack.inputs);
    } else {
        pack.made = made_list(folder, report);
        if (!pack.made.empty())
            pack.entries = group_of(pack.made, 0);
    }
    if (present(menu_path(folder))) {
        if (auto menu = read_menu(folder, report))
            pack.menu = std::move(*menu);
    } else {
        pack.menu = drawn_menu(folder_title(folder),
                               pack.made.empty() ? Pictures::catalogue : Pictures::made_list);
        pack.menu_drawn = true;
    }
    return pack;
}

Pack open_members(const MemoryFiles& files, const fs::path& where, std::string_view title,
                  Report& report)
{
    Pack pack;
    if (const MemoryFile* c = files.find("CATALOG.TXT")) {
        pack.entries = parse_catalog(c->bytes, where, files, report);
    } else {
        pack.made = made_list(files, where, report);
        if (!pack.made.empty())
            pack.entries = group_of(pack.made, 0);
    }
    if (const MemoryFile* m = files.find("MENU.BIN")) {
        if (const auto p = menu_problem(m->bytes); !p.empty())
            report.error(where / m->name, 0, p);
        else
            pack.menu = std::string(m->bytes.substr(0, menu_bytes));
    } else {
        pack.menu = drawn_menu(cp437_of(title),
                               pack.made.empty() ? Pictures::catalogue : Pictures::made_list);
        pack.menu_drawn = true;
    }
    return pack;
}

}  // namespace catalog
