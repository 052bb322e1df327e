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
         {"b.ans", "A.NFO", "c.Txt", "D.diz", "e.ICE", "F.asc", "readme.md", "NOEXT", "._b.ans",
          ".hidden.ans", "toolongname.ans", "two words.asc", "t\x1b]0;x\a.ans"})
        f.file(n);
    fs::create_directory(f.dir() / "DIR.ANS");
    ::mkfifo((f.dir() / "PIPE.ANS").c_str(), 0600);
    fs::create_symlink("/dev/null", f.dir() / "NULL.ANS");
    fs::create_symlink("b.ans", f.dir() / "LINK.ANS");  // a link to a file is a file

    catalog::Report report;
    const auto list = catalog::catalog_from_art(f.dir(), report);
    EXPECT_EQ(report.errors(), 0) << report.text();
    ASSERT_EQ(list.size(), 27u);
    std::vector<std::string> want = {"A.NFO", "b.ans", "c.Txt",   "D.diz",
                                     "e.ICE", "F.asc", "LINK.ANS"};
    want.resize(27);
    EXPECT_EQ(files_of(list), want);
    EXPECT_EQ(list[1].display, "b       .ans");
    // The names the list cannot show are named; dot files and the rest are
    // passed over without a word.
    const std::string& t = report.text();
    EXPECT_NE(t.find("toolongname.ans: note: not in the list"), std::string::npos) << t;
    EXPECT_NE(t.find("two words.asc: note: not in the list"), std::string::npos) << t;
    // A name is outside text in a note: escaped, never a byte the terminal acts on.
    EXPECT_NE(t.find("t\\e]0;x\\a.ans: note: not in the list"), std::string::npos) << t;
    EXPECT_EQ(t.find('\x1b'), std::string::npos) << t;
    for (const char* quiet : {"._b", "hidden", "PIPE", "NULL", "DIR.ANS", "readme", "NOEXT"})
        EXPECT_EQ(t.find(quiet), std::string::npos) << quiet << '\n' << t;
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

TEST(ArtFolder, MoreThan27KeepsTheFirstByNameAndSaysHowManyWentUnlisted)
{
    Folder f;
    for (int i = 29; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "P%02d.ANS", i);
        f.file(name);
    }
    catalog::Report report;
    const auto list = catalog::catalog_from_art(f.dir(), report);
    ASSERT_EQ(list.size(), 27u);
    EXPECT_EQ(list.front().file, "P00.ANS");
    EXPECT_EQ(list.back().file, "P26.ANS");
    EXPECT_EQ(report.errors(), 0);
    EXPECT_NE(report.text().find("My Art: note: 3 of its 30 art files left out"), std::string::npos)
        << report.text();
    EXPECT_NE(report.text().find("CATALOG.TXT"), std::string::npos);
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
        EXPECT_EQ(pack.menu, catalog::drawn_menu("My Art"));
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
