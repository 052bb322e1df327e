/*
 * Drives an emulated text-mode PC through its free functions, with a scripted headless backend in
 * place of a real screen, keyboard and mouse. Video memory, display start, key buffer, palette and
 * mouse belong to one machine shared by the whole process, so a test that touches them first
 * installs a backend, usually by constructing a pc::Headless, which puts the machine back to
 * power-on. A show hands the backend a frame; a wait does so too, then moves the clock and lets
 * scripted input arrive. The order of the calls therefore decides which frame, time and key a
 * check sees.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "pc/headless.h"
#include "pc/inspect.h"
#include "pc/keyboard.h"
#include "pc/pc.h"

namespace {

using pc::Keystroke;
namespace keys = pc::keys;

// Writes one cell straight into video memory. A cell is two bytes, the character and then its
// attribute, so cell 5 lies at offsets 10 and 11. Cell 32767 is the last one, at 65534 and 65535;
// for a higher number the cast would wrap the offset back to the start.
void put_cell(std::uint16_t cell, pc::byte ch, pc::byte attr)
{
    pc::video(static_cast<std::uint16_t>(cell * 2)) = ch;
    pc::video(static_cast<std::uint16_t>(cell * 2 + 1)) = attr;
}

// ---- video ---------------------------------------------------------------

TEST(Video, DisplayStartChoosesTheVisibleCellsAndWrapsAtTheEndOfTheBuffer)
{
    pc::Headless h;
    struct Case {
        // Counted in cells, not bytes. Position i on the screen shows cell (start + i) modulo
        // 32768, as 64 KiB hold 32768 cells: 30769 + 1999 = 32768 comes out as cell 0, and a start
        // of 65535 as cell 32767.
        std::uint16_t start;
        std::uint16_t first_cell, last_cell;  // video cells shown at 0 and 1999
    };
    // clang-format off
    const Case cases[] = {
        {0,     0,     1999},
        {256,   256,   2255},
        {30768, 30768, 32767},  // the last screen that ends at the buffer's end
        {30769, 30769, 0},      // one cell further: the last cell shown is the first
        {32767, 32767, 1998},   // the last cell, then round to the first
        {65535, 32767, 1998},   // a start past the buffer addresses it modulo 64 KiB
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        put_cell(c.first_cell, 'F', 0x1E);
        put_cell(c.last_cell, 'L', 0x4F);
        pc::set_display_start(c.start);
        const pc::Frame f = pc::visible_frame();
        EXPECT_EQ(f[0], (pc::Cell{'F', 0x1E}));
        EXPECT_EQ(f[1999], (pc::Cell{'L', 0x4F}));
        // All rows share one machine, so the marks are wiped; a leftover F or L could satisfy a
        // later row by accident.
        put_cell(c.first_cell, ' ', 7);
        put_cell(c.last_cell, ' ', 7);
    }
}

TEST(Video, ModeSetBlanksMemoryAndResetsStartAndCursorUnlessBit7AsksToKeep)
{
    pc::Headless h;
    put_cell(0, 'A', 0x4E);
    put_cell(20000, 'B', 0x4E);
    pc::set_display_start(80);
    pc::set_cursor_shape(0, 255);
    // 83h is mode 3 with bit 7 set: the memory is kept, and the mode reads back as 3, without the
    // flag.
    pc::set_video_mode(0x83);
    EXPECT_EQ(pc::video(0), 'A');
    EXPECT_EQ(pc::video_mode(), 3);

    pc::set_display_start(80);
    // Set again to values unlike the defaults, so that the 0, 6 and 7 expected below can come only
    // from the second mode set.
    pc::set_cursor_shape(0, 255);
    pc::set_video_mode(3);
    EXPECT_EQ(pc::display_start(), 0);
    EXPECT_EQ(pc::cursor_start(), 6);
    EXPECT_EQ(pc::cursor_end(), 7);
    // Cells 20000 and 32767 are off the screen when the start is 0, but must be blank as well,
    // since a later display start can bring them into view.
    for (std::uint16_t cell : {0, 1999, 20000, 32767}) {
        EXPECT_EQ(pc::video(static_cast<std::uint16_t>(cell * 2)), 0x20) << cell;
        EXPECT_EQ(pc::video(static_cast<std::uint16_t>(cell * 2 + 1)), 0x07) << cell;
    }
}

TEST(Video, InstallPowersTheMachineOn)
{
    pc::Headless first;
    put_cell(5, 'x', 0x70);
    pc::set_display_start(3);
    pc::push_key(keys::Esc);
    // Only a change of the number is checked, not its value or the size of the step.
    const std::uint32_t before = pc::generation();
    // Constructed while the first is still alive: the newer one takes over, and nothing the
    // program did under the older one remains.
    pc::Headless second;
    EXPECT_NE(pc::generation(), before);
    // Offset 10 is the character byte of cell 5, where the x was put.
    EXPECT_EQ(pc::video(10), 0x20);
    EXPECT_EQ(pc::display_start(), 0);
    EXPECT_FALSE(pc::key_waiting());
}

TEST(Video, BlinkBitAndPaletteAreThePowerOnOnesAfterAModeSetOrAnInstall)
{
    std::array<pc::Rgb, 16> grey{};
    grey.fill({0x80, 0x80, 0x80});
    for (const bool by_mode_set : {true, false}) {
        pc::Headless h;
        EXPECT_TRUE(pc::blink_enabled());
        EXPECT_EQ(pc::palette(), pc::pc_palette);
        pc::set_blink(false);
        pc::set_palette(grey);
        // Becomes frame 0, taken with blink off and the grey palette; the show after the mode set
        // becomes frame 1.
        pc::show();
        if (by_mode_set) {
            pc::set_video_mode(3);
            pc::show();
            // What each frame was shown with stays with it.
            EXPECT_FALSE(h.frame_blink(0));
            EXPECT_EQ(h.frame_palette(0), grey);
            EXPECT_TRUE(h.frame_blink(1));
            EXPECT_EQ(h.frame_palette(1), pc::pc_palette);
        } else {
            // The construction is the install being tested. The object is gone again at the end of
            // this block, before the checks below run.
            pc::Headless again;
        }
        EXPECT_TRUE(pc::blink_enabled());
        EXPECT_EQ(pc::palette(), pc::pc_palette);
    }
}

TEST(Video, CellsOwnColoursFollowTheDisplayStartAndAModeSetClearsThem)
{
    pc::Headless h;
    const pc::Rgb fg{0x12, 0x34, 0x56}, bg{0xFE, 0xDC, 0xBA};
    pc::show();
    // While no cell has colours of its own there is no table at all, so users of the pointer must
    // expect null.
    EXPECT_EQ(pc::visible_cell_colours(), nullptr);

    // Colours belong to a cell of video memory, not to a place on the screen. With the start at
    // 32767 this cell is shown at position 0, and cell 100 at position 101, because 32767 + 101
    // wraps to 100.
    pc::set_cell_colours(32767, fg, bg);
    pc::set_cell_colours(100, bg, fg);
    pc::set_display_start(32767);
    pc::show();
    const pc::CellColourFrame* shown = pc::visible_cell_colours();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ((*shown)[0], (pc::CellColours{fg, bg, true}));
    EXPECT_EQ((*shown)[101], (pc::CellColours{bg, fg, true}));
    EXPECT_FALSE((*shown)[1].set);

    // Cleared one by one, the last one gone leaves frames without any.
    pc::clear_cell_colours(100);
    // Clearing the same cell twice must count once. Cell 32767 still has its colours, so a tally
    // that went down twice would reach zero too early and lose them.
    pc::clear_cell_colours(100);
    pc::show();
    ASSERT_NE(pc::visible_cell_colours(), nullptr);
    pc::clear_cell_colours(32767);
    pc::show();
    EXPECT_EQ(pc::visible_cell_colours(), nullptr);

    pc::set_cell_colours(5, fg, bg);
    // Bit 7 keeps the cells' own colours just as it keeps the memory; the plain mode set further
    // down drops them.
    pc::set_video_mode(0x83);
    pc::show();
    EXPECT_NE(pc::visible_cell_colours(), nullptr);
    pc::set_video_mode(3);
    pc::show();
    EXPECT_EQ(pc::visible_cell_colours(), nullptr);
}

// ---- keyboard ------------------------------------------------------------

TEST(Keyboard, TheBufferHoldsFifteenKeysInOrderAndDropsWhatComesWhenFull)
{
    // The BIOS buffer is 16 words with one always left free.
    constexpr int bios_keys = 15;
    pc::Headless h;
    // Fills the buffer with numbered keys from `next` on; how many it took.
    int next = 0;
    const auto fill = [&next] {
        int taken = 0;
        // The bound ends the loop after 31 keys should the buffer never report itself full. A
        // refused key does not use up its number, as next moves on only after a push that was
        // taken.
        while (taken <= 2 * bios_keys && pc::push_key({static_cast<pc::byte>(next), 1})) {
            ++next;
            ++taken;
        }
        return taken;
    };
    EXPECT_EQ(fill(), bios_keys);
    // Taking some and filling again crosses the end of the ring: exactly as
    // many fit again, and every key comes out in the order it went in.
    int expect = 0;
    // The first 15 keys and three rounds of 7 make 36 in all, enough to take both ends of a
    // 16-place ring past its end twice by the time it is drained.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(pc::read_key().ch, expect++);
        EXPECT_EQ(fill(), 7) << "round " << round;
    }
    while (pc::key_waiting())
        EXPECT_EQ(pc::read_key().ch, expect++);
    // Both stand at 36 here; a lost or doubled key would set them apart.
    EXPECT_EQ(expect, next);
}

TEST(Keyboard, WithoutBackendKeysStillQueueButAnEmptyReadThrows)
{
    // Removes whatever backend is installed. With none there is nobody to deliver a key, so a read
    // of an empty buffer could only hang, and has to throw instead.
    pc::install(nullptr);
    pc::push_key(keys::Down);
    EXPECT_TRUE(pc::key_waiting());
    EXPECT_EQ(pc::read_key(), keys::Down);
    EXPECT_THROW(pc::read_key(), std::logic_error);
    // The clock is compared with its own earlier value because its starting point is not assumed
    // to be zero.
    const std::uint64_t t = pc::now_ms();
    pc::wait_ms(25);
    EXPECT_EQ(pc::now_ms(), t + 25);
    EXPECT_EQ(pc::mouse_reset(), 0);
}

TEST(Keyboard, UsKeyboardKeystrokes)
{
    struct Case {
        // The character and the scan code of the key that makes it, so a shifted pair shares its
        // scan code: '1' and '!' both have 2. Ctrl turns a letter into its place in the alphabet,
        // Z being 26. Alt gives character 0, and Alt with a digit has scan codes of its own, 120
        // for '1'. What has no key here gives {0, 0}.
        Keystroke got, want;
    };
    // clang-format off
    const Case cases[] = {
        {pc::ascii_key('a'), {'a', 30}},  {pc::ascii_key('A'), {'A', 30}},
        {pc::ascii_key('z'), {'z', 44}},  {pc::ascii_key('m'), {'m', 50}},
        {pc::ascii_key('1'), {'1', 2}},   {pc::ascii_key('!'), {'!', 2}},
        {pc::ascii_key('0'), {'0', 11}},  {pc::ascii_key(')'), {')', 11}},
        {pc::ascii_key(' '), {' ', 57}},  {pc::ascii_key('~'), {'~', 41}},
        {pc::ascii_key('/'), {'/', 53}},  {pc::ascii_key('|'), {'|', 43}},
        {pc::ascii_key('\r'), keys::Enter}, {pc::ascii_key('\x1b'), keys::Esc},
        {pc::ascii_key('\x7f'), {0, 0}},  {pc::ascii_key('\x01'), {0, 0}},
        {pc::ctrl_key('c'), {3, 46}},     {pc::ctrl_key('Z'), {26, 44}},
        {pc::alt_key('x'), {0, 45}},      {pc::alt_key('1'), {0, 120}},
        {pc::alt_key('0'), {0, 129}},     {pc::alt_key('-'), {0, 130}},
        {pc::keys::f(1), {0, 59}},        {pc::keys::f(10), {0, 68}},
        {pc::keys::f(11), {0, 133}},      {pc::keys::f(12), {0, 134}},
        {pc::keys::f(13), {0, 0}},
    };
    // clang-format on
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].got.ch, cases[i].want.ch) << "case " << i;
        EXPECT_EQ(cases[i].got.scan, cases[i].want.scan) << "case " << i;
    }
}

// ---- waits and the headless script ---------------------------------------

TEST(Headless, EveryWaitShowsTheScreenAndMovesTheClock)
{
    pc::Headless h;
    // What a blocking read costs on the script's clock: it moves the time from 25 to 28 before the
    // last frame.
    h.key_wait_ms = 3;
    h.press({keys::Down, keys::Up});
    put_cell(0, '1', 7);
    pc::wait_ms(25);  // frame 0 at 0 ms; Down arrives
    put_cell(0, '2', 7);
    EXPECT_EQ(pc::read_key(), keys::Down);  // waiting already: no frame
    EXPECT_EQ(pc::read_key(), keys::Up);    // blocks: frame 1 at 25 ms
    put_cell(0, '3', 7);
    pc::show();  // frame 2 at 28 ms
    ASSERT_EQ(h.frame_count(), 3u);
    const char want_ch[] = {'1', '2', '3'};
    const std::uint64_t want_ms[] = {0, 25, 28};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.frame(i)[0].ch, want_ch[i]) << i;
        EXPECT_EQ(h.frame_ms(i), want_ms[i]) << i;
    }
    EXPECT_EQ(pc::now_ms(), 28u);
    // The wait_ms and the read that blocked. The read that found a key waiting and the plain show
    // are not counted.
    EXPECT_EQ(h.waits(), 2u);
}

TEST(Headless, KeysArriveOnePerWaitAndNeverAtAPoll)
{
    pc::Headless h;
    h.press({keys::Enter, keys::Esc});
    EXPECT_FALSE(pc::key_waiting());
    // A wait of no length is still a wait, and brings one key from the script.
    pc::wait_ms(0);
    EXPECT_TRUE(pc::key_waiting());
    EXPECT_EQ(pc::read_key(), keys::Enter);
    // Esc is still in the script and not yet in the buffer, so the poll finds nothing.
    EXPECT_FALSE(pc::key_waiting());
    pc::wait_ms(0);
    EXPECT_EQ(pc::read_key(), keys::Esc);
    EXPECT_EQ(h.pending(), 0u);
}

TEST(Headless, ScheduledKeysAndTheCallbackActAfterTheirFrame)
{
    pc::Headless h;
    // Frames count from 0, so this is after the fourth one, and the first loop below makes four
    // waits.
    h.press_at(3, keys::Esc);
    std::vector<std::size_t> frames;
    std::vector<std::uint64_t> clocks;
    // The callback gets the time after the wait: 25 for frame 0, although that frame was shown at
    // 0.
    h.on_wait = [&](std::size_t frame, std::uint64_t ms) {
        frames.push_back(frame);
        clocks.push_back(ms);
        // Nothing is left in the script by now; this push is what ends the second loop.
        if (frame == 5)
            pc::push_key(keys::Down);
    };
    int frames_before_esc = 0;
    while (!pc::key_waiting()) {
        pc::wait_ms(25);
        ++frames_before_esc;
    }
    EXPECT_EQ(frames_before_esc, 4);
    EXPECT_EQ(pc::read_key(), keys::Esc);
    while (!pc::key_waiting())
        pc::wait_ms(25);
    EXPECT_EQ(pc::read_key(), keys::Down);
    EXPECT_EQ(frames, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(clocks, (std::vector<std::uint64_t>{25, 50, 75, 100, 125, 150}));
}

TEST(Headless, MouseMovesArriveWithTheKeyScriptedAfterThem)
{
    pc::Headless h;
    h.has_mouse = true;
    pc::mouse_reset();
    h.move_mouse(16, 8);
    h.move_mouse(80, 40, 1);
    h.press(keys::Enter);
    h.move_mouse(0, 0);
    // Blocks once, and that one wait brings both moves and Enter, so the state is that of the
    // second move. The move scripted after Enter stays back until the next wait.
    pc::read_key();
    EXPECT_EQ(pc::mouse_state().x, 80);
    EXPECT_EQ(pc::mouse_state().buttons, 1);
    pc::wait_ms(1);
    EXPECT_EQ(pc::mouse_state().x, 0);
}

TEST(Headless, AScriptThatCannotGoOnThrowsInsteadOfHanging)
{
    struct Case {
        const char* name;
        pc::headless_error::Kind kind;
        // A lambda without captures converts to a plain function pointer, so each row can carry
        // its own small program.
        void (*run)(pc::Headless&);
    };
    const Case cases[] = {
        {"keys ran out", pc::headless_error::Kind::keys_ran_out,
         [](pc::Headless& h) {
             h.press(keys::Esc);
             pc::read_key();
             pc::read_key();
         }},
        {"a key only after a frame that never comes", pc::headless_error::Kind::keys_ran_out,
         [](pc::Headless& h) {
             h.press_at(100, keys::Esc);
             // Nothing draws while the read blocks, so frame 100 is out of reach and the key
             // counts as missing.
             pc::read_key();
         }},
        {"waits without end", pc::headless_error::Kind::wait_limit,
         [](pc::Headless&) {
             for (;;)
                 pc::wait_ms(25);
         }},
        {"frames without end", pc::headless_error::Kind::wait_limit,
         [](pc::Headless&) {
             // Never waits, yet ends with the same kind as endless waiting.
             for (;;)
                 pc::show();
         }},
        {"a busy poll", pc::headless_error::Kind::poll_limit,
         [](pc::Headless& h) {
             h.press(keys::Esc);
             // A poll does not bring scripted keys, so Esc never arrives and only the poll limit
             // ends this.
             while (!pc::key_waiting()) {}
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::Headless h;
        // Low enough for the endless rows to end quickly, and far above what the rows that run out
        // of keys need, so those cannot stop for the wrong reason.
        h.max_waits = 1000;
        h.max_polls = 10000;
        try {
            c.run(h);
            // Reached only when the run returned by itself. It does not leave the loop, so the
            // remaining rows are still tried.
            ADD_FAILURE() << "no exception";
        } catch (const pc::headless_error& e) {
            EXPECT_EQ(e.kind, c.kind) << e.what();
            EXPECT_NE(std::string(e.what()).find("headless PC"), std::string::npos);
        }
    }
}

TEST(Headless, RepeatedFramesAreKeptApartFromTheirNeighbours)
{
    pc::Headless h;
    // The doubled A, and the A and B that come back later, would show up a store that merges equal
    // frames or mixes up ones with the same contents: six frames must come back in this order.
    const char seq[] = {'A', 'B', 'A', 'A', 'C', 'B'};
    for (char c : seq) {
        put_cell(0, static_cast<pc::byte>(c), 7);
        pc::show();
    }
    ASSERT_EQ(h.frame_count(), std::size(seq));
    for (std::size_t i = 0; i < std::size(seq); ++i)
        EXPECT_EQ(h.frame(i)[0].ch, seq[i]) << i;
    EXPECT_EQ(pc::row_text(h.last_frame(), 0).substr(0, 2), "B ");
    EXPECT_THROW(h.frame(std::size(seq)), std::out_of_range);
}

// ---- mouse ---------------------------------------------------------------

TEST(Mouse, WithoutSupportTheDriverIsAbsentAndReportsZeros)
{
    pc::Headless h;
    EXPECT_EQ(pc::mouse_reset(), 0);
    // A report with no driver present must leave no trace in the state read below.
    pc::mouse_report(100, 100, 1);
    pc::mouse_show();
    const pc::MouseState m = pc::mouse_state();
    EXPECT_EQ(m.x, 0);
    EXPECT_EQ(m.y, 0);
    EXPECT_EQ(m.buttons, 0);
    // Begin at 9 so that the zeros can come only from the call.
    std::int16_t dx = 9, dy = 9;
    pc::mouse_motion(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_FALSE(pc::mouse_pointer_visible());
    EXPECT_FALSE(h.mouse_reporting());
}

TEST(Mouse, ResetReportsPositionsAndCountsMotionBetweenReports)
{
    pc::Headless h;
    h.has_mouse = true;
    // FFFFh says that a driver is present; the absent one answers 0.
    EXPECT_EQ(pc::mouse_reset(), 0xFFFF);
    EXPECT_TRUE(h.mouse_reporting());
    struct Step {
        std::uint16_t x, y, buttons;    // reported
        // Held to 0-632 and 0-192, which is the top left corner of the last 8 by 8 cell on an 80
        // by 25 screen: 79 * 8 and 24 * 8.
        std::uint16_t want_x, want_y;   // kept
        // The difference between kept positions, not reported ones: going from 0, 0 to 9999, 9999
        // counts as 632, 192.
        std::int16_t want_dx, want_dy;  // motion read after the report
    };
    // clang-format off
    const Step steps[] = {
        {200, 100, 0,   200, 100,   0,   0},   // the first report only places it
        {208,  96, 1,   208,  96,   8,  -4},
        {  0,   0, 4,     0,   0, -208, -96},
        {9999, 9999, 2, 632, 192,  632, 192},  // kept on the screen
        {632, 192, 0xFF, 632, 192,   0,   0},
    };
    // clang-format on
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        pc::mouse_report(s.x, s.y, s.buttons);
        const pc::MouseState m = pc::mouse_state();
        EXPECT_EQ(m.x, s.want_x);
        EXPECT_EQ(m.y, s.want_y);
        // Only the low three bits are kept, so FFh reads back as 7.
        EXPECT_EQ(m.buttons, s.buttons & 7);
        std::int16_t dx = 0, dy = 0;
        // Reading also empties the counters, so each step sees its own motion alone.
        pc::mouse_motion(dx, dy);
        EXPECT_EQ(dx, s.want_dx);
        EXPECT_EQ(dy, s.want_dy);
    }
    // Motion adds up across reports until it is read.
    pc::mouse_report(600, 180, 0);
    pc::mouse_report(610, 170, 0);
    std::int16_t dx = 0, dy = 0;
    pc::mouse_motion(dx, dy);
    // From 632, 192 the two reports add -32 and +10 across, -12 and -10 down: -22 both ways.
    EXPECT_EQ(dx, 610 - 632);
    EXPECT_EQ(dy, 170 - 192);
}

TEST(Mouse, TheShownPointerInvertsTheColoursOfItsCellInFramesOnly)
{
    pc::Headless h;
    h.has_mouse = true;
    pc::mouse_reset();
    // Blinking bright green on red: inverted it is cyan on brown (35h),
    // where swapped colours would be red on green (24h).
    put_cell(3 * 80 + 2, 'M', 0xCA);
    // Positions are in dots, 8 to a cell each way, so 16, 24 lies in column 2 of row 3.
    pc::mouse_report(2 * 8, 3 * 8, 0);
    pc::show();
    EXPECT_EQ(pc::cell_at(h.last_frame(), 2, 3).attr, 0xCA);  // hidden after a reset

    pc::mouse_show();
    pc::mouse_show();  // already shown: the counter stays at shown
    pc::show();
    // All eight bits of the attribute flip, the blink bit included: CAh xor FFh is 35h.
    EXPECT_EQ(pc::cell_at(h.last_frame(), 2, 3), (pc::Cell{'M', 0x35}));
    EXPECT_EQ(pc::cell_at(h.last_frame(), 3, 3), (pc::Cell{' ', 0x07}));
    EXPECT_EQ(pc::video(2 * (3 * 80 + 2) + 1), 0xCA);

    pc::mouse_hide();
    pc::mouse_hide();
    pc::mouse_show();  // one show undoes one of the two hides only
    pc::show();
    EXPECT_EQ(pc::cell_at(h.last_frame(), 2, 3).attr, 0xCA);
    // The second show makes up for the second hide, and only now is the pointer back.
    pc::mouse_show();
    EXPECT_TRUE(pc::mouse_pointer_visible());
}

}  // namespace
