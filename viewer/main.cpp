// pakshow: the pack's menu and its art in this terminal, or the files named
// on the command line one after another. Art is read from the current
// directory, as it always was.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "cmdline/cmdline.h"
#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/terminal/backend.h"
#include "printable/printable.h"
#include "text/TEXT.h"
#include "viewer/PAKSHOW.h"

namespace {

enum Id { color, glyphs, help, version };

const cmdline::Spec option_table[] = {
    {color, "--color", 0, "MODE", "auto (the default), truecolor, 256, 16, 8 or none"},
    {glyphs, "--glyphs", 0, "SET", "auto (the default), utf8 or ascii"},
    {help, "--help", 'h', nullptr, "print this help and exit"},
    {version, "--version", 0, nullptr, "print the version and exit"},
};

std::string usage_text()
{
    return "Usage: pakshow [OPTION]... [FILE]...\n"
           "Shows the art pack's menu. Its art is read from the current folder, or from\n"
           "the pack folder pakshow was built for when none of it is there.\n"
           "With FILEs, shows each of them in turn instead, without the menu.\n"
           "\n" +
           cmdline::option_help(option_table) +
           "\n"
           "Menu: Up, Down, Page Up, Page Down, Home, End choose; Enter views (any key\n"
           "ends the picture); Esc quits. FILEs: any key shows the next; Esc ends.\n"
           "The terminal should be at least 80x25 (80x24 shows all but the last row).\n"
           "\n"
           "Exit status: 0; 1 when a FILE could not be opened or the terminal could not\n"
           "be used; 2 for a bad command line.\n";
}

struct Options {
    pc::term::Choices choices;
    std::vector<const char*> files;
};

Options parse(std::span<char* const> args)
{
    const cmdline::Parsed p = cmdline::parse(option_table, args);
    Options o;
    for (const cmdline::Given& g : p.options) {
        bool ok = true;
        switch (g.spec->id) {
        case color: ok = pc::term::parse_color(g.value, o.choices.color); break;
        case glyphs: ok = pc::term::parse_glyphs(g.value, o.choices.glyphs); break;
        case help: cmdline::answer(usage_text());
        case version: cmdline::answer("pakshow " PAKSHOW_VERSION "\n");
        default: break;
        }
        if (!ok)
            cmdline::bad_usage("pakshow", "unknown value " + cmdline::quoted(g.value) + " for " +
                                              std::string(g.spec->name));
    }
    if (!p.error.empty())
        cmdline::bad_usage("pakshow", p.error);
    o.files = p.operands;
    return o;
}

// One file as an entry of the menu is shown: the same reset, black screen,
// text-mode loader and display. False when it cannot be opened; otherwise
// whether the user asked to go on (any key but Esc).
enum class Shown { not_opened, next, end };

Shown show_file(const char* name)
{
    viewer::reset_fields();
    CLRTXTSCR(0, 0);
    CLEARSCR();
    ANSI = services::fopen(name, "r");
    if (ANSI == nullptr)
        return Shown::not_opened;
    viewer::load(ANSI);
    services::fclose(ANSI);
    ANSI = nullptr;
    const int key = viewer::show_until_key();
    // A key without a character leaves its scan code waiting; with no menu
    // to act on it, it would end the next picture before it is seen.
    if (key == 0)
        services::getch();
    return key == 27 ? Shown::end : Shown::next;
}

int show_files(const Options& o)
{
    struct Failure {
        const char* name;
        std::string why;
    };
    std::vector<Failure> failures;
    bool started = false;
    for (const char* name : o.files) {
        // The terminal is taken only once there is something to show, so
        // names that all fail leave it as it was.
        if (services::FILE* probe = services::fopen(name, "r")) {
            services::fclose(probe);
            if (!started) {
                pc::Backend* b = pc::term::start("pakshow", o.choices);
                if (b == nullptr)
                    return 1;
                pc::install(b);
                started = true;
            }
        }
        const Shown shown = started ? show_file(name) : Shown::not_opened;
        if (shown == Shown::not_opened)
            failures.push_back({name, services::open_failure(name)});
        if (shown == Shown::end)
            break;
    }
    if (started)
        pc::term::stop();
    for (const Failure& f : failures)
        std::fprintf(stderr, "pakshow: %s: %s\n", printable::outside(f.name).c_str(), f.why.c_str());
    return failures.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = parse(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    if (!o.files.empty())
        return show_files(o);

    // The backend says itself why it cannot run (not a terminal, unknown
    // TERM) before it touches anything.
    pc::Backend* b = pc::term::start("pakshow", o.choices);
    if (b == nullptr)
        return 1;
    pc::install(b);
    PAKSHOW::main();
    pc::show();  // the last state, mode 3's blank screen, is seen too
    pc::term::stop();
    return 0;
}
