// pakshow: the pack's menu and its art in this terminal, or the files named
// on the command line one after another. Art is read from the current
// directory, as it always was, unless none of the pack's is there.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "artview/artview.h"
#include "cmdline/cmdline.h"
#include "packs/madelist.h"
#include "packs/open.h"
#include "packs/stdin.h"
#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/terminal/backend.h"
#include "printable/printable.h"
#include "text/TEXT.h"
#include "viewer/PAKSHOW.h"
#include "viewer/arrival.h"
#include "viewer/showfiles.h"

namespace {

enum Id { color, glyphs, pack, baud, dos, help, version };

const cmdline::Option option_table[] = {
    {color, "--color", 0, "MODE", "auto (the default), truecolor, 256, 16, 8 or none",
     "auto, truecolor, 256, 16, 8, none", "--colour"},
    {glyphs, "--glyphs", 0, "SET", "auto (the default), utf8 or ascii", "auto, utf8, ascii"},
    {pack, "--pack", 0, "PACK",
     "show the pack folder or archive PACK as it stands, without\n"
     "building it in: its CATALOG.TXT and MENU.BIN, or else its\n"
     "art files listed by name, 27 at a time, and a menu drawn\n"
     "for them"},
    {baud, "--baud", 0, "N",
     "draw each file as its bytes would arrive over a serial\n"
     "line of N bits a second, 300 to 115200 (0: at once, the\n"
     "default); any key draws the rest at once"},
    {dos, "--dos", 0, nullptr,
     "read each FILE with the pack's own loader, as the pack's\n"
     "program shows it (80 columns, 250 lines, blink)"},
    {help, "--help", 'h', nullptr, "print this help and exit"},
    {version, "--version", 0, nullptr, "print the version and exit"},
};

std::string usage_text()
{
    return "Usage: pakshow [OPTION]... [FILE]...\n"
           "   or: pakshow [OPTION]... --pack PACK\n"
           "   or: pakshow [OPTION]... ARCHIVE\n"
           "Shows the art pack's menu. Its art is read from the current folder, or from\n"
           "the pack folder pakshow was built for when none of it is there.\n"
           "With FILEs, shows each of them in turn instead, without the menu; - is the\n"
           "picture on standard input. An ARCHIVE alone (ZIP, 7z, RAR, LHA, tar) is a pack.\n"
           "\n" +
           cmdline::option_help(option_table) +
           "\n"
           "Menu: Up, Down, Page Up, Page Down, Home, End choose; Enter views (any key\n"
           "ends the picture); Esc quits; Tab and Shift+Tab show the next and the\n"
           "previous 27 of a longer list.\n"
           "FILEs and made lists: Space pauses; Up, Down, Page Up, Page Down, Home, End\n"
           "move; + and - change the speed; Left and Right pan; i shows SAUCE; ? the\n"
           "status; Enter or n the next file, p or Backspace the previous; Esc or q ends.\n"
           "Ctrl-Z suspends.\n"
           "The terminal should be at least 80x25 (80x24 shows all but the last row).\n"
           "\n"
           "Exit status: 0; 1 when a FILE could not be opened or the terminal could not\n"
           "be used; 2 for a bad command line or a pack that cannot be shown.\n";
}

struct Options {
    pc::term::Choices choices;
    std::vector<const char*> files;
    std::optional<std::string> pack_folder;
    std::optional<unsigned> baud;
    bool dos = false;
};

Options parse(std::span<char* const> args)
{
    const cmdline::Parsed p = cmdline::parse(option_table, args);
    Options o;
    for (const cmdline::Given& g : p.options) {
        // The table's choices were checked in parsing.
        switch (g.option->id) {
        case color: pc::term::parse_color(g.value, o.choices.color); break;
        case glyphs: pc::term::parse_glyphs(g.value, o.choices.glyphs); break;
        case pack:
            if (g.value.empty())
                cmdline::bad_usage("pakshow", cmdline::unknown_value(g, "a folder or archive"));
            o.pack_folder = std::string(g.value);
            break;
        case baud: {
            unsigned n = 0;
            if (!artview::parse_baud(g.value, n))
                cmdline::bad_usage("pakshow", cmdline::unknown_value(g, "0, or 300 to 115200"));
            o.baud = n;
            break;
        }
        case dos: o.dos = true; break;
        case help: cmdline::answer(usage_text());
        case version: cmdline::answer("pakshow " PAKSHOW_VERSION "\n");
        default: break;
        }
    }
    if (!p.error.empty())
        cmdline::bad_usage("pakshow", p.error);
    o.files = p.operands;
    if (o.pack_folder && !o.files.empty())
        cmdline::bad_usage("pakshow", "--pack and FILE do not go together");
    // The option wins over the variable; a variable that means nothing is
    // said before the terminal is taken, and left aside.
    if (!o.baud) {
        const char* variable = std::getenv("PAKSHOW_BAUD");
        unsigned n = 0;
        if (variable != nullptr && variable[0] != '\0' && !artview::parse_baud(variable, n))
            std::fprintf(stderr, "pakshow: PAKSHOW_BAUD is not 0 or 300 to 115200; ignored\n");
        o.baud = n;
    }
    return o;
}

// Is any of the catalogue's files in this folder (in any case of its name)?
bool holds_the_pack(const std::string& folder)
{
    for (const char* name : OPENNAME) {
        if (name[0] == '\0')
            continue;
        const std::string path = folder + "/" + name;
        if (services::FILE* f = services::fopen(path.c_str(), "r")) {
            services::fclose(f);
            return true;
        }
    }
    return false;
}

std::string current_folder()
{
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string(".");
}

// Started anywhere but in the pack, a person still expects the pack they
// installed: the installed copy beside the executable (so any prefix
// works), else the folder the build took it from. Decided once, so the
// menu never reads from two places.
std::string choose_art_folder()
{
    const std::string here = current_folder();
    if (holds_the_pack("."))
        return here;
    std::vector<std::string> candidates;
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        std::string dir(exe, static_cast<std::size_t>(n));
        dir.erase(dir.rfind('/') + 1);
        const std::string installed = PAKSHOW_INSTALLED_PACK;
        candidates.push_back(installed.starts_with('/') ? installed : dir + installed);
    }
    candidates.push_back(PAKSHOW_SOURCE_PACK);
    for (const std::string& c : candidates)
        if (holds_the_pack(c) && ::chdir(c.c_str()) == 0)
            return current_folder();
    return here;
}

