// pakcat's pictures of the art reading, decoded again: a file's own font and
// palette, bright backgrounds, 512 characters, 24-bit cells and the width
// SAUCE gives, each made here and checked by its pixels.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/sauce/make_record.h"
#include "tools/pakcat/png.h"

namespace fs = std::filesystem;

namespace {

struct Made {
    fs::path dir = fs::temp_directory_path() / ("test_art_png." + std::to_string(::getpid()));
    Made() { fs::create_directories(dir); }
    ~Made() { fs::remove_all(dir); }
    Made(const Made&) = delete;
    Made& operator=(const Made&) = delete;
};

// The picture pakcat draws of bytes named name, with the options.
pakcat::RgbImage picture(const Made& m, const std::string& name, const std::string& bytes,
                         const std::string& options = "")
{
    const fs::path in = m.dir / name, out = m.dir / (name + ".png");
    std::ofstream(in, std::ios::binary) << bytes;
    const std::string command =
        std::string(PAKCAT) + " --png='" + out.string() + "' " + options + " '" + in.string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    pakcat::RgbImage image;
    EXPECT_EQ(pakcat::read_png(out.string(), image), "") << command;
    return image;
}

::testing::AssertionResult colour_at(const pakcat::RgbImage& im, int x, int y, pc::Rgb want)
{
    if (x >= im.width || y >= im.height)
        return ::testing::AssertionFailure()
               << x << "," << y << " outside " << im.width << "x" << im.height;
    const std::uint8_t* p = im.at(x, y);
    if (p[0] == want.r && p[1] == want.g && p[2] == want.b)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2])
           << " for " << int(want.r) << " " << int(want.g) << " " << int(want.b);
}

std::string le16(unsigned v)
{
    std::string s;
    test_sauce::put16(s, v);
    return s;
}

std::string xbin(int w, int h, int font_height, int flags)
{
    return std::string("XBIN\x1A", 5) + le16(static_cast<unsigned>(w)) +
           le16(static_cast<unsigned>(h)) + static_cast<char>(font_height) +
           static_cast<char>(flags);
}

constexpr pc::Rgb white{0xFF, 0xFF, 0xFF}, grey{0xAA, 0xAA, 0xAA}, black{0, 0, 0};

TEST(ArtPng, BitSevenIsABrightBackgroundWithIce)
{
    Made m;
    test_sauce::Fields ice;
    ice.flags = 1;
    const std::string art = "\x1b[5;47m ";
    // iCE: bright white; blink: light grey, whichever phase.
    EXPECT_TRUE(colour_at(picture(m, "A.ANS", test_sauce::with_record(art, ice)), 4, 8, white));
    EXPECT_TRUE(
        colour_at(picture(m, "B.ANS", test_sauce::with_record(art, ice), "--ice=off"), 4, 8, grey));
    EXPECT_TRUE(colour_at(picture(m, "C.ANS", art, "--ice=on"), 4, 8, white));
    EXPECT_TRUE(colour_at(picture(m, "D.ANS", art, "--blink=dark"), 4, 8, grey));
}

TEST(ArtPng, TheWidthAndHeightOfTheArt)
{
    Made m;
    test_sauce::Fields wide;
    wide.width = 200;
    const pakcat::RgbImage a = picture(m, "W.ANS", test_sauce::with_record("x\r\ny\r\nz", wide));
    EXPECT_EQ(a.width, 200 * 9);
    EXPECT_EQ(a.height, 3 * 16);
    // Binary text: 160 columns; a NUL in text is a blank in its colours.
    const pakcat::RgbImage b = picture(m, "B.BIN", std::string(2 * 161, '\x1F'), "--font=vga8");
    EXPECT_EQ(b.width, 160 * 8);
    EXPECT_EQ(b.height, 2 * 16);
    const pakcat::RgbImage n = picture(m, "N.ANS", std::string("\x1b[44m\0", 6));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x)
            ASSERT_TRUE(colour_at(n, x, y, pc::pc_palette[1]));
}

