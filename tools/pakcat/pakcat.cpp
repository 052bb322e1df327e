// pakcat: art files through the viewer's own loader, printed for a terminal
// or dumped cell by cell. Whatever pakshow would show for a file, this shows
// without a pack being built around it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/cmdline.h"
#include "pc/terminal/render.h"
#include "printable/printable.h"
#include "tools/pakcat/info.h"
#include "tools/pakcat/pakcat.h"
#include "viewer/PAKSHOW.h"

namespace {

// ---- colours and glyphs -----------------------------------------------------

// --color takes pakshow's modes and two of its own: always (the terminal's
// colours even under NO_COLOR, for output meant for this terminal later)
// and never (none).
struct ColourChoice {
    pc::term::Choices choices;
    bool always = false;
};

bool parse_colour_choice(std::string_view v, ColourChoice& c)
{
    c.always = v == "always";
    if (c.always) {
        c.choices.color.reset();
        return true;
    }
    if (v == "never") {
        c.choices.color = pc::term::ColorMode::none;
        return true;
    }
    return pc::term::parse_color(v, c.choices.color);
}

bool parse_glyph_choice(std::string_view v, ColourChoice& c) { return pc::term::parse_glyphs(v, c.choices.glyphs); }

// auto: output piped into less -R or saved to a file is headed for this
// same terminal, so it gets the terminal's colours even when stdout is not
// the terminal itself.
pc::term::Modes decide_modes(const ColourChoice& c)
{
    return pc::term::detect(c.choices, c.always ? pc::term::NoColor::ignored : pc::term::NoColor::honoured);
}

// What pakcat writes for each file. An option that chooses one conflicts with
// an option that chooses another; an option that shapes some outputs (--color
// shapes the picture) conflicts with an option that chooses any other.
enum class Output { picture, cells, info };

constexpr unsigned bit(Output o) { return 1u << static_cast<unsigned>(o); }

enum Id { color, glyphs, cells, info, help, version };

const cmdline::Spec option_table[] = {
    {color, "--color", 0, "MODE",
     "auto (the default) colours for the terminal in use,\n"
     "none when NO_COLOR is set; always: for the terminal\n"
     "even under NO_COLOR; never or none: the glyphs alone;\n"
     "truecolor, 256, 16 or 8 choose a mode"},
    {glyphs, "--glyphs", 0, "SET", "auto (as the locale is), utf8, or ascii for printable\nASCII stand-ins"},
    {cells, "--cells", 0, nullptr,
     "print the virtual screen instead: a line MAXY n, then\n"
     "250 lines of 80 cells, attribute and character in hex"},
    {info, "--info", 0, "[FORMAT]",
     "print each FILE's SAUCE record instead, one field a\n"
     "line, or \"no SAUCE record\"; --info=json for scripts"},
    {help, "--help", 'h', nullptr, "print this help and exit"},
    {version, "--version", 0, nullptr, "print the version and exit"},
};

// Which output each option chooses, or which outputs it shapes; options
// that do neither (help, version) go with anything.
struct Rule {
    int id;
    unsigned shapes;
    bool chooses;
    Output output;
};
const Rule rules[] = {
    {color, bit(Output::picture), false, Output::picture},
    {glyphs, bit(Output::picture) | bit(Output::info), false, Output::picture},
    {cells, 0, true, Output::cells},
    {info, 0, true, Output::info},
};

struct Options {
    Output output = Output::picture;
    pakcat::InfoFormat info_format = pakcat::InfoFormat::text;
    ColourChoice colour;
    std::vector<const char*> files;
};

std::string usage_text()
{
    return "Usage: pakcat [OPTION]... [FILE]...\n"
           "Loads each FILE the way pakshow does and prints the picture. With no FILE,\n"
           "or when FILE is -, reads standard input.\n\n" +
           cmdline::option_help(option_table) +
           "\n"
           "Exit status: 0 when every FILE was printed, 1 when one could not be read or\n"
           "the output could not be written, 2 for a bad command line.\n";
}

[[noreturn]] void bad_usage(const std::string& why) { cmdline::bad_usage("pakcat", why); }

void apply(Options& o, const cmdline::Given& g)
{
    bool ok = true;
    switch (g.spec->id) {
    case color: ok = parse_colour_choice(g.value, o.colour); break;
    case glyphs: ok = parse_glyph_choice(g.value, o.colour); break;
    case info:
        ok = g.value.empty() || g.value == "text" || g.value == "json";
        o.info_format = g.value == "json" ? pakcat::InfoFormat::json : pakcat::InfoFormat::text;
        break;
    case help: cmdline::answer(usage_text());
    case version: cmdline::answer("pakcat " PAKSHOW_VERSION "\n");
    default: break;
    }
    if (!ok)
        bad_usage("unknown value " + cmdline::quoted(g.value) + " for " + std::string(g.spec->name));
}

// Every pair of options given that do not go together is an error, whatever
// their order on the command line.
void check_together(const std::vector<cmdline::Given>& given, Options& o)
{
    const cmdline::Given* chooser = nullptr;
    for (const cmdline::Given& g : given)
        for (const Rule& r : rules)
            if (r.id == g.spec->id && r.chooses) {
                if (chooser != nullptr && chooser->spec->id != g.spec->id)
                    bad_usage(std::string(chooser->spec->name) + " and " + std::string(g.spec->name) +
                              " do not go together");
                chooser = &g;
                o.output = r.output;
            }
    for (const cmdline::Given& g : given)
        for (const Rule& r : rules)
            if (r.id == g.spec->id && !r.chooses && (r.shapes & bit(o.output)) == 0)
                bad_usage(std::string(chooser->spec->name) + " and " + std::string(g.spec->name) +
                          " do not go together");
}

Options parse(std::span<char* const> args)
{
    const cmdline::Parsed p = cmdline::parse(option_table, args);
    // --help answers even beside a mistake made after it, as it is read
    // first; a mistake before it is reported.
    Options o;
    for (const cmdline::Given& g : p.options)
        apply(o, g);
    if (!p.error.empty())
        bad_usage(p.error);
    check_together(p.options, o);
    o.files = p.operands;
    if (o.files.empty()) {
        if (::isatty(STDIN_FILENO) != 0)
            bad_usage("no FILE given, and standard input is a terminal");
        o.files.push_back("-");
    }
    return o;
}

int finish_output(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "pakcat: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}

// Records are gathered before anything is printed, so that JSON stays one
// array even when a file in the middle cannot be read.
int print_info(const Options& o, bool utf8)
{
    int status = 0;
    std::string out;
    for (const char* name : o.files) {
        const bool from_stdin = std::strcmp(name, "-") == 0;
        std::string why;
        if (!pakcat::file_info(name, from_stdin, o.info_format, utf8, out, why)) {
            std::fprintf(stderr, "pakcat: %s: %s\n",
                         from_stdin ? "standard input" : printable::outside(name).c_str(), why.c_str());
            status = 1;
        }
    }
    const std::string text = pakcat::info_begin(o.info_format) + out +
                             pakcat::info_end(o.info_format, !out.empty());
    std::fwrite(text.data(), 1, text.size(), stdout);
    return finish_output(status);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = parse(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    const pc::term::Modes modes = decide_modes(o.colour);
    if (!modes.warning.empty())
        std::fprintf(stderr, "pakcat: %s\n", modes.warning.c_str());

    int status = 0;
    std::string out;
    if (o.output == Output::info)
        return print_info(o, modes.glyphs == pc::term::GlyphMode::utf8);
    for (const char* name : o.files) {
        const bool from_stdin = std::strcmp(name, "-") == 0;
        if (!pakcat::load_file(name, from_stdin)) {
            const char* why = from_stdin ? std::strerror(errno) : services::open_failure(name);
            std::fflush(stdout);
            std::fprintf(stderr, "pakcat: %s: %s\n",
                         from_stdin ? "standard input" : printable::outside(name).c_str(), why);
            status = 1;
            continue;
        }
        out.clear();
        if (o.output == Output::cells)
            pakcat::dump_cells(out);
        else
            pakcat::print_picture(out, modes.color, modes.glyphs == pc::term::GlyphMode::utf8);
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return finish_output(status);
}
