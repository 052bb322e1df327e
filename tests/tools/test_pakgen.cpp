// pakgen as the build runs it: a pack folder in, tables or FILE:LINE errors
// out. Each case builds a small pack in a folder of its own and runs the
// real binary. A pack pakgen refuses is refused by pakshow --pack too, with
// the same messages and before it looks for a terminal.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "printable/printable.h"
#include "tests/sauce/make_record.h"
#include "viewer/PAKSHOW.h"

namespace fs = std::filesystem;

namespace {

// What one program run left behind. status is the exit code, or -1 when the run did not end by
// exiting; out and err are copies of the captured text, so they stay valid after a later run
// overwrites the files.
struct Run {
    int status;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so a comparison with "" does not tell a
// missing file from an empty one. Tests that need to know ask fs::exists.
std::string read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps CR LF, 1Ah and NUL bytes as given, and an existing file is replaced. The
// temporary stream closes at the end of the statement, so the bytes are in the file before a
// program is started on it.
void write_all(const fs::path& p, const std::string& data)
{
    std::ofstream(p, std::ios::binary) << data;
}

// Owns one temporary folder for the length of a test. The pack lies in its subfolder pack, while
// the tables and the captured stdout and stderr lie beside it, so that pack holds nothing but what
// the test put there. Hand it on by reference, since destroying a copy would remove the folder
// too.
class Pack {
public:
    Pack()
    {
        // mkdtemp writes the unique name over the six X in place, so this has to be a writable
        // array and not a pointer to a literal.
        char name[] = "/tmp/pakgen_test_XXXXXX";
        dir_ = mkdtemp(name);
    }
    ~Pack()
    {
        // With an error_code remove_all reports a failed removal there and does not throw it; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }
    // Only a path: the folder does not exist until lay() or the test creates it, which the tests
    // of a missing pack rely on.
    fs::path folder() const { return dir_ / "pack"; }

    // Lays out a pack; an empty optional file is left out.
    void lay(const std::string* catalog, const std::string* menu,
             const std::vector<std::string>& art = {}) const
    {
        // Has to come before the writes, because opening a file does not create its folder. An
        // existing folder is no error.
        fs::create_directories(folder());
        // A null pointer is what leaves the file out. A pointer to an empty string would still
        // write a file, of 0 bytes.
        if (catalog)
            write_all(folder() / "CATALOG.TXT", *catalog);
        if (menu)
            write_all(folder() / "MENU.BIN", *menu);
        // The content is the same four bytes for each file and holds no SAUCE record, so a test
        // that takes fields from a record has to write that art file itself.
        for (const auto& a : art)
            write_all(folder() / a, "art\n");
    }

    // The empty redirect selects the capture of stdout into the file that run() reads back.
    Run run(const std::vector<std::string>& args) const { return run(args, ""); }
    // redirect replaces the capture of stdout when given (">/dev/full").
    Run run(const std::vector<std::string>& args, const std::string& redirect,
            const char* program = PAKGEN) const
    {
        // The rows are content, shown through the glyph table in the locale's
        // character set; the tests read them as UTF-8.
        std::string cmd = "LC_ALL=C.UTF-8 timeout 20 '" + std::string(program) + "'";
        // Single quotes carry blanks, backslashes and shell characters to the program unchanged.
        // The argument itself must not contain a single quote, as that would end the quoting.
        for (const auto& a : args)
            cmd += " '" + a + "'";
        // A given redirect is pasted in as shell text, without quotes, so it can hold several
        // redirections. If it does not lead to the stdout file, out is whatever that file holds
        // from before, or empty.
        cmd += redirect.empty() ? " >'" + (dir_ / "stdout").string() + "'" : " " + redirect;
        cmd += " 2>'" + (dir_ / "stderr").string() + "'";
        // system() waits for the command, so both files are complete when they are read below. A
        // program that hangs is stopped after 20 seconds and timeout exits with 124, which matches
        // none of the statuses the tests expect.
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_all(dir_ / "stdout"),
                read_all(dir_ / "stderr")};
    }
    // Writes no tables: the rows go to stdout and the messages to stderr.
    Run check() const { return run({"--check", folder().string()}); }
    // Not a terminal on any side: a pakshow that got past the pack would
    // stop there with status 1.
    Run show() const
    {
        // The redirect is needed for stdin, which the default capture leaves connected to whatever
        // the test itself was started with. Stdout still goes to the file run() reads, so out is
        // filled as usual.
        return run({"--pack", folder().string()},
                   "</dev/null >'" + (dir_ / "stdout").string() + "'", PAKSHOW_BIN);
    }
    // The tables go next to the pack folder, not into it, since pakgen refuses an OUTPUT inside
    // the pack.
    Run build() const { return run({folder().string(), output().string()}); }
    fs::path output() const { return dir_ / "tables.cpp"; }

private:
    fs::path dir_;
};

// 27 entries on lines 1 to 27, art files E00.ANS to E26.ANS.
std::vector<std::string> good_lines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < 27; ++i) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "E%02d.ANS|Author %02d|Description %02d", i, i, i);
        lines.push_back(buf);
    }
    return lines;
}

// The file names match those of good_lines() index by index, so a test can drop or rename the art
// of one entry by its number.
std::vector<std::string> all_art()
{
    std::vector<std::string> art;
    for (int i = 0; i < 27; ++i) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "E%02d.ANS", i);
        art.push_back(buf);
    }
    return art;
}

// The last line gets its line end too, so text appended to the result starts a new line.
std::string joined(const std::vector<std::string>& lines, const char* eol = "\n")
{
    std::string s;
    for (const auto& l : lines)
        s += l + eol;
    return s;
}

// One byte repeated, so a search of the built tables for the bytes of a SAUCE signature cannot
// find them in the image itself.
const std::string good_menu = std::string(4000, '\xB1');

