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
#include "glyphs/font.h"
#include "tools/pakcat/pakcat.h"
#include "tools/pakcat/picture.h"
#include "viewer/PAKSHOW.h"

namespace {

constexpr const char* usage_text =
    "Usage: pakcat [--cells | --color=auto|truecolor|256|16|none] FILE...\n"
    "       pakcat --png=OUT.png|--png-screen=OUT.png [--font=vga9|vga8]\n"
    "              [--blink=lit|dark] [--scale=N] FILE...\n"
    "Loads each FILE the way pakshow does and prints the picture.\n"
    "\n"
    "  --color=MODE  colours for the terminal: auto (the default: as the\n"
    "                terminal in use can show them, none when NO_COLOR is\n"
    "                set), truecolor, 256, 16, or none for the glyphs alone\n"
    "  --cells       print the virtual screen instead: a line MAXY n, then\n"
    "                250 lines of 80 cells, attribute and character in hex\n"
    "  --png=OUT     draw the picture as a VGA text screen shows it into the\n"
    "                PNG file OUT: every line the display scrolls through;\n"
    "                with several FILEs OUT is a folder, given OUT/NAME.png\n"
    "  --png-screen=OUT  the same, the first 80x25 screen only\n"
    "  --font=FONT   vga9 (the default: 9-dot cells) or vga8\n"
    "  --blink=PHASE lit (the default) or dark: blinking cells' phase\n"
    "  --scale=N     each dot as N x N pixels, 1 to 8\n"
    "  --help        print this help and exit\n"
    "\n"
    "Exit status: 0 when every FILE was printed, 1 when one could not be\n"
    "read or a picture not written, 2 for a bad command line.\n"
    "\n"
    "%s\n";

struct Options {
    bool cells = false;
    bool color_given = false;
    std::string color = "auto";
    std::vector<const char*> files;
    bool png = false;
    bool picture_option = false;  // --font, --blink or --scale
    pakcat::PngRun png_run;
};

bool parse_scale(std::string_view v, int& scale)
{
    if (v.size() != 1 || v[0] < '1' || v[0] > '8')
        return false;
    scale = v[0] - '0';
    return true;
}

[[noreturn]] void bad_usage(const std::string& why)
{
    std::fprintf(stderr, "pakcat: %s\n", why.c_str());
    std::fprintf(stderr, usage_text, glyphs::font_attribution);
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
            std::printf(usage_text, glyphs::font_attribution);
            std::exit(std::fflush(stdout) == 0 ? 0 : 1);
        } else if (arg == "--cells") {
            o.cells = true;
        } else if (arg.starts_with("--color=")) {
            o.color = arg.substr(8);
            o.color_given = true;
            if (o.color != "auto" && o.color != "truecolor" && o.color != "256" && o.color != "16" &&
                o.color != "none")
                bad_usage("unknown colour mode '" + o.color + "'");
        } else if (arg.starts_with("--png=") || arg.starts_with("--png-screen=")) {
            if (o.png)
                bad_usage("only one --png or --png-screen");
            o.png = true;
            o.png_run.first_screen_only = arg.starts_with("--png-screen=");
            o.png_run.out = arg.substr(arg.find('=') + 1);
            if (o.png_run.out.empty())
                bad_usage("--png needs a file or folder to write");
        } else if (arg.starts_with("--font=")) {
            o.picture_option = true;
            const std::string_view v = arg.substr(7);
            if (v == "vga9")
                o.png_run.style.font = glyphs::Font::vga9;
            else if (v == "vga8")
                o.png_run.style.font = glyphs::Font::vga8;
            else
                bad_usage("unknown font '" + std::string(v) + "' (vga9 or vga8)");
        } else if (arg.starts_with("--blink=")) {
            o.picture_option = true;
            const std::string_view v = arg.substr(8);
            if (v != "lit" && v != "dark")
                bad_usage("unknown blink phase '" + std::string(v) + "' (lit or dark)");
            o.png_run.style.blink_lit = v == "lit";
        } else if (arg.starts_with("--scale=")) {
            o.picture_option = true;
            if (!parse_scale(arg.substr(8), o.png_run.style.scale))
                bad_usage("--scale takes a whole number from 1 to 8");
        } else {
            bad_usage("unknown option '" + std::string(arg) + "'");
        }
    }
    if (o.cells && o.color_given)
        bad_usage("--cells and --color do not go together");
    if (o.files.empty())
        bad_usage("no FILE given");
    if (o.png && (o.cells || o.color_given))
        bad_usage("--png and --png-screen go with neither --cells nor --color");
    if (o.picture_option && !o.png)
        bad_usage("--font, --blink and --scale shape --png and --png-screen only");
    if (o.png && o.files.size() > 1 && !pakcat::names_folder(o.png_run.out))
        bad_usage("with several FILEs, --png names a folder (end it in /)");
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
    if (o.png) {
        return pakcat::run_png(o.png_run, o.files, open_failure, [](std::string_view name, std::string_view why) {
            std::fprintf(stderr, "pakcat: %.*s: %.*s\n", static_cast<int>(name.size()), name.data(),
                         static_cast<int>(why.size()), why.data());
        });
    }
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
