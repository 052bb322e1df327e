/*
 * Runs the text-screen, keyboard and mouse routines of TEXT.h on an emulated PC and checks what
 * they leave in video memory, the key queue and the mouse state. The drawing routines share two
 * globals, the byte offset CursOfs and the attribute TxtColor, so a drawing test sets cursor and
 * colour first, calls the routine, then reads the result back through at() or a visible frame. A
 * screen cell is two bytes, character then attribute, so column x of row y starts at (y * 80 + x)
 * * 2. Many tests also look one cell or byte past the expected result, to catch a routine that
 * writes too much.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

#include "pc/headless.h"
#include "pc/inspect.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "services/services.h"
#include "text/TEXT.h"

namespace {

namespace keys = pc::keys;

// The 16-bit offset spans the full 64 KB of video memory, well beyond the 4000 visible bytes, so
// tests can look past the screen and at the wrap point. It returns a copy; tests that plant bytes
// assign through pc::video() instead.
byte at(std::uint16_t offset) { return pc::video(offset); }

// A fresh machine and library cursor for each test; the library's state
// cells are never reset by the library itself.
class Text : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture for each test, so h already exists when this runs. The
        // two globals outlive the fixture and would otherwise carry over from the test before.
        CursOfs = 0;
        TxtColor = 0x07;
    }
    // Starts without a mouse; a test that wants one sets has_mouse before calling INITMOUSE.
    pc::Headless h;
};

// Each case sets the cursor itself before acting, so the order of the table does not matter. The
// expected values are byte offsets: SETCURSPOS(5, 2) gives (2 * 80 + 5) * 2 = 330.
TEST_F(Text, CursorRoutinesAddressBytesWithoutChecks)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        std::uint16_t want;
    };
    const Case cases[] = {
        {"SETCURSPOS(5, 2)", [] { SETCURSPOS(5, 2); }, 330},
        {"SETCURSPOS(80, 0) is the first cell of row 1", [] { SETCURSPOS(80, 0); }, 160},
        {"SETCURSPOS(0, 1)", [] { SETCURSPOS(0, 1); }, 160},
        {"SETCURSPOS(255, 255) past the screen", [] { SETCURSPOS(255, 255); },
         (255 * 80 + 255) * 2},
        {"SETCURS takes any offset", [] { SETCURS(0xFFFF); }, 0xFFFF},
        {"PCHAR at column 79 of row 3 goes to row 4",
         [] {
             SETCURSPOS(79, 3);
             PCHAR('x');
         },
         4 * 80 * 2},
        {"PUT steps one byte",
         [] {
             SETCURS(10);
             PUT(1);
         },
         11},
        {"MOV2CHAR on an odd cursor",
         [] {
             // MOV2CHAR rounds down to the character byte of the same cell, 331 to 330, and
             // MOV2COL moves up to its attribute byte, 330 to 331. Either one leaves a cursor that
             // is already on the right byte alone.
             SETCURS(331);
             MOV2CHAR();
         },
         330},
        {"MOV2CHAR on an even cursor",
         [] {
             SETCURS(330);
             MOV2CHAR();
         },
         330},
        {"MOV2COL on an even cursor",
         [] {
             SETCURS(330);
             MOV2COL();
         },
         331},
        {"MOV2COL on an odd cursor",
         [] {
             SETCURS(331);
             MOV2COL();
         },
         331},
        {"BLOCK leaves the cursor",
         [] {
             SETCURS(42);
             BLOCK(10, 2, '#');
         },
         42},
        {"CLRTXTSCR leaves the cursor",
         [] {
             SETCURS(42);
             CLRTXTSCR(0, 0);
         },
         42},
        {"PCHAR wraps at the end of video memory",
         [] {
             // PCHAR advances by two in 16 bits, so 0xFFFF + 2 comes out as 1.
             SETCURS(0xFFFF);
             PCHAR('w');
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        EXPECT_EQ(GETCURSPOS(), c.want);
        // GETCURSPOS and the global must agree, since callers can use either.
        EXPECT_EQ(CursOfs, c.want);
    }
    EXPECT_EQ(VidSeg, 0xB800);
}

TEST_F(Text, PcharWritesCharacterThenAttribute)
{
    // The colour is read when a character is written, so changing it between two PCHAR calls
    // affects only the second. Column 79 followed by column 0 also shows that the pair runs on to
    // the next row.
    SETTXTCOLOR(0x1E);
    SETCURSPOS(79, 3);
    PCHAR('A');
    SETTXTCOLOR(0x4F);
    PCHAR('B');
    EXPECT_EQ(at((3 * 80 + 79) * 2), 'A');
    EXPECT_EQ(at((3 * 80 + 79) * 2 + 1), 0x1E);
    EXPECT_EQ(at(4 * 80 * 2), 'B');
    EXPECT_EQ(at(4 * 80 * 2 + 1), 0x4F);
    EXPECT_EQ(TxtColor, 0x4F);
}

TEST_F(Text, AnOddCursorShiftsCharactersIntoAttributeBytes)
{
    // After MOV2COL or one PUT, PCHAR's character lands on an attribute byte
    // and its attribute on the next cell's character byte.
    for (int via_put = 0; via_put < 2; ++via_put) {
        SCOPED_TRACE(via_put ? "PUT" : "MOV2COL");
        // Both rounds start from the same blank screen, otherwise bytes from the first would be
        // mistaken for results of the second.
        CLRTXTSCR(' ', 0x07);
        SETCURSPOS(0, 0);
        if (via_put)
            PUT('p');
        else
            MOV2COL();
        EXPECT_EQ(GETCURSPOS() & 1, 1);
        SETTXTCOLOR(0x2A);
        PCHAR('C');
        // PUT has stored its byte at offset 0, while MOV2COL moves past it without writing. From
        // there both paths agree: 'C' at 1, 0x2A at 2, and the cursor on 3, still odd.
        EXPECT_EQ(at(0), via_put ? 'p' : ' ');
        EXPECT_EQ(at(1), 'C');
        EXPECT_EQ(at(2), 0x2A);
        EXPECT_EQ(at(3), 0x07);
        EXPECT_EQ(GETCURSPOS(), 3);
    }
}

// The two bytes of one PCHAR are split across the wrap: the character takes the last byte of video
// memory and the attribute the first.
TEST_F(Text, PcharAtTheLastByteWrapsInsideVideoMemory)
{
    SETTXTCOLOR(0x5D);
    SETCURS(0xFFFF);
    PCHAR('E');
    EXPECT_EQ(at(0xFFFF), 'E');
    EXPECT_EQ(at(0), 0x5D);
}

TEST_F(Text, ClrtxtscrFillsExactlyTheVisibleScreen)
{
    // Offset 4000 is the first byte after 80 * 25 cells of two bytes, so this marker would be lost
    // if the fill ran one byte too far.
    pc::video(4000) = 'k';
    SETCURS(100);
    SETTXTCOLOR(0x71);
    CLRTXTSCR(0, 0);
    for (std::uint16_t ofs = 0; ofs < 4000; ++ofs)
        ASSERT_EQ(at(ofs), 0) << ofs;
    EXPECT_EQ(at(4000), 'k');
    EXPECT_EQ(GETCURSPOS(), 100);
    EXPECT_EQ(TxtColor, 0x71);
    // Different values for the two bytes show their order, which the all-zero fill above cannot.
    // The last visible cell is at 3998 and 3999.
    CLRTXTSCR(0xB1, 0x1F);
    EXPECT_EQ(at(3998), 0xB1);
    EXPECT_EQ(at(3999), 0x1F);
}

TEST_F(Text, BlockWritesRunsStraightOn)
{
    // BLOCK writes count * runs cells in one unbroken line, and a zero in either argument writes
    // nothing.
    struct Case {
        byte count, runs;
        int cells;
    };
    // clang-format off
    const Case cases[] = {
        {10, 2, 20},   // a row of 20, not a 10 x 2 rectangle
        {80, 2, 160},  // whole rows
        {0, 5, 0},
        {5, 0, 0},
        {1, 1, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.count) << " x " << int(c.runs));
        CLRTXTSCR(' ', 0x07);
        SETCURSPOS(3, 1);
        SETTXTCOLOR(0x3C);
        BLOCK(c.count, c.runs, 0xDB);
        const std::uint16_t first = (80 + 3) * 2;
        // Starts one cell before the run and ends one cell after it, so both neighbours must keep
        // the blank and 0x07. With zero cells, only those neighbours are checked.
        for (int i = -1; i <= c.cells; ++i) {
            const bool inside = i >= 0 && i < c.cells;
            EXPECT_EQ(at(static_cast<std::uint16_t>(first + 2 * i)), inside ? 0xDB : ' ') << i;
            EXPECT_EQ(at(static_cast<std::uint16_t>(first + 2 * i + 1)), inside ? 0x3C : 0x07) << i;
        }
    }
    // More cells than the buffer holds: it wraps round and stays inside.
    SETCURS(0xFFF0);
    // 255 * 255 cells are 130050 bytes, almost twice the 65536 available. Sixteen bytes fit before
    // the wrap, so a 'z' at 0x1000 must have been written after it.
    BLOCK(255, 255, 'z');
    EXPECT_EQ(at(0xFFF0), 'z');
    EXPECT_EQ(at(0x1000), 'z');
}

TEST_F(Text, HardwareRoutines)
{
    // The start line loses its high bits, 0x2F becoming 15, while the end line is kept whole at
    // 255.
    DEFCURS(0x2F, 255);
    EXPECT_EQ(pc::cursor_start(), 15);
    EXPECT_EQ(pc::cursor_end(), 255);
    DEFCURS(0, 255);
    EXPECT_EQ(pc::cursor_start(), 0);

    // Start 0100h begins the display at cell 256.
    pc::video(256 * 2) = 'S';
    pc::video(1 * 2) = 'T';
    SETCURS(12);
    // The start address counts cells, not bytes, so 0x0100 shows the byte at 512 first. One value
    // uses only the high byte and the next only the low byte, so swapped halves would fail. The
    // library cursor stays at 12 because it is an offset into memory, not into the view.
    SETSTART(0x0100);
    EXPECT_EQ(pc::display_start(), 256);
    EXPECT_EQ(pc::visible_frame()[0].ch, 'S');
    SETSTART(0x0001);
    EXPECT_EQ(pc::visible_frame()[0].ch, 'T');
    EXPECT_EQ(GETCURSPOS(), 12);

    // Mode 3 blanks the screen and puts the start back; the library's own
    // state is not the BIOS's to change.
    SETTXTCOLOR(0x4E);
    // Fills the screen with something other than blanks, so that the check after BIOSMODE proves
    // the clearing.
    CLRTXTSCR('X', 0x4E);
    BIOSMODE(3);
    EXPECT_EQ(pc::video_mode(), 3);
    EXPECT_EQ(pc::display_start(), 0);
    for (const pc::Cell& c : pc::visible_frame())
        ASSERT_EQ(c, (pc::Cell{' ', 0x07}));
    EXPECT_EQ(GETCURSPOS(), 12);
    EXPECT_EQ(TxtColor, 0x4E);
}

TEST_F(Text, PutstrStopsAtNulOrLength)
{
    // Output ends at whichever comes first, the NUL or len. A length of 0 writes nothing even when
    // the text is not empty.
    struct Case {
        const char* text;
        byte len;
        const char* shown;
    };
    // The fixed-width fields carry no terminator: the bound alone stops it.
    static const char field[12] = {'W', 'I', 'D', 'E', ' ', 'F', 'I', 'E', 'L', 'D', ' ', '!'};
    // clang-format off
    const Case cases[] = {
        {"AB",  0,  ""},
        {"AB",  12, "AB"},
        {"ABC", 2,  "AB"},
        {"",    12, ""},
        {field, 12, "WIDE FIELD !"},
        {field, 4,  "WIDE"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.shown << "\" len " << int(c.len));
        CLRTXTSCR('.', 0x07);
        SETCURSPOS(10, 2);
        SETTXTCOLOR(0x1B);
        PUTSTR(c.text, c.len);
        const std::string want = c.shown;
        const std::uint16_t first = (2 * 80 + 10) * 2;
        // The cursor ends just after the last character shown: two characters from offset 340
        // leave it at 344.
        EXPECT_EQ(GETCURSPOS(), first + 2 * want.size());
        // Takes one extra column, so the '.' behind the text shows that neither a NUL nor a
        // further character was written.
        const std::string row = pc::row_text(pc::visible_frame(), 2).substr(10, want.size() + 1);
        EXPECT_EQ(row, want + ".");
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(at(static_cast<std::uint16_t>(first + 2 * i + 1)), 0x1B);
    }
}

TEST_F(Text, PuttxtimgDrawsEveryRowOfTheImage)
{
    // 3 x 3 cells of (attribute, character): row j holds 'a'+j, 'b'+j, 'c'+j.
    byte img[2 * 9];
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // The image stores the attribute first, the reverse of video memory. For i = 2, j = 1
            // the pair sits at indexes 10 and 11 and holds 0x22 and 'd'.
            img[2 * (3 * j + i)] = static_cast<byte>(0x10 * (j + 1) + i);
            img[2 * (3 * j + i) + 1] = static_cast<byte>('a' + i + j);
        }
    }
    CLRTXTSCR('.', 0x07);
    PUTTXTIMG(5, 10, img, 3, 3);
    const pc::Frame f = pc::visible_frame();
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        // Columns 4 to 8 are the three image columns with one untouched cell on each side.
        EXPECT_EQ(pc::row_text(f, 10 + j).substr(4, 5),
                  std::string(".") + char('a' + j) + char('b' + j) + char('c' + j) + ".");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(pc::cell_at(f, 5 + i, 10 + j).attr, 0x10 * (j + 1) + i);
    }
    EXPECT_EQ(pc::row_text(f, 13).substr(4, 5), ".....");
    // PUTTXTIMG does not restore the shared state. The colour is that of the last cell, 0x30 + 2,
    // and the cursor rests after it, at column 8 of row 12.
    EXPECT_EQ(TxtColor, 0x32);
    EXPECT_EQ(GETCURSPOS(), (12 * 80 + 8) * 2);
}

// ---- keyboard ------------------------------------------------------------

TEST_F(Text, ScankeyTakesOneKeystrokeAndGivesItsScanCode)
{
    struct Case {
        const char* name;
        pc::Keystroke key;
        byte want;
    };
    const Case cases[] = {
        {"Esc", keys::Esc, 1},         {"Enter", keys::Enter, 28},    {"Up", keys::Up, 72},
        {"Page Down", keys::PgDn, 81}, {"a", pc::ascii_key('a'), 30}, {"Z", pc::ascii_key('Z'), 44},
        {"F12", keys::f(12), 134},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::push_key(c.key);
        // Space waits behind the key under test, so a call that took two keystrokes, or left half
        // of an extended key behind, would show up in the next result.
        pc::push_key(keys::Space);
        EXPECT_EQ(SCANKEY(), c.want);
        EXPECT_EQ(SCANKEY(), 57);  // the one behind it is next
        EXPECT_FALSE(pc::key_waiting());
    }
}

TEST_F(Text, ScankeyWithNothingWaitingReturnsAtOnce)
{
    // The scripted Esc stays pending, with no frame shown and no time passed, which proves that
    // SCANKEY polls and does not wait.
    h.press(keys::Esc);  // scripted keys come only at a wait
    EXPECT_EQ(SCANKEY(), 0);
    EXPECT_EQ(h.frame_count(), 0u);
    EXPECT_EQ(pc::now_ms(), 0u);
    EXPECT_EQ(h.pending(), 1u);
}

TEST_F(Text, ScankeyReadsTheBufferBehindAHalfReadExtendedKey)
{
    // getch has taken Up out of the buffer and handed over its 0; SCANKEY
    // reads the next keystroke, and Up's scan code still comes from getch.
    pc::push_key(keys::Up);
    pc::push_key(keys::Down);
    EXPECT_EQ(services::getch(), 0);
    EXPECT_EQ(SCANKEY(), 80);
    EXPECT_EQ(SCANKEY(), 0);
    // The buffer is empty by now, yet kbhit still reports a key because the second half of Up is
    // held outside it.
    EXPECT_NE(services::kbhit(), 0);
    EXPECT_EQ(services::getch(), 72);
    EXPECT_EQ(services::kbhit(), 0);
}

// ---- mouse ---------------------------------------------------------------

TEST_F(Text, WithoutAMouseDriverEveryRoutineGivesZeros)
{
    EXPECT_EQ(INITMOUSE(), 0);
    // The position and button reported here must not leak through while there is no driver. The
    // outputs start at 7, so the zeros below prove that they were written.
    pc::mouse_report(100, 50, 1);
    DISPMOUSE();
    std::uint16_t x = 7, y = 7, dx = 7, dy = 7;
    GETMOUSEPOS(&x, &y);
    GETMOUSEREL(&dx, &dy);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(GETMOUSEX(), 0);
    EXPECT_EQ(GETMOUSEY(), 0);
    EXPECT_EQ(MOUSEBUTTON(), 0);
    EXPECT_FALSE(pc::mouse_pointer_visible());
}

TEST_F(Text, MouseRoutinesReportTheDriversState)
{
    h.has_mouse = true;
    EXPECT_EQ(INITMOUSE(), 0xFFFF);
    EXPECT_TRUE(h.mouse_reporting());

    DISPMOUSE();
    EXPECT_TRUE(pc::mouse_pointer_visible());
    REMMOUSE();
    EXPECT_FALSE(pc::mouse_pointer_visible());

    // The steps depend on their order, as the relative values are measured from the step before.
    // Going from 632 to 624 is -8, or 0xFFF8, and from 624 to 320 is -304, or 0xFED0.
    struct Step {
        std::uint16_t x, y, buttons;
        std::uint16_t rel_x, rel_y;  // 16-bit, so leftward motion shows as FFxxh
    };
    // clang-format off
    const Step steps[] = {
        {0,   0,   0, 0,      0},      // placed, no motion yet
        {632, 192, 1, 632,    192},    // the far corner, left button
        {624, 184, 2, 0xFFF8, 0xFFF8}, // back one cell each way, right button
        {320, 96,  4, 0xFED0, 0xFFA8}, // middle button
    };
    // clang-format on
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
        pc::mouse_report(s.x, s.y, s.buttons);
        // Guards either side: exactly the two variables passed are written.
        std::array<std::uint16_t, 4> pos{0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD};
        GETMOUSEPOS(&pos[1], &pos[2]);
        EXPECT_EQ(pos, (std::array<std::uint16_t, 4>{0xAAAA, s.x, s.y, 0xDDDD}));
        // Reading the position does not use it up, so the single-value routines must repeat what
        // GETMOUSEPOS gave.
        EXPECT_EQ(GETMOUSEX(), pos[1]);
        EXPECT_EQ(GETMOUSEY(), pos[2]);
        EXPECT_EQ(MOUSEBUTTON(), s.buttons);
        std::array<std::uint16_t, 4> rel{0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD};
        GETMOUSEREL(&rel[1], &rel[2]);
        EXPECT_EQ(rel, (std::array<std::uint16_t, 4>{0xAAAA, s.rel_x, s.rel_y, 0xDDDD}));
        // Reading the motion clears it, unlike the position. This is also why the next step's
        // values start from the present place.
        GETMOUSEREL(&rel[1], &rel[2]);
        EXPECT_EQ(rel[1], 0);  // since the previous call: nothing
        EXPECT_EQ(rel[2], 0);
    }
}

}  // namespace
