// pakcat: art files as their artists meant them (or, with --dos, through the
// pack's own loader), printed for a terminal, dumped cell by cell or drawn.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "art/picture.h"
#include "cmdline/cmdline.h"
#include "glyphs/font.h"
#include "packs/expand.h"
#include "pc/terminal/render.h"
#include "printable/printable.h"
#include "tools/pakcat/arrive.h"
#include "tools/pakcat/artcat.h"
#include "tools/pakcat/info.h"
#include "tools/pakcat/outputs.h"
#include "tools/pakcat/packsheet.h"
#include "tools/pakcat/picture.h"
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

bool parse_glyph_choice(std::string_view v, ColourChoice& c)
{
    return pc::term::parse_glyphs(v, c.choices.glyphs);
}

// auto: output piped into less -R or saved to a file is headed for this
// same terminal, so it gets the terminal's colours even when stdout is not
// the terminal itself.
pc::term::Modes decide_modes(const ColourChoice& c)
{
    return pc::term::detect(c.choices,
                            c.always ? pc::term::NoColor::ignored : pc::term::NoColor::honoured);
}

// What pakcat writes for each file. An option that chooses one conflicts with
// an option that chooses another; an option that shapes some outputs (--color
// shapes the picture) conflicts with an option that chooses any other.
enum class Output { picture, cells, info, png, png_screen, sheet };

constexpr unsigned bit(Output o) { return 1u << static_cast<unsigned>(o); }

enum Id {
    color,
    glyphs,
    cells,
    info,
    png,
    png_screen,
    sheet,
    font,
    blink,
    scale,
    aspect,
    dos,
    ice,
    no_header,
    baud,
    help,
    version
};

const cmdline::Option option_table[] = {
    {color, "--color", 0, "MODE",
     "auto (the default) colours for the terminal in use,\n"
     "none when NO_COLOR is set; always: for the terminal\n"
     "even under NO_COLOR; never or none: the glyphs alone;\n"
     "truecolor, 256, 16 or 8 choose a mode",
     "auto, always, never, none, truecolor, 256, 16, 8", "--colour"},
    {glyphs, "--glyphs", 0, "SET",
     "auto (as the locale is), utf8, or ascii for printable\nASCII stand-ins", "auto, utf8, ascii"},
    {cells, "--cells", 0, nullptr,
     "print the picture's cells instead: a line CELLS W H,\n"
     "then H lines of W cells, attribute and character in\n"
     "hex; with --dos a line MAXY n, then 250 lines of 80"},
    {info, "--info", 0, "[FORMAT]",
     "print each FILE's SAUCE record instead, one field a\n"
     "line, or \"no SAUCE record\"; --info=json for scripts",
     "text, json"},
    {png, "--png", 0, "OUT",
     "draw the picture as a VGA text screen shows it, every\n"
     "line the display scrolls through, into the PNG file\n"
     "OUT; with several FILEs OUT is a folder (ending in /\n"
     "or one already) that gets OUT/NAME.EXT.png for each"},
    {png_screen, "--png-screen", 0, "OUT", "the same for the first 80x25 screen alone"},
    {sheet, "--sheet", 0, "OUT",
     "the contact sheet of the pack FILE (a folder or an\n"
     "archive) into the PNG file OUT: its menu as first\n"
     "drawn, then each piece's first screen, labelled"},
    {font, "--font", 0, "FONT",
     "vga9 (9-dot cells) or vga8, for --png, over the file's\n"
     "own font and the one its SAUCE names (the default)",
     "vga9, vga8"},
    {blink, "--blink", 0, "PHASE", "lit (the default) or dark: how --png draws blinking\ncells",
     "lit, dark"},
    {scale, "--scale", 0, "N", "each dot of --png as N x N pixels, N from 1 to 8"},
    {aspect, "--aspect", 0, nullptr, "stretch --png to the 4:3 of the CRT the text mode\nfilled"},
    {dos, "--dos", 0, nullptr,
     "read each FILE with the pack's own loader, as the\n"
     "pack's program shows it: 80 columns, 250 lines, NULs\n"
     "as nothing, SAUCE read as text without its Ctrl-Z,\n"
     "bit 7 blinking"},
    {ice, "--ice", 0, "WHEN",
     "auto (the default: as SAUCE or the format says), on\n"
     "or off: bit 7 of an attribute as a bright background\n"
     "instead of blink",
     "auto, on, off"},
    {no_header, "--no-header", 0, nullptr,
     "no line naming each FILE above its picture (there is one\n"
     "when several are printed to a terminal)"},
    {baud, "--baud", 0, "N",
     "on a terminal, print each FILE as its bytes would arrive\n"
     "over a serial line of N bits a second, 300 to 115200\n"
     "(0: at once, the default)"},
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
    {png, 0, true, Output::png},
    {png_screen, 0, true, Output::png_screen},
    {sheet, 0, true, Output::sheet},
    {font, bit(Output::png) | bit(Output::png_screen) | bit(Output::sheet), false, Output::png},
    {blink, bit(Output::png) | bit(Output::png_screen), false, Output::png},
    {scale, bit(Output::png) | bit(Output::png_screen), false, Output::png},
    {aspect, bit(Output::png) | bit(Output::png_screen), false, Output::png},
    {dos, ~0u, false, Output::picture},
    {ice, ~0u, false, Output::picture},
    {no_header, bit(Output::picture), false, Output::picture},
    {baud, bit(Output::picture), false, Output::picture},
};

