// pakshow in a web page: the pack's files are in the program's current
// folder, as on the PC; the page starts the program and is told when it has
// ended, so it can offer to start it again. Started with --open FOLDER
// TITLE, it shows instead what a person opened in the page (the files the
// page wrote into FOLDER): a made list's menu, each picture read as its
// artist meant it and shown in our own viewer. Around the program, for the
// page's text and links: the catalogue's fields and each file's SAUCE as
// UTF-8, which entry the menu on the screen has selected, and the picture
// last loaded, to be held still, saved or read as text.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "art/paint.h"
#include "art/picture.h"
#include "artview/artview.h"
#include "catalog/artfolder.h"
#include "glyphs/cp437.h"
#include "packs/madelist.h"
#include "pc/pc.h"
#include "pc/web/backend.h"
#include "pc/web/keys.h"
#include "sauce/sauce.h"
#include "viewer/PAKSHOW.h"
#include "viewer/menu_keys.h"

namespace {

// The pack's own program: in the menu the keys MENULOOP acts on, in a
// picture the keys that end it, after the end the keys that start it again.
bool pack_program_takes(pc::Keystroke k, pc::web::Moment m)
{
    return m == pc::web::Moment::menu ? viewer::menu_acts_on(k) : pc::web::ends_a_picture(k);
}

// The last picture loaded, as the display moves through it: lines 0 to
// MAXY (its bottom row's line, held within the picture), or one screen.
int picture_lines()
{
    const int last = MAXY < viewer::lines ? MAXY : viewer::lines - 1;
    return last > 25 ? last + 1 : viewer::page_rows;
}

void picture_line(int n, pc::Cell* out)
{
    for (int x = 0; x < viewer::columns; ++x) {
        const Word& w = SCREEN[n / viewer::page_rows][x][n % viewer::page_rows];
        out[x] = {w.ch, w.col};
    }
}

constexpr pc::web::PictureSource loaded{picture_lines, picture_line};

// PC text as UTF-8, trailing blanks gone.
std::string utf8(std::string_view pc_text)
{
    std::string out;
    for (const char c : pc_text)
        out += glyphs::glyph_utf8(static_cast<std::uint8_t>(c));
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    const auto first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first);
}

void json_string(std::string& out, std::string_view s)
{
    out += '"';
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

void json_field(std::string& out, const char* name, std::string_view value)
{
    if (out.size() > 1)
        out += ',';
    json_string(out, name);
    out += ':';
    json_string(out, value);
}

std::string entry_json(int i)
{
    std::string out = "{";
    json_field(out, "name", utf8({FLIST[i], sizeof FLIST[i]}));
    json_field(out, "author", utf8({ALIST[i], sizeof ALIST[i]}));
    json_field(out, "description", utf8({DLIST[i], sizeof DLIST[i]}));
    json_field(out, "file", OPENNAME[i]);
    const int fd = ::open(OPENNAME[i], O_RDONLY);
    if (fd >= 0) {
        std::string why;
        const sauce::Result r = sauce::read(fd, why);
        ::close(fd);
        if (r.status != sauce::Status::none) {
            const sauce::Record& rec = r.record;
            json_field(out, "title", utf8(sauce::trimmed(rec.title)));
            json_field(out, "sauceAuthor", utf8(sauce::trimmed(rec.author)));
            json_field(out, "group", utf8(sauce::trimmed(rec.group)));
            json_field(out, "date", sauce::iso_date(rec.date));
            std::string comments;
            for (const std::string& line : rec.comments) {
                if (!comments.empty())
                    comments += '\n';
                comments += utf8(sauce::trimmed(line));
            }
            json_field(out, "comments", comments);
        }
    }
    return out + "}";
}

std::string row_text(int col, int row, int len)
{
    std::string s;
    const pc::Frame& f = pc::web::latest_frame();
    for (int x = col; x < col + len; ++x)
        s += static_cast<char>(f[static_cast<std::size_t>(row * pc::screen_cols + x)].ch);
    return s;
}

// The first words the menu image says: its first row with letters on it,
// as words; letters spread out with a blank between them (a title set
// wide) are read together.
std::string menu_words()
{
    for (int y = 0; y < pc::screen_rows; ++y) {
        std::string row;
        int letters = 0;
        for (int x = 0; x < pc::screen_cols; ++x) {
            const char c = static_cast<char>(MENU[(y * pc::screen_cols + x) * 2]);
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            letters += letter ? 1 : 0;
            row += letter || (c >= '0' && c <= '9') || c == '\'' || c == '-' ? c : ' ';
        }
        if (letters < 6)
            continue;
        // Words: runs between two or more blanks; a run of single letters
        // each a blank apart is one word.
        std::vector<std::string> words;
        std::size_t i = 0;
        while (i < row.size()) {
            while (i < row.size() && row[i] == ' ')
                ++i;
            std::size_t end = i;
            while (end < row.size() &&
                   !(row[end] == ' ' && (end + 1 >= row.size() || row[end + 1] == ' ')))
                ++end;
            if (end > i) {
                std::string run = row.substr(i, end - i);
                bool spread = run.size() >= 3;
                for (std::size_t k = 0; k < run.size() && spread; ++k)
                    spread = (k % 2 == 1) == (run[k] == ' ');
                if (spread)
                    std::erase(run, ' ');
                words.push_back(run);
            }
            i = end;
        }
        std::string out;
        for (const std::string& w : words)
            out += (out.empty() ? "" : " ") + w;
        return out;
    }
    return {};
}

// The pack's name: its first entry, the logo a pack opens with, by its
// file's name.
std::string pack_name()
{
    std::string name = OPENNAME[0];
    name = name.substr(0, name.find('.'));
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        name[i] = i == 0 ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c)
                         : static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return name;
}

