// Our viewer on the headless PC: every key against a model of which lines
// and columns each frame shows, the speeds by the frames' times, the SAUCE
// box, the status line, and what each way out returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "art/picture.h"
#include "artview/artview.h"
#include "pc/headless.h"
#include "pc/inspect.h"
#include "pc/keyboard.h"
#include "pc/pc.h"

namespace {

using artview::Next;

// Each line starts with its number ("L007"); each column past it holds the
// letter of its group of eight (A for columns 0-7, B for 8-15, ...), so a
// row's text tells both the line and the first column in view. The
// attribute varies by line, to be seen drawn as well.
art::Picture labelled(int height, int width = 80)
{
    art::Picture p;
    p.width = width;
    p.height = height;
    p.cells.resize(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        char label[8];
        std::snprintf(label, sizeof label, "L%03d", y);
        for (int x = 0; x < width; ++x) {
            art::Cell& c = p.at(x, y);
            c.ch = static_cast<art::byte>('A' + (x / 8) % 26);
            c.attr = static_cast<art::byte>(1 + y % 15);
        }
        for (int x = 0; x < 4 && x < width; ++x)
            p.at(x, y).ch = static_cast<art::byte>(label[x]);
    }
    return p;
}

// The line in a row of a frame, -1 when the row shows no line's label.
int line_in(const pc::Frame& f, int row)
{
    const std::string text = pc::row_text(f, row);
    return text[0] == 'L' ? std::atoi(text.substr(1, 3).c_str()) : -1;
}

int top_of(const pc::Headless& h, std::size_t frame) { return line_in(h.frame(frame), 0); }

std::vector<int> tops(const pc::Headless& h, std::size_t from, std::size_t to)
{
    std::vector<int> out;
    for (std::size_t n = from; n < to; ++n)
        out.push_back(top_of(h, n));
    return out;
}

// The display's scroll: down one line a frame to the lowest top, back up,
// and on.
std::vector<int> to_and_fro(int start, int step, int lowest, std::size_t frames)
{
    std::vector<int> out;
    int m = start;
    for (std::size_t n = 0; n < frames; ++n) {
        out.push_back(m);
        m += step;
        if (m >= lowest)
            step = -1;
        if (m <= 0)
            step = 1;
    }
    return out;
}

Next run(pc::Headless&, const art::Picture& p, artview::Settings& s,
         std::string_view name = "T.ANS")
{
    return artview::show(p, name, s);
}

TEST(Artview, ScrollsAsTheDisplayDoesOneLineAFrame)
{
    pc::Headless h;
    const art::Picture p = labelled(40);
    h.press_at(40, pc::keys::Esc);
    artview::Settings s;
    EXPECT_EQ(run(h, p, s), Next::end);
    // 40 lines in 25 rows: tops 0 to 15 and back.
    EXPECT_EQ(tops(h, 0, 40), to_and_fro(0, 1, 15, 40));
    for (std::size_t n = 1; n < 40; ++n)
        EXPECT_EQ(h.frame_ms(n) - h.frame_ms(n - 1), 25u) << n;
    // Every row of a frame is the next line, cell for cell.
    const pc::Frame& f = h.frame(7);
    // (Row 24 holds the status line for the first two seconds.)
    for (int row = 0; row < 24; ++row) {
        EXPECT_EQ(line_in(f, row), 7 + row);
        EXPECT_EQ(pc::cell_at(f, 10, row).attr, 1 + (7 + row) % 15) << row;
    }
}

TEST(Artview, TallerThanTheProgramsTwoHundredFiftyLinesShowsWhole)
{
    pc::Headless h;
    const art::Picture p = labelled(400);
    h.press_at(2, pc::keys::End);
    h.press_at(3, pc::keys::Esc);
    artview::Settings s;
    run(h, p, s);
    EXPECT_EQ(line_in(h.frame(3), 23), 398);
}

// Each key at a frame, and the top line the model says the next frame shows.
TEST(Artview, EveryKeyThatMovesAgainstTheModel)
{
    struct Step {
        pc::Keystroke key;
        int top;  // in the frame after the key
    };
    // 100 lines: the lowest top is 75. Frame 10 shows top 10, and the
    // scroll has gone on to 11 when the key after it is read.
    // clang-format off
    const std::vector<Step> steps = {
        {pc::keys::Space, 11},  // paused
        {pc::keys::Down, 12}, {pc::keys::Down, 13}, {pc::keys::Up, 12},
        {pc::keys::PgDn, 37}, {pc::keys::PgDn, 62}, {pc::keys::PgDn, 75}, {pc::keys::Down, 75},
        {pc::keys::PgUp, 50}, {pc::keys::Home, 0},  {pc::keys::Up, 0},    {pc::keys::End, 75},
        {pc::keys::PgUp, 50},
    };
    // clang-format on
    pc::Headless h;
    const art::Picture p = labelled(100);
    // Keys go in while the picture still scrolls, one a frame, then each
    // after the frame that showed the last one's effect.
    h.press_at(10, steps[0].key);
    std::size_t at = 10;
    std::vector<std::size_t> key_frames;
    h.on_wait = [&](std::size_t frame, std::uint64_t) {
        if (key_frames.size() < steps.size() && frame == at) {
            key_frames.push_back(frame);
            if (key_frames.size() < steps.size())
                h.press(steps[key_frames.size()].key);
            else
                h.press(pc::keys::Esc);
            at = frame + 1;
        }
    };
    artview::Settings s;
    EXPECT_EQ(run(h, p, s), Next::end);
    ASSERT_EQ(key_frames.size(), steps.size());
    EXPECT_EQ(tops(h, 0, 11), to_and_fro(0, 1, 75, 11));
    for (std::size_t n = 0; n < steps.size(); ++n)
        EXPECT_EQ(top_of(h, key_frames[n] + 1), steps[n].top) << "step " << n;
}

TEST(Artview, SpaceResumesWhereItPaused)
{
    pc::Headless h;
    const art::Picture p = labelled(40);
    h.press_at(5, pc::keys::Space);
    // Paused, frames come until the status line's two seconds are over;
    // then the viewer waits for a key.
    std::size_t resumed = 0;
    h.on_wait = [&](std::size_t frame, std::uint64_t ms) {
        if (resumed == 0 && ms >= 2000) {
            resumed = frame;
            h.press(pc::keys::Space);
        } else if (resumed != 0 && frame == resumed + 3) {
            h.press(pc::keys::Esc);
        }
    };
    artview::Settings s;
    run(h, p, s);
    ASSERT_GT(resumed, 70u);
    for (std::size_t n = 6; n <= resumed + 1; ++n)
        EXPECT_EQ(top_of(h, n), 6) << n;
    EXPECT_EQ(top_of(h, resumed + 2), 7);
    EXPECT_EQ(top_of(h, resumed + 3), 8);
}

TEST(Artview, ScrollingTurnsWhereAHandMoveLeftIt)
{
    pc::Headless h;
    const art::Picture p = labelled(40);
    // End pauses at the bottom; Space then goes back up from there.
    h.press_at(3, pc::keys::End);
    h.press_at(4, pc::keys::Space);
    h.press_at(8, pc::keys::Esc);
    artview::Settings s;
    run(h, p, s);
    EXPECT_EQ(tops(h, 4, 9), (std::vector<int>{15, 15, 14, 13, 12}));
}

TEST(Artview, PlusAndMinusChangeTheFrameTimeAndSayIt)
{
    pc::Headless h;
    const art::Picture p = labelled(200);
    h.press_at(3, pc::ascii_key('-'));
    h.press_at(6, pc::ascii_key('-'));
    h.press_at(9, pc::ascii_key('+'));
    h.press_at(12, pc::ascii_key('+'));
    h.press_at(13, pc::ascii_key('+'));
    h.press_at(16, pc::keys::Esc);
    artview::Settings s;
    run(h, p, s);
    // A key comes in during a frame's wait: the wait after it is the new time.
    const std::vector<unsigned> want = {25, 25, 25, 25, 35, 35, 35, 50,
                                        50, 50, 35, 35, 35, 25, 20, 20};
    for (std::size_t n = 0; n < want.size(); ++n)
        EXPECT_EQ(h.frame_ms(n + 1) - h.frame_ms(n), want[n]) << n;
    EXPECT_EQ(pc::row_text(h.frame(4), 24).substr(0, 14), " frame 35 ms  ");
    EXPECT_EQ(pc::cell_at(h.frame(4), 1, 24).attr, 0x70);
    EXPECT_EQ(pc::row_text(h.frame(14), 24).substr(0, 14), " frame 20 ms  ");
    // The speed is the run's, for the next picture too.
    EXPECT_EQ(s.frame_ms, 20u);
}

TEST(Artview, FrameTimeStopsAtItsEnds)
{
    unsigned ms = 25;
    for (int n = 0; n < 20; ++n)
        ms = artview::faster(ms);
    EXPECT_EQ(ms, artview::fastest_frame_ms);
    for (int n = 0; n < 20; ++n)
        ms = artview::slower(ms);
    EXPECT_EQ(ms, artview::slowest_frame_ms);
}

TEST(Artview, WaysOutAndOnward)
{
    struct Case {
        pc::Keystroke key;
        Next next;
    };
    const Case cases[] = {
        {pc::keys::Esc, Next::end},           {pc::ascii_key('q'), Next::end},
        {pc::keys::Enter, Next::next},        {pc::ascii_key('n'), Next::next},
        {pc::keys::Right, Next::next},  // a picture no wider than the screen is at its edge
        {pc::ascii_key('p'), Next::previous}, {pc::keys::Backspace, Next::previous},
    };
    for (const Case& c : cases) {
        pc::Headless h;
        h.press_at(2, c.key);
        artview::Settings s;
        EXPECT_EQ(run(h, labelled(40), s), c.next) << int(c.key.ch) << " " << int(c.key.scan);
    }
}

TEST(Artview, WidePicturesPanByEightAndGoOnAtTheEdge)
{
    pc::Headless h;
    // 100 columns: the left edge goes 0, 8, 16, 20.
    const art::Picture p = labelled(10, 100);
    for (pc::Keystroke k : {pc::keys::Right, pc::keys::Right, pc::keys::Right, pc::keys::Left,
                            pc::keys::Right, pc::keys::Right})
        h.press(k);
    artview::Settings s;
    EXPECT_EQ(run(h, p, s), Next::next);
    // The first frame, then one a key: the letter in column 4 is that of
    // its column group in the picture.
    std::vector<char> firsts;
    std::vector<std::size_t> changes;
    for (std::size_t n = 0; n < h.frame_count(); ++n) {
        const char c = pc::row_text(h.frame(n), 0)[4];
        if (firsts.empty() || firsts.back() != c)
            firsts.push_back(c);
    }
    // Columns 4, 12, 20, 24, 20... of the picture: A, B, C, D, C, D.
    EXPECT_EQ(std::string(firsts.begin(), firsts.end()), "ABCDCD");
    // Beyond the picture's right edge nothing is drawn: 100 - 20 = 80 fits.
    EXPECT_EQ(pc::row_text(h.last_frame(), 0)[79], 'M');
}

TEST(Artview, OneScreenPictureAt80x24ShowsItsLastRowOnDown)
{
    pc::Headless h;
    h.rows_shown = 24;
    const art::Picture p = labelled(25);
    h.press_at(1, pc::keys::Down);
    h.press_at(3, pc::keys::Down);
    // Once the status line has gone, the viewer waits for a key.
    h.on_wait = [&](std::size_t, std::uint64_t ms) {
        if (ms > 2000)
            h.press(pc::keys::Esc);
    };
    artview::Settings s;
    run(h, p, s);
    // It never moved by itself (no taller than the PC's screen); Down moved
    // it one line, as far as it goes, the status line on row 23.
    EXPECT_EQ(top_of(h, 1), 0);
    EXPECT_EQ(top_of(h, 2), 1);
    EXPECT_EQ(line_in(h.frame(2), 22), 23);
    EXPECT_EQ(top_of(h, 4), 1);
    const std::string status = pc::row_text(h.frame(2), 23);
    EXPECT_NE(status.find("lines 2-25/25"), std::string::npos) << status;
    EXPECT_EQ(line_in(h.last_frame(), 23), 24);
}

TEST(Artview, ScrollsToTheLastLineTheTerminalShows)
{
    pc::Headless h;
    h.rows_shown = 24;
    const art::Picture p = labelled(30);
    h.press_at(12, pc::keys::Esc);
    artview::Settings s;
    run(h, p, s);
    EXPECT_EQ(tops(h, 0, 12), to_and_fro(0, 1, 6, 12));
}

TEST(Artview, StatusLineForTwoSecondsAndOnQuestionMark)
{
    pc::Headless h;
    art::Picture p = labelled(100);
    p.sauce.status = sauce::Status::ok;
    p.sauce.record.title = std::string("Tall") + std::string(31, '\0');
    h.press_at(100, pc::ascii_key('?'));
    h.press_at(200, pc::keys::Esc);
    artview::Settings s;
    run(h, p, s, "TALL.ANS");
    const std::string first = pc::row_text(h.frame(0), 24);
    EXPECT_EQ(first.substr(0, 34), " TALL.ANS | Tall | lines 1-25/100 ");
    EXPECT_NE(first.find("q:quit"), std::string::npos);
    EXPECT_EQ(pc::cell_at(h.frame(0), 0, 24).attr, 0x70);
    // 2000 ms is 80 frames of 25 ms.
    EXPECT_EQ(pc::row_text(h.frame(79), 24).substr(0, 9), " TALL.ANS");
    EXPECT_EQ(line_in(h.frame(81), 24), top_of(h, 81) + 24);
    EXPECT_EQ(pc::row_text(h.frame(101), 24).substr(0, 9), " TALL.ANS");
    const std::string later = pc::row_text(h.frame(101), 24);
    const int top = top_of(h, 101);
    EXPECT_NE(later.find(" | lines " + std::to_string(top + 1) + "-" + std::to_string(top + 25) +
                         "/100 | "),
              std::string::npos)
        << later;
}

TEST(Artview, StatusLineKeepsItsPartsInEightyColumns)
{
    art::Picture p = labelled(300, 160);
    p.sauce.status = sauce::Status::ok;
    p.sauce.record.title = std::string(35, 'T');
    const std::string s =
        artview::status_text(p, std::string(60, 'N') + ".ANS\x1b[2J", 100, 16, 25);
    EXPECT_EQ(s.size(), 80u);
    EXPECT_EQ(s.find('\x1b'), std::string::npos);
    EXPECT_NE(s.find(" | TT"), std::string::npos) << s;
    EXPECT_NE(s.find("lines 101-125/300 cols 17-96/160"), std::string::npos) << s;
    // The keys as short as they go, to leave the name some room.
    EXPECT_NE(s.find(" | Spc +- i n p q ?"), std::string::npos) << s;
    EXPECT_EQ(s.substr(0, 13), " NNNNNNNNNNNN") << s;
}

TEST(Artview, SauceBoxOverThePictureUntilAKey)
{
    pc::Headless h;
    art::Picture p = labelled(100);
    sauce::Record& r = p.sauce.record;
    p.sauce.status = sauce::Status::ok;
    r.title = "Big Piece";
    r.author = "Someone";
    r.group = "Crew";
    r.date = "19960412";
    r.data_type = 1;
    r.file_type = 1;
    r.tinfo[0] = 80;
    r.tinfo[1] = 100;
    r.flags = 0x01 | 0x04;
    r.font = "IBM VGA";
    r.comments = {"first comment", "second"};
    h.press_at(3, pc::ascii_key('i'));
    h.press_at(4, pc::keys::Down);  // only takes the box away
    h.press_at(6, pc::keys::Esc);
    artview::Settings s;
    run(h, p, s, "BIG.ANS");
    const pc::Frame& box = h.frame(4);
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row)
        rows.push_back(pc::row_text(box, row));
    // The lines as pakcat --info writes them, in the box's margin.
    const std::vector<std::string> want = {
        "",
        " BIG.ANS:",
        "   title:          Big Piece",
        "   author:         Someone",
        "   group:          Crew",
        "   date:           1996-04-12",
        "   width:          80",
        "   iCE colours:    yes",
        "   letter spacing: 9 pixels",
        "   aspect ratio:   legacy",
        "   font:           IBM VGA",
        "   comments:",
        "     first comment",
        "     second",
        "",
        "   any key goes back to the picture",
        "",
    };
    for (std::size_t n = 0; n < want.size(); ++n) {
        std::string line = rows[n];
        line.erase(line.find_last_not_of(' ') + 1);
        EXPECT_EQ(line, want[n]) << n;
        EXPECT_EQ(pc::cell_at(box, 79, static_cast<int>(n)).attr, 0x1F);
    }
    // Below the box, the picture where it stood; the key that took the box
    // away did nothing else, and the scroll goes on.
    EXPECT_EQ(line_in(box, 20), 4 + 20);
    EXPECT_EQ(top_of(h, 5), 4);
}