// Just the signature, filled with blanks to the 128 bytes of a SAUCE record. The numeric fields
// are blanks as well: the comment count reads as 20h, which is 32, and yet the menu case with two
// comment lines expects to be accepted.
std::string sauce_record()
{
    std::string r = "SAUCE00";
    r.resize(128, ' ');
    return r;
}

// Splits at the line feeds and drops them. "a\n\nb\n" gives the three rows "a", "" and "b": after
// the last line feed pos equals the size and the loop ends. Empty text gives no rows.
std::vector<std::string> rows(const std::string& out)
{
    std::vector<std::string> r;
    for (std::size_t pos = 0; pos < out.size();) {
        const auto nl = out.find('\n', pos);
        r.push_back(out.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return r;
}

// pakshow --pack stops at what stops pakgen, saying the same.
void expect_pakshow_agrees(const Pack& p)
{
    // Both runs capture into the same two files, which is fine because gen already holds its own
    // copy of the text when show() overwrites them.
    const auto gen = p.check();
    const auto show = p.show();
    // Status 2 is what proves that the pack stopped pakshow: with a pack it accepted it would go
    // on to the missing terminal and end with 1. pakgen itself exits with 1 for the same pack.
    EXPECT_EQ(show.status, 2) << show.err;
    EXPECT_EQ(show.err, gen.err);
    EXPECT_EQ(show.out, "");
}

// ---- the errors that stop the build ----

struct BadCatalog {
    // Doubles as the name of the test, so it has to stay unique after its punctuation and blanks
    // are turned into underscores.
    const char* what;
    int line;  // the catalogue line the error names
    const char* message;
    // A plain function pointer, which the lambdas of the table convert to because they capture
    // nothing. The lines are thus made when the test runs, not when the table is initialised.
    std::vector<std::string> (*make)();
};

std::vector<std::string> with_line(int index, const char* text)
{
    auto l = good_lines();
    l[static_cast<std::size_t>(index)] = text;
    return l;
}

// clang-format off
const BadCatalog bad_catalogs[] = {
    {"26 entries", 26, "26 entries: the catalogue needs exactly 27",
     [] { auto l = good_lines(); l.pop_back(); return l; }},
    {"28 entries", 28, "a 28th entry",
     [] { auto l = good_lines(); l.push_back("E27.ANS|a|b"); return l; }},
    {"no entries, only a comment", 1, "0 entries",
     [] { return std::vector<std::string>{"# nothing yet"}; }},
    {"no extension", 4, "has no extension", [] { return with_line(3, "README|a|b"); }},
    {"base of 9", 5, "1 to 8 characters before the dot", [] { return with_line(4, "ABCDEFGHI.ANS|a|b"); }},
    {"empty base", 5, "1 to 8 characters before the dot", [] { return with_line(4, ".ANS|a|b"); }},
    {"extension of 4", 6, "1 to 3 characters after the dot", [] { return with_line(5, "ART.ANSI|a|b"); }},
    {"empty extension", 6, "1 to 3 characters after the dot", [] { return with_line(5, "ART.|a|b"); }},
    {"two dots", 6, "more than one dot", [] { return with_line(5, "A.B.C|a|b"); }},
    {"dot-dot", 7, "'..'", [] { return with_line(6, "A..B|a|b"); }},
    {"folder", 8, "drive or folder", [] { return with_line(7, "ART/X.ANS|a|b"); }},
    {"parent folder", 8, "drive or folder", [] { return with_line(7, "../X.ANS|a|b"); }},
    {"backslash", 8, "drive or folder", [] { return with_line(7, "ART\\X.ANS|a|b"); }},
    {"drive", 8, "drive or folder", [] { return with_line(7, "C:X.ANS|a|b"); }},
    {"blank in name", 9, "has a blank", [] { return with_line(8, "ART 1.ANS|a|b"); }},
    {"blank before name", 9, "has a blank", [] { return with_line(8, " ART1.ANS|a|b"); }},
    {"wildcard", 9, "cannot have", [] { return with_line(8, "ART*.ANS|a|b"); }},
    {"empty name", 9, "file name is empty", [] { return with_line(8, "|a|b"); }},
    {"author of 13", 10, "the author has 13 characters; at most 12",
     [] { return with_line(9, "A.ANS|Thirteen char|b"); }},
    {"centred author of 13", 10, "the author has 13 characters",
     [] { return with_line(9, "A.ANS|   Ten chars!|b"); }},
    {"description of 25", 11, "the description has 25 characters; at most 24",
     [] { return with_line(10, "A.ANS|a|Twenty-five characters!!!"); }},
    {"description missing", 12, "the description is missing", [] { return with_line(11, "A.ANS|a"); }},
    {"author and description missing", 12, "the author and the description are missing",
     [] { return with_line(11, "A.ANS"); }},
    {"too many fields", 13, "too many fields (4)", [] { return with_line(12, "A.ANS|a|b|c"); }},
    {"tab in a field", 14, "control character 09h in the description",
     [] { return with_line(13, "A.ANS|a|one\ttwo"); }},
    {"UTF-8 without CP437 form", 15, "character U+20AC in the description has no CP437 form",
     [] { return with_line(14, "A.ANS|a|Costs 5 \xE2\x82\xAC"); }},
};
// clang-format on

void PrintTo(const BadCatalog& c, std::ostream* os) { *os << c.what; }

class BadCatalogTest : public ::testing::TestWithParam<BadCatalog> {};

TEST_P(BadCatalogTest, StopsTheBuildNamingFileLineAndProblem)
{
    const auto& c = GetParam();
    Pack p;
    const auto catalog = joined(c.make());
    p.lay(&catalog, &good_menu, all_art());
    // Put there before the run: if OUTPUT were opened for writing before the pack was checked, the
    // file would come out emptied and the comparison at the end would fail.
    write_all(p.output(), "stale tables");

    const auto r = p.build();
    EXPECT_EQ(r.status, 1);
    // The full path is part of the expected text, so the message can be followed from any working
    // directory. The problem itself is looked for separately, since other words may stand between
    // the two.
    const auto where =
        (p.folder() / "CATALOG.TXT").string() + ":" + std::to_string(c.line) + ": error: ";
    EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The old tables stay as they were: older than the catalogue, so the
    // build tries again, and nothing pakgen did not write is lost.
    EXPECT_EQ(read_all(p.output()), "stale tables");
    expect_pakshow_agrees(p);
}

// GoogleTest takes only letters, digits and underscores in a parameter's name and refuses
// duplicates. Each other character becomes one underscore, so "26 entries" runs as 26_entries. The
// cast matters because isalnum is undefined for a negative char. The other suites below build
// their names the same way.
INSTANTIATE_TEST_SUITE_P(Pakgen, BadCatalogTest, ::testing::ValuesIn(bad_catalogs),
                         [](const auto& info) {
                             std::string n;
                             for (const char* s = info.param.what; *s; ++s)
                                 n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return n;
                         });

TEST(Pakgen, ReportsEveryProblemOfOneRun)
{
    Pack p;
    auto lines = good_lines();
    lines[2] = "TOOLONGNAME.ANS|a|b";
    lines[20] = "A.ANS|a";
    const auto catalog = joined(lines);
    const std::string menu(10, 'x');
    p.lay(&catalog, &menu, all_art());
    const auto r = p.check();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("CATALOG.TXT:3: error: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("CATALOG.TXT:21: error: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("MENU.BIN: error: 10 bytes"), std::string::npos) << r.err;
    // The good lines are not printed either: a refused pack gives no rows at all.
    EXPECT_EQ(r.out, "");
    expect_pakshow_agrees(p);
}

struct MenuCase {
    const char* what;
    std::string tail;  // after 4000 image bytes; "<short>" for 3999 in all
    bool accepted;
};

// clang-format off
const MenuCase menu_cases[] = {
    {"exactly 4000", "", true},
    {"3999 bytes", "<short>", false},
    {"end-of-file byte alone", "\x1A", true},
    {"SAUCE record", sauce_record(), true},
    {"EOF byte and SAUCE record", "\x1A" + sauce_record(), true},
    {"EOF, two comment lines, SAUCE", "\x1A" "COMNT" + std::string(128, 'c') + sauce_record(), true},
    {"one stray byte", "x", false},
    {"two EOF bytes", "\x1A\x1A", false},
    {"a second image", std::string(4000, ' '), false},
    {"128 bytes not SAUCE", std::string(128, ' '), false},
    {"SAUCE cut short", "\x1A" + sauce_record().substr(0, 100), false},
    {"bytes before SAUCE", "junk" + sauce_record(), false},
    {"comment line short", "COMNT" + std::string(63, 'c') + sauce_record(), false},
    {"comment block empty", "COMNT" + sauce_record(), false},
};
// clang-format on

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.what; }

class MenuTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuTest, AcceptsTheImageAndEditorMetadataOnly)
{
    const auto& c = GetParam();
    Pack p;
    const auto catalog = joined(good_lines());
    std::string menu = good_menu;
    // "<short>" is a marker and never reaches the file: it takes one byte off the image, since a
    // tail can only make it longer.
    if (c.tail == "<short>")
        menu.pop_back();
    else
        menu += c.tail;
    p.lay(&catalog, &menu, all_art());
    const auto r = p.build();
    if (c.accepted) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The metadata is dropped: the tables hold the image alone.
        const auto tables = read_all(p.output());
        // These are the letters "SAU" written as elements of a byte array, the form in which a
        // record that slipped into the image would show.
        EXPECT_EQ(tables.find("0x53, 0x41, 0x55"), std::string::npos);
    } else {
        EXPECT_EQ(r.status, 1);
        // The message has to give the size of the whole file as found, not of the image: 3999 for
        // the short menu and 4001 for the one with a stray byte.
        const auto where = (p.folder() / "MENU.BIN").string() +
                           ": error: " + std::to_string(menu.size()) + " bytes";
        EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
        // Nothing was at the output path before, so a refused pack must not create the file
        // either, not even an empty one.
        EXPECT_FALSE(fs::exists(p.output()));
        expect_pakshow_agrees(p);
    }
}

