// The catalogue menu on the headless PC: keys in, frames out, run through the
// program's real entry point over the test pack (tests/fixtures/pack).
//
// Frame n is what the screen showed while the menu waited for its (n+1)th
// keystroke, so frame n is the menu after n keystrokes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pc/headless.h"
#include "pc/inspect.h"
#include "pc/keyboard.h"
#include "services/services.h"
#include "text/TEXT.h"
#include "viewer/PAKSHOW.h"
#include "viewer/menu_keys.h"

namespace {

namespace fs = std::filesystem;
using pc::Frame;
using pc::Keystroke;
namespace keys = pc::keys;

constexpr byte dark_grey = 0x08;
constexpr byte bright_white = 0x0F;
const std::string blanks(12, ' ');

// The cells the menu writes over: the list window, the author, the description.
bool in_field(int x, int y)
{
    return (y >= 12 && y <= 20 && x >= 7 && x <= 18) || (y == 14 && x >= 46 && x <= 57) ||
           (y == 15 && x >= 46 && x <= 69);
}

std::string text_at(const Frame& f, int x, int y, int len)
{
    return pc::row_text(f, y).substr(static_cast<std::size_t>(x), static_cast<std::size_t>(len));
}

std::string row(const char* r, int width)
{
    return std::string(r, static_cast<std::size_t>(width));
}

// Every cell outside the fields is the pack's menu image, attribute and all.
::testing::AssertionResult image_elsewhere(const Frame& f)
{
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) {
            if (in_field(x, y))
                continue;
            const auto& c = pc::cell_at(f, x, y);
            const int i = (y * 80 + x) * 2;
            if (c.ch != MENU[i] || c.attr != MENU[i + 1])
                return ::testing::AssertionFailure()
                       << "cell " << x << "," << y << " is not the menu image";
        }
    return ::testing::AssertionSuccess();
}

// The window and the info fields around entry num, worked out from the
// window's geometry: row 16 holds the selection, row 16+k entry num+k.
::testing::AssertionResult window_shows(const Frame& f, int num)
{
    for (int y = 12; y <= 20; ++y) {
        const int entry = num + (y - 16);
        const std::string want = entry >= 0 && entry < ENTRIES ? row(FLIST[entry], 12) : blanks;
        const byte attr = y == 16 ? bright_white : dark_grey;
        if (text_at(f, 7, y, 12) != want)
            return ::testing::AssertionFailure()
                   << "row " << y << " shows '" << text_at(f, 7, y, 12) << "', not '" << want
                   << "'";
        for (int x = 7; x <= 18; ++x)
            if (pc::cell_at(f, x, y).attr != attr)
                return ::testing::AssertionFailure() << "row " << y << " is not in " << int(attr);
    }
    if (text_at(f, 46, 14, 12) != row(ALIST[num], 12) ||
        text_at(f, 46, 15, 24) != row(DLIST[num], 24))
        return ::testing::AssertionFailure() << "the info fields are not entry " << num << "'s";
    for (int x = 46; x <= 69; ++x)
        if ((x <= 57 && pc::cell_at(f, x, 14).attr != bright_white) ||
            pc::cell_at(f, x, 15).attr != bright_white)
            return ::testing::AssertionFailure() << "the info fields are not bright white";
    return image_elsewhere(f);
}

// Overwrites every field cell in video memory: a frame that still shows the
// mark was not redrawn.
constexpr byte mark_ch = 'X', mark_attr = 0x4E;
void mark_fields()
{
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x)
            if (in_field(x, y)) {
                pc::video(static_cast<std::uint16_t>((y * 80 + x) * 2)) = mark_ch;
                pc::video(static_cast<std::uint16_t>((y * 80 + x) * 2 + 1)) = mark_attr;
            }
}

bool fields_marked(const Frame& f)
{
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x)
            if (in_field(x, y) && !(pc::cell_at(f, x, y) == pc::Cell{mark_ch, mark_attr}))
                return false;
    return true;
}