std::string returned;  // what the last string export returned, kept till the next

// ---- what a person opened ----

int groups = 1;                     // of the made list's menu
std::optional<art::Picture> shown;  // the picture our viewer shows, or showed last
std::string shown_name;             // its file's name
std::string problem;                // why what was opened cannot be shown
int pictures = 0;                   // shown by our viewer so far

// The keys our viewer acts on (any other only shows its status line, which
// is no reason to take a key from the browser).
bool viewer_takes(pc::Keystroke k)
{
    if (k.ch == 0) {
        switch (k.scan) {
        case 71:
        case 72:
        case 73:
        case 75:
        case 77:
        case 79:
        case 80:
        case 81: return true;
        default: return false;
        }
    }
    return std::strchr("\r\x1b\b qQnNpP+-iI?", k.ch) != nullptr;
}

bool opened_takes(pc::Keystroke k, pc::web::Moment m)
{
    switch (m) {
    case pc::web::Moment::viewer: return viewer_takes(k);
    case pc::web::Moment::menu:
        // Tab and Shift+Tab turn the groups of a list longer than 27.
        return viewer::menu_acts_on(k) ||
               (groups > 1 && ((k.ch == 9 && k.scan == 15) || (k.ch == 0 && k.scan == 15)));
    default: return pc::web::ends_a_picture(k);
    }
}

packs::Next show_entry(const packs::Choice& choice)
{
    std::string why;
    const auto bytes = packs::bytes_of(choice, why);
    if (!bytes)
        return packs::Next::menu;
    shown = art::read(*bytes, choice.entry->file);
    shown_name = choice.entry->file;
    ++pictures;
    static artview::Settings settings;  // the speed lasts from picture to picture
    pc::web::viewing(true);
    const artview::Next next = artview::show(*shown, choice.entry->file, settings);
    pc::web::viewing(false);
    switch (next) {
    case artview::Next::next: return packs::Next::next;
    case artview::Next::previous: return packs::Next::previous;
    case artview::Next::end: break;
    }
    return packs::Next::menu;
}

// The made list of the art in folder, its menu drawn with the title.
bool run_opened(const char* folder, const char* title)
{
    catalog::Report report;
    catalog::Pack pack;
    pack.made = catalog::made_list(folder, report);
    if (pack.made.empty() || ::chdir(folder) != 0) {
        problem = report.text().empty() ? "nothing to show" : report.text();
        return false;
    }
    pack.entries = catalog::group_of(pack.made, 0);
    pack.menu = catalog::drawn_menu(catalog::cp437_of(title));
    pack.menu_drawn = true;
    groups = catalog::group_count(pack.made.size());
    packs::run_made_list(pack, show_entry);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    pc::install(pc::web::backend());
    if (argc == 4 && std::strcmp(argv[1], "--open") == 0) {
        pc::web::take_keys(opened_takes);
        if (!run_opened(argv[2], argv[3])) {
            pc::web::ended();
            return 2;
        }
    } else {
        pc::web::take_keys(pack_program_takes);
        pc::web::pictures_from(loaded);
        PAKSHOW::main();
    }
    pc::show();  // mode 3's blank screen, as the PC left it
    pc::web::ended();
    return 0;
}