INSTANTIATE_TEST_SUITE_P(Pakgen, MenuTest, ::testing::ValuesIn(menu_cases), [](const auto& info) {
    std::string n;
    for (const char* s = info.param.what; *s; ++s)
        n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
    return n;
});

TEST(Pakgen, MissingFilesOfThePack)
{
    // Each block below has a Pack of its own, so that no file of one case can stand in for the one
    // missing in the next.
    const auto catalog = joined(good_lines());
    {
        Pack p;
        p.lay(nullptr, &good_menu, all_art());
        const auto r = p.build();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("CATALOG.TXT: error: cannot read"), std::string::npos) << r.err;
    }
    {
        Pack p;
        p.lay(&catalog, nullptr, all_art());
        const auto r = p.build();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("MENU.BIN: error: cannot read"), std::string::npos) << r.err;
    }
    {
        // lay() is not called, so the folder is missing and not merely empty; the expected message
        // is about the folder and not about its files.
        Pack p;  // no folder at all
        const auto r = p.build();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("no such pack folder"), std::string::npos) << r.err;
    }
}

// ---- packs that build ----

TEST(Pakgen, MissingArtIsAWarningOnly)
{
    Pack p;
    const auto catalog = joined(good_lines());
    auto art = all_art();
    art.erase(art.begin() + 4, art.begin() + 6);  // E04.ANS and E05.ANS are not there
    art[0] = "e00.ans";                           // found regardless of case, as it is opened
    p.lay(&catalog, &good_menu, art);
    fs::create_directory(p.folder() / "E05.ANS");  // a folder is no art file

    const auto r = p.build();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(p.output()));
    EXPECT_NE(r.err.find("CATALOG.TXT:5: warning: 'E04.ANS' is not in the pack folder"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("CATALOG.TXT:6: warning: 'E05.ANS'"), std::string::npos) << r.err;
    // The file on disk is e00.ans, so a search that minded case would have warned of E00.ANS here.
    EXPECT_EQ(r.err.find("E00.ANS"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
}

// The tests' own pack keeps no art: the build says nothing of it, and the
// tables are the same as with the art there.
TEST(Pakgen, ArtElsewhereBuildsWithoutLookingForIt)
{
    const auto catalog = joined(good_lines());
    Pack bare, full;
    bare.lay(&catalog, &good_menu);
    full.lay(&catalog, &good_menu, all_art());

    const auto r = bare.run({"--art-elsewhere", bare.folder().string(), bare.output().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(full.build().status, 0);
    // The two packs lie in different temporary folders, so mentions of their paths are taken out
    // before the tables are compared. Each round shortens the text by one mention, so the loop
    // ends when none is left.
    auto without_folder = [](std::string text, const fs::path& folder) {
        for (auto at = text.find(folder.string()); at != std::string::npos;
             at = text.find(folder.string()))
            text.erase(at, folder.string().size());
        return text;
    };
    EXPECT_EQ(without_folder(read_all(bare.output()), bare.folder()),
              without_folder(read_all(full.output()), full.folder()));

    // Without the option the same bare pack is warned of, once.
    const auto warned = bare.build();
    EXPECT_EQ(warned.status, 0);
    EXPECT_NE(warned.err.find("warning: none of the 27 art files"), std::string::npos)
        << warned.err;
    // It is for builds only: --check looks at the art as a pack maker's does.
    EXPECT_EQ(bare.run({"--art-elsewhere", "--check", bare.folder().string()}).status, 2);
}

struct GoodRow {
    const char* what;
    std::string line;  // written as entry 0
    // as built: display name, then author and description before their fill
    std::string display, author, desc, open;
};

// clang-format off
const GoodRow good_rows[] = {
    {"short names line up at the dot", "A.B|x|y", "A       .B  ", "x", "y", "A.B"},
    {"full 8.3 name", "ABCDEFGH.ANS|x|y", "ABCDEFGH.ANS", "x", "y", "ABCDEFGH.ANS"},
    {"name kept as written", "Mixed_1.txt|x|y", "Mixed_1 .txt", "x", "y", "Mixed_1.txt"},
    {"centred author kept", "A.ANS|   Mid   |y", "A       .ANS", "   Mid   ", "y", "A.ANS"},
    {"full fields", "A.ANS|Twelve chars|Twenty-four characters!!",
     "A       .ANS", "Twelve chars", "Twenty-four characters!!", "A.ANS"},
    {"leading blanks in the description", "A.ANS|x|  two in", "A       .ANS", "x", "  two in", "A.ANS"},
    {"empty author and description", "A.ANS||", "A       .ANS", "", "", "A.ANS"},
    {"blanks past the width are filling", "A.ANS|Twelve chars    |y    ",
     "A       .ANS", "Twelve chars", "y", "A.ANS"},
    {"CP437 bytes as they stand", "A.ANS|Zo\x89|\xB0\xB1\xB2 \x82",
     "A       .ANS", "Zo\x89", "\xB0\xB1\xB2 \x82", "A.ANS"},
    {"UTF-8 mapped to CP437", "A.ANS|Zo\xC3\xAB|\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 \xC3\xA9 \xE2\x98\xBA",
     "A       .ANS", "Zo\x89", "\xB0\xB1\xB2 \x82 \x01", "A.ANS"},
};
// clang-format on

std::string filled(std::string s, std::size_t width)
{
    // resize also cuts: a string longer than width would lose its end without notice, so the
    // expected values passed in have to fit.
    s.resize(width, ' ');
    return s;
}

void PrintTo(const GoodRow& c, std::ostream* os) { *os << c.what; }

class GoodRowTest : public ::testing::TestWithParam<GoodRow> {};

TEST_P(GoodRowTest, BuildsTheRowAsWritten)
{
    const auto& c = GetParam();
    Pack p;
    auto lines = good_lines();
    lines[0] = c.line;
    const auto catalog = joined(lines);
    // No art is laid out, so stderr may carry warnings; the test therefore looks at the status and
    // the rows alone.
    p.lay(&catalog, &good_menu);
    const auto r = p.check();
    ASSERT_EQ(r.status, 0) << r.err;
    const auto got = rows(r.out);
    ASSERT_EQ(got.size(), 27u);
    // Filled first and converted second, because the width counts CP437 bytes. "Zo\x89" is 3 bytes
    // and gets 9 blanks; as UTF-8 it would be 4 bytes and get one blank too few.
    EXPECT_EQ(got[0], c.display + "|" + printable::content(filled(c.author, 12), true) + "|" +
                          printable::content(filled(c.desc, 24), true) + "|" + c.open);
    // The last entry was not touched: a change to the first must not shift or alter the rows after
    // it. E26 is filled to 8 characters before the dot, so that the extensions line up.
    EXPECT_EQ(got[26], "E26     .ANS|Author 26   |Description 26          |E26.ANS");
}

INSTANTIATE_TEST_SUITE_P(Pakgen, GoodRowTest, ::testing::ValuesIn(good_rows), [](const auto& info) {
    std::string n;
    for (const char* s = info.param.what; *s; ++s)
        n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
    return n;
});

TEST(Pakgen, DosTextFilesComments)
{
    // CR LF line ends, a byte order mark, comments, blank lines, and the
    // end-of-file byte of a DOS editor with rubbish after it.
    Pack p;
    auto lines = good_lines();
    // Four lines that must not count as entries go in front of the 27. If the blank or the
    // commented ones were counted, the catalogue would be refused for having too many.
    lines.insert(lines.begin(), {"# a comment", "", "   ", "#A.ANS|not|an entry"});
    // The text after 1Ah looks like an entry on purpose: if reading went on past that byte, it
    // would be a 28th line with too few fields.
    const auto catalog = "\xEF\xBB\xBF" + joined(lines, "\r\n") +
                         "\x1A"
                         "junk|junk";
    p.lay(&catalog, &good_menu, all_art());
    const auto r = p.check();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto got = rows(r.out);
    ASSERT_EQ(got.size(), 27u);
    // Also shows that the byte order mark did not stick to the first name and that no CR stayed at
    // the end of the description.
    EXPECT_EQ(got[0], "E00     .ANS|Author 00   |Description 00          |E00.ANS");
}

// ---- the tables as the program is built with them ----

std::string fixed(const char* row, std::size_t width) { return std::string(row, width); }

TEST(PackTables, TestPackCompiledIn)
{
    // clang-format off
    const struct { int entry; const char* author; const char* desc; } expect[] = {
        {0,  "  Centred   ", "Exactly twenty-four char"},
        {1,  "Lefty       ", "Short                   "},
        {2,  "Twelve Chars", "  Two leading blanks    "},
        {3,  "Zo\x89         ", "Caf\x82 au lait            "},
        {13, "Nobody      ", "                        "},
        {20, " Wide       ", "A description that fills"},
        {26, "Author 26   ", "Description 26          "},
    };
    // clang-format on
    for (const auto& e : expect) {
        SCOPED_TRACE(e.entry);
        // Exactly 12 and 24 bytes are compared, so the blanks of the filling count and nothing
        // depends on a NUL after the field.
        EXPECT_EQ(fixed(ALIST[e.entry], 12), e.author);
        EXPECT_EQ(fixed(DLIST[e.entry], 24), e.desc);
    }
    for (int i = 0; i < ENTRIES; ++i) {
        char name[16], display[16];
        std::snprintf(name, sizeof name, "ART%02d.ANS", i);
        // Five characters, three blanks and the extension make the 12 of the list, while the name
        // for opening stays without blanks.
        std::snprintf(display, sizeof display, "ART%02d   .ANS", i);
        EXPECT_STREQ(OPENNAME[i], name);
        EXPECT_STREQ(OPENMODE[i], "r");
        EXPECT_EQ(fixed(FLIST[i], 12), display);
    }
    const auto bin = read_all(fs::path(TEST_PACK) / "MENU.BIN");
    // An assertion and not an expectation, because the memcmp below reads 4000 bytes and must not
    // run past a shorter file.
    ASSERT_GT(bin.size(), 4000u);  // the test pack carries a SAUCE record
    EXPECT_EQ(std::memcmp(MENU, bin.data(), 4000), 0);
}

// What C and C++ read specially, in every field that can hold it: the
// tables must compile as they are, warning-free, and hold the bytes the
// catalogue gave.
TEST(PackTables, QuotesBackslashesAndCommentEndsCompileAndReadBack)
{
    // clang-format off
    const std::vector<std::string> odd = {
        "IT'S.ANS|C:\\ART|back\\slash at the end\\",
        "E01.ANS|\"quoted\"|'single' and \"double\"",
        "E02.ANS|*/ ends|ends */ starts /*",
        "E03.ANS|?\?/|?\?/ ?\?' ?\?= ?\?( end ?\?/",
        "'QUOTE'.ANS|'|\\",
        "E05.ANS|end *|/ split across fields",
        "E06.ANS|\\\\\\|\\x41\\n\\0\\u0041",
    };
    // clang-format on
    auto lines = good_lines();
    std::copy(odd.begin(), odd.end(), lines.begin());
    Pack p;
    const auto catalog = joined(lines);
    p.lay(&catalog, &good_menu);
    // The names have no files behind them. With --art-elsewhere the build does not look for them.
    const auto built = p.run({"--art-elsewhere", p.folder().string(), p.output().string()});
    ASSERT_EQ(built.status, 0) << built.err;

    // A reader that prints each row as the program holds it.
    write_all(p.dir() / "reader.cpp", R"(#include <cstdio>
#include "viewer/PAKSHOW.h"
int main()
{
    for (int i = 0; i < ENTRIES; ++i)
        std::printf("%.12s|%.12s|%.24s|%s|%s\n", FLIST[i], ALIST[i], DLIST[i], OPENNAME[i],
                    OPENMODE[i]);
    return 0;
}
)");
    const fs::path reader = p.dir() / "reader";
    const std::string compile =
        "'" + std::string(CXX) +
        "' -std=c++20 -trigraphs -Wall -Wextra -Werror -I'" SOURCE_DIR "' '" + p.output().string() +
        "' '" + (p.dir() / "reader.cpp").string() + "' -o '" + reader.string() + "' 2>'" +
        (p.dir() / "cc.err").string() + "'";
    ASSERT_EQ(std::system(compile.c_str()), 0) << read_all(p.dir() / "cc.err");
    // Runs the compiled reader in place of pakgen. The third parameter can only be given along
    // with the second, so the usual capture file is spelled out here.
    const auto got = p.run({}, ">'" + (p.dir() / "stdout").string() + "'", reader.c_str());
    ASSERT_EQ(got.status, 0) << got.err;
    const auto read = rows(got.out);
    ASSERT_EQ(read.size(), 27u);

    // Each row as the catalogue wrote it, filled to its width.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // The expected row is worked out from the catalogue line itself, split at its first two
        // bars, so a new odd entry needs no second table.
        const auto bar = lines[i].find('|'), bar2 = lines[i].find('|', bar + 1);
        const std::string file = lines[i].substr(0, bar);
        const auto dot = file.find('.');
        // "IT'S.ANS" becomes "IT'S", four blanks and ".ANS", 12 characters in all; a shorter
        // extension is filled by the call below.
        const std::string display = filled(file.substr(0, dot), 8) + file.substr(dot);
        EXPECT_EQ(read[i], filled(display, 12) + "|" +
                               filled(lines[i].substr(bar + 1, bar2 - bar - 1), 12) + "|" +
                               filled(lines[i].substr(bar2 + 1), 24) + "|" + file + "|r");
    }
}

// ---- what pakgen may write, and what it reads ----

bool valid_utf8_without_controls(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = b;
        std::size_t len = 1;
        if (b >= 0x80) {
            // The lead byte gives the length of the sequence. A byte from 80h to BFh can only
            // continue a character, so as a lead it gets length 0 and the text is refused, as it
            // is when the sequence runs past the end.
            len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
            if (len == 0 || i + len > s.size())
                return false;
            // The shift leaves the payload bits of the lead byte: 1Fh for two bytes, 0Fh for
            // three, 07h for four. E2 8C 82 goes from 2 to 8Ch to 2302h.
            cp = b & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) {
                const auto c = static_cast<unsigned char>(s[i + k]);
                if ((c & 0xC0) != 0x80)
                    return false;
                cp = cp << 6 | (c & 0x3F);
            }
        }
        // Tested on the decoded character and not on the bytes, so a C1 control written as valid
        // UTF-8 is caught as well: C2 9B decodes to 9Bh. The line feed is the one control let
        // through, as it ends each message and row.
        if ((cp < 0x20 && cp != '\n') || (cp >= 0x7F && cp < 0xA0))
            return false;
        i += len;
    }
    return true;
}

struct OutputCase {
    const char* what;
    bool good_catalog;
    // OUTPUT, relative to the test's folder; set up before the run
    const char* output;
    // Runs after lay(), because a hard link can only be made to a file that exists. Null when the
    // case needs nothing beyond the pack.
    void (*setup)(const Pack&);
    const char* message;
};

// clang-format off
const OutputCase output_cases[] = {
    {"the catalogue itself, with a catalogue error", false, "pack/CATALOG.TXT", nullptr,
     "is in the pack folder"},
    {"the menu image, with a good pack", true, "pack/MENU.BIN", nullptr, "is in the pack folder"},
    {"a new file in the pack folder", true, "pack/tables.cpp", nullptr, "is in the pack folder"},
    {"the pack folder itself", true, "pack", nullptr, "is the pack folder"},
    {"the pack folder by another path", true, "pack/../pack/", nullptr, "is the pack folder"},
    {"a link to the pack folder", true, "link", [](const Pack& p) {
         // The path given as OUTPUT does not contain the pack folder's name, so comparing path
         // texts would not recognise it.
         fs::create_directory_symlink(p.folder(), p.dir() / "link"); }, "is the pack folder"},
    {"a link to the menu image", true, "link.cpp", [](const Pack& p) {
         fs::create_symlink(p.folder() / "MENU.BIN", p.dir() / "link.cpp"); }, "MENU.BIN"},
    {"a hard link to the catalogue", true, "link.cpp", [](const Pack& p) {
         // A hard link has no target path to resolve; only the identity of the file tells that it
         // is the catalogue.
         fs::create_hard_link(p.folder() / "CATALOG.TXT", p.dir() / "link.cpp"); }, "CATALOG.TXT"},
};
// clang-format on

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.what; }

class OutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputTest, RefusesToWriteOverThePack)
{
    const auto& c = GetParam();
    Pack p;
    auto lines = good_lines();
    // With a catalogue error as well, the refusal of OUTPUT must still be reported and the faulty
    // catalogue must survive for its author to mend.
    if (!c.good_catalog)
        lines[3] = "BAD NAME.ANS|a|b";
    const auto catalog = joined(lines);
    p.lay(&catalog, &good_menu, all_art());
    if (c.setup)
        c.setup(p);
    const auto r = p.run({p.folder().string(), (p.dir() / c.output).string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Compared byte for byte, since a status of 1 alone would not show that the files were left as
    // they were.
    EXPECT_EQ(read_all(p.folder() / "CATALOG.TXT"), catalog);
    EXPECT_EQ(read_all(p.folder() / "MENU.BIN"), good_menu);
    // Nothing new in the folder either, not even a temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(p.folder()), fs::directory_iterator()), 2 + 27);
}

INSTANTIATE_TEST_SUITE_P(Pakgen, OutputTest, ::testing::ValuesIn(output_cases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* s = info.param.what; *s; ++s)
                                 n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return n;
                         });

TEST(Pakgen, AMissingPackLeavesTheOutputAlone)
{
    Pack p;
    // The file's folder exists although the pack does not, so pakgen could write here if it opened
    // OUTPUT first.
    write_all(p.output(), "someone's file");
    const auto r = p.build();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no such pack folder"), std::string::npos) << r.err;
    EXPECT_EQ(read_all(p.output()), "someone's file");
}

TEST(Pakgen, ReplacesTheOutputWholeThroughItsLink)
{
    // A link at OUTPUT is followed, as cp follows one: the file it leads to
    // is replaced whole by the tables, and the link stays.
    Pack p;
    const auto catalog = joined(good_lines());
    p.lay(&catalog, &good_menu, all_art());
    // The text lacks the word FLIST, so finding it in this file afterwards shows that the tables
    // went through the link.
    write_all(p.dir() / "elsewhere", "old tables");
    fs::create_symlink(p.dir() / "elsewhere", p.output());
    const auto r = p.build();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(p.output()));
    EXPECT_NE(read_all(p.dir() / "elsewhere").find("FLIST"), std::string::npos);
    // The five are pack, elsewhere, the link tables.cpp, and the stdout and stderr files of the
    // run.
    EXPECT_EQ(std::distance(fs::directory_iterator(p.dir()), fs::directory_iterator()), 5)
        << "a temporary file was left behind";
}

