// The display on the headless PC: which lines each frame shows, how a key
// ends it and what of that key the menu gets, and VIEW from open to return.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/headless.h"
#include "pc/inspect.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "services/services.h"
#include "tests/viewer/load_bytes.h"
#include "text/TEXT.h"
#include "viewer/PAKSHOW.h"

namespace {

namespace fs = std::filesystem;

// Lines 0 to last, each starting with its number ("L007") in a colour of its
// own, the last one without a line end: MAXY comes out as last.
std::string labelled_picture(int last)
{
    std::string out;
    for (int line = 0; line <= last; ++line) {
        char label[32];
        std::snprintf(label, sizeof label, "\x1b[%d;%dmL%03d", 30 + line % 8, 40 + line / 8 % 8,
                      line);
        out += label;
        if (line < last)
            out += '\n';
    }
    return out;
}

bool row_shows_line(const pc::Frame& frame, int row, int line)
{
    for (int n = 0; n < 80; ++n) {
        const Word& w = SCREEN[line / 25][n][line % 25];
        const pc::Cell& c = pc::cell_at(frame, n, row);
        if (c.ch != w.ch || c.attr != w.col)
            return false;
    }
    return true;
}

// The line in the top row, when all 25 rows show the 25 lines from it cell
// for cell, character and attribute; -1 otherwise.
int top_line(const pc::Frame& frame)
{
    const std::string row0 = pc::row_text(frame, 0);
    if (row0[0] != 'L')
        return -1;
    const int top = std::atoi(row0.substr(1, 3).c_str());
    if (top + 24 >= viewer::lines)
        return -1;
    for (int row = 0; row < 25; ++row)
        if (!row_shows_line(frame, row, top + row))
            return -1;
    return top;
}

std::vector<int> top_lines(const pc::Headless& h)
{
    std::vector<int> tops;
    for (std::size_t n = 0; n < h.frame_count(); ++n)
        tops.push_back(top_line(h.frame(n)));
    return tops;
}

// Down from 0 to the lowest top line, back to 0, and on, for `frames` frames.
std::vector<int> to_and_fro(int lowest, std::size_t frames)
{
    std::vector<int> tops;
    int m = 0;
    int step = lowest > 0 ? 1 : 0;
    while (tops.size() < frames) {
        tops.push_back(m);
        if (step != 0 && m + step > lowest)
            step = -1;
        else if (step != 0 && m + step < 0)
            step = 1;
        m += step;
    }
    return tops;
}

struct ScrollCase {
    int maxy;
    std::size_t frames;
    std::vector<int> tops;
};

void PrintTo(const ScrollCase& c, std::ostream* os) { *os << "MAXY " << c.maxy; }

class Scroll : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scroll, TopLineOfEveryFrame)
{
    const ScrollCase& c = GetParam();
    pc::Headless h;
    load_bytes(labelled_picture(c.maxy));
    ASSERT_EQ(MAXY, c.maxy);
    h.press_at(c.frames - 1, pc::keys::Space);
    MORE();