// A folder with nothing in it, as the current directory, for the length of
// a test: Enter finds no art there.
class InFolder {
public:
    InFolder()
    {
        char name[] = "/tmp/pakshow-menu-XXXXXX";
        if (::mkdtemp(name) == nullptr)
            std::abort();
        path_ = name;
        old_ = fs::current_path();
        fs::current_path(path_);
    }
    ~InFolder()
    {
        fs::current_path(old_);
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_, old_;
};

struct Menu {
    pc::Headless h;
    InFolder folder;
    // Runs the program on these keys, which must end with Esc.
    void run(const std::vector<Keystroke>& ks)
    {
        for (const auto& k : ks)
            h.press(k);
        PAKSHOW::main();
    }
};

// ---- the first screen, the image, the end --------------------------------

TEST(Menu, FirstScreen)
{
    Menu m;
    byte start = 1, end = 0;
    m.h.on_wait = [&](std::size_t frame, std::uint64_t) {
        if (frame == 0)
            start = pc::cursor_start(), end = pc::cursor_end();
    };
    m.run({keys::Esc});
    ASSERT_GE(m.h.frame_count(), 1u);
    const Frame& f = m.h.frame(0);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 255);

    // The test pack's rows as its catalogue wrote them.
    for (int y = 12; y <= 15; ++y)
        EXPECT_EQ(text_at(f, 7, y, 12), blanks) << "row " << y;
    EXPECT_EQ(text_at(f, 7, 16, 12), "ART00   .ANS");
    EXPECT_EQ(text_at(f, 7, 17, 12), "ART01   .ANS");
    EXPECT_EQ(text_at(f, 7, 20, 12), "ART04   .ANS");
    EXPECT_EQ(text_at(f, 46, 14, 12), "  Centred   ");
    EXPECT_EQ(text_at(f, 46, 15, 24), "Exactly twenty-four char");
    EXPECT_EQ(pc::cell_at(f, 7, 16).attr, bright_white);
    EXPECT_EQ(pc::cell_at(f, 7, 12).attr, dark_grey);
    EXPECT_EQ(pc::cell_at(f, 18, 20).attr, dark_grey);
    EXPECT_TRUE(window_shows(f, 0));
}

TEST(Menu, ImagePaintedCellByCell)
{
    pc::Headless h;
    // Something else on the screen first: every cell must be painted over.
    for (std::size_t i = 0; i < 4000; ++i)
        pc::video(static_cast<std::uint16_t>(i)) = 0xEE;
    SETTXTCOLOR(0x11);
    MENUANSI();
    const Frame f = pc::visible_frame();
    for (int n = 0; n < pc::screen_cells; ++n)
        ASSERT_TRUE((f[static_cast<std::size_t>(n)] == pc::Cell{MENU[2 * n], MENU[2 * n + 1]}))
            << "cell " << n;
    // It leaves the attribute of the last cell and the cursor past it.
    EXPECT_EQ(TxtColor, MENU[3999]);
    EXPECT_EQ(CursOfs, 4000);
}

TEST(Menu, EscEndsAtOnceInMode3)
{
    Menu m;
    m.run({keys::Down, keys::Esc, keys::Down, keys::Down});
    EXPECT_EQ(m.h.pending(), 2u);  // nothing read after Esc
    EXPECT_EQ(pc::video_mode(), 3);
    const Frame f = pc::visible_frame();
    for (const auto& c : f)
        ASSERT_TRUE((c == pc::Cell{' ', 0x07}));
}

// ---- moving the selection -------------------------------------------------

struct Step {
    Keystroke key;
    int selected;  // after the key; -1: the key draws nothing
};

struct Walk {
    const char* what;
    std::vector<Step> steps;
};

constexpr int none = -1;
Keystroke typed(char c) { return pc::ascii_key(c); }

// Down through every entry to the last, one step past it, and back up.
std::vector<Step> every_entry()
{
    std::vector<Step> steps;
    for (int n = 1; n <= 27; ++n)
        steps.push_back({keys::Down, n > 26 ? 26 : n});
    for (int n = 25; n >= -1; --n)
        steps.push_back({keys::Up, n < 0 ? 0 : n});
    return steps;
}

