// pakgen as the build runs it: a pack folder in, tables or FILE:LINE errors
// out. Each case builds a small pack in a folder of its own and runs the
// real binary.

#include <gtest/gtest.h>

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

#include "viewer/PAKSHOW.h"

namespace fs = std::filesystem;

namespace {

struct Run {
    int status;
    std::string out;
    std::string err;
};

std::string read_all(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const fs::path& p, const std::string& data)
{
    std::ofstream(p, std::ios::binary) << data;
}

class Pack {
public:
    Pack()
    {
        char name[] = "/tmp/pakgen_test_XXXXXX";
        dir_ = mkdtemp(name);
    }
    ~Pack()
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }
    fs::path folder() const { return dir_ / "pack"; }

    // Lays out a pack; an empty optional file is left out.
    void lay(const std::string* catalog, const std::string* menu,
             const std::vector<std::string>& art = {}) const
    {
        fs::create_directories(folder());
        if (catalog)
            write_all(folder() / "CATALOG.TXT", *catalog);
        if (menu)
            write_all(folder() / "MENU.BIN", *menu);
        for (const auto& a : art)
            write_all(folder() / a, "art\n");
    }

    Run run(const std::vector<std::string>& args) const
    {
        std::string cmd = "'" PAKGEN "'";
        for (const auto& a : args)
            cmd += " '" + a + "'";
        cmd += " >'" + (dir_ / "stdout").string() + "' 2>'" + (dir_ / "stderr").string() + "'";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_all(dir_ / "stdout"),
                read_all(dir_ / "stderr")};
    }
    Run check() const { return run({"--check", folder().string()}); }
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

std::string joined(const std::vector<std::string>& lines, const char* eol = "\n")
{
    std::string s;
    for (const auto& l : lines)
        s += l + eol;
    return s;
}

const std::string good_menu = std::string(4000, '\xB1');

std::string sauce_record()
{
    std::string r = "SAUCE00";
    r.resize(128, ' ');
    return r;
}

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

// ---- the errors that stop the build ----

struct BadCatalog {
    const char* what;
    int line;  // the catalogue line the error names
    const char* message;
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
    write_all(p.output(), "stale tables");

    const auto r = p.build();
    EXPECT_EQ(r.status, 1);
    const auto where = (p.folder() / "CATALOG.TXT").string() + ":" + std::to_string(c.line) +
                       ": error: ";
    EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Nothing left behind for the build to compile, so it tries again.
    EXPECT_FALSE(fs::exists(p.output()));
}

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
    EXPECT_EQ(r.out, "");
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
        EXPECT_EQ(tables.find("0x53, 0x41, 0x55"), std::string::npos);
    } else {
        EXPECT_EQ(r.status, 1);
        const auto where = (p.folder() / "MENU.BIN").string() + ": error: " +
                           std::to_string(menu.size()) + " bytes";
        EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(p.output()));
    }
}

INSTANTIATE_TEST_SUITE_P(Pakgen, MenuTest, ::testing::ValuesIn(menu_cases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* s = info.param.what; *s; ++s)
                                 n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return n;
                         });

TEST(Pakgen, MissingFilesOfThePack)
{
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
    art[0] = "e00.ans";              // found regardless of case, as it is opened
    p.lay(&catalog, &good_menu, art);
    fs::create_directory(p.folder() / "E05.ANS");  // a folder is no art file

    const auto r = p.build();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(p.output()));
    EXPECT_NE(r.err.find("CATALOG.TXT:5: warning: E04.ANS is not in the pack folder"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("CATALOG.TXT:6: warning: E05.ANS"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("E00.ANS"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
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
    p.lay(&catalog, &good_menu);
    const auto r = p.check();
    ASSERT_EQ(r.status, 0) << r.err;
    const auto got = rows(r.out);
    ASSERT_EQ(got.size(), 27u);
    EXPECT_EQ(got[0], c.display + "|" + filled(c.author, 12) + "|" + filled(c.desc, 24) + "|" +
                          c.open);
    EXPECT_EQ(got[26], "E26     .ANS|Author 26   |Description 26          |E26.ANS");
}

INSTANTIATE_TEST_SUITE_P(Pakgen, GoodRowTest, ::testing::ValuesIn(good_rows),
                         [](const auto& info) {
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
    lines.insert(lines.begin(), {"# a comment", "", "   ", "#A.ANS|not|an entry"});
    const auto catalog = "\xEF\xBB\xBF" + joined(lines, "\r\n") + "\x1A" "junk|junk";
    p.lay(&catalog, &good_menu, all_art());
    const auto r = p.check();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto got = rows(r.out);
    ASSERT_EQ(got.size(), 27u);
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
        EXPECT_EQ(fixed(ALIST[e.entry], 12), e.author);
        EXPECT_EQ(fixed(DLIST[e.entry], 24), e.desc);
    }
    for (int i = 0; i < ENTRIES; ++i) {
        char name[16], display[16];
        std::snprintf(name, sizeof name, "ART%02d.ANS", i);
        std::snprintf(display, sizeof display, "ART%02d   .ANS", i);
        EXPECT_STREQ(OPENNAME[i], name);
        EXPECT_STREQ(OPENMODE[i], "r");
        EXPECT_EQ(fixed(FLIST[i], 12), display);
    }
    const auto bin = read_all(fs::path(TEST_PACK) / "MENU.BIN");
    ASSERT_GT(bin.size(), 4000u);  // the test pack carries a SAUCE record
    EXPECT_EQ(std::memcmp(MENU, bin.data(), 4000), 0);
}

}  // namespace