extern "C" {

PAKSHOW_PAGE_CALLS int pakshow_entries() { return ENTRIES; }

// How many pictures our viewer has been given: a new one when it changes.
PAKSHOW_PAGE_CALLS int pakshow_pictures() { return pictures; }

// Why what the person opened cannot be shown (empty when it can).
PAKSHOW_PAGE_CALLS const char* pakshow_problem() { return problem.c_str(); }

// A title for the page from the pack: its name and the words of its menu.
PAKSHOW_PAGE_CALLS const char* pakshow_title()
{
    const std::string name = pack_name(), words = menu_words();
    returned = name.empty() || words.empty() ? name + words : name + " - " + words;
    return returned.c_str();
}

// Entry i's fields as JSON: name, author, description, file, and where the
// file has a SAUCE record its title, author (sauceAuthor), group, date and
// comments.
PAKSHOW_PAGE_CALLS const char* pakshow_entry(int i)
{
    returned = i >= 0 && i < ENTRIES ? entry_json(i) : "null";
    return returned.c_str();
}

// The entry the menu on the screen has selected: the one whose name, author
// and description stand in the selection's row and fields; -1 when the
// screen is not the menu.
PAKSHOW_PAGE_CALLS int pakshow_selected()
{
    const std::string name = row_text(7, 16, 12), who = row_text(46, 14, 12),
                      what = row_text(46, 15, 24);
    for (int i = 0; i < ENTRIES; ++i)
        if (name == std::string_view(FLIST[i], 12) && who == std::string_view(ALIST[i], 12) &&
            what == std::string_view(DLIST[i], 24))
            return i;
    return -1;
}

// The picture last loaded as text, a line of characters a row.
PAKSHOW_PAGE_CALLS const char* pakshow_picture_text()
{
    returned.clear();
    if (shown) {
        for (int y = 0; y < shown->height; ++y) {
            std::string row;
            for (int x = 0; x < shown->width; ++x)
                row += glyphs::glyph_utf8(shown->at(x, y).ch);
            while (!row.empty() && row.back() == ' ')
                row.pop_back();
            returned += row;
            returned += '\n';
        }
        return returned.c_str();
    }
    std::vector<pc::Cell> line(viewer::columns);
    for (int n = 0; n < picture_lines(); ++n) {
        picture_line(n, line.data());
        std::string row;
        for (const pc::Cell& c : line)
            row += glyphs::glyph_utf8(c.ch);
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        returned += row;
        returned += '\n';
    }
    return returned.c_str();
}

// The picture last loaded, every line its display moves through: how many,
// and lines [first, first + 25) of them painted as RGBA pixels 720 wide
// (fewer at its end), a band at a time so no picture needs more memory.
PAKSHOW_PAGE_CALLS int pakshow_picture_lines() { return picture_lines(); }

PAKSHOW_PAGE_CALLS const std::uint32_t* pakshow_picture_band(int first)
{
    static std::vector<std::uint32_t> band(static_cast<std::size_t>(viewer::page_rows) * 16 * 720);
    const int count = std::clamp(picture_lines() - first, 0, viewer::page_rows);
    pc::web::paint_lines(loaded, first, count, band.data());
    return band.data();
}

// The picture our viewer shows (or showed last) as pakcat --png draws it:
// every line, its own width, font and palette, blinking cells lit. Its size
// in pixels (0 x 0 for none), its file's name, and rows [first, first +
// count) as RGBA, a band at a time so no picture needs more memory.
PAKSHOW_PAGE_CALLS int pakshow_shown_width()
{
    return shown ? art::Painter(*shown, {}, shown->width, shown->height).width() : 0;
}

PAKSHOW_PAGE_CALLS int pakshow_shown_height()
{
    return shown ? art::Painter(*shown, {}, shown->width, shown->height).height() : 0;
}

PAKSHOW_PAGE_CALLS const char* pakshow_shown_name() { return shown_name.c_str(); }

PAKSHOW_PAGE_CALLS const std::uint8_t* pakshow_shown_rows(int first, int count)
{
    static std::vector<std::uint8_t> rgba;
    if (!shown)
        return nullptr;
    art::Painter painter(*shown, {}, shown->width, shown->height);
    count = std::clamp(painter.height() - first, 0, count);
    const auto w = static_cast<std::size_t>(painter.width());
    rgba.assign(w * static_cast<std::size_t>(count) * 4, 255);
    std::uint8_t* out = rgba.data();
    for (int y = first; y < first + count; ++y) {
        const std::uint8_t* row = painter.row(y);
        for (std::size_t x = 0; x < w; ++x, out += 4) {
            if (painter.rgb()) {
                std::memcpy(out, row + 3 * x, 3);
            } else {
                const pc::Rgb& c = shown->palette[row[x] & 15];
                out[0] = c.r;
                out[1] = c.g;
                out[2] = c.b;
            }
        }
    }
    return rgba.data();
}
}
