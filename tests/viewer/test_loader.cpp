// The loader and the escape-sequence interpreter: byte strings in, the whole
// virtual screen, the cursor, MAXY and the attribute out. Every case compares
// all 20,000 cells, so a stray write anywhere shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "services/services.h"
#include "tests/viewer/load_bytes.h"
#include "viewer/PAKSHOW.h"

namespace {

using namespace std::string_literals;

// Text written into the picture from (line, column) on, in one attribute.
struct Run {
    int line;
    int column;
    std::string text;
    byte attr;
};

struct Case {
    const char* name;
    std::string data;
    std::vector<Run> runs;  // what the picture holds beyond cleared cells
    int x, y, maxy;
    byte attrib = 7;
    byte cleared = 7;  // attribute of the cells no run covers
};

std::string rep(int n, const std::string& s)
{
    std::string out;
    for (int k = 0; k < n; ++k)
        out += s;
    return out;
}

const std::string CSI = "\x1b[";
const std::string letters80 = rep(8, "abcdefghij");

const Word& cell(int line, int column) { return SCREEN[line / 25][column][line % 25]; }

// Up to a handful of differing cells, each as "line,column: got ch/attr,
// want ch/attr", hex.
std::string picture_differences(const Case& c)
{
    static Word want[250][80];
    for (auto& line : want)
        for (Word& w : line)
            w = Word{c.cleared, 0};
    for (const Run& r : c.runs)
        for (std::size_t k = 0; k < r.text.size(); ++k)
            want[r.line][r.column + k] = Word{r.attr, static_cast<byte>(r.text[k])};

    std::ostringstream out;
    out << std::hex;
    int shown = 0;
    for (int line = 0; line < 250; ++line)
        for (int column = 0; column < 80; ++column) {
            const Word& got = cell(line, column);
            const Word& w = want[line][column];
            if ((got.ch != w.ch || got.col != w.col) && shown++ < 6)
                out << std::dec << line << ',' << column << std::hex << ": got " << int(got.ch)
                    << '/' << int(got.col) << ", want " << int(w.ch) << '/' << int(w.col) << "; ";
        }
    return out.str();
}

class Picture : public ::testing::TestWithParam<Case> {
protected:
    // The saved position as at program start.
    void SetUp() override { SAVEX = SAVEY = 0; }
};

TEST_P(Picture, Loads)
{
    const Case& c = GetParam();
    load_bytes(c.data);
    EXPECT_EQ(picture_differences(c), "");
    EXPECT_EQ(X, c.x);
    EXPECT_EQ(Y, c.y);
    EXPECT_EQ(MAXY, c.maxy);
    EXPECT_EQ(ATTRIB, c.attrib);
    EXPECT_EQ(PAGE, Y / 25);
    EXPECT_EQ(ATTRIB, FORE + 8 * BOLD + 16 * BACK + 128 * BLINK);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// clang-format off
const Case byte_cases[] = {
    {"Empty", "", {}, 0, 0, 10},
    {"LineFeed", "AB\nD", {{0, 0, "AB", 7}, {1, 0, "D", 7}}, 1, 1, 10},
    {"CarriageReturnRemoved", "AB\r\nD", {{0, 0, "AB", 7}, {1, 0, "D", 7}}, 1, 1, 10},
    {"LoneCarriageReturnRemoved", "AB\rD", {{0, 0, "ABD", 7}}, 3, 0, 10},
    {"EightyThenLineFeedIsOneLine", letters80 + "\nZ",
     {{0, 0, letters80, 7}, {1, 0, "Z", 7}}, 1, 1, 10},
    {"EightyFirstWraps", letters80 + "Z", {{0, 0, letters80, 7}, {1, 0, "Z", 7}}, 1, 1, 10},
    {"EightyThenNulWrapsAtTheNul", letters80 + "\0Z"s,
     {{0, 0, letters80, 7}, {1, 0, "Z", 7}}, 1, 1, 10},
    {"NulStoresNothing", "A\0\0B"s, {{0, 0, "AB", 7}}, 2, 0, 10},
    {"EightyLeavesXAt80", letters80, {{0, 0, letters80, 7}}, 80, 0, 10},
    {"LoneEscIsAGlyph", "\x1bx", {{0, 0, "\x1bx", 7}}, 2, 0, 10},
    {"EscEscStartsASequence", "\x1b\x1b[1mA", {{0, 0, "\x1b", 7}, {0, 1, "A", 15}}, 2, 0, 10, 15},
    {"EscAsLastByte", "AB\x1b", {{0, 0, "AB\x1b", 7}}, 3, 0, 10},
    {"EscThenLineFeed", "\x1b\nA", {{0, 0, "\x1b", 7}, {1, 0, "A", 7}}, 1, 1, 10},
    {"ByteFFIsACharacter", "A\xff" "B", {{0, 0, "A\xff" "B", 7}}, 3, 0, 10},
    {"ControlBytesAreGlyphs", "\t\b\a\f\x01\x7f", {{0, 0, "\t\b\a\f\x01\x7f", 7}}, 6, 0, 10},
    {"DataEndsAtCtrlZ", "AB\x1a" "CD\nEF", {{0, 0, "AB", 7}}, 2, 0, 10},
    {"FiveLinesKeepMaxy10", rep(5, "x\n"),
     {{0, 0, "x", 7}, {1, 0, "x", 7}, {2, 0, "x", 7}, {3, 0, "x", 7}, {4, 0, "x", 7}}, 0, 5, 10},
    {"ThirtyLinesGiveMaxy30", rep(30, "\n"), {}, 0, 30, 30},
    {"MovingUpLowersNoMaxy", rep(30, "\n") + CSI + "H", {}, 0, 0, 30},
    {"LastLine", rep(249, "\n") + "A", {{249, 0, "A", 7}}, 1, 249, 249},
    {"PastTheLastLineDropped", rep(250, "\n") + "AB", {}, 2, 250, 249},
    // Line ends stop at 255 rather than wrap back into the picture.
    {"LineEndsStopAt255", rep(300, "\n") + "A", {}, 1, 255, 249},
    {"LineEndsStopAt255ThenUp", rep(300, "\n") + CSI + "250AZ", {{5, 0, "Z", 7}}, 1, 5, 249},

    // Cursor position: line first, then column, both from 1.
    {"PositionHome", "\n\n   " + CSI + "HZ", {{0, 0, "Z", 7}, {2, 0, "   ", 7}}, 1, 0, 10},
    {"PositionHomeF", "\n\n   " + CSI + "fZ", {{0, 0, "Z", 7}, {2, 0, "   ", 7}}, 1, 0, 10},
    {"PositionLineThenColumn", CSI + "5;10HZ", {{4, 9, "Z", 7}}, 10, 4, 10},
    {"PositionWithF", CSI + "5;10fZ", {{4, 9, "Z", 7}}, 10, 4, 10},
    {"Position1x1IsHome", "\n\n   " + CSI + "1;1HZ", {{0, 0, "Z", 7}, {2, 0, "   ", 7}}, 1, 0, 10},
    {"Position0x0IsHome", "\n\n   " + CSI + "0;0HZ", {{0, 0, "Z", 7}, {2, 0, "   ", 7}}, 1, 0, 10},
    {"PositionLineOnly", CSI + "3HZ", {{2, 0, "Z", 7}}, 1, 2, 10},
    {"PositionColumnOnly", "\n\n" + CSI + ";7HZ", {{0, 6, "Z", 7}}, 7, 0, 10},
    {"PositionNegativeCountsAs1", CSI + "-4;-9HZ", {{0, 0, "Z", 7}}, 1, 0, 10},
    {"PositionRaisesMaxy", CSI + "40;1HZ", {{39, 0, "Z", 7}}, 1, 39, 39},
    {"PositionBottomRight", CSI + "25;80HZ", {{24, 79, "Z", 7}}, 80, 24, 24},
    {"PositionThreeDigitLine", CSI + "249;2HZ", {{248, 1, "Z", 7}}, 2, 248, 248},
    {"PositionBelowPictureDropped", CSI + "300;1HZ", {}, 1, 255, 249},
    // Right of the picture a character is dropped, X counts on, and nothing
    // wraps from there: the next line end starts column 0 again.
    {"PositionRightOfPictureDropped", CSI + "1;90HAB\nC", {{1, 0, "C", 7}}, 1, 1, 10},
    {"PositionFarRightStopsAt255", CSI + "1;300HAB", {}, 255, 0, 10},

    // Cursor moves.
    {"UpAcrossAPage", rep(25, "\n") + CSI + "AZ", {{24, 0, "Z", 7}}, 1, 24, 25},
    {"UpFromLine30To20", rep(30, "\n") + CSI + "10AZ", {{20, 0, "Z", 7}}, 1, 20, 30},
    {"UpIgnoresSecondParameter", rep(10, "\n") + CSI + "5;20AZ", {{5, 0, "Z", 7}}, 1, 5, 10},
    {"UpStopsAtLine0", "\n\n\n" + CSI + "9AZ", {{0, 0, "Z", 7}}, 1, 0, 10},
    {"ShortUpStopsAtLine0", CSI + "AZ", {{0, 0, "Z", 7}}, 1, 0, 10},
    {"Down", CSI + "BZ" + CSI + "3BQ", {{1, 0, "Z", 7}, {4, 1, "Q", 7}}, 2, 4, 10},
    {"DownStopsAt255", CSI + "200B" + CSI + "200B", {}, 0, 255, 249},
    {"ForwardByThree", rep(10, "-") + CSI + "3CZ", {{0, 0, rep(10, "-"), 7}, {0, 13, "Z", 7}},
     14, 0, 10},
    {"ForwardByZeroStays", rep(10, "-") + CSI + "0CZ", {{0, 0, rep(10, "-") + "Z", 7}}, 11, 0, 10},
    {"ShortForwardFrom79WrapsNext", rep(79, "-") + CSI + "CZ",
     {{0, 0, rep(79, "-"), 7}, {1, 0, "Z", 7}}, 1, 1, 10},
    {"ForwardStopsAt255", CSI + "200C" + CSI + "200C", {}, 255, 0, 10},
    {"Back", "abc" + CSI + "DZ" + CSI + "2DQ", {{0, 0, "aQZ", 7}}, 2, 0, 10},
    {"BackStopsAtColumn0", "ab" + CSI + "5DZ" + CSI + "DQ", {{0, 0, "Qb", 7}}, 1, 0, 10},
    {"NegativeMoveCountsAs0", "ab" + CSI + "-1CZ", {{0, 0, "abZ", 7}}, 3, 0, 10},

    // Save and restore.
    {"SaveMovesRestore", rep(30, "\n") + "abc" + CSI + "s" + CSI + "H" + CSI + "5B" + CSI + "uZ",
     {{30, 0, "abcZ", 7}}, 4, 30, 30},
    {"RestoreWithNothingSaved", "\n\nab" + CSI + "uZ", {{0, 0, "Z", 7}, {2, 0, "ab", 7}}, 1, 0, 10},
    {"SaveWithParameterIgnored", "ab" + CSI + "1s" + CSI + "H" + CSI + "uZ",
     {{0, 0, "Zb", 7}}, 1, 0, 10},

    // Erase to end of line.
    {"EraseFromColumn70", rep(75, "a") + CSI + "5D" + CSI + "41m" + CSI + "KZQ",
     {{0, 0, rep(70, "a"), 7}, {0, 70, std::string(9, '\0'), 0x47}, {0, 79, "Z", 0x47},
      {1, 0, "Q", 0x47}}, 1, 1, 10, 0x47},
    // X at 80 never reaches a sequence: the wrap comes first.
    {"WrapComesBeforeTheSequence", letters80 + CSI + "KZ",
     {{0, 0, letters80, 7}, {1, 79, "Z", 7}}, 80, 1, 10},
    {"EraseOnAnotherPage", rep(30, "\n") + "abcdef" + CSI + "4D" + CSI + "41m" + CSI + "K",
     {{30, 0, "ab", 7}, {30, 2, std::string(78, '\0'), 0x47}}, 79, 30, 30, 0x47},
    {"EraseRightOfPicture", "ab" + CSI + "1;120H" + CSI + "KZ", {{0, 0, "ab", 7}, {0, 79, "Z", 7}},
     80, 0, 10},
    {"EraseBelowPicture", rep(260, "\n") + CSI + "K", {}, 79, 255, 249},
    {"EraseWithParameterIgnored", "abcd" + CSI + "2D" + CSI + "2K", {{0, 0, "abcd", 7}}, 2, 0, 10},

    // Erase display.
    {"ClearAllPages", rep(30, "x\n") + CSI + "41m" + CSI + "2JZ", {{0, 0, "Z", 0x47}},
     1, 0, 30, 0x47, 0x47},
    {"ClearThenOnAnotherPage", rep(40, "\n") + CSI + "2J" + CSI + "30;1HZ", {{29, 0, "Z", 7}},
     1, 29, 40},
    // A clear right after a clear changes nothing and may be saved, but one
    // after anything was written, or in another colour, must still clear.
    {"ClearAfterStoresClearsThem", CSI + "2Jab" + CSI + "2JZ", {{0, 0, "Z", 7}}, 1, 0, 10},
    {"ClearAfterEraseClearsIt", CSI + "2J" + CSI + "41m" + CSI + "K" + CSI + "0m" + CSI + "2JZ",
     {{0, 0, "Z", 7}}, 1, 0, 10},
    {"ClearAgainInAnotherColour", CSI + "2J" + CSI + "44m" + CSI + "2J" + CSI + "2JZ",
     {{0, 0, "Z", 0x17}}, 1, 0, 10, 0x17, 0x17},
    {"ClearNeedsTheTwo", "ab" + CSI + "J" + CSI + "0J" + CSI + "1JZ", {{0, 0, "abZ", 7}}, 3, 0, 10},

    // Graphic rendition.
    {"BoldYellow", CSI + "0m" + CSI + "1;33mZ", {{0, 0, "Z", 0x0E}}, 1, 0, 10, 0x0E},
    {"ResetBlinkWhiteOnBlue", CSI + "0;5;37;44mZ", {{0, 0, "Z", 0x97}}, 1, 0, 10, 0x97},
    {"ResetLastWins", CSI + "1;0mZ", {{0, 0, "Z", 7}}, 1, 0, 10},
    {"EmptyLastParameterIsReset", CSI + "1;mZ", {{0, 0, "Z", 7}}, 1, 0, 10},
    {"EveryColour", CSI + "30;41mA" + CSI + "31;42mB" + CSI + "32;43mC" + CSI + "33;44mD" + CSI +
     "34;45mE" + CSI + "35;46mF" + CSI + "36;47mG" + CSI + "37;40mH",
     {{0, 0, "A", 0x40}, {0, 1, "B", 0x24}, {0, 2, "C", 0x62}, {0, 3, "D", 0x16},
      {0, 4, "E", 0x51}, {0, 5, "F", 0x35}, {0, 6, "G", 0x73}, {0, 7, "H", 0x07}}, 8, 0, 10},
    {"UnknownRenditionsSkipped", CSI + "1;2;-1;38;90mZ", {{0, 0, "Z", 0x0F}}, 1, 0, 10, 0x0F},
    {"RenditionCarriesOn", CSI + "1mA\nB" + CSI + "0mC", {{0, 0, "A", 0x0F}, {1, 0, "B", 0x0F},
     {1, 1, "C", 7}}, 2, 1, 10},
    // A lone "m" is the reset, and the letters behind it are characters.
    {"LoneMIsReset", CSI + "1;5m" + CSI + "mHi", {{0, 0, "Hi", 7}}, 2, 0, 10},

    // Every ";" starts a parameter, each read from its own three places.
    {"EmptyMiddleParameterIsReset", CSI + "1;;5mZ", {{0, 0, "Z", 0x87}}, 1, 0, 10, 0x87},
    {"ThreeDigitsStayInTheirParameter", CSI + "001;32mZ", {{0, 0, "Z", 0x0A}}, 1, 0, 10, 0x0A},
    {"HundredThenBold", CSI + "100;1mZ", {{0, 0, "Z", 0x0F}}, 1, 0, 10, 0x0F},
    {"FourthPlaceDropped", CSI + "5m" + CSI + "0001;1mZ", {{0, 0, "Z", 0x0F}}, 1, 0, 10, 0x0F},
    // A fourth place is not the next parameter's first: "003" and then a
    // reset, where "5" in the second would blink.
    {"FourthPlaceIsNotTheNext", CSI + "0035;mZ", {{0, 0, "Z", 7}}, 1, 0, 10},
    // The last parameter's fourth place has nowhere to go at all.
    {"FourthPlaceOfTheFifthDropped", CSI + "1;1;1;1;00005mZ", {{0, 0, "Z", 7}}, 1, 0, 10},
    {"SixthParameterDropped", CSI + "0;0;0;0;1;5mZ", {{0, 0, "Z", 0x0F}}, 1, 0, 10, 0x0F},
    {"LeadingSemicolon", CSI + ";1mZ", {{0, 0, "Z", 0x0F}}, 1, 0, 10, 0x0F},

    // Any final byte ends its sequence; what is not known does nothing.
    {"PrivateModeEnds", CSI + "?7hAB", {{0, 0, "AB", 7}}, 2, 0, 10},
    {"ModeEnds", "xy" + CSI + "7hAB" + CSI + "?33lC", {{0, 0, "xyABC", 7}}, 5, 0, 10},
    {"TrueColourEnds", CSI + "1;255;0;0tAB", {{0, 0, "AB", 7}}, 2, 0, 10},
    {"UnknownShortFormEnds", "ab" + CSI + "ZQ" + CSI + "@R" + CSI + "~S", {{0, 0, "abQRS", 7}},
     5, 0, 10},
    {"IntermediateByteIsAParameter", CSI + "1 qAB", {{0, 0, "AB", 7}}, 2, 0, 10},
    {"ByteFFInsideIsAParameter", CSI + "1\xffmZ", {{0, 0, "Z", 0x0F}}, 1, 0, 10, 0x0F},
    {"LineFeedInsideIsAParameter", CSI + "1\nmZ", {{0, 0, "Z", 0x0F}}, 1, 0, 10, 0x0F},
    {"LongParameterRunEnds", CSI + rep(40, "1;") + "mAB", {{0, 0, "AB", 0x0F}}, 2, 0, 10, 0x0F},

    // The end of the data inside a sequence: no effect, and the load ends.
    {"EndAfterCsi", "ab" + CSI, {{0, 0, "ab", 7}}, 2, 0, 10},
    {"EndInsideParameters", "ab" + CSI + "1;44", {{0, 0, "ab", 7}}, 2, 0, 10},
    {"CtrlZInsideParameters", "ab" + CSI + "5\x1am" + "Z", {{0, 0, "ab", 7}}, 2, 0, 10},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Bytes, Picture, ::testing::ValuesIn(byte_cases), case_name);

// What lasts from one file to the next: the saved position, and nothing of
// the rendition.
TEST(LoaderAcrossFiles, RenditionResetSavedPositionKept)
{
    SAVEX = SAVEY = 0;
    load_bytes(rep(40, "\n") + "abcdef" + CSI + "s" + CSI + "1;5;31;46m");
    ASSERT_EQ(ATTRIB, 0xBC);

    load_bytes(CSI + "uZ");
    EXPECT_EQ(cell(40, 6).ch, 'Z');
    EXPECT_EQ(cell(40, 6).col, 7);
    EXPECT_EQ(BOLD, 0);
    EXPECT_EQ(BLINK, 0);
    EXPECT_EQ(FORE, 7);
    EXPECT_EQ(BACK, 0);
    EXPECT_EQ(X, 7);
    EXPECT_EQ(Y, 40);
    EXPECT_EQ(PAGE, 1);
    EXPECT_EQ(MAXY, 40);
}

// The reset also clears what the last picture left, whatever its colours.
TEST(LoaderAcrossFiles, ScreenClearedToAttribute7)
{
    load_bytes(CSI + "41m" + CSI + "2J" + rep(100, "x\n"));
    load_bytes("");
    for (int line : {0, 24, 25, 99, 249})
        for (int column : {0, 79}) {
            EXPECT_EQ(cell(line, column).ch, 0) << line << ',' << column;
            EXPECT_EQ(cell(line, column).col, 7) << line << ',' << column;
        }
    EXPECT_EQ(MAXY, 10);
}

TEST(ClearScreen, EveryCellTakesTheAttribute)
{
    for (byte attr : {byte{0x07}, byte{0x1F}}) {
        load_bytes(rep(60, "abc\n") + CSI + "5;7H");
        ATTRIB = attr;
        CLEARSCR();
        bool all = true;
        for (auto& page : SCREEN)
            for (auto& column : page)
                for (const Word& w : column)
                    all = all && w.col == attr && w.ch == 0;
        EXPECT_TRUE(all) << std::hex << int(attr);
        EXPECT_EQ(PAGE, 0);
        EXPECT_EQ(X, 6);
        EXPECT_EQ(Y, 4);
        EXPECT_EQ(MAXY, 60);
    }
}

// A terabyte file that is nearly all hole, as a hostile pack might hold:
// the load ends at the limit, in moments, with the picture of its start.
TEST(LoadStream, DataPastTheLimitIsNotThere)
{
    char path[] = "/tmp/pakshow-sparse-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // The CR is not data: the byte at the limit's offset in the file is
    // still the last byte read, the one after it the first left out.
    const std::string start = "\r" + CSI + "31mHELLO";
    const auto limit = static_cast<off_t>(viewer::max_load_bytes);
    const bool made =
        ::pwrite(fd, start.data(), start.size(), 0) == static_cast<ssize_t>(start.size()) &&
        ::pwrite(fd, "AZ", 2, limit) == 2 && ::ftruncate(fd, off_t{1} << 40) == 0;
    ::close(fd);
    if (!made)
        ::unlink(path);
    ASSERT_TRUE(made) << "could not make a sparse file of a terabyte in /tmp";

    const auto began = std::chrono::steady_clock::now();
    viewer::reset_state();
    services::FILE* f = services::fopen(path, "r");
    ASSERT_NE(f, nullptr);
    viewer::load(f);
    services::fclose(f);
    ::unlink(path);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;

    const Case c{"sparse", "", {{0, 0, "HELLOA", 0x04}}, 6, 0, 10, 0x04};
    EXPECT_EQ(picture_differences(c), "");
    EXPECT_EQ(X, c.x);
    EXPECT_EQ(MAXY, c.maxy);
    EXPECT_LT(took.count(), 30.0);
}

TEST(LoadStream, NullStreamLoadsNothing)
{
    viewer::reset_state();
    viewer::load(nullptr);
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Y, 0);
    EXPECT_EQ(MAXY, 10);
}

// Every read of /proc/self/mem at offset 0 fails (nothing is mapped there):
// the retried first read must give up and leave an empty picture.
TEST(LoadStream, ReadErrorThatPersistsIsAnEmptyFile)
{
    services::FILE* f = services::fopen("/proc/self/mem", "r");
    if (f == nullptr)
        GTEST_SKIP() << "/proc/self/mem cannot be opened here";
    viewer::reset_state();
    viewer::load(f);
    EXPECT_NE(services::ferror(f), 0) << "the stream did not fail as this test needs";
    services::fclose(f);
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Y, 0);
    EXPECT_EQ(MAXY, 10);
    EXPECT_EQ(cell(0, 0).ch, 0);
}

}  // namespace
