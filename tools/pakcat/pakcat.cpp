// pakcat: art files through the viewer's own loader, printed for a terminal
// or dumped cell by cell. Whatever pakshow would show for a file, this shows
// without a pack being built around it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pc/terminal/render.h"
#include "tools/pakcat/pakcat.h"
#include "viewer/PAKSHOW.h"

namespace {

constexpr const char* usage_text =
    "Usage: pakcat [--cells | --color=auto|truecolor|256|16|none] FILE...\n"
    "Loads each FILE the way pakshow does and prints the picture.\n"
    "\n"
    "  --color=MODE  colours for the terminal: auto (the default: as the\n"
    "                terminal in use can show them, none when NO_COLOR is\n"
    "                set), truecolor, 256, 16, or none for the glyphs alone\n"
    "  --cells       print the virtual screen instead: a line MAXY n, then\n"
    "                250 lines of 80 cells, attribute and character in hex\n"
    "  --help        print this help and exit\n"
    "\n"
    "Exit status: 0 when every FILE was printed, 1 when one could not be\n"
    "read, 2 for a bad command line.\n";

struct Options {
    bool cells = false;
    bool color_given = false;
    std::string color = "auto";
    std::vector<const char*> files;
};

[[noreturn]] void bad_usage(const std::string& why)
{
    std::fprintf(stderr, "pakcat: %s\n%s", why.c_str(), usage_text);
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    bool options_end = false;
    for (int n = 1; n < argc; ++n) {
        const std::string_view arg = argv[n];
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            o.files.push_back(argv[n]);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--help") {
            std::fputs(usage_text, stdout);
            std::exit(std::fflush(stdout) == 0 ? 0 : 1);
        } else if (arg == "--cells") {
            o.cells = true;
        } else if (arg.starts_with("--color=")) {
            o.color = arg.substr(8);
            o.color_given = true;
            if (o.color != "auto" && o.color != "truecolor" && o.color != "256" && o.color != "16" &&
                o.color != "none")
                bad_usage("unknown colour mode '" + o.color + "'");
        } else {
            bad_usage("unknown option '" + std::string(arg) + "'");
        }
    }
    if (o.cells && o.color_given)
        bad_usage("--cells and --color do not go together");
    if (o.files.empty())
        bad_usage("no FILE given");
    return o;
}

// auto: output piped into less -R or saved to a file is headed for this
// same terminal, so it gets the terminal's colours even when stdout is not
// the terminal itself.
pc::term::Modes modes_for(const std::string& name)
{
    pc::term::Choices choices;
    pc::term::parse_color(name, choices.color);
    return pc::term::detect(choices, pc::term::NoColor::honoured);
}

// services::fopen only says no; the reason is found from what the name is,
// without opening it a second way.
std::string open_failure(const char* name)
{
    struct stat st {};
    if (::stat(name, &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode))
        return "not a regular file";
    if (::access(name, R_OK) != 0)
        return std::strerror(errno);
    return "cannot be read";
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    const pc::term::Modes modes = modes_for(o.color);
    if (!modes.warning.empty())
        std::fprintf(stderr, "pakcat: %s\n", modes.warning.c_str());
    const pc::term::ColorMode mode = o.cells ? pc::term::ColorMode::none : modes.color;
    const bool utf8 = modes.glyphs == pc::term::GlyphMode::utf8;

    int status = 0;
    std::string out;
    for (const char* name : o.files) {
        if (!pakcat::load_file(name)) {
            const std::string why = open_failure(name);
            std::fflush(stdout);
            std::fprintf(stderr, "pakcat: %s: %s\n", name, why.c_str());
            status = 1;
            continue;
        }
        out.clear();
        if (o.cells)
            pakcat::dump_cells(out);
        else
            pakcat::print_picture(out, mode, utf8);
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "pakcat: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}
