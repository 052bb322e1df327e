// pakcat's pictures from the outside: the PNG the real binary writes, decoded
// again with libpng, against its own --cells dump drawn dot by dot from the
// glyph table in the PC palette; and the pack's contact sheet, whose tiles
// must be those same pictures and whose menu is the program's first menu.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "glyphs/font.h"
#include "pc/terminal/render.h"
#include "tools/pakcat/png.h"

namespace fs = std::filesystem;

namespace {

struct Cell {
    int attr, ch;
};

struct Dump {
    int maxy = -1;
    std::vector<std::array<Cell, 80>> lines;
};

std::string run(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    const int s = ::pclose(p);
    if (status != nullptr)
        *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

// Appended piece by piece: "'" + text + "'" draws a false -Wrestrict from
// g++ 12 at -O3.
std::string quoted(const fs::path& p)
{
    std::string q = "'";
    q += p.string();
    q += '\'';
    return q;
}

Dump cells_of(const fs::path& file)
{
    std::istringstream in(run(std::string(PAKCAT) + " --dos --cells " + quoted(file)));
    Dump d;
    std::string word;
    in >> word >> d.maxy;
    for (std::string line; in >> line;) {
        std::array<Cell, 80> cells{};
        for (int x = 0; x < 80; ++x)
            cells[static_cast<std::size_t>(x)] = {
                std::stoi(line.substr(4 * x, 2), nullptr, 16),
                std::stoi(line.substr(4 * x + 2, 2), nullptr, 16)};
        d.lines.push_back(cells);
    }
    return d;
}

fs::path scratch()
{
    const fs::path dir = fs::temp_directory_path() / ("test_png." + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// The colour of one dot of a cell as a VGA text screen shows it.
pc::term::Rgb dot_colour(const Cell& c, const glyphs::GlyphFont& f, int x, int y, bool blink_lit)
{
    const int bg = (c.attr >> 4) & 7;
    const bool shown = (c.attr & 0x80) == 0 || blink_lit;
    const bool ink = shown && f.dot(static_cast<std::uint8_t>(c.ch), x, y);
    return pc::term::pc_palette[static_cast<std::size_t>(ink ? c.attr & 15 : bg)];
}

// Every pixel of `image` from (left, top) on is the dump's lines first_line
// and on, drawn at scale; the first difference is reported by cell.
::testing::AssertionResult draws(const pakcat::RgbImage& image, int left, int top, const Dump& d,
                                 int first_line, int lines, const glyphs::GlyphFont& f, int scale,
                                 bool blink_lit)
{
    for (int line = 0; line < lines; ++line)
        for (int col = 0; col < 80; ++col) {
            const Cell& c =
                d.lines[static_cast<std::size_t>(first_line + line)][static_cast<std::size_t>(col)];
            for (int py = 0; py < 16 * scale; ++py)
                for (int px = 0; px < f.width * scale; ++px) {
                    const pc::term::Rgb want = dot_colour(c, f, px / scale, py / scale, blink_lit);
                    const std::uint8_t* got =
                        image.at(left + col * f.width * scale + px, top + line * 16 * scale + py);
                    if (got[0] != want.r || got[1] != want.g || got[2] != want.b)
                        return ::testing::AssertionFailure()
                               << "line " << first_line + line << " column " << col
                               << " (attribute " << std::hex << c.attr << ", character " << c.ch
                               << std::dec << "), dot (" << px << ", " << py << ")";
                }
        }
    return ::testing::AssertionSuccess();
}

struct Case {
    const char* file;  // under the source folder
    const char* options;
    bool vga8;
    int scale;
    bool blink_lit;
    bool first_screen_only;
};

// clang-format off
const Case cases[] = {
    {"pack/DESCENT.ANS",                   "--png",                           false, 1, true,  false},  // 250 lines
    {"tests/fixtures/pakcat/PICTURE.ANS",  "--png",                           false, 1, true,  false},
    {"tests/fixtures/pakcat/PICTURE.ANS",  "--png --font=vga8 --blink=dark",  true,  1, false, false},
    {"tests/fixtures/pakcat/PICTURE.ANS",  "--png --blink=lit --scale=3",     false, 3, true,  false},
    {"tests/fixtures/pakcat/PICTURE.ANS",  "--png-screen --scale=2 --font=vga8", true, 2, true, true},
    {"tests/fixtures/pakcat/COLORS.ANS",   "--png",                           false, 1, true,  false},  // MAXY <= 25
    {"tests/fixtures/pakcat/MAXY25.ANS",   "--png",                           false, 1, true,  false},  // a 26th line never shown
    {"pack/TAPESTRY.ANS",                  "--png-screen --blink=dark",       false, 1, false, true},
};
// clang-format on

TEST(PngPicture, EveryDotIsTheCellsGlyphInThePcPalette)
{
    const fs::path dir = scratch();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.file) + " " + k.options);
        const fs::path file = fs::path(SOURCE_DIR) / k.file;
        const fs::path out = dir / "out.png";
        // The first option gets OUT: "--png FLAGS" -> "--png=OUT FLAGS".
        const std::string given = k.options;
        const std::size_t first_end = std::min(given.find(' '), given.size());
        std::string opts = given.substr(0, first_end);
        opts += '=';
        opts += out.string();
        opts.append(given, first_end);
        int status = -1;
        run(std::string(PAKCAT) + " --dos " + opts + " " + quoted(file), &status);
        ASSERT_EQ(status, 0);

        const Dump d = cells_of(file);
        ASSERT_EQ(d.lines.size(), 250U);
        // What the display shows over a whole scroll: lines 0-24 while the
        // picture stands still, down to MAXY once it scrolls.
        const int lines = k.first_screen_only || d.maxy <= 25 ? 25 : d.maxy + 1;
        const glyphs::GlyphFont& f = k.vga8 ? glyphs::vga8 : glyphs::vga9;

        pakcat::RgbImage image;
        ASSERT_EQ(pakcat::read_png(out.string(), image), "");
        ASSERT_EQ(image.width, 80 * f.width * k.scale);
        ASSERT_EQ(image.height, lines * 16 * k.scale);
        EXPECT_TRUE(draws(image, 0, 0, d, 0, lines, f, k.scale, k.blink_lit));
    }
    fs::remove_all(dir);
}

// The fixture must hold what the cases are there to catch.
TEST(PngPicture, FixtureBlinksDrawsLinesAndScrolls)
{
    const Dump d = cells_of(fs::path(SOURCE_DIR) / "tests/fixtures/pakcat/PICTURE.ANS");
    bool blinking_ink = false, line_drawing = false;
    for (const auto& line : d.lines)
        for (const Cell& c : line) {
            blinking_ink |= (c.attr & 0x80) != 0 && c.ch != ' ' && c.ch != 0;
            line_drawing |= c.ch == 0xC4;
        }
    EXPECT_TRUE(blinking_ink);
    EXPECT_TRUE(line_drawing);
    EXPECT_GT(d.maxy, 25);
}

// What is in a folder, temporaries included: a failed write leaves none.
std::vector<std::string> listing(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(e.path(), dir).string() + (e.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// Each case starts from a folder holding two art files, a plain file and a
// folder standing where one picture would go; {d} is that folder.
TEST(PngPicture, ErrorsAreNamedTheRestIsDoneAndNothingHalfWrittenStays)
{
    struct ErrorCase {
        std::string args;
        std::string stdin_from;  // a file for standard input, or none
        int status;
        std::vector<std::string> said;  // on stderr, each
        std::vector<std::string> made;  // beyond the starting files
    };
    const std::vector<std::string> start = {"A.ANS", "B.ANS", "plain", "taken/",
                                            "taken/B.ANS.png/"};
    // clang-format off
    const ErrorCase cases[] = {
        // several FILEs into a folder, one of them missing: named, the rest done
        {"--png={d}/out/ {d}/A.ANS {d}/NONE.ANS {d}/B.ANS", "", 1,
         {"pakcat: {d}/NONE.ANS: No such file or directory"}, {"out/", "out/A.ANS.png", "out/B.ANS.png"}},
        // a folder given by its final / is made; an existing one is taken as it is
        {"--png-screen={d}/taken {d}/A.ANS {d}/B.ANS", "", 1,
         {"pakcat: {d}/taken/B.ANS.png: Is a directory"}, {"taken/A.ANS.png"}},
        // OUT cannot be written: named, nothing left behind (a picture that
        // meets a folder at the end of its write included, above)
        {"--png={d}/plain/x.png {d}/A.ANS", "", 1, {"pakcat: {d}/plain/x.png: Not a directory"}, {}},
        {"--png={d}/nowhere/x.png {d}/A.ANS", "", 1, {"pakcat: {d}/nowhere/x.png: No such file or directory"}, {}},
        // one FILE and OUT a folder already: the picture goes in it
        {"--png={d}/taken/B.ANS.png {d}/B.ANS", "", 0, {}, {"taken/B.ANS.png/B.ANS.png"}},
        // the same NAME.EXT twice would overwrite the first picture
        {"--png={d}/out/ {d}/A.ANS {d}/taken/../A.ANS", "", 1,
         {"pakcat: {d}/out/A.ANS.png: already written"}, {"out/", "out/A.ANS.png"}},
        // standard input has no name to give the picture in a folder, but a file it can have
        {"--png={d}/out/ - {d}/B.ANS", "A.ANS", 1, {"pakcat: standard input: has no name"},
         {"out/", "out/B.ANS.png"}},
        {"--png={d}/in.png", "A.ANS", 0, {}, {"in.png"}},
        // command lines that cannot be right: nothing is touched
        {"--png={d}/x.png {d}/A.ANS {d}/B.ANS", "", 2, {"must be a folder"}, {}},
        {"--png= {d}/A.ANS", "", 2, {"unknown value '' for --png"}, {}},
        {"--png={d}/x.png --scale=0 {d}/A.ANS", "", 2, {"unknown value '0' for --scale"}, {}},
        {"--png={d}/x.png --scale=9 {d}/A.ANS", "", 2, {"unknown value '9' for --scale"}, {}},
        {"--png={d}/x.png --scale=10 {d}/A.ANS", "", 2, {"unknown value '10' for --scale"}, {}},
        {"--png={d}/x.png --font=vga7 {d}/A.ANS", "", 2, {"unknown value 'vga7' for --font"}, {}},
        {"--png={d}/x.png --blink=slow {d}/A.ANS", "", 2, {"unknown value 'slow' for --blink"}, {}},
        {"--scale=2 {d}/A.ANS", "", 2, {"--scale goes with --png or --png-screen only"}, {}},
        {"--cells --font=vga8 {d}/A.ANS", "", 2, {"--cells and --font do not go together"}, {}},
        {"--png={d}/x.png --cells {d}/A.ANS", "", 2, {"do not go together"}, {}},
        {"--png={d}/x.png --color=16 {d}/A.ANS", "", 2, {"do not go together"}, {}},
    };
    // clang-format on
    const fs::path fixtures = fs::path(SOURCE_DIR) / "tests/fixtures/pakcat";
    for (const ErrorCase& k : cases) {
        const fs::path dir = scratch();
        const auto expand = [&](std::string text) {
            for (std::size_t at; (at = text.find("{d}")) != std::string::npos;)
                text.replace(at, 3, dir.string());
            return text;
        };
        SCOPED_TRACE(k.args);
        fs::copy_file(fixtures / "PICTURE.ANS", dir / "A.ANS");
        fs::copy_file(fixtures / "COLORS.ANS", dir / "B.ANS");
        std::ofstream(dir / "plain") << "not a folder\n";
        fs::create_directories(dir / "taken/B.ANS.png");

        const std::string in = k.stdin_from.empty() ? "/dev/null" : (dir / k.stdin_from).string();
        int status = -1;
        const std::string said =
            run(std::string(PAKCAT) + " " + expand(k.args) + " < " + quoted(fs::path(in)) + " 2>&1",
                &status);
        EXPECT_EQ(status, k.status) << said;
        for (const std::string& part : k.said)
            EXPECT_NE(said.find(expand(part)), std::string::npos) << said;
        std::vector<std::string> want = start;
        want.insert(want.end(), k.made.begin(), k.made.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(listing(dir), want);
        for (const std::string& made : k.made)
            if (made.back() != '/') {
                pakcat::RgbImage image;
                EXPECT_EQ(pakcat::read_png((dir / made).string(), image), "") << made;
            }
        fs::remove_all(dir);
    }
}

// Ended by a signal halfway through its pictures, pakcat leaves the ones it
// finished, whole, and no temporary of the one it was writing.
TEST(PngPicture, SignalMidWayLeavesWholePicturesOnly)
{
    const fs::path dir = scratch();
    std::vector<std::string> args = {PAKCAT, "--png=" + (dir / "out/").string(), "--scale=8"};
    for (int n = 0; n < 8; ++n) {
        // Appended, not "P" + ...: g++ 12 at -O3 warns of that falsely.
        std::string name = "P";
        name += std::to_string(n);
        name += ".ANS";
        const fs::path copy = dir / name;
        fs::copy_file(fs::path(SOURCE_DIR) / "pack/DESCENT.ANS", copy);
        args.push_back(copy.string());
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Eight pictures of 5760x32000 take a good second; a third of one in,
    // the first is being written.
    ::usleep(300 * 1000);
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "finished before the signal; status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    int whole = 0;
    for (const auto& e : fs::directory_iterator(dir / "out")) {
        const std::string name = e.path().filename().string();
        EXPECT_NE(name[0], '.') << name;
        pakcat::RgbImage image;
        EXPECT_EQ(pakcat::read_png(e.path().string(), image), "") << name;
        ++whole;
    }
    EXPECT_LT(whole, 8);
    fs::remove_all(dir);
}

// ---- the contact sheet ---------------------------------------------------------

// Its layout at --reduce=1: a margin of 8 around tiles of 720x400 in four
// columns, each row of tiles followed by a 20-pixel band for the labels.
constexpr int gap = 8, tile_w = 720, tile_h = 400, label_h = 20;

int tile_left(int t) { return gap + (t % 4) * (tile_w + gap); }
int tile_top(int t) { return gap + (t / 4) * (tile_h + label_h + gap); }

// The text of a run of cells in a tile, read back from the pixels: each cell
// is matched against every glyph in the two colours it holds.
std::string read_text(const pakcat::RgbImage& im, int left, int top, int row, int col, int count)
{
    std::string text;
    for (int n = 0; n < count; ++n) {
        const int x0 = left + (col + n) * 9, y0 = top + row * 16;
        char found = '?';
        for (int ch = 0x20; ch < 0x7F && found == '?'; ++ch) {
            // Ink wherever the glyph has a dot; the colour of the first
            // paper dot, or of the first ink dot, the other.
            bool ok = true;
            const std::uint8_t* ink = nullptr;
            const std::uint8_t* paper = nullptr;
            for (int y = 0; y < 16 && ok; ++y)
                for (int x = 0; x < 9 && ok; ++x) {
                    const std::uint8_t* p = im.at(x0 + x, y0 + y);
                    const std::uint8_t*& want =
                        glyphs::vga9.dot(static_cast<std::uint8_t>(ch), x, y) ? ink : paper;
                    if (want == nullptr)
                        want = p;
                    ok = std::equal(p, p + 3, want);
                }
            if (ok && (ink == nullptr || paper == nullptr || !std::equal(ink, ink + 3, paper)))
                found = static_cast<char>(ch);
        }
        text += found;
    }
    return text;
}

struct Entry {
    std::string name, author;
};

std::vector<Entry> catalogue()
{
    std::vector<Entry> entries;
    std::ifstream in(fs::path(PACK_DIR) / "CATALOG.TXT");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.find('|') == std::string::npos)
            continue;
        const auto bar = line.find('|');
        entries.push_back(
            {line.substr(0, bar), line.substr(bar + 1, line.find('|', bar + 1) - bar - 1)});
    }
    return entries;
}

// A name as the menu lists it: NAME and EXT each in its own width.
std::string listed(const std::string& name)
{
    const auto dot = name.find('.');
    std::string base = name.substr(0, dot),
                ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    base.resize(8, ' ');
    ext.resize(3, ' ');
    return base + (dot == std::string::npos ? " " : ".") + ext;
}

TEST(ContactSheet, TilesAreTheFirstScreensAndTheMenuHasItsList)
{
    const fs::path dir = scratch();
    const fs::path sheet = dir / "sheet.png";
    int status = -1;
    run(std::string(PAKSHEET) + " --reduce=1 " + quoted(sheet) + " " + quoted(PACK_DIR), &status);
    ASSERT_EQ(status, 0);
    pakcat::RgbImage im;
    ASSERT_EQ(pakcat::read_png(sheet.string(), im), "");
    ASSERT_EQ(im.width, gap + 4 * (tile_w + gap));
    ASSERT_EQ(im.height, gap + 7 * (tile_h + label_h + gap));

    const std::vector<Entry> entries = catalogue();
    ASSERT_EQ(entries.size(), 27U);
    for (std::size_t n = 0; n < entries.size(); ++n) {
        SCOPED_TRACE(entries[n].name);
        const fs::path file = fs::path(PACK_DIR) / entries[n].name;
        ASSERT_TRUE(fs::exists(file));
        EXPECT_TRUE(draws(im, tile_left(static_cast<int>(n) + 1), tile_top(static_cast<int>(n) + 1),
                          cells_of(file), 0, 25, glyphs::vga9, 1, true));
    }
    // Each tile labelled below, centred: the menu, then the file names.
    for (int t = 0; t < 28; ++t) {
        const std::string label = t == 0 ? "menu" : entries[static_cast<std::size_t>(t - 1)].name;
        const int len = static_cast<int>(label.size());
        EXPECT_EQ(read_text(im, tile_left(t) + tile_w / 2 - len * 9 / 2, tile_top(t) + tile_h + 2,
                            0, 0, len),
                  label);
    }

    // The menu with the first entry chosen: the list from row 16 down, the
    // author beside it, and the rows above the selection empty.
    const int ml = tile_left(0), mt = tile_top(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read_text(im, ml, mt, 16 + i, 7, 12),
                  listed(entries[static_cast<std::size_t>(i)].name));
    EXPECT_EQ(read_text(im, ml, mt, 12, 7, 12), std::string(12, ' '));
    std::string author = entries[0].author;
    author.resize(12, ' ');
    EXPECT_EQ(read_text(im, ml, mt, 14, 46, 12), author);
    fs::remove_all(dir);
}

// Reduced by N, each tile pixel is the rounded mean of its N x N block of
// the full-size tile; blocks cut short at the right and bottom edges
// average what they hold.
TEST(ContactSheet, ReducedTilesAreBoxFilteredFullSizeOnes)
{
    const fs::path dir = scratch();
    const auto make = [&](int reduce) {
        const fs::path sheet = dir / ("sheet" + std::to_string(reduce) + ".png");
        int status = -1;
        run(std::string(PAKSHEET) + " --reduce=" + std::to_string(reduce) + " " + quoted(sheet) +
                " " + quoted(PACK_DIR),
            &status);
        EXPECT_EQ(status, 0);
        pakcat::RgbImage im;
        EXPECT_EQ(pakcat::read_png(sheet.string(), im), "");
        return im;
    };
    const pakcat::RgbImage full = make(1);
    const int reduce = 3;
    const pakcat::RgbImage small = make(reduce);
    const int w = (tile_w + reduce - 1) / reduce, h = (tile_h + reduce - 1) / reduce;
    ASSERT_EQ(small.width, gap + 4 * (w + gap));
    ASSERT_EQ(small.height, gap + 7 * (h + label_h + gap));
    // The menu, a piece, the last piece.
    for (const int t : {0, 7, 27}) {
        SCOPED_TRACE(t);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < 3; ++k) {
                    unsigned sum = 0, n = 0;
                    for (int by = y * reduce; by < std::min((y + 1) * reduce, tile_h); ++by)
                        for (int bx = x * reduce; bx < std::min((x + 1) * reduce, tile_w);
                             ++bx, ++n)
                            sum += full.at(tile_left(t) + bx, tile_top(t) + by)[k];
                    const int left = gap + (t % 4) * (w + gap),
                              top = gap + (t / 4) * (h + label_h + gap);
                    wrong += small.at(left + x, top + y)[k] != (sum + n / 2) / n;
                }
        EXPECT_EQ(wrong, 0);
    }
    fs::remove_all(dir);
}

TEST(ContactSheet, MissingFileIsAnEmptyTileSayingSo)
{
    const fs::path dir = scratch();
    const fs::path pack = dir / "pack";
    fs::create_directories(pack);
    const std::vector<Entry> entries = catalogue();
    fs::copy_file(fs::path(PACK_DIR) / entries[0].name, pack / entries[0].name);
    const fs::path sheet = dir / "sheet.png";
    int status = -1;
    run(std::string(PAKSHEET) + " --reduce=1 " + quoted(sheet) + " " + quoted(pack), &status);
    ASSERT_EQ(status, 0);
    pakcat::RgbImage im;
    ASSERT_EQ(pakcat::read_png(sheet.string(), im), "");

    EXPECT_TRUE(draws(im, tile_left(1), tile_top(1), cells_of(pack / entries[0].name), 0, 25,
                      glyphs::vga9, 1, true));
    // The second entry's tile: black but for its name and the reason, centred.
    const int left = tile_left(2), top = tile_top(2);
    int lit = 0;
    for (int y = 0; y < tile_h; ++y)
        for (int x = 0; x < tile_w; ++x)
            lit += im.at(left + x, top + y)[0] != 0;
    EXPECT_GT(lit, 0);
    const std::string said = "not in the pack";
    const int col0 = (tile_w / 2 - static_cast<int>(said.size()) * 9 / 2);
    // read_text works in cells from the tile's corner; the note is placed by
    // pixels, so read it from a corner of its own.
    EXPECT_EQ(read_text(im, left + col0, top + tile_h / 2, 0, 0, static_cast<int>(said.size())),
              said);
    fs::remove_all(dir);
}

TEST(ContactSheet, CheckSaysWhetherTheCommittedSheetIsCurrent)
{
    const fs::path dir = scratch();
    const fs::path sheet = dir / "sheet.png";
    int status = -1;
    run(std::string(PAKSHEET) + " " + quoted(sheet) + " " + quoted(PACK_DIR), &status);
    ASSERT_EQ(status, 0);
    run(std::string(PAKSHEET) + " --check " + quoted(sheet) + " " + quoted(PACK_DIR) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0);
    // The same pixels written another way are still current: bytes differ,
    // pixels do not.
    pakcat::RgbImage im;
    ASSERT_EQ(pakcat::read_png(sheet.string(), im), "");
    const auto write_rgb = [&](const fs::path& path) {
        pakcat::PngFormat format;
        format.width = im.width;
        format.height = im.height;
        // Stored, not deflated: whatever the sheet's own compression, these
        // bytes are not its bytes.
        format.rgb = true;
        format.level = 0;
        return pakcat::write_png(path.string(), format, [&](int y) { return im.at(0, y); });
    };
    const fs::path other = dir / "other.png";
    ASSERT_EQ(write_rgb(other), "");
    ASSERT_NE(fs::file_size(other), fs::file_size(sheet));
    run(std::string(PAKSHEET) + " --check " + quoted(other) + " " + quoted(PACK_DIR) + " 2>&1",
        &status);
    EXPECT_EQ(status, 0);
    // One pixel changed is not.
    std::uint8_t* dot = &im.pixels[(static_cast<std::size_t>(100) * im.width + 100) * 3];
    dot[0] = static_cast<std::uint8_t>(dot[0] ^ 0xff);
    ASSERT_EQ(write_rgb(other), "");
    const std::string said =
        run(std::string(PAKSHEET) + " --check " + quoted(other) + " " + quoted(PACK_DIR) + " 2>&1",
            &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(said.find("(100, 100)"), std::string::npos) << said;
    fs::remove_all(dir);
}

}  // namespace