// clang-format off
const Walk walks[] = {
    {"every entry down and up", every_entry()},
    {"down to entry 3 and back up", {{keys::Down, 1}, {keys::Down, 2}, {keys::Down, 3},
                                     {keys::Up, 2}, {keys::Up, 1}, {keys::Up, 0}}},
    {"clamped at the top, redrawn", {{keys::Up, 0}, {keys::Home, 0}, {keys::PgUp, 0}}},
    {"end, clamped at the bottom", {{keys::End, 26}, {keys::Down, 26}, {keys::End, 26},
                                    {keys::PgDn, 26}, {keys::Up, 25}, {keys::Up, 24},
                                    {keys::Up, 23}, {keys::Home, 0}}},
    {"page down from 0 and 20", {{keys::PgDn, 9}, {keys::PgDn, 18}, {keys::Down, 19},
                                 {keys::Down, 20}, {keys::PgDn, 26}}},
    {"page up from 26 and 5", {{keys::End, 26}, {keys::PgUp, 17}, {keys::PgUp, 8},
                               {keys::Up, 7}, {keys::Up, 6}, {keys::Up, 5}, {keys::PgUp, 0}}},
    {"typed G H I O P Q act by their codes",
     {{typed('O'), 26}, {typed('H'), 25}, {typed('I'), 16}, {typed('G'), 0},
      {typed('P'), 1}, {typed('Q'), 10}}},
    {"lower case, digits, blanks draw nothing",
     {{keys::Down, 1}, {typed('g'), none}, {typed('h'), none}, {typed('i'), none},
      {typed('o'), none}, {typed('p'), none}, {typed('q'), none}, {typed('0'), none},
      {typed('7'), none}, {typed('8'), none}, {keys::Space, none}, {keys::Tab, none},
      {keys::Backspace, none}, {typed('a'), none}, {typed('M'), none}, {keys::Down, 2}}},
    {"other keys draw nothing",
     {{keys::Left, none}, {keys::Right, none}, {keys::Ins, none}, {keys::Del, none},
      {keys::f(1), none}, {keys::f(10), none}, {keys::f(11), none}, {keys::f(12), none},
      {pc::alt_key('h'), none}, {pc::ctrl_key('h'), none}, {Keystroke{0, 0}, none},
      {Keystroke{0x80, 0}, none}, {Keystroke{0xC8, 0}, none}, {Keystroke{0xFF, 0}, none},
      {keys::Down, 1}}},
};
// clang-format on

void PrintTo(const Walk& w, std::ostream* os) { *os << w.what; }

class MenuWalk : public ::testing::TestWithParam<Walk> {};