struct Options {
    Output output = Output::picture;
    pakcat::InfoFormat info_format = pakcat::InfoFormat::text;
    ColourChoice colour;
    pakcat::PngRun png_run;
    pakcat::Reading reading;
    bool headers = true;
    std::optional<unsigned> baud;
    std::vector<const char*> files;
};

std::string usage_text()
{
    return "Usage: pakcat [OPTION]... [FILE]...\n"
           "Reads each FILE as its artist meant it and prints the picture: ANSI text\n"
           "(with PabloDraw's 24-bit colours), PCBoard, XBin, binary text, ArtWorx,\n"
           "iCE Draw and TundraDraw, with SAUCE's width, iCE colours and font. With no\n"
           "FILE, or when FILE is -, reads standard input.\n\n" +
           cmdline::option_help(option_table) +
           "\n"
           "Exit status: 0 when every FILE was printed, 1 when one could not be read or\n"
           "the output could not be written, 2 for a bad command line.\n\n" +
           glyphs::font_attribution + "\n";
}

[[noreturn]] void bad_usage(const std::string& why) { cmdline::bad_usage("pakcat", why); }

// "0" or 300 to 115200 bits a second, as pakshow takes them.
bool parse_baud(std::string_view text, unsigned& baud)
{
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != text.npos)
        return false;
    const unsigned long n = std::stoul(std::string(text));
    if (n != 0 && (n < 300 || n > 115200))
        return false;
    baud = static_cast<unsigned>(n);
    return true;
}

// The table's choices were checked in parsing; the rest are checked here.
void apply(Options& o, const cmdline::Given& g)
{
    switch (g.option->id) {
    case color: parse_colour_choice(g.value, o.colour); break;
    case glyphs: parse_glyph_choice(g.value, o.colour); break;
    case info:
        o.info_format = g.value == "json" ? pakcat::InfoFormat::json : pakcat::InfoFormat::text;
        break;
    case png:
    case png_screen:
        o.png_run.out = g.value;
        o.png_run.first_screen_only = g.option->id == png_screen;
        if (g.value.empty())
            bad_usage(cmdline::unknown_value(g, "a file or folder name"));
        break;
    case sheet:
        o.png_run.out = g.value;
        if (g.value.empty())
            bad_usage(cmdline::unknown_value(g, "a file name"));
        break;
    case font:
        o.png_run.style.font = g.value == "vga8" ? glyphs::Font::vga8 : glyphs::Font::vga9;
        o.png_run.style.font_chosen = true;
        break;
    case aspect: o.png_run.style.aspect = true; break;
    case blink: o.png_run.style.blink_lit = g.value != "dark"; break;
    case scale:
        if (g.value.size() != 1 || g.value[0] < '1' || g.value[0] > '8')
            bad_usage(cmdline::unknown_value(g, "1 to 8"));
        o.png_run.style.scale = g.value[0] - '0';
        break;
    case dos: o.reading.dos = true; break;
    case ice:
        o.reading.options.ice = g.value == "on"    ? art::Ice::on
                                : g.value == "off" ? art::Ice::off
                                                   : art::Ice::automatic;
        break;
    case no_header: o.headers = false; break;
    case baud: {
        unsigned n = 0;
        if (!parse_baud(g.value, n))
            bad_usage(cmdline::unknown_value(g, "0, or 300 to 115200"));
        o.baud = n;
        break;
    }
    case help: cmdline::answer(usage_text());
    case version: cmdline::answer("pakcat " PAKSHOW_VERSION "\n");
    default: break;
    }
}