    EXPECT_EQ(top_lines(h), c.tops);
    for (std::size_t n = 0; n < h.frame_count(); ++n)
        ASSERT_EQ(h.frame_ms(n), 25 * n) << "frame " << n;
    EXPECT_EQ(services::kbhit(), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Display, Scroll, ::testing::Values(
    ScrollCase{20, 6, {0, 0, 0, 0, 0, 0}},
    // Line 25 holds text and is never shown.
    ScrollCase{25, 6, {0, 0, 0, 0, 0, 0}},
    ScrollCase{26, 10, {0, 1, 2, 1, 0, 1, 2, 1, 0, 1}},
    ScrollCase{27, 9, {0, 1, 2, 3, 2, 1, 0, 1, 2}},
    // Both turning points are shown once, and the lowest shows line 249.
    ScrollCase{249, 455, to_and_fro(225, 455)}));
// clang-format on

TEST(PutScreen, LinesAcrossAPageBoundary)
{
    pc::Headless h;
    load_bytes(labelled_picture(40));
    PUTSCR(5, 29);
    const pc::Frame f = pc::visible_frame();
    EXPECT_EQ(top_line(f), 5);
    EXPECT_EQ(PAGE, 1);
}

TEST(PutScreen, EmptyRangeDrawsNothing)
{
    pc::Headless h;
    load_bytes(labelled_picture(40));
    const pc::Frame before = pc::visible_frame();
    PUTSCR(10, 9);
    EXPECT_TRUE(pc::visible_frame() == before);
}

TEST(ClearLine, BlacksOutOneRow)
{
    pc::Headless h;
    load_bytes(labelled_picture(40));
    PUTSCR(0, 24);
    CLEARLINE(7);
    const pc::Frame f = pc::visible_frame();
    for (int row = 0; row < 25; ++row) {
        if (row == 7) {
            for (int n = 0; n < 80; ++n)
                ASSERT_TRUE(pc::cell_at(f, n, 7) == (pc::Cell{0, 0})) << "column " << n;
        } else {
            EXPECT_TRUE(row_shows_line(f, row, row)) << "row " << row;
        }
    }
}

// VIEW against the test pack, whose open names are ART00.ANS to ART26.ANS:
// each test writes the files it needs into a folder of its own.
class View : public ::testing::Test {
protected:
    void SetUp() override
    {
        home_ = fs::current_path();
        char name[] = "/tmp/pakshow_view_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        fs::current_path(home_);
        fs::remove_all(dir_);
    }
    void write(const char* name, const std::string& data)
    {
        std::ofstream(dir_ / name, std::ios::binary) << data;
    }