TEST(ArtPng, AnXBinsOwnFontAndPalette)
{
    Made m;
    // Colour 1 is a red of the file's own, colour 0 a dark grey; glyph 'a'
    // lights its left column only, in a font of 8 rows.
    std::string palette(48, '\0');
    palette[0] = palette[1] = palette[2] = 10;
    palette[3] = 63;
    std::string font(256 * 8, '\0');
    for (int y = 0; y < 8; ++y)
        font[static_cast<std::size_t>('a' * 8 + y)] = '\x80';
    const pakcat::RgbImage im = picture(m, "F.XB",
                                        xbin(2, 1, 8, 3) + palette + font +
                                            "a\x01"
                                            "b\x01");
    EXPECT_EQ(im.width, 2 * 8);
    EXPECT_EQ(im.height, 8);
    const pc::Rgb red{0xFF, 0, 0}, dark{40, 40, 40};
    EXPECT_TRUE(colour_at(im, 0, 3, red));
    EXPECT_TRUE(colour_at(im, 1, 3, dark));
    EXPECT_TRUE(colour_at(im, 8, 3, dark));  // 'b' has no dots in this font
}

TEST(ArtPng, ArtWorxAndIceDrawTheirOwnFontAndPalette)
{
    Made m;
    // Glyph 'q' lights the top row only; colour 2 (ArtWorx: EGA entry 2;
    // iCE Draw: the second of sixteen) a green of the file's own, and
    // colour 12 (EGA entry 60) the background.
    std::string font(4096, '\0');
    font[static_cast<std::size_t>('q' * 16)] = '\xFF';
    std::string ega(192, '\0');
    ega[2 * 3 + 1] = 40;
    ega[60 * 3 + 2] = 20;
    const pakcat::RgbImage a = picture(m, "A.ADF", "\x01" + ega + font + "q\xC2");
    const pc::Rgb green{0, 40 << 2 | 40 >> 4, 0}, blue{0, 0, 20 << 2 | 20 >> 4};
    EXPECT_EQ(a.width, 80 * 8);
    EXPECT_TRUE(colour_at(a, 3, 0, green));
    EXPECT_TRUE(colour_at(a, 3, 1, blue));
    std::string palette(48, '\0');
    palette[2 * 3 + 1] = 40;
    palette[12 * 3 + 2] = 20;
    const std::string head = std::string(
                                 "\x04"
                                 "1.4",
                                 4) +
                             le16(0) + le16(0) + le16(9) + le16(0);
    const pakcat::RgbImage i = picture(m, "I.IDF", head + "q\xC2" + font + palette);
    EXPECT_EQ(i.width, 10 * 8);
    EXPECT_TRUE(colour_at(i, 5, 0, green));
    EXPECT_TRUE(colour_at(i, 5, 15, blue));
}

TEST(ArtPng, FiveHundredAndTwelveCharacters)
{
    Made m;
    // The first 256 glyphs light their right column, the second 256 their
    // left: a bright foreground picks the second.
    std::string font(512 * 16, '\0');
    for (int g = 0; g < 512; ++g)
        for (int y = 0; y < 16; ++y)
            font[static_cast<std::size_t>(g * 16 + y)] = g < 256 ? '\x01' : '\x80';
    const pakcat::RgbImage im = picture(m, "W.XB",
                                        xbin(2, 1, 16, 2 | 16) + font +
                                            "q\x07"
                                            "q\x0F");
    EXPECT_TRUE(colour_at(im, 7, 5, grey));
    EXPECT_TRUE(colour_at(im, 0, 5, black));
    EXPECT_TRUE(colour_at(im, 8, 5, white));
    EXPECT_TRUE(colour_at(im, 15, 5, black));
}

