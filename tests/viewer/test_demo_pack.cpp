// The demo pack through the real loader: every piece the catalogue names is
// there, loads without the cursor leaving the picture, is as tall as it was
// drawn, and shows the marks its way of being written must leave.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "viewer/PAKSHOW.h"

namespace {

// The tests run in tests/viewer of the source tree.
// The demo pack of the source tree, wherever the tests are run from.
const std::string pack_dir = PAKSHOW_SOURCE_DIR "/pack/";

std::vector<std::string> catalogue_files()
{
    std::vector<std::string> names;
    std::ifstream in(pack_dir + "CATALOG.TXT", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        names.push_back(line.substr(0, line.find('|')));
    }
    return names;
}

// Loads a piece as VIEW does, without the display. False when it cannot open.
bool load_piece(const std::string& name)
{
    services::FILE* f = services::fopen((pack_dir + name).c_str(), "r");
    if (f == nullptr)
        return false;
    viewer::reset_state();
    viewer::load(f);
    services::fclose(f);
    return true;
}

const Word& cell(int line, int col) { return SCREEN[line / 25][col][line % 25]; }

std::string text_at(int line, int col, std::size_t len)
{
    std::string s;
    for (std::size_t i = 0; i < len && col + static_cast<int>(i) < 80; ++i)
        s += static_cast<char>(cell(line, col + static_cast<int>(i)).ch);
    return s;
}

bool picture_contains(const std::string& needle)
{
    for (int line = 0; line < 250; ++line)
        if (text_at(line, 0, 80).find(needle) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(DemoPack, EveryEntryLoadsInsideThePicture)
{
    const auto names = catalogue_files();
    ASSERT_EQ(names.size(), 27u) << "CATALOG.TXT not found or not 27 entries";
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(load_piece(name)) << "cannot open";
        EXPECT_LE(X, 80);
        EXPECT_LE(Y, 249);
        EXPECT_GE(MAXY, 10);
        EXPECT_LE(MAXY, 249);
    }
}

// How far down each piece reaches. Above 25 the picture scrolls; the
// 250-line one runs the scroll its full course; the one-screen piece of 25
// lines each ended by a line feed stands still.
TEST(DemoPack, PiecesAreAsTallAsDrawn)
{
    // clang-format off
    const struct { const char* name; int maxy; } table[] = {
        {"DESCENT.ANS", 249},   // 250 lines, the last without a line end
        {"LANTERN.NFO", 69},  {"TAPESTRY.ANS", 59},  // no line ends: the wrap alone
        {"HARBOUR.ANS", 50},  {"PEAKS.ANS", 40},     {"LANTERN.ANS", 36},
        {"EMBER.ANS", 36},    {"MIRAGE.ANS", 34},    // cleared mid-file: MAXY stays
        {"ALPHABET.ANS", 34}, {"JUKEBOX.ANS", 32},   {"PANELS.ANS", 30},
        {"SUNSET.ANS", 30},   {"CASTLE.ANS", 30},
        {"SKYLINE.ANS", 25},  // 25 lines of exactly 80 columns, each with a line feed
        {"COMPASS.ANS", 24},  {"KOI.ANS", 24},       {"STARMAP.ANS", 24},
        {"PALETTE.ANS", 23},  {"CP437.ANS", 22},     {"FIREFLY.ANS", 22},
        {"CAT.ANS", 22},      {"SHADES.ANS", 21},    {"NEONBAR.ANS", 20},
        {"OAKTREE.ASC", 20},  {"CARDS.ANS", 18},     {"THEEND.ANS", 15},
        {"MOTH.ANS", 12},
    };
    // clang-format on
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(load_piece(row.name));
        EXPECT_EQ(MAXY, row.maxy);
    }
}

// A mark in each piece whose way of being written could put it elsewhere.
TEST(DemoPack, MarksStandWhereTheWritingPutsThem)
{
    // clang-format off
    const struct { const char* name; int line, col; std::string text; byte attrib; const char* why; } table[] = {
        {"DESCENT.ANS", 249, 62, "tidewell/lantern", 0x60, "the last line of the full scroll"},
        {"SKYLINE.ANS", 24, 1, "SKYLINE", 0x0F, "80 columns then a line feed take one line"},
        {"TAPESTRY.ANS", 59, 51, "ashgrove/lantern", 0x06, "lines that only wrap"},
        {"PANELS.ANS", 1, 2, "PANELS", 0x0F, "a position is line first, counted from 1"},
        {"COMPASS.ANS", 3, 39, "N", 0x0F, "moves up from a restored centre"},
        {"COMPASS.ANS", 12, 39, "\x0f", 0x0C, "the saved centre itself"},
        {"SUNSET.ANS", 0, 79, std::string(1, '\0'), 0x17, "a band erased to the end of its line"},
        {"LANTERN.NFO", 18, 79, std::string(1, '\0'), 0x1F, "a heading bar erased in its colour"},
        {"MIRAGE.ANS", 12, 62, std::string(1, '\0'), 0x67, "sand that only the clear painted"},
        {"CP437.ANS", 4, 13, "\x01", 0x0B, "a control code shown as its glyph"},
        {"PALETTE.ANS", 20, 17, "\x0f", 0x87, "blink"},
        {"OAKTREE.ASC", 19, 50, "-- nib/lantern", 0x07, "plain text with no escapes"},
    };
    // clang-format on
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.why);
        ASSERT_TRUE(load_piece(row.name));
        EXPECT_EQ(text_at(row.line, row.col, row.text.size()), row.text);
        for (std::size_t i = 0; i < row.text.size(); ++i)
            EXPECT_EQ(cell(row.line, row.col + static_cast<int>(i)).col, row.attrib)
                << "column " << row.col + i;
    }
}

// What a piece holds after its Ctrl-Z, or draws before clearing the screen,
// never reaches the picture.
TEST(DemoPack, NothingHiddenShows)
{
    // clang-format off
    const struct { const char* name; const char* hidden; } table[] = {
        {"THEEND.ANS", "COMNT"}, {"THEEND.ANS", "SAUCE"}, {"DESCENT.ANS", "SAUCE"},
        {"MIRAGE.ANS", "if you can see this"},
    };
    // clang-format on
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.hidden);
        ASSERT_TRUE(load_piece(row.name));
        EXPECT_FALSE(picture_contains(row.hidden));
    }
}