TEST_P(MenuWalk, SelectionAndRedraws)
{
    const auto& w = GetParam();
    Menu m;
    // Between keys the fields are marked, so each frame tells whether the
    // key before it drew the window again.
    m.h.on_wait = [](std::size_t, std::uint64_t) { mark_fields(); };
    std::vector<Keystroke> ks;
    for (const auto& s : w.steps)
        ks.push_back(s.key);
    ks.push_back(keys::Esc);
    m.run(ks);
    ASSERT_EQ(m.h.frame_count(), w.steps.size() + 1);
    for (std::size_t i = 0; i < w.steps.size(); ++i) {
        SCOPED_TRACE("after key " + std::to_string(i + 1));
        const Frame& f = m.h.frame(i + 1);
        if (w.steps[i].selected == none) {
            EXPECT_TRUE(fields_marked(f)) << "the key drew something";
            EXPECT_TRUE(image_elsewhere(f));
        } else {
            EXPECT_TRUE(window_shows(f, w.steps[i].selected));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Menu, MenuWalk, ::testing::ValuesIn(walks), [](const auto& info) {
    std::string n;
    for (const char* s = info.param.what; *s; ++s)
        n += std::isalnum(static_cast<unsigned char>(*s)) ? *s : '_';
    return n;
});

TEST(Menu, ShorterTextLeavesNoTrace)
{
    // Entry 0 has a full description and a centred author, entry 1 short
    // ones; entry 20 fills its description, entry 21 does not.
    Menu m;
    m.run({keys::Down, keys::End, keys::Up, keys::Up, keys::Up, keys::Up, keys::Up, keys::Up,
           keys::Down, keys::Esc});
    const Frame& one = m.h.frame(1);
    EXPECT_EQ(text_at(one, 46, 14, 12), "Lefty       ");
    EXPECT_EQ(text_at(one, 46, 15, 24), "Short                   ");
    EXPECT_EQ(text_at(m.h.frame(8), 46, 15, 24), "A description that fills");
    EXPECT_EQ(text_at(m.h.frame(9), 46, 14, 12), "Author 21   ");
    EXPECT_EQ(text_at(m.h.frame(9), 46, 15, 24), "Description 21          ");
    EXPECT_TRUE(window_shows(m.h.frame(9), 21));
}

TEST(Menu, TheEndsOfTheList)
{
    Menu m;
    m.run({keys::End, keys::Esc});
    const Frame& f = m.h.frame(1);
    EXPECT_EQ(text_at(f, 7, 12, 12), "ART22   .ANS");
    EXPECT_EQ(text_at(f, 7, 15, 12), "ART25   .ANS");
    EXPECT_EQ(text_at(f, 7, 16, 12), "ART26   .ANS");
    for (int y = 17; y <= 20; ++y) {
        EXPECT_EQ(text_at(f, 7, y, 12), blanks) << "row " << y;
        EXPECT_EQ(pc::cell_at(f, 7, y).attr, dark_grey) << "row " << y;
    }
}

TEST(Menu, RedrawOutsideTheCatalogueDrawsNothing)
{
    pc::Headless h;
    mark_fields();
    for (int num : {-1, 27, 127, -128})
        REDRAW(static_cast<signed char>(num));
    EXPECT_TRUE(fields_marked(pc::visible_frame()));
}

// What the page takes from the browser in the menu is what the menu acts on:
// every keystroke a key can give, from the middle of the list, where each key
// that acts draws (a move, Enter's repaint) or ends the program.
TEST(Menu, ActsOnTheKeysItSaysItActsOn)
{
    std::vector<Keystroke> strokes;
    for (int ch = 1; ch <= 255; ++ch)
        strokes.push_back({static_cast<byte>(ch), pc::scan_code_of(static_cast<char>(ch))});
    for (int scan = 1; scan <= 255; ++scan)
        strokes.push_back({0, static_cast<byte>(scan)});
    for (const Keystroke k : strokes) {
        SCOPED_TRACE(testing::Message() << "ch " << int(k.ch) << " scan " << int(k.scan));
        Menu m;  // in an empty folder: Enter opens nothing and repaints
        m.h.on_wait = [](std::size_t frame, std::uint64_t) {
            if (frame == 5)
                mark_fields();
        };
        m.run({keys::Down, keys::Down, keys::Down, keys::Down, keys::Down, k, keys::Esc});
        const bool ended = m.h.pending() == 1;
        const bool drew = m.h.frame_count() > 6 && !fields_marked(m.h.frame(6));
        EXPECT_EQ(ended || drew, viewer::menu_acts_on(k));
    }
}

// ---- Enter ----------------------------------------------------------------

TEST(Menu, EnterOnMissingFileRepaintsTheMenu)
{
    Menu m;  // in an empty folder
    m.h.on_wait = [](std::size_t frame, std::uint64_t) {
        if (frame == 2)  // scribble over the whole screen before Enter
            for (std::size_t i = 0; i < 4000; ++i)
                pc::video(static_cast<std::uint16_t>(i)) = 0x5A;
    };
    m.run({keys::Down, keys::Down, keys::Enter, keys::Esc});
    ASSERT_EQ(m.h.frame_count(), 4u);
    EXPECT_TRUE(window_shows(m.h.frame(3), 2));
}

TEST(Menu, KeyEndingAPictureActsInTheMenu)
{
    // The display reads one byte of the key that ends it; an extended key's
    // scan code is then the menu's next key.
    const struct {
        Keystroke ender;
        int start_keys_down;
        int selected;
    } cases[] = {{keys::Down, 0, 1}, {keys::End, 2, 26}, {keys::PgUp, 5, 0}, {typed('x'), 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        Menu m;
        for (int i = 0; i < ENTRIES; ++i)
            std::ofstream(m.folder.path() / OPENNAME[i]) << "\x1b[1;33mpicture " << i << "\n";
        std::vector<Keystroke> ks(static_cast<std::size_t>(c.start_keys_down), keys::Down);
        ks.insert(ks.end(), {keys::Enter, c.ender, keys::Esc});
        m.run(ks);
        const Frame& picture = m.h.frame(static_cast<std::size_t>(c.start_keys_down) + 1);
        EXPECT_EQ(text_at(picture, 0, 0, 9), "picture " + std::to_string(c.start_keys_down));
        EXPECT_TRUE(window_shows(m.h.last_frame(), c.selected));
    }
}

}  // namespace