struct SpecialCase {
    const char* what;
    const char* file;  // CATALOG.TXT or MENU.BIN
    // Called with the path at which the file is expected but was left out, and has to create
    // something there.
    void (*make)(const fs::path&);
    const char* message;
};

// The oversized catalogue is 27 good entries followed by one long comment line, so its size is the
// only thing wrong with it. The oversized menu has 1048577 bytes, a single byte over the limit.
// /dev/zero never ends, so reading it to the end would not return.
const SpecialCase special_cases[] = {
    {"FIFO catalogue", "CATALOG.TXT", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); },
     "not a regular file"},
    {"FIFO menu", "MENU.BIN", [](const fs::path& f) { ::mkfifo(f.c_str(), 0600); },
     "not a regular file"},
    {"menu linked to /dev/zero", "MENU.BIN",
     [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }, "not a regular file"},
    {"catalogue a folder", "CATALOG.TXT", [](const fs::path& f) { fs::create_directory(f); },
     "is a folder"},
    {"catalogue over 1 MiB", "CATALOG.TXT",
     [](const fs::path& f) { write_all(f, joined(good_lines()) + std::string(1 << 20, '#')); },
     "larger than 1024 KiB"},
    {"menu over 1 MiB", "MENU.BIN",
     [](const fs::path& f) { write_all(f, std::string((1 << 20) + 1, ' ')); },
     "larger than 1024 KiB"},
};

