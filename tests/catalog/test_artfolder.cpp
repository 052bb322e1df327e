// A folder opened as a pack without its own files: which art files make the
// list and in what order, the fields their records give, and the drawn menu
// leaving blank every cell the program writes its list and fields into.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/artfolder.h"
#include "tests/sauce/make_record.h"

namespace fs = std::filesystem;

namespace {

class Folder {
public:
    Folder()
    {
        char name[] = "/tmp/artfolder_test_XXXXXX";
        root_ = mkdtemp(name);
        dir_ = root_ / "My Art";
        fs::create_directory(dir_);
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& dir() const { return dir_; }
    void file(const std::string& name, const std::string& data = "art\n") const
    {
        std::ofstream(dir_ / name, std::ios::binary) << data;
    }

private:
    fs::path root_, dir_;
};

std::string record_art(const std::string& title, const std::string& author, int comment_count = -1)
{
    test_sauce::Fields f;
    f.title = title;
    f.author = author;
    f.comment_count = comment_count;
    return test_sauce::with_record("art", f);
}

std::vector<std::string> files_of(const std::vector<catalog::Entry>& list)
{
    std::vector<std::string> out;
    for (const auto& e : list)
        out.push_back(e.file);
    return out;
}

TEST(ArtFolder, ListsArtFilesByNameIgnoringCaseAndPassesOverTheRest)
{
    Folder f;
    for (const char* n :
         {"b.ans",           "A.NFO",  "c.Txt",   "D.diz",       "e.ICE",           "F.asc",
          "readme.md",       "NOEXT",  "._b.ans", ".hidden.ans", "toolongname.ans", "two words.asc",
          "t\x1b]0;x\a.ans", "g.xb",   "H.BIN",   "i.adf",       "J.IDF",           "k.tnd",
          "L.PCB",           "m.XBIN", "n.png"})
        f.file(n);
    fs::create_directory(f.dir() / "DIR.ANS");
    ::mkfifo((f.dir() / "PIPE.ANS").c_str(), 0600);
    fs::create_symlink("/dev/null", f.dir() / "NULL.ANS");
    fs::create_symlink("b.ans", f.dir() / "LINK.ANS");  // a link to a file is a file

    catalog::Report report;
    const auto list = catalog::catalog_from_art(f.dir(), report);
    EXPECT_EQ(report.errors(), 0) << report.text();
    ASSERT_EQ(list.size(), 27u);
    // The NFO first; every other name, 8.3 or not, by name ignoring case.
    std::vector<std::string> want = {
        "A.NFO",    "b.ans",  "c.Txt",           "D.diz",           "e.ICE",        "F.asc",
        "g.xb",     "H.BIN",  "i.adf",           "J.IDF",           "k.tnd",        "L.PCB",
        "LINK.ANS", "m.XBIN", "t\x1b]0;x\a.ans", "toolongname.ans", "two words.asc"};
    want.resize(27);
    EXPECT_EQ(files_of(list), want);
    EXPECT_EQ(list[1].display, "b       .ans");
    // A long name is cut with its marker; a short one that is not 8.3 is
    // its bytes, which the menu shows as their glyphs.
    EXPECT_EQ(list[15].display, "toolongname~");
    EXPECT_EQ(list[16].display, "two words.a~");
    EXPECT_EQ(list[14].display, "t\x1b]0;x\a.ans ");
    // Dot files and the rest are passed over without a word.
    const std::string& t = report.text();
    EXPECT_EQ(t, "");
    // Blank entries open nothing and show nothing.
    EXPECT_EQ(list[26].display, std::string(12, ' '));
    EXPECT_EQ(list[26].author, std::string(12, ' '));
    EXPECT_EQ(list[26].description, std::string(24, ' '));
}

struct FieldCase {
    const char* what;
    std::string art;
    std::string author, description;  // as shown, before the fill
};
// The case's name in test listings, not the bytes of the struct.
void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.what; }

const FieldCase field_cases[] = {
    {"record", record_art("Harbour at night", "Tidewell"), "Tidewell", "Harbour at night"},
    {"NULs, blanks, cut to the widths",
     record_art(std::string("A title much longer than the list", 33),
                std::string("Ann\0Bee  Cee Dee Eee", 20)),
     "Ann Bee  Cee", "A title much longer than"},
    {"empty fields", record_art("", ""), "", ""},
    {"no record", "plain art\n", "", "ART.ANS"},
    {"malformed record", record_art("T", "A", 9), "", "ART.ANS"},
};

class FieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, AuthorAndDescriptionFromTheRecordElseTheName)
{
    const auto& c = GetParam();
    Folder f;
    f.file("ART.ANS", c.art);
    catalog::Report report;
    const auto list = catalog::catalog_from_art(f.dir(), report);
    ASSERT_EQ(list.size(), 27u) << report.text();
    auto filled = [](std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    };
    EXPECT_EQ(list[0].author, filled(c.author, 12));
    EXPECT_EQ(list[0].description, filled(c.description, 24));
}