TEST(Artview, IceAndPaletteWhileShownThenThePowerOnOnes)
{
    pc::Headless h;
    art::Picture p = labelled(10);
    p.ice = true;
    p.palette[1] = {1, 2, 3};
    h.press_at(1, pc::keys::Esc);
    artview::Settings s;
    run(h, p, s);
    EXPECT_FALSE(h.frame_blink(0));
    EXPECT_EQ(h.frame_palette(0)[1], (pc::Rgb{1, 2, 3}));
    EXPECT_TRUE(pc::blink_enabled());
    EXPECT_EQ(pc::palette(), pc::pc_palette);
}

TEST(Artview, KeysTypedBeforeThePictureDoNotActOnIt)
{
    pc::Headless h;
    pc::push_key(pc::keys::Esc);
    h.press_at(3, pc::ascii_key('n'));
    artview::Settings s;
    EXPECT_EQ(run(h, labelled(40), s), Next::next);
}

// ---- cells' own colours ----

art::Picture read_art(std::string_view bytes, std::string_view name)
{
    return art::read(bytes, name);
}

// The own colours a window of the picture from line top gives the screen in
// rows [from, to); every other cell has none.
pc::CellColourFrame own_colours(const art::Picture& p, int top, int from, int to)
{
    pc::CellColourFrame f{};
    for (int y = from; y < to && top + y < p.height; ++y)
        for (int x = 0; x < pc::screen_cols && x < p.width; ++x)
            if (const art::Cell& c = p.at(x, top + y); c.rgb)
                f[static_cast<std::size_t>(y * pc::screen_cols + x)] = {c.fg, c.bg, true};
    return f;
}