// Every pair of options given that do not go together is an error, whatever
// their order on the command line.
void check_together(const std::vector<cmdline::Given>& given, Options& o)
{
    const cmdline::Given* chooser = nullptr;
    for (const cmdline::Given& g : given)
        for (const Rule& r : rules)
            if (r.id == g.option->id && r.chooses) {
                if (chooser != nullptr && chooser->option->id != g.option->id)
                    bad_usage(std::string(chooser->option->name) + " and " +
                              std::string(g.option->name) + " do not go together");
                chooser = &g;
                o.output = r.output;
            }
    for (const cmdline::Given& g : given)
        for (const Rule& r : rules)
            if (r.id == g.option->id && !r.chooses && (r.shapes & bit(o.output)) == 0) {
                // The pictures' options shape nothing pakcat prints by default.
                if (chooser == nullptr)
                    bad_usage(std::string(g.option->name) +
                              " goes with --png or --png-screen only");
                bad_usage(std::string(chooser->option->name) + " and " +
                          std::string(g.option->name) + " do not go together");
            }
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
    // The pack's loader knows no iCE colours: its bit 7 blinks.
    for (const cmdline::Given& g : p.options)
        if (g.option->id == ice && o.reading.dos)
            bad_usage("--dos and --ice do not go together");
    o.files = p.operands;
    if (o.files.empty()) {
        if (::isatty(STDIN_FILENO) != 0)
            bad_usage("no FILE given, and standard input is a terminal");
        o.files.push_back("-");
    }
    if ((o.output == Output::png || o.output == Output::png_screen) && o.files.size() > 1 &&
        !pakcat::names_folder(o.png_run.out))
        bad_usage("with several FILEs, " + cmdline::quoted(o.png_run.out) +
                  " must be a folder (end it in /) for their pictures");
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

// Each file's report is written as soon as it is read, so that a long list
// is never held whole and a file that is slow to come (a pipe) holds back
// none of those before it; JSON stays one array even when a file in the
// middle cannot be read.
int print_info(const Options& o, bool utf8)
{
    int status = 0;
    bool any = false;
    std::string out = pakcat::info_begin(o.info_format);
    for (const char* name : o.files) {
        const bool from_stdin = std::strcmp(name, "-") == 0;
        pakcat::ReadingInfo reading;
        sauce::Result record;
        bool has_record = false;
        std::string why = pakcat::describe_file(o.reading, name, reading, record, has_record);
        if (why.empty() && pakcat::file_info(name, from_stdin, o.info_format, utf8, !any, out, why,
                                             &reading, has_record ? &record : nullptr)) {
            any = true;
        } else {
            // In JSON the file keeps its place in the array, with why.
            if (o.info_format == pakcat::InfoFormat::json) {
                pakcat::error_info(name, from_stdin, why, !any, out);
                any = true;
            }
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
            std::fflush(stdout);
            std::fprintf(stderr, "pakcat: %s: %s\n",
                         from_stdin ? "standard input" : printable::outside(name).c_str(),
                         why.c_str());
            status = 1;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
        out.clear();
    }
    out = pakcat::info_end(o.info_format, any);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return finish_output(status);
}

// One FILE read as the options ask; what the reading fell back from is said
// on stderr. Empty, or why it could not be read.
std::string read_one(const Options& o, const char* name, pakcat::Read& read)
{
    std::string why = pakcat::read_file(o.reading, name, read);
    const std::string shown =
        std::strcmp(name, "-") == 0 ? "standard input" : printable::outside(name);
    if (!why.empty())
        return why;
    for (const std::string& note : read.picture.notes)
        std::fprintf(stderr, "pakcat: %s: %s\n", shown.c_str(), note.c_str());
    // Only a picture of pixels has a font to fall back from.
    const bool pixels = o.output == Output::png || o.output == Output::png_screen;
    if (pixels && read.maxy < 0)
        if (const std::string note = pakcat::choose_font(read.picture, o.png_run.style).note;
            !note.empty())
            std::fprintf(stderr, "pakcat: %s: %s\n", shown.c_str(), note.c_str());
    return why;
}

// Each FILE's picture written; a folder named with a final / is made when
// it is not there yet. given: the FILEs before their archives were opened.
int write_pictures(const Options& o, const std::vector<const char*>& given)
{
    const std::string& out = o.png_run.out;
    if (const std::string why = pakcat::output_is_input(o.png_run, o.files, given); !why.empty()) {
        std::fprintf(stderr, "pakcat: %s\n", why.c_str());
        return 1;
    }
    if (out.size() > 1 && out.back() == '/' && ::mkdir(out.c_str(), 0777) != 0 && errno != EEXIST)
        std::fprintf(stderr, "pakcat: %s: %s\n", printable::outside(out).c_str(),
                     std::strerror(errno));
    pakcat::Read read;
    const auto load = [&](const char* name) { return read_one(o, name, read); };
    const auto write = [&](const std::string& path) {
        return pakcat::write_read_png(path, read, o.png_run.style, o.png_run.first_screen_only);
    };
    return pakcat::run_png(
        o.png_run, o.files, load, write, [](std::string_view name, std::string_view why) {
            std::fprintf(stderr, "pakcat: %s: %.*s\n", printable::outside(name).c_str(),
                         static_cast<int>(why.size()), why.data());
        });
}

// An archive among the FILEs stands for its art; one that cannot be read is
// a FILE that could not be read.
int take_archives(Options& o)
{
    static std::vector<std::string> expanded;
    int status = 0;
    expanded = packs::expand_archives(o.files, [&status](std::string_view lines, bool failed) {
        std::fwrite(lines.data(), 1, lines.size(), stderr);
        if (failed)
            status = 1;
    });
    o.files.clear();
    for (const std::string& f : expanded)
        o.files.push_back(f.c_str());
    if ((o.output == Output::png || o.output == Output::png_screen) && o.files.size() > 1 &&
        !pakcat::names_folder(o.png_run.out))
        bad_usage("with several pictures, " + cmdline::quoted(o.png_run.out) +
                  " must be a folder (end it in /) for them");
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o = parse(std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
    if (o.output == Output::sheet) {
        if (o.files.size() != 1 || std::strcmp(o.files[0], "-") == 0)
            bad_usage("--sheet takes one pack: a folder or an archive");
        return pakcat::write_pack_sheet(o.png_run.out, o.files[0], o.png_run.style.font);
    }
    const std::vector<const char*> given = o.files;
    const int archive_status = take_archives(o);
    if (o.output == Output::png || o.output == Output::png_screen)
        return std::max(archive_status, write_pictures(o, given));
    const pc::term::Modes modes = decide_modes(o.colour);
    if (!modes.warning.empty())
        std::fprintf(stderr, "pakcat: %s\n", modes.warning.c_str());

    int status = archive_status;
    std::string out;
    if (o.output == Output::info)
        return std::max(archive_status, print_info(o, modes.glyphs == pc::term::GlyphMode::utf8));
    // Several pictures one after the other on a terminal are told apart by
    // a line naming each, as head(1) names its files.
    const bool headers = o.headers && o.output == Output::picture && o.files.size() > 1 &&
                         ::isatty(STDOUT_FILENO) != 0;
    bool first = true;
    // A line's speed applies where the picture is watched: on a terminal.
    unsigned line_baud = o.baud.value_or(0);
    if (!o.baud)
        if (const char* v = std::getenv("PAKSHOW_BAUD"); v != nullptr && !parse_baud(v, line_baud))
            line_baud = 0;
    int rows = 0;
    if (winsize ws{}; o.output == Output::picture && ::isatty(STDOUT_FILENO) != 0 &&
                      ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0)
        rows = ws.ws_row > 0 ? ws.ws_row : 24;
    pakcat::Read read;
    for (const char* name : o.files) {
        const bool from_stdin = std::strcmp(name, "-") == 0;
        // Anything said about a FILE stands after the pictures before it.
        std::fflush(stdout);
        if (line_baud != 0 && rows > 0) {
            std::string bytes, why;
            if (!pakcat::read_input(name, from_stdin, o.reading.options.max_bytes, bytes, why)) {
                std::fprintf(stderr, "pakcat: %s: %s\n",
                             from_stdin ? "standard input" : printable::outside(name).c_str(),
                             why.c_str());
                status = 1;
                continue;
            }
            if (headers) {
                std::printf("%s==> %s <==\n", first ? "" : "\n",
                            from_stdin ? "standard input" : printable::outside(name).c_str());
                first = false;
            }
            if (!bytes.empty() || o.reading.dos)
                pakcat::print_arriving(bytes, name, o.reading, line_baud, rows, modes.color,
                                       modes.glyphs == pc::term::GlyphMode::utf8);
            continue;
        }
        if (const std::string why = read_one(o, name, read); !why.empty()) {
            std::fprintf(stderr, "pakcat: %s: %s\n",
                         from_stdin ? "standard input" : printable::outside(name).c_str(),
                         why.c_str());
            status = 1;
            continue;
        }
        out.clear();
        if (headers) {
            out += std::string(first ? "" : "\n") + "==> " +
                   (from_stdin ? std::string("standard input") : printable::outside(name)) +
                   " <==\n";
            first = false;
        }
        // Nothing at all was read: nothing to print (the pack's loader
        // keeps the blank lines the program would scroll through).
        if (read.empty && !o.reading.dos && o.output == Output::picture) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            continue;
        }
        if (o.output == Output::cells)
            pakcat::dump_cells(read, out);
        else
            pakcat::print_read(read, modes.color, modes.glyphs == pc::term::GlyphMode::utf8, out);
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return finish_output(status);
}