void PrintTo(const SpecialCase& c, std::ostream* os) { *os << c.what; }

class SpecialTest : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialTest, ReadsRegularFilesOfSensibleSizeOnly)
{
    const auto& c = GetParam();
    Pack p;
    const auto catalog = joined(good_lines());
    // The file under test is left out of the pack, because mkfifo and the link call fail on a name
    // that is already taken.
    p.lay(std::string(c.file) == "CATALOG.TXT" ? nullptr : &catalog,
          std::string(c.file) == "MENU.BIN" ? nullptr : &good_menu, all_art());
    c.make(p.folder() / c.file);
    const auto r = p.build();  // under a timeout: a FIFO must not hang it
    EXPECT_EQ(r.status, 1) << r.err;
    const auto where = (p.folder() / c.file).string() + ": error: cannot read: ";
    EXPECT_NE(r.err.find(where + c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(p.output()));
    expect_pakshow_agrees(p);
}

INSTANTIATE_TEST_SUITE_P(Pakgen, SpecialTest, ::testing::ValuesIn(special_cases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* s = info.param.what; *s; ++s)
                                 n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return n;
                         });

TEST(Pakgen, CheckThatCannotWriteItsRowsFails)
{
    Pack p;
    const auto catalog = joined(good_lines());
    p.lay(&catalog, &good_menu, all_art());
    // Writing to /dev/full fails for lack of space, and >&- starts the program with stdout closed.
    // The pack is good, so the status of 1 can only come from the output.
    for (const char* redirect : {">/dev/full", ">&-"}) {
        SCOPED_TRACE(redirect);
        const auto r = p.run({"--check", p.folder().string()}, redirect);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write the rows"), std::string::npos) << r.err;
    }
}