    fs::path home_, dir_;
    pc::Headless h;
};

TEST_F(View, KeysTypedWhileLoadingAreDiscarded)
{
    write("ART05.ANS", labelled_picture(40));
    for (pc::Keystroke k : {pc::ascii_key('x'), pc::keys::Down, pc::keys::Enter})
        pc::push_key(k);
    h.press_at(3, pc::keys::Space);
    VIEW(5);
    EXPECT_EQ(top_lines(h), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(services::kbhit(), 0);
}

struct EndingKey {
    const char* name;
    pc::Keystroke key;
    int left;  // what getch gives the menu next; -1: nothing is waiting
};

void PrintTo(const EndingKey& c, std::ostream* os) { *os << c.name; }

class EndingTheDisplay : public View, public ::testing::WithParamInterface<EndingKey> {};

TEST_P(EndingTheDisplay, LeavesTheRestOfTheKey)
{
    const EndingKey& c = GetParam();
    write("ART12.ANS", labelled_picture(60));
    h.press_at(2, c.key);
    VIEW(12);
    EXPECT_EQ(h.frame_count(), 3u);
    if (c.left < 0) {
        EXPECT_EQ(services::kbhit(), 0);
    } else {
        ASSERT_NE(services::kbhit(), 0);
        EXPECT_EQ(services::getch(), c.left);
        EXPECT_EQ(services::kbhit(), 0);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, EndingTheDisplay, ::testing::Values(
    EndingKey{"Enter", pc::keys::Enter, -1},
    EndingKey{"Esc", pc::keys::Esc, -1},
    EndingKey{"Letter", pc::ascii_key('q'), -1},
    EndingKey{"Up", pc::keys::Up, 72},
    EndingKey{"PageUp", pc::keys::PgUp, 73},
    EndingKey{"F1", pc::keys::f(1), 59}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The list window's middle row, the selected entry's name.
std::string selected_row(const pc::Frame& f) { return pc::row_text(f, 16).substr(7, 12); }

struct MenuAfter {
    const char* name;
    pc::Keystroke key;
    int selected;
};

void PrintTo(const MenuAfter& c, std::ostream* os) { *os << c.name; }

class MenuAfterTheDisplay : public View, public ::testing::WithParamInterface<MenuAfter> {};

// Through the program's own menu: ten times Down, Enter on entry 10, three
// frames of its picture, then the key; the menu is painted again and acts on
// what the display left of the key; Esc then ends the program.
TEST_P(MenuAfterTheDisplay, ActsOnWhatIsLeft)
{
    const MenuAfter& c = GetParam();
    write("ART10.ANS", labelled_picture(60));
    for (int n = 0; n < 10; ++n)
        h.press(pc::keys::Down);
    h.press(pc::keys::Enter);
    // Frames 0 to 10 are the menu waiting for those keys; 11 to 13 the picture.
    h.press_at(13, c.key);
    h.press_at(14, pc::keys::Esc);
    PAKSHOW::main();

    ASSERT_EQ(h.frame_count(), 15u);
    EXPECT_EQ(selected_row(h.frame(10)), std::string(FLIST[10], 12));
    EXPECT_EQ(top_line(h.frame(11)), 0);
    EXPECT_EQ(top_line(h.frame(13)), 2);
    const pc::Frame& menu = h.frame(14);
    EXPECT_EQ(selected_row(menu), std::string(FLIST[c.selected], 12));
    // The whole image again, not only the list window.
    EXPECT_TRUE(pc::cell_at(menu, 0, 0) == (pc::Cell{MENU[0], MENU[1]}));
    EXPECT_TRUE(pc::cell_at(menu, 79, 24) == (pc::Cell{MENU[3998], MENU[3999]}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, MenuAfterTheDisplay, ::testing::Values(
    MenuAfter{"Enter", pc::keys::Enter, 10},
    MenuAfter{"Esc", pc::keys::Esc, 10},
    MenuAfter{"Up", pc::keys::Up, 9},
    MenuAfter{"PageUp", pc::keys::PgUp, 1},
    MenuAfter{"Down", pc::keys::Down, 11}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(View, EmptyFileShowsBlankCellsInAttribute7)
{
    write("ART00.ANS", "");
    h.press_at(1, pc::keys::Enter);
    VIEW(0);
    ASSERT_EQ(h.frame_count(), 2u);
    for (const pc::Cell& c : h.frame(1))
        ASSERT_TRUE(c == (pc::Cell{0, 7}));
}

// A file that is not there: the screen is blacked out and VIEW returns at
// once, showing nothing and taking no key.
TEST_F(View, MissingFileReturnsAtOnce)
{
    write("ART00.ANS", "not this one");
    pc::push_key(pc::keys::Enter);
    VIEW(3);
    EXPECT_EQ(h.frame_count(), 0u);
    for (const pc::Cell& c : pc::visible_frame())
        ASSERT_TRUE(c == (pc::Cell{0, 0}));
    EXPECT_EQ(services::getch(), 13);
}

TEST_F(View, MissingFileThroughTheMenu)
{
    h.press({pc::keys::Down, pc::keys::Down, pc::keys::Enter, pc::keys::Esc});
    PAKSHOW::main();
    // Frame 3 is the menu waiting after the failed view: the same as before.
    ASSERT_EQ(h.frame_count(), 4u);
    EXPECT_TRUE(h.frame(3) == h.frame(2));
    EXPECT_EQ(selected_row(h.frame(3)), std::string(FLIST[2], 12));
}

// The menu never passes another index; one that would is no entry at all.
TEST_F(View, IndexOutsideTheCatalogueDoesNothing)
{
    write("ART00.ANS", "A");
    write("ART26.ANS", "A");
    for (std::int16_t num : {std::int16_t{-1}, std::int16_t{27}, std::int16_t{300}}) {
        load_bytes(labelled_picture(30));
        SETCURSPOS(0, 0);
        PCHAR('#');
        VIEW(num);
        EXPECT_EQ(pc::visible_frame()[0].ch, '#') << num;
        EXPECT_EQ(MAXY, 30) << num;
        EXPECT_EQ(h.frame_count(), 0u) << num;
    }
}

}  // namespace