INSTANTIATE_TEST_SUITE_P(ArtFolder, FieldTest, ::testing::ValuesIn(field_cases),
                         [](const auto& info) {
                             std::string n;
                             for (const char* s = info.param.what; *s; ++s)
                                 n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
                             return n;
                         });

TEST(ArtFolder, MoreThan27AreAllListedInGroupsOf27)
{
    Folder f;
    for (int i = 29; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%02d.ANS", i);
        f.file(name);
    }
    catalog::Report report;
    const auto list = catalog::made_list(f.dir(), report);
    EXPECT_EQ(report.text(), "");
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(catalog::group_count(list.size()), 2);
    const auto first = catalog::group_of(list, 0), second = catalog::group_of(list, 1);
    ASSERT_EQ(first.size(), 27u);
    EXPECT_EQ(first.front().file, "P00.ANS");
    EXPECT_EQ(first.back().file, "P26.ANS");
    ASSERT_EQ(second.size(), 27u);
    EXPECT_EQ(second[0].file, "P27.ANS");
    EXPECT_EQ(second[2].file, "P29.ANS");
    EXPECT_EQ(second[3].file, "");
    EXPECT_EQ(second[3].display, std::string(12, ' '));
    EXPECT_EQ(catalog::group_count(27), 1);
    EXPECT_EQ(catalog::group_count(28), 2);
}

// The pack's own words about itself come first, whatever their names sort as.
TEST(ArtFolder, FileIdAndNfoFirstThenByName)
{
    catalog::MemoryFiles files;
    for (const char* n : {"zz.ans", "b.NFO", "file_id.diz", "a.nfo", "AA.ANS", "SUB/X.ANS",
                          ".hidden.ans", "readme.md"})
        files.files.push_back({n, "art\n"});
    catalog::Report report;
    const auto list = catalog::made_list(files, "PACK.ZIP", report);
    EXPECT_EQ(files_of(list),
              (std::vector<std::string>{"file_id.diz", "a.nfo", "b.NFO", "AA.ANS", "zz.ans"}));
}

TEST(ArtFolder, MemoryFilesAreFoundExactlyThenInAnyCase)
{
    catalog::MemoryFiles files;
    for (const char* n : {"harbour.ans", "HARBOUR.ANS", "Harbour.ans", "peaks.ans"})
        files.files.push_back({n, n});
    EXPECT_EQ(files.find("Harbour.ans")->name, "Harbour.ans");
    // No exact one: the first in byte order of the others.
    EXPECT_EQ(files.find("harbour.ANS")->name, "HARBOUR.ANS");
    EXPECT_EQ(files.find("PEAKS.ANS")->name, "peaks.ans");
    EXPECT_EQ(files.find("PEAKS.AN"), nullptr);
}

TEST(ArtFolder, ListNames)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"HARBOUR.ANS",         "HARBOUR .ANS"},
        {"a.b",                 "a       .b  "},
        {"bs-ansilove.ans",     "bs-ansilove~"},
        {"bs-ansilove.ANS",     "bs-ansilove~"},
        {"LONGNAME1.ANS",       "LONGNAME1.A~"},
        {"x.ansi",              "x.ansi      "},
        {"caf\xC3\xA9.ans",     "caf\xC3\xA9.ans   "},
        {"twelve_chars",        "twelve_chars"},
    };
    // clang-format on
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(catalog::list_name(name), shown) << name;
}

TEST(ArtFolder, NoArtIsAnError)
{
    Folder f;
    f.file("README.md");
    f.file("._X.ANS");
    catalog::Report report;
    EXPECT_TRUE(catalog::open_folder(f.dir(), report).entries.empty());
    EXPECT_EQ(report.errors(), 1);
    EXPECT_NE(report.text().find("My Art: error: no CATALOG.TXT and no art files"),
              std::string::npos)
        << report.text();
}

std::string cell_text(const std::string& menu, int x0, int x1, int y)
{
    std::string s;
    for (int x = x0; x <= x1; ++x)
        s += menu[static_cast<std::size_t>(2 * (y * 80 + x))];
    return s;
}

