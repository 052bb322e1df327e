/*
 * Checks how keystrokes come out of getch and kbhit, and when the headless machine shows a frame
 * or moves its clock. Keys go in two ways: push_key makes one readable at once, while press lines
 * keys up to arrive as the machine waits. getch gives one byte a call, so a key without a
 * character takes two calls, and its scan code is held in between.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pc/headless.h"
#include "pc/inspect.h"
#include "pc/keyboard.h"
#include "pc/pc.h"
#include "services/services.h"

namespace {

namespace keys = pc::keys;

// Each test's machine is a new one, so nothing half-delivered carries over.
class Console : public ::testing::Test {
protected:
    pc::Headless h;
};

TEST_F(Console, KeysArriveAsTheirCodeOrAsZeroThenTheScanCode)
{
    struct Case {
        const char* name;
        // Character first, then scan code; a zero character is what makes the key two bytes long.
        pc::Keystroke key;
        std::vector<int> bytes;
    };
    // clang-format off
    const Case cases[] = {
        {"Enter", keys::Enter, {13}},        {"Esc", keys::Esc, {27}},
        {"a", pc::ascii_key('a'), {97}},     {"G", pc::ascii_key('G'), {71}},
        {"Up", keys::Up, {0, 72}},           {"Down", keys::Down, {0, 80}},
        {"Home", keys::Home, {0, 71}},       {"End", keys::End, {0, 79}},
        {"Page Up", keys::PgUp, {0, 73}},    {"Page Down", keys::PgDn, {0, 81}},
        {"F1", keys::f(1), {0, 59}},         {"Alt+X", pc::alt_key('x'), {0, 45}},
        {"Ctrl+@ has character 0", {0, 3}, {0, 3}},
        {"a character 0E0h is a character", {0xE0, 0x48}, {0xE0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc::push_key(c.key);
        // A marker behind the key: if getch gave a byte too many or too few, the space would not
        // come next.
        pc::push_key(keys::Space);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
            EXPECT_NE(services::kbhit(), 0);
            EXPECT_NE(services::kbhit(), 0);  // consumes nothing
            got.push_back(services::getch());
        }
        EXPECT_EQ(got, c.bytes);
        EXPECT_EQ(services::getch(), ' ');
        EXPECT_EQ(services::kbhit(), 0);
    }
}

TEST_F(Console, GetchShowsTheScreenWhenItWaitsAndDelayWaitsItsTime)
{
    h.key_wait_ms = 2;
    h.press({keys::Down, keys::Esc});
    pc::video(0) = 'M';
    EXPECT_EQ(services::getch(), 0);   // waits: frame 0 at 0 ms
    EXPECT_EQ(services::getch(), 80);  // the second byte: no wait, no frame
    EXPECT_EQ(h.frame_count(), 1u);
    EXPECT_EQ(h.frame(0)[0].ch, 'M');
    services::delay(25);  // frame 1 at 2 ms; Esc arrives
    // 2 ms waiting for Down and 25 ms of delay.
    EXPECT_EQ(pc::now_ms(), 27u);
    EXPECT_NE(services::kbhit(), 0);
    EXPECT_EQ(services::getch(), 27);
    // Esc had arrived during the delay, so this getch did not wait and added no frame.
    EXPECT_EQ(h.frame_count(), 2u);
    EXPECT_EQ(h.frame_ms(1), 2u);
}

TEST_F(Console, AHalfDeliveredKeyDoesNotOutliveTheMachine)
{
    pc::push_key(keys::Up);
    // Leaves the scan code 72 undelivered; the new machine must not hand it out.
    EXPECT_EQ(services::getch(), 0);
    pc::Headless fresh;
    EXPECT_EQ(services::kbhit(), 0);
    fresh.press(keys::Esc);
    EXPECT_EQ(services::getch(), 27);
}

}  // namespace
