// paksheet: the contact sheet of the pack built into it, for its README
// (the pack's art read from PACKDIR), by the code pakcat --sheet draws any
// pack's with.
//
//   paksheet [--reduce=N] [--font=vga9|vga8] [--check] SHEET.png [PACKDIR]
//
// --check writes nothing: it decodes SHEET.png and says whether its pixels
// are the sheet the pack makes now (a committed sheet kept current).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "glyphs/font.h"
#include "tools/pakcat/png.h"
#include "tools/pakcat/sheet.h"
#include "viewer/PAKSHOW.h"

namespace {

struct Options {
    int reduce = 2;
    glyphs::Font font = glyphs::Font::vga9;
    bool check = false;
    std::string sheet;
    std::string pack = ".";
};

[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr,
                 "paksheet: %s\n"
                 "usage: paksheet [--reduce=N] [--font=vga9|vga8] [--check] SHEET.png [PACKDIR]\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    std::vector<std::string> args;
    for (int n = 1; n < argc; ++n) {
        const std::string_view a = argv[n];
        if (a.starts_with("--reduce=")) {
            const std::string_view v = a.substr(9);
            if (v.size() != 1 || v[0] < '1' || v[0] > '8')
                usage("--reduce takes a whole number from 1 to 8");
            o.reduce = v[0] - '0';
        } else if (a == "--font=vga9" || a == "--font=vga8") {
            o.font = a == "--font=vga9" ? glyphs::Font::vga9 : glyphs::Font::vga8;
        } else if (a == "--check") {
            o.check = true;
        } else if (a.starts_with("-")) {
            usage(("unknown option " + std::string(a)).c_str());
        } else {
            args.emplace_back(a);
        }
    }
    if (args.empty() || args.size() > 2)
        usage("name the sheet and, if not here, the pack's folder");
    o.sheet = args[0];
    if (args.size() == 2)
        o.pack = args[1];
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    const pc::Frame menu = pakcat::first_menu(PAKSHOW::main);
    std::vector<std::string> labels;
    for (int n = 0; n < ENTRIES; ++n)
        labels.emplace_back(OPENNAME[n]);
    pakcat::Sheet sheet = pakcat::make_sheet(
        menu, labels,
        [&o](std::size_t n) { return pakcat::load_piece(o.pack + "/" + OPENNAME[n]); }, o.reduce,
        o.font);

    // The committed sheet goes stale whenever the pack or the drawing
    // changes; whoever meets this needs the way to write it again.
    constexpr const char* rewrite =
        "paksheet: write it again (for the demo pack: cmake --build BUILD --target "
        "update_demo_sheet) and commit it\n";
    if (o.check) {
        pakcat::RgbImage committed;
        const std::string why = pakcat::read_png(o.sheet, committed);
        if (!why.empty()) {
            std::fprintf(stderr, "paksheet: %s: %s\n", o.sheet.c_str(), why.c_str());
            return 1;
        }
        if (committed.width != sheet.width || committed.height != sheet.height) {
            std::fprintf(stderr, "paksheet: %s is %dx%d, the pack makes %dx%d: out of date\n",
                         o.sheet.c_str(), committed.width, committed.height, sheet.width,
                         sheet.height);
            std::fputs(rewrite, stderr);
            return 1;
        }
        for (int y = 0; y < sheet.height; ++y)
            for (int x = 0; x < sheet.width; ++x)
                if (std::memcmp(committed.at(x, y), sheet.at(x, y), 3) != 0) {
                    std::fprintf(
                        stderr,
                        "paksheet: %s differs from the pack at pixel (%d, %d): out of date\n",
                        o.sheet.c_str(), x, y);
                    std::fputs(rewrite, stderr);
                    return 1;
                }
        return 0;
    }

    const std::string why = pakcat::write_sheet(o.sheet, sheet);
    if (!why.empty()) {
        std::fprintf(stderr, "paksheet: %s: %s\n", o.sheet.c_str(), why.c_str());
        return 1;
    }
    return 0;
}