TEST(ArtFolder, DrawnMenuLeavesTheProgramsFieldsBlankAndTheHelpAboveTheLastRow)
{
    const std::string menu = catalog::drawn_menu("My Art");
    ASSERT_EQ(menu.size(), 4000u);
    for (int y = 12; y <= 20; ++y)
        EXPECT_EQ(cell_text(menu, 7, 18, y), std::string(12, ' ')) << "list row " << y;
    EXPECT_EQ(cell_text(menu, 46, 57, 14), std::string(12, ' '));
    EXPECT_EQ(cell_text(menu, 46, 69, 15), std::string(24, ' '));
    // Framed where the list is, labelled where the fields are.
    EXPECT_EQ(menu[2 * (11 * 80 + 5)], '\xDA');
    EXPECT_EQ(menu[2 * (21 * 80 + 20)], '\xD9');
    EXPECT_NE(cell_text(menu, 30, 45, 14).find("Author"), std::string::npos);
    EXPECT_NE(cell_text(menu, 30, 45, 15).find("Description"), std::string::npos);
    EXPECT_NE(cell_text(menu, 0, 79, 4).find("My Art"), std::string::npos);
    EXPECT_NE(cell_text(menu, 0, 79, 23).find("Esc quit"), std::string::npos);
    // Our viewer's way back, or the program's display's for a catalogue.
    EXPECT_NE(cell_text(menu, 0, 79, 23).find("q back"), std::string::npos);
    const std::string catalogued = catalog::drawn_menu("My Art", catalog::Pictures::catalogue);
    EXPECT_NE(cell_text(catalogued, 0, 79, 23).find("any key back"), std::string::npos);
    // Row 24 holds nothing an 80x24 terminal would need.
    EXPECT_EQ(cell_text(menu, 1, 78, 24), std::string(78, '\xCD'));
    // No cell is drawn in an attribute that blinks, nor black on black.
    for (std::size_t i = 1; i < menu.size(); i += 2) {
        const auto a = static_cast<unsigned char>(menu[i]);
        EXPECT_EQ(a & 0x80, 0) << i / 2;
        if (menu[i - 1] != ' ') {
            EXPECT_NE(a & 0x0F, 0) << i / 2;
        }
    }
}

// A group's menu says which group it is and the keys that change it on rows
// an 80x24 terminal shows, and writes nowhere the program writes its list
// and fields; one group alone is the menu as it was.
TEST(ArtFolder, GroupMenusSayWhichGroupAboveTheLastRow)
{
    const std::string drawn = catalog::drawn_menu("My Art");
    EXPECT_EQ(catalog::group_menu(drawn, true, 0, 1), drawn);
    const std::string image(4000, '\x1E');
    struct Case {
        std::string menu;
        bool drawn;
    };
    for (const Case& c : {Case{drawn, true}, Case{image, false}}) {
        const std::string g = catalog::group_menu(c.menu, c.drawn, 1, 3);
        ASSERT_EQ(g.size(), 4000u);
        const std::string seen = cell_text(g, 0, 79, 19) + cell_text(g, 0, 79, 23);
        EXPECT_NE(seen.find("group 2 of 3"), std::string::npos) << seen;
        EXPECT_NE(cell_text(g, 0, 79, 23).find("Shift+Tab"), std::string::npos);
        for (int y = 0; y < 25; ++y) {
            if (y == 23 || (c.drawn && y == 19))
                continue;
            EXPECT_EQ(cell_text(g, 0, 79, y), cell_text(c.menu, 0, 79, y)) << "row " << y;
        }
    }
    // The drawn menu keeps its frame around the new help.
    const std::string g = catalog::group_menu(drawn, true, 2, 3);
    EXPECT_EQ(g[2 * (23 * 80)], drawn[2 * (23 * 80)]);
    EXPECT_EQ(g[2 * (23 * 80 + 79)], drawn[2 * (23 * 80 + 79)]);
    EXPECT_NE(cell_text(g, 0, 79, 23).find("Esc quit"), std::string::npos);
}

TEST(ArtFolder, EachMissingFileOfThePackIsMadeUpForAlone)
{
    std::string catalogue;
    for (int i = 0; i < 27; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "E%02d.ANS|Author %02d|Entry %02d\n", i, i, i);
        catalogue += line;
    }
    const std::string image(4000, '\x1E');
    {
        Folder f;  // catalogue alone: the drawn menu under it
        f.file("CATALOG.TXT", catalogue);
        f.file("Z.ANS");
        catalog::Report report;
        const auto pack = catalog::open_folder(f.dir(), report);
        EXPECT_EQ(report.errors(), 0) << report.text();
        EXPECT_EQ(pack.entries.at(3).description, "Entry 03                ");
        EXPECT_EQ(pack.menu, catalog::drawn_menu("My Art", catalog::Pictures::catalogue));
    }
    {
        Folder f;  // menu image alone: the made list over it
        f.file("MENU.BIN", image);
        f.file("Z.ANS");
        catalog::Report report;
        const auto pack = catalog::open_folder(f.dir(), report);
        EXPECT_EQ(report.errors(), 0) << report.text();
        EXPECT_EQ(pack.entries.at(0).file, "Z.ANS");
        EXPECT_EQ(pack.menu, image);
    }
}

TEST(ArtFolder, TitleIsTheFolderNameInCp437)
{
    EXPECT_EQ(catalog::folder_title("/tmp/x/My Art/"), "My Art");
    EXPECT_EQ(catalog::folder_title("/tmp/caf\xC3\xA9"), "caf\x82");
    EXPECT_EQ(catalog::folder_title("/tmp/a\x1B[2Jb\xFF"), "a?[2Jb?");
}

}  // namespace