// What a frame's own colours must be: null where no cell has any.
void expect_own(const pc::Headless& h, std::size_t frame, const pc::CellColourFrame& want)
{
    const pc::CellColourFrame* got = h.frame_cell_colours(frame);
    const bool any =
        std::any_of(want.begin(), want.end(), [](const pc::CellColours& c) { return c.set; });
    if (!any) {
        EXPECT_EQ(got, nullptr) << "frame " << frame;
        return;
    }
    ASSERT_NE(got, nullptr) << "frame " << frame;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ((*got)[i], want[i]) << "frame " << frame << ", cell " << i;
}

std::string be32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// TundraDraw: a run in a new foreground, one in a new background, and a
// move to the screen's last row (where the status line goes) that leaves
// the cells it skips with none, then cells in both.
const std::string tundra = std::string("\x18TUNDRA24", 9) + std::string("\x02", 1) + "A" +
                           std::string("\x00\xFF\x80\x01", 4) + "bc" + std::string("\x04", 1) +
                           "D" + std::string("\x00\x00\x00\xFF", 4) + std::string("\x01", 1) +
                           be32(24) + be32(70) + std::string("\x06", 1) + "E" +
                           std::string("\x00\x01\x02\x03", 4) + std::string("\x00\x04\x05\x06", 4) +
                           "fg";