TEST(ArtPng, TwentyFourBitCells)
{
    Made m;
    // TundraDraw: a full block in 123456 over 0A0B0C; PabloDraw's sequences.
    const std::string tnd = std::string("\x18TUNDRA24", 9) + "\x06\xDB" +
                            std::string("\x00\x12\x34\x56\x00\x0A\x0B\x0C", 8) + "\x04 " +
                            std::string("\x00\x0A\x0B\x0C", 4);
    const pakcat::RgbImage t = picture(m, "T.TND", tnd);
    EXPECT_TRUE(colour_at(t, 3, 8, {0x12, 0x34, 0x56}));
    EXPECT_TRUE(colour_at(t, 12, 8, {0x0A, 0x0B, 0x0C}));
    const pakcat::RgbImage p = picture(m, "P.ANS", "\x1b[0;1;2;3t\x1b[1;200;100;50t\xDB ");
    EXPECT_TRUE(colour_at(p, 3, 8, {200, 100, 50}));
    EXPECT_TRUE(colour_at(p, 12, 8, {1, 2, 3}));
    EXPECT_TRUE(colour_at(p, 21, 8, black));  // past the art: the blank of the PC
}

TEST(ArtPng, TheFontSauceNamesAndTheCrtsShape)
{
    Made m;
    struct Want {
        const char* font;
        std::uint8_t flags;  // letter spacing in bits 1-2
        const char* options;
        int width, height;  // of one line of 80 cells
    };
    // clang-format off
    const Want wants[] = {
        {"IBM VGA",       0,      "",             720, 16},
        {"IBM VGA",       1 << 1, "",             640, 16},
        {"IBM VGA 437",   2 << 1, "",             720, 16},
        {"IBM VGA50",     0,      "",             720, 8},
        {"IBM VGA50 437", 1 << 1, "",             640, 8},
        {"IBM EGA",       0,      "",             640, 14},
        {"IBM EGA",       2 << 1, "",             720, 14},
        {"IBM EGA43",     0,      "",             640, 8},
        {"IBM EGA",       0,      "--font=vga9",  720, 16},   // --font wins
        {"Amiga Topaz 1", 0,      "",             720, 16},   // not in fonts-pc: VGA
        {"IBM VGA",       0,      "--aspect",     720, 22},   // 400 rows as 540
        {"IBM EGA",       0,      "--aspect",     640, 19},   // 350 rows as 480
        {"IBM VGA50",     1 << 1, "--aspect",     640, 10},   // 400 rows as 480
    };
    // clang-format on
    int n = 0;
    for (const Want& w : wants) {
        SCOPED_TRACE(std::string(w.font) + " " + w.options);
        test_sauce::Fields f;
        f.font = w.font;
        f.flags = w.flags;
        // A horizontal line: with nine dots, the ninth repeats the eighth.
        // The name appended piece by piece: "F" + a string draws a false
        // -Wrestrict from g++ 12 at -O3.
        std::string name = "F";
        name += std::to_string(n++);
        name += ".ANS";
        const pakcat::RgbImage im =
            picture(m, name, test_sauce::with_record("\xC4\xC4", f), w.options);
        EXPECT_EQ(im.width, w.width);
        EXPECT_EQ(im.height, w.height);
        if (im.width == 720 && std::string(w.options).empty()) {
            bool ninth_lit = false;
            for (int y = 0; y < im.height; ++y)
                ninth_lit |= im.at(8, y)[0] == 0xAA;
            EXPECT_TRUE(ninth_lit);
        }
    }
}

TEST(ArtPng, AFontFontsPcLacksIsSaid)
{
    Made m;
    test_sauce::Fields f;
    f.font = "Amiga Topaz 1";
    const fs::path in = m.dir / "T.ANS";
    std::ofstream(in, std::ios::binary) << test_sauce::with_record("x", f);
    const std::string command = std::string(PAKCAT) + " --png='" + (m.dir / "t.png").string() +
                                "' '" + in.string() + "' 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    char buf[512] = "";
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    ::pclose(p);
    EXPECT_EQ(std::string(buf, n), "pakcat: " + in.string() +
                                       ": SAUCE names the font 'Amiga Topaz 1', which fonts-pc "
                                       "does not have: drawn in IBM VGA\n");
}

}  // namespace
