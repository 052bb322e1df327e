// The pack's loader read into a picture is what the program loads, cell for
// cell: every file of the demo pack and of the test fixtures, read both ways.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "art/dos.h"
#include "viewer/PAKSHOW.h"

namespace fs = std::filesystem;

namespace {

struct Screen {
    int maxy = 0;
    std::vector<Word> cells;  // 250 lines of 80
};

// The loader as the program runs it: fopen in text mode, the byte loop.
Screen as_the_program_loads(const fs::path& path)
{
    viewer::reset_state();
    services::FILE* f = services::fopen(path.c_str(), "r");
    EXPECT_NE(f, nullptr) << path;
    if (f != nullptr) {
        viewer::load(f);
        services::fclose(f);
    }
    ANSI = nullptr;
    Screen s;
    s.maxy = MAXY;
    for (int y = 0; y < viewer::lines; ++y)
        for (int x = 0; x < viewer::columns; ++x)
            s.cells.push_back(SCREEN[y / viewer::page_rows][x][y % viewer::page_rows]);
    return s;
}

std::vector<fs::path> art_files()
{
    std::vector<fs::path> files;
    for (const fs::path& dir :
         {fs::path(DEMO_PACK), fs::path(FIXTURES) / "pakcat", fs::path(FIXTURES) / "pack"})
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && e.path().extension() != ".cells" &&
                e.path().filename() != "CATALOG.TXT")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ArtDos, EveryFileOfThePacksAndFixturesAsTheProgramLoadsIt)
{
    const std::vector<fs::path> files = art_files();
    ASSERT_GT(files.size(), 20U);
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        // The saved cursor carries over between files: both start from the
        // same one.
        const std::int16_t save_x = SAVEX, save_y = SAVEY;
        const Screen want = as_the_program_loads(path);
        SAVEX = save_x;
        SAVEY = save_y;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        const art::DosPicture whole =
            art::read_dos_screen(bytes, path.filename().string(), {.whole_screen = true});
        EXPECT_EQ(whole.maxy, want.maxy);
        ASSERT_EQ(whole.picture.width, 80);
        ASSERT_EQ(whole.picture.height, 250);
        EXPECT_EQ(whole.picture.format, art::Format::dos);
        EXPECT_FALSE(whole.picture.ice);
        int wrong = 0;
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 80; ++x) {
                const art::Cell& c = whole.picture.at(x, y);
                const Word& w = want.cells[static_cast<std::size_t>(y * 80 + x)];
                if (c.ch != w.ch || c.attr != w.col)
                    ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        // The picture itself holds the lines the display scrolls through.
        SAVEX = save_x;
        SAVEY = save_y;
        const art::Picture shown = art::read_dos(bytes, path.filename().string());
        EXPECT_EQ(shown.height, want.maxy <= 25 ? 25 : want.maxy + 1);
        for (int y = 0; y < shown.height; ++y)
            EXPECT_EQ(shown.at(79, y), whole.picture.at(79, y));
    }
}

std::string fixture(const char* name)
{
    std::ifstream in(fs::path(FIXTURES) / "pakcat" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ArtDos, TwoPicturesHeldAtOnceEachStayTheirOwn)
{
    const art::DosReading alone{.whole_screen = true, .fresh_cursor = true};
    const art::DosPicture colours =
        art::read_dos_screen(fixture("COLORS.ANS"), "COLORS.ANS", alone);
    const art::DosPicture wrap = art::read_dos_screen(fixture("WRAP.ANS"), "WRAP.ANS", alone);
    ASSERT_NE(colours.picture.cells, wrap.picture.cells);
    // Read after the other, each is still what the program loads for its file.
    for (const auto& [held, name] : {std::pair{&colours, "COLORS.ANS"}, {&wrap, "WRAP.ANS"}}) {
        SCOPED_TRACE(name);
        SAVEX = SAVEY = 0;
        const Screen want = as_the_program_loads(fs::path(FIXTURES) / "pakcat" / name);
        EXPECT_EQ(held->maxy, want.maxy);
        for (int y = 0; y < 250; ++y)
            for (int x = 0; x < 80; ++x) {
                const Word& w = want.cells[static_cast<std::size_t>(y * 80 + x)];
                ASSERT_EQ(held->picture.at(x, y), (art::Cell{w.ch, w.col})) << x << "," << y;
            }
    }
}

TEST(ArtDos, SavedCursorCarriesOverUnlessAReadStartsAfresh)
{
    const std::string save = fixture("SAVE.ANS"), restore = fixture("RESTORE.ANS");
    // SAVE.ANS saves the cursor at column 10 of line 5; RESTORE.ANS writes R,
    // restores the cursor and writes U.
    art::read_dos_screen(save, "SAVE.ANS", {.fresh_cursor = true});
    const art::Picture carried = art::read_dos(restore, "RESTORE.ANS");
    EXPECT_EQ(carried.at(0, 0).ch, 'R');
    EXPECT_EQ(carried.at(9, 4).ch, 'U');

    art::read_dos_screen(save, "SAVE.ANS");
    const art::Picture fresh =
        art::read_dos_screen(restore, "RESTORE.ANS", {.fresh_cursor = true}).picture;
    EXPECT_EQ(fresh.at(0, 0).ch, 'U');
    EXPECT_NE(fresh.at(9, 4).ch, 'U');
}

}  // namespace