// PabloDraw's sequences in ANSI among cells in the PC's colours alone.
const std::string pablo =
    "plain \x1b[1;255;128;0tfore\x1b[0;0;0;255tboth\x1b[0m plain\r\n"
    "\x1b[0;10;20;30tback only\x1b[31m still back\x1b[0m\r\n\r\n\x1b[1;1;2;3t\x1b[44mlast";

TEST(ArtviewOwnColours, FramesCarryTheFilesAndOverlaysClearThem)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        bool has_own;
    };
    const Case cases[] = {
        {"TundraDraw", tundra, "ART.TND", true},
        {"PabloDraw's sequences", pablo, "ART.ANS", true},
        {"ANSI in the sixteen alone", "\x1b[1;33;44mno own colours\x1b[0m\r\nhere", "ART.ANS",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const art::Picture p = art::read(c.bytes, c.name);
        ASSERT_EQ(std::any_of(p.cells.begin(), p.cells.end(),
                              [](const art::Cell& cell) { return cell.rgb; }),
                  c.has_own);
        pc::Headless h;
        h.press_at(3, pc::ascii_key('i'));
        h.press_at(4, pc::keys::Down);  // only takes the box away
        h.press_at(6, pc::keys::Esc);
        artview::Settings s;
        run(h, p, s, c.name);
        // The status line over the last row; the SAUCE box, over the top
        // six (its four lines and a blank row above and below), in its place.
        expect_own(h, 0, own_colours(p, 0, 0, 24));
        ASSERT_EQ(pc::row_text(h.frame(4), 1).substr(0, 9),
                  " ART." + std::string(c.name + 4, 3) + ":");
        expect_own(h, 4, own_colours(p, 0, 6, 25));
        expect_own(h, 5, own_colours(p, 0, 0, 24));
        // What is shown after the viewer has none left.
        pc::show();
        expect_own(h, h.frame_count() - 1, {});
    }
}