TEST(Pakgen, HostileNamesAndContentNeverReachTheTerminalRaw)
{
    // Names are outside text: escaped in messages. Fields are CP437 content:
    // shown as their glyphs by --check, the C1 bytes 9Bh, 9Dh, 9Ch included.
    // The split literal ends the hex escape before the 2; the parentheses
    // tell clang it is one name.
    // clang-format off
    const char* const names[] = {
        "\x1B]52;c;aGk=\x07.ANS", "A\rB.ANS", "Z\x7F.ANS", ("\x9B" "2J.ANS"), "\xC3\xA9\x1B[m.ANS",
    };
    // clang-format on
    Pack p;
    auto lines = good_lines();
    // Each name takes the place of one good entry, so one run has to escape all five.
    for (std::size_t i = 0; i < std::size(names); ++i)
        lines[i] = std::string(names[i]) + "|a|b";
    auto catalog = joined(lines);
    fs::create_directories(p.folder());
    write_all(p.folder() / "CATALOG.TXT", catalog);
    const auto bad = p.check();
    EXPECT_EQ(bad.status, 1);
    // The control characters come out as visible escapes, so the message still tells which name is
    // meant. In this source each backslash is doubled.
    EXPECT_NE(bad.err.find("'\\e]52;c;aGk=\\a.ANS'"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("'A\\rB.ANS'"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("'\\x9b2J.ANS'"), std::string::npos) << bad.err;
    EXPECT_TRUE(valid_utf8_without_controls(bad.err)) << bad.err;

    lines = good_lines();
    lines[0] = "A.ANS|\x9B\x9D\x9C\x7F|\x1B[2J";  // CP437: the file is not UTF-8
    catalog = joined(lines);
    write_all(p.folder() / "CATALOG.TXT", catalog);
    write_all(p.folder() / "MENU.BIN", good_menu);
    const auto good = p.check();
    // ESC is a control character in a field; the others are glyphs.
    EXPECT_EQ(good.status, 1);
    // The same line without the ESC. That it is now accepted shows that the ESC was the reason for
    // the refusal and not the four bytes of the author.
    lines[0] = "A.ANS|\x9B\x9D\x9C\x7F|[2J";
    write_all(p.folder() / "CATALOG.TXT", joined(lines));
    const auto shown = p.check();
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_TRUE(valid_utf8_without_controls(shown.out)) << shown.out;
    // The author's 4 bytes become 9 in UTF-8, two for each of the first three and three for the
    // last, yet they still take 4 columns and get 8 blanks to reach 12.
    EXPECT_EQ(rows(shown.out)[0],
              "A       .ANS|\xC2\xA2\xC2\xA5\xC2\xA3\xE2\x8C\x82        |[2J"
              "                     |A.ANS");
}

// ---- fields from the art's SAUCE record ----

std::string art_with(const std::string& title, const std::string& author, int comment_count = -1)
{
    // Puts a record behind the three bytes "art". The malformed case passes a count of 9 with no
    // comment lines, and expects the complaint to be about that count.
    test_sauce::Fields f;
    f.title = title;
    f.author = author;
    f.comment_count = comment_count;
    return test_sauce::with_record("art", f);
}

struct StarCase {
    const char* what;
    std::string line;
    std::string art;           // A.ANS as it stands in the folder; "" for none
    // For a case with ok false, author holds the text to look for in the error and desc is not
    // used.
    std::string author, desc;  // as built, before their fill; or the error
    bool ok;
};

// clang-format off
const StarCase star_cases[] = {
    {"both fields", "A.ANS|*|*",
     art_with("Harbour at night", "Tidewell"),
     "Tidewell", "Harbour at night", true},
    {"author only", "A.ANS|*|My own words",
     art_with("Harbour", "Tidewell"),
     "Tidewell", "My own words", true},
    {"cut to the widths, NULs and blanks", "A.ANS|*|*",
     art_with(std::string("A title much longer than the list", 33),
              std::string("Ann\0Bee  Cee Dee Eee", 20)),
     "Ann Bee  Cee", "A title much longer than", true},
    {"empty fields stay empty", "A.ANS|*|*", art_with("", ""), "", "", true},
    {"a star inside a field is text", "A.ANS|**|a * b", "art", "**", "a * b", true},
    {"no record", "A.ANS|*|*", "art", "which has none", "", false},
    {"malformed record", "A.ANS|*|*",
     art_with("T", "A", 9), "has a malformed one: the comment count", "",
     false},
    {"art missing", "A.ANS|*|x", "", "which is not in the pack folder", "", false},
};
// clang-format on

void PrintTo(const StarCase& c, std::ostream* os) { *os << c.what; }

class StarTest : public ::testing::TestWithParam<StarCase> {};

TEST_P(StarTest, TakesFieldsFromTheRecord)
{
    const auto& c = GetParam();
    Pack p;
    auto lines = good_lines();
    lines[0] = c.line;
    const auto catalog = joined(lines);
    p.lay(&catalog, &good_menu);
    // Without this file entry 0 names art that is not there. That is a warning elsewhere, but an
    // error when a field is to come from its record.
    if (!c.art.empty())
        write_all(p.folder() / "A.ANS", c.art);
    const auto r = p.check();
    if (!c.ok) {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("CATALOG.TXT:1: error: '*' takes a field from the SAUCE record of "
                             "'A.ANS'"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(c.author), std::string::npos) << r.err;
        expect_pakshow_agrees(p);
        return;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    // Fields are cut by bytes and then filled: of "Ann\0Bee  Cee Dee Eee" the first 12 stay, with
    // the NUL shown as a blank, which gives "Ann Bee  Cee".
    EXPECT_EQ(rows(r.out)[0],
              "A       .ANS|" + filled(c.author, 12) + "|" + filled(c.desc, 24) + "|A.ANS");
    // True only when a whole field is a single star. "A.ANS|**|a * b" has neither pattern, so its
    // stars are text and the note must be absent.
    const bool star = c.line.find("|*|") != std::string::npos || c.line.ends_with("|*");
    EXPECT_EQ(r.err.find("CATALOG.TXT:1: note: a field taken from the SAUCE record of A.ANS") !=
                  std::string::npos,
              star)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(Pakgen, StarTest, ::testing::ValuesIn(star_cases), [](const auto& info) {
    std::string n;
    for (const char* s = info.param.what; *s; ++s)
        n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
    return n;
});

TEST(Pakgen, DepfileNamesTheArtWhoseRecordsWereRead)
{
    Pack p;
    auto lines = good_lines();
    lines[0] = "E00.ANS|*|*";
    lines[1] = "E01.ANS|Author|Desc";
    const auto catalog = joined(lines);
    p.lay(&catalog, &good_menu, all_art());
    // Has to follow lay(), which wrote an E00.ANS without a record; the stars of entry 0 would
    // then be refused.
    write_all(p.folder() / "E00.ANS", art_with("", "X"));
    const auto dep = p.dir() / "tables.d";
    const auto r = p.run({p.folder().string(), p.output().string(), dep.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto d = read_all(dep);
    // The file is a make rule, so it has to open with the output's path as the target, followed by
    // a colon.
    EXPECT_TRUE(d.starts_with(p.output().string() + ":")) << d;
    for (const char* f : {"CATALOG.TXT", "MENU.BIN", "E00.ANS"})
        EXPECT_NE(d.find((p.folder() / f).string()), std::string::npos) << f << '\n' << d;
    // E01.ANS is in the folder, but its fields stand in the catalogue and its record is not
    // needed. Listing it would rebuild the tables for a change that cannot alter them.
    EXPECT_EQ(d.find("E01.ANS"), std::string::npos) << d;
}

}  // namespace