std::string art_folder;

// The program goes back to its menu without a word when an entry's file
// will not open; the person is told on the last row what was missing where.
void tell_missing(const char* name)
{
    pc::term::show_notice("Cannot open " + cmdline::quoted(name) + " in " +
                          cmdline::quoted(art_folder) + ": " + services::open_failure(name));
}

// The menu's last row, which a terminal of 24 rows never shows: its key
// hint, without the blanks and marks around it, as the terminal would show
// it.
std::string menu_hint()
{
    std::string row;
    for (int x = 0; x < pc::screen_cols; ++x)
        row += static_cast<char>(MENU[((pc::screen_rows - 1) * pc::screen_cols + x) * 2]);
    const auto plain = [](char c) { return c > ' ' && c < 0x7F; };
    const auto first = std::find_if(row.begin(), row.end(), plain);
    const auto last = std::find_if(row.rbegin(), row.rend(), plain).base();
    return first < last ? printable::content(std::string(first, last)) : std::string();
}

// An entry of a made list, read as the artist meant it and shown through our
// viewer; Esc and q go back to the menu.
packs::Next view_entry(const packs::Choice& c, unsigned baud)
{
    std::string why;
    const std::optional<std::string> bytes = packs::bytes_of(c, why);
    if (!bytes) {
        pc::term::show_notice("Cannot read " + cmdline::quoted(c.entry->file) + ": " + why);
        return packs::Next::menu;
    }
    static artview::Settings settings;
    switch (showfiles::show(*bytes, c.entry->file, false, settings, baud)) {
    case artview::Next::next: return packs::Next::next;
    case artview::Next::previous: return packs::Next::previous;
    case artview::Next::end: break;
    }
    return packs::Next::menu;
}

// Everything about the pack is settled before the terminal is touched:
// its problems end the run with pakgen's own messages, and what is only
// worth knowing waits in notes until the terminal is given back.
std::unique_ptr<packs::Opened> open_pack(const std::string& path, std::string& notes)
{
    catalog::Report report;
    auto opened = packs::open(path, report);
    if (report.errors() > 0) {
        std::fputs(report.text().c_str(), stderr);
        return nullptr;
    }
    if (opened->from_archive)
        services::install_members(opened->members);
    if (opened->pack.made.empty())
        packs::install(opened->pack.entries, opened->pack.menu);
    notes = report.text();
    return opened;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o = parse(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    // An archive alone is a pack, as a person who downloaded one means it.
    if (o.files.size() == 1 && archives::is_archive(o.files[0])) {
        o.pack_folder = o.files[0];
        o.files.clear();
    }
    if (std::find_if(o.files.begin(), o.files.end(),
                     [](const char* f) { return std::strcmp(f, "-") == 0; }) != o.files.end()) {
        std::string why;
        if (!packs::take_standard_input(why)) {
            std::fprintf(stderr, "pakshow: -: %s\n", why.c_str());
            return 1;
        }
    }
    if (o.dos && o.files.empty())
        cmdline::bad_usage("pakshow", "--dos goes with FILEs only");
    if (!o.files.empty())
        return showfiles::run({o.files, o.choices, *o.baud, o.dos});
    std::string notes;
    std::unique_ptr<packs::Opened> opened;
    if (o.pack_folder) {
        opened = open_pack(*o.pack_folder, notes);
        if (!opened)
            return 2;
    }

    // The backend says itself why it cannot run (not a terminal, unknown
    // TERM) before it touches anything.
    art_folder = opened ? opened->where : choose_art_folder();
    pc::Backend* b = pc::term::start("pakshow", o.choices);
    if (b == nullptr) {
        std::fputs(notes.c_str(), stderr);
        return 1;
    }
    pc::install(b);
    const bool made_list = opened && !opened->pack.made.empty();
    // A made list's menu keeps its keys on a row 80x24 shows; the pack's
    // own menu has them on the last.
    if (!made_list && b->shown_rows() < pc::screen_rows) {
        const std::string hint = menu_hint();
        if (!hint.empty()) {
            pc::term::show_notice(hint);
            pc::term::set_title("pakshow: " + hint);
        }
    }
    services::on_open_failure(tell_missing);
    arrival::pace_loads(*o.baud);
    if (made_list)
        packs::run_made_list(opened->pack,
                             [&o](const packs::Choice& c) { return view_entry(c, *o.baud); });
    else
        PAKSHOW::main();
    pc::show();  // the last state, mode 3's blank screen, is seen too
    pc::term::stop();
    std::fputs(notes.c_str(), stderr);
    return 0;
}