TEST(ArtviewOwnColours, ArrivingFramesCarryWhatHasArrived)
{
    pc::Headless h;
    // 2400 baud: a few bytes a frame.
    artview::arrive(tundra, "ART.TND", read_art, 2400);
    ASSERT_GT(h.frame_count(), 5u);
    bool seen = false;
    for (std::size_t n = 0; n < h.frame_count(); ++n) {
        const std::uint64_t count = artview::arrived(h.frame_ms(n), 2400);
        const art::Picture so_far = art::read(tundra.substr(0, count), "ART.TND");
        expect_own(h, n, own_colours(so_far, std::max(0, so_far.height - 25), 0, 25));
        seen = seen || h.frame_cell_colours(n) != nullptr;
    }
    EXPECT_TRUE(seen);
}

}  // namespace

namespace {

// A stand-in for a format's reader that shows plainly how much arrived:
// each byte a cell, 80 to a line.
art::Picture bytes_as_cells(std::string_view bytes, std::string_view)
{
    art::Picture p;
    p.height = static_cast<int>((bytes.size() + 79) / 80);
    p.cells.resize(static_cast<std::size_t>(p.height) * 80);
    for (std::size_t n = 0; n < bytes.size(); ++n)
        p.cells[n].ch = static_cast<art::byte>(bytes[n]);
    return p;
}

// The cells drawn so far: those that are not blank.
std::size_t drawn(const pc::Frame& f)
{
    std::size_t n = 0;
    for (const pc::Cell& c : f)
        n += c.ch == 'x' ? 1 : 0;
    return n;
}

TEST(Arrival, BytesComeAtTenBitsEach)
{
    pc::Headless h;
    const std::string bytes(1600, 'x');
    artview::arrive(bytes, "F.ANS", bytes_as_cells, 9600);
    ASSERT_GT(h.frame_count(), 10u);
    for (std::size_t n = 0; n < h.frame_count(); ++n) {
        const std::uint64_t ms = h.frame_ms(n);
        // As many as have arrived when the frame was drawn, within a byte.
        const std::uint64_t want = ms * 9600 / 10000;
        EXPECT_LE(drawn(h.frame(n)), want + 1) << ms;
        EXPECT_GE(drawn(h.frame(n)) + 1, want) << ms;
    }
    // 1600 bytes at 960 a second: done at 1667 ms.
    EXPECT_GE(h.clock_ms(), 1666u);
    EXPECT_LE(h.clock_ms(), 1667u + 25u);
    EXPECT_EQ(artview::arrival_ms(1600, 9600), 1666u);
}

TEST(Arrival, AnyKeyShowsTheRestAtOnce)
{
    pc::Headless h;
    const std::string bytes(4000, 'x');
    h.press_at(4, pc::ascii_key('z'));
    artview::arrive(bytes, "F.ANS", bytes_as_cells, 2400);
    EXPECT_EQ(h.frame_count(), 5u);
    EXPECT_FALSE(pc::key_waiting());
}

TEST(Arrival, TheLastLinesInViewAsATerminalScrolls)
{
    pc::Headless h;
    // 40 lines of 80: the frames keep the newest line in the bottom row.
    std::string bytes;
    // Appended piece by piece: "L" + a string draws a false -Wrestrict from
    // g++ 12 at -O3.
    for (int line = 0; line < 40; ++line) {
        bytes += 'L';
        bytes.append(2 - (line >= 10 ? 1 : 0), '0');
        bytes += std::to_string(line);
        bytes.append(76, 'x');
    }
    bool seen_scrolled = false;
    h.on_wait = [&](std::size_t frame, std::uint64_t) {
        const pc::Frame& f = h.frame(frame);
        const int top = line_in(f, 0);
        int last = -1;
        for (int row = 0; row < 25; ++row)
            if (line_in(f, row) >= 0)
                last = row;
        if (top > 0) {
            seen_scrolled = true;
            EXPECT_EQ(last, 24);
        }
    };
    artview::arrive(bytes, "F.ANS", bytes_as_cells, 115200);
    EXPECT_TRUE(seen_scrolled);
}

TEST(Arrival, BaudValues)
{
    struct Case {
        const char* text;
        bool ok;
        unsigned baud;
    };
    const Case cases[] = {
        {"0", true, 0},           {"300", true, 300},        {"9600", true, 9600},
        {"115200", true, 115200}, {"299", false, 0},         {"115201", false, 0},
        {"", false, 0},           {"96OO", false, 0},        {"-300", false, 0},
        {"+300", false, 0},       {"99999999999", false, 0},
    };
    for (const Case& c : cases) {
        unsigned baud = 77;
        EXPECT_EQ(artview::parse_baud(c.text, baud), c.ok) << c.text;
        EXPECT_EQ(baud, c.ok ? c.baud : 77u) << c.text;
    }
}

}  // namespace
