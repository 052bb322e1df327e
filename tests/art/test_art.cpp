// The art reading over small files made here, one table of cases for each
// kind of rule: what ANSI text draws, what SAUCE chooses, and every format
// with and without its palette, font and compression, cut short and lying in
// its header.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "art/picture.h"
#include "tests/sauce/make_record.h"

namespace {

using art::Format;

// Two bytes, laid out by put16, for the width, height, corner and run-count fields that XBin and
// iCE Draw store low byte first.
std::string le16(unsigned v)
{
    std::string s;
    test_sauce::put16(s, v);
    return s;
}

// High byte first, the other way round from le16, because TundraDraw's moves are stored so: the
// shift runs 24, 16, 8, 0, and be32(10) gives 00 00 00 0A.
std::string be32(std::uint32_t v)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += static_cast<char>((v >> shift) & 0xFF);
    return s;
}

// Builds the plain cell layout that BinaryText, XBin, ArtWorx and iCE Draw share: each character
// followed by its attribute byte. pairs("hey", 0x9F) is six bytes, h 9F e 9F y 9F.
std::string pairs(const std::string& text, unsigned char attr)
{
    std::string s;
    for (char c : text) {
        s += c;
        s += static_cast<char>(attr);
    }
    return s;
}

// A font whose glyph g is every row g (so each glyph is told by its dots).
std::string numbered_font(int glyphs, int height)
{
    // The glyphs follow one another, height bytes each, so a reader that starts at the wrong
    // offset finds the wrong number. The number is kept to a byte, so in a font of 512 glyph 353
    // has the rows of glyph 97, 'a'.
    std::string f;
    for (int g = 0; g < glyphs; ++g)
        f += std::string(static_cast<std::size_t>(height), static_cast<char>(g & 0xFF));
    return f;
}

// A palette of sixteen six-bit colours: colour i is (i, 2i, 3i) scaled.
std::string six_bit_palette()
{
    // 48 bytes, red, green and blue for each colour. The remainder keeps a component within six
    // bits: colour 5 is 20, 40, 60, while colour 6 is 24, 48 and 72 - 64 = 8.
    std::string p;
    for (int i = 0; i < 16; ++i)
        for (int k = 1; k <= 3; ++k)
            p += static_cast<char>((i * 4 * k) % 64);
    return p;
}

// What the reader should make of colour i of six_bit_palette. The two must keep the same multiples
// and the same remainder, or the palette checks fail though the reading is right.
pc::Rgb six_bit_colour(int i)
{
    // Six bits become eight by repeating the top two at the bottom, so that the ends of the range
    // meet: 0 stays 0 and 63 becomes 252 + 3 = 255. A 20 becomes 80 + 1 = 81.
    auto up = [](int v) { return static_cast<art::byte>(v << 2 | v >> 4); };
    return {up(i * 4 % 64), up(i * 8 % 64), up(i * 12 % 64)};
}

// The eleven bytes before an XBin's optional parts. The flags used here are 1 for a palette, 2 for
// a font, 4 for compression, 8 for iCE colours instead of blinking and 16 for 512 characters. The
// header promises parts but adds none: a case must append palette, font and picture itself, in
// that order.
std::string xbin_header(int w, int h, int font_height, int flags)
{
    return std::string("XBIN\x1A", 5) + le16(static_cast<unsigned>(w)) +
           le16(static_cast<unsigned>(h)) + static_cast<char>(font_height) +
           static_cast<char>(flags);
}

// One cell to look at, counted from 0,0 at the top left. A negative ch or attr leaves that half of
// the cell unchecked, for cases that are about position or about 24-bit colours.
struct Want {
    int x, y;
    int ch, attr;
};

// One row of a table: a file's bytes, the name it is read under and what must come out. Rows are
// filled in by position, so moving or inserting a field shifts the meaning of the rows below. The
// bytes are a std::string because many files hold NULs; a literal with a NUL in it needs its
// length given, or the file would end there.
struct Case {
    const char* what;
    std::string bytes;
    const char* name = "ART.ANS";
    art::Ice ice = art::Ice::automatic;
    Format format = Format::ansi;
    int width = 80, height = 1;
    bool is_ice = false;
    std::vector<Want> cells;
    const char* note = "";  // a note that must be made; "" none at all
};

// Reads the case's bytes and compares the picture from the outside in: format, size, iCE colours,
// the chosen cells, then the notes. Most checks record a failure and go on, so one run shows as
// much as possible about a bad case.
void check(const Case& c)
{
    // Puts the case's description on each failure below; otherwise a failing row could not be told
    // from its neighbours, since they share these lines.
    SCOPED_TRACE(c.what);
    art::Options o;
    o.ice = c.ice;
    const art::Picture p = art::read(c.bytes, c.name, o);
    // Compared by name so that a failure prints something readable. One side is made a std::string
    // to compare the text and not two addresses.
    EXPECT_EQ(art::format_name(p.format), std::string(art::format_name(c.format)));
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    // The cells must fill the rectangle exactly before one is fetched by position. A failure here
    // leaves this function only, so the caller's loop still runs the cases that follow.
    ASSERT_EQ(p.cells.size(),
              static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
    EXPECT_EQ(p.ice, c.is_ice);
    for (const Want& w : c.cells) {
        // A wrong width or height was only recorded above, so a wanted cell may lie outside the
        // picture that came back. It counts as a failure and is skipped rather than read out of
        // range.
        if (w.x >= p.width || w.y >= p.height) {
            ADD_FAILURE() << "cell " << w.x << "," << w.y << " outside the picture";
            continue;
        }
        const art::Cell& got = p.at(w.x, w.y);
        if (w.ch >= 0) {
            EXPECT_EQ(got.ch, w.ch) << "character at " << w.x << "," << w.y;
        }
        if (w.attr >= 0) {
            EXPECT_EQ(got.attr, w.attr) << "attribute at " << w.x << "," << w.y;
        }
    }
    // The notes are joined so that the wanted words may stand in whichever note holds them.
    std::string notes;
    for (const std::string& n : p.notes)
        notes += n + "\n";
    // A case that names no note also demands silence, so a new warning on a good file fails here.
    // A case that names one accepts further notes beside it.
    if (c.note[0] == '\0')
        EXPECT_EQ(notes, "");
    else
        EXPECT_NE(notes.find(c.note), std::string::npos) << notes;
}

// The SAUCE fields the reader chooses by. Data type 1 is character art (file type 1 ANSI, 4
// PCBoard), 5 BinaryText and 6 XBin. For BinaryText the file type holds half the width and the
// width field stays 0. Without eof_mark no Ctrl-Z stands before the record, so the reader has to
// find the end of the art from the record itself.
test_sauce::Fields sauce_of(std::uint8_t data_type, std::uint8_t file_type, std::uint16_t width,
                            std::uint8_t flags = 0, bool eof_mark = true)
{
    test_sauce::Fields f;
    f.data_type = data_type;
    f.file_type = file_type;
    f.width = width;
    f.flags = flags;
    f.eof_mark = eof_mark;
    return f;
}

// ---- ANSI text --------------------------------------------------------------

TEST(ArtAnsi, TextRules)
{
    // No Ctrl-Z here, so nothing but the record's own account of its comments can keep the block
    // from being drawn as text.
    test_sauce::Fields with_comments = sauce_of(1, 1, 80, 0, false);
    with_comments.comments = {"a comment", "and another"};
    // An attribute holds the foreground in its low four bits, the background in the next three and
    // blink at the top, with red and blue swapped against ANSI's numbers: 44 gives 0x17, and
    // 1;5;31;42 gives 0x80 + 0x20 + 8 + 4 = 0xAC. In the moves case A lands on 4,2 and leaves the
    // cursor at column 5; two left puts B on 3,2, one up puts C on 4,1, two down puts D on 5,3,
    // and E goes home. Row 3 is the lowest written, hence a height of 4.
    const Case cases[] = {
        {"a NUL is a blank cell that moves the cursor on",
         std::string("A\0\0B", 4),
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{0, 0, 'A', 7}, {1, 0, 0, 7}, {3, 0, 'B', 7}}},
        {"a NUL takes the colours of the cells around it",
         std::string("\x1b[44mA\0B", 8),
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{1, 0, 0, 0x17}, {2, 0, 'B', 0x17}}},
        {"the SAUCE record after a Ctrl-Z is not drawn",
         test_sauce::with_record("hi", sauce_of(1, 1, 80)),
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{0, 0, 'h', 7}, {2, 0, ' ', 7}}},
        {"nor without the Ctrl-Z",
         test_sauce::with_record("hi", sauce_of(1, 1, 80, 0, false)),
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{1, 0, 'i', 7}, {2, 0, ' ', 7}}},
        {"nor its comment block",
         test_sauce::with_record("hi", with_comments),
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{2, 0, ' ', 7}}},
        {"the data ends at a Ctrl-Z",
         std::string("ab\x1A"
                     "cd"),
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{1, 0, 'b', 7}, {2, 0, ' ', 7}}},
        {"CR LF ends a line once, a lone CR goes back",
         "abc\r\nde\rX",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         2,
         false,
         {{2, 0, 'c', 7}, {0, 1, 'X', 7}, {1, 1, 'e', 7}}},
        {"80 characters and their line end take one line",
         std::string(80, 'x') + "\r\ny",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         2,
         false,
         {{79, 0, 'x', 7}, {0, 1, 'y', 7}}},
        {"the 81st character wraps",
         std::string(81, 'x'),
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         2,
         false,
         {{0, 1, 'x', 7}}},
        {"the width from SAUCE",
         test_sauce::with_record(std::string(132, 'w') + "\r\nz", sauce_of(1, 1, 132)),
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         132,
         2,
         false,
         {{131, 0, 'w', 7}, {0, 1, 'z', 7}}},
        {"a thousand columns",
         test_sauce::with_record("\x1b[999CX\x1b[1;1000HY", sauce_of(1, 1, 1000)),
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         1000,
         1,
         false,
         {{999, 0, 'Y', 7}}},
        {"a width past what a picture may have is not taken",
         test_sauce::with_record("x", sauce_of(1, 1, 65535)),
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{0, 0, 'x', 7}},
         "width of 65535"},
        {"taller than 250 lines",
         std::string(300, '\n') + "X",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         301,
         false,
         {{0, 300, 'X', 7}}},
        {"positions and moves",
         "\x1b[3;5HA\x1b[2DB\x1b[AC\x1b[2BD\x1b[HE",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         4,
         false,
         {{4, 2, 'A', -1}, {3, 2, 'B', -1}, {4, 1, 'C', -1}, {5, 3, 'D', -1}, {0, 0, 'E', -1}}},
        {"save and restore",
         "ab\x1b[sxyz\x1b[uC",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{2, 0, 'C', -1}, {3, 0, 'y', -1}}},
        {"erase to the end of the line in the pen's colours",
         "abcdef\x1b[3D\x1b[41m\x1b[KZ",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{2, 0, 'c', 7}, {3, 0, 'Z', 0x47}, {79, 0, ' ', 0x47}}},
        {"clear screen in the pen's colours, then home",
         "abc\r\ndef\x1b[44m\x1b[2JX",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         2,
         false,
         {{0, 0, 'X', 0x17}, {1, 0, ' ', 0x17}, {0, 1, ' ', 0x17}}},
        {"rendition: bold, blink, colours, reset",
         "\x1b[1;5;31;42mA\x1b[0mB\x1b[33mC\x1b[mD",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{0, 0, 'A', 0xAC}, {1, 0, 'B', 0x07}, {2, 0, 'C', 0x06}, {3, 0, 'D', 0x07}}},
        {"an unknown sequence ends at its final byte",
         "\x1b[?25hA\x1b[=7hB",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{0, 0, 'A', 7}, {1, 0, 'B', 7}}},
        {"a lone ESC is a glyph",
         "a\x1bxb",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{1, 0, 27, 7}, {2, 0, 'x', 7}}},
        {"an unfinished sequence at the end does nothing",
         "ab\x1b[1;3",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{1, 0, 'b', 7}, {2, 0, ' ', 7}}},
        {"nothing at all is one blank line",
         "",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{0, 0, ' ', 7}}},
    };
    for (const Case& c : cases)
        check(c);
}

// The blink bit stays in the attribute whichever way it is read; what changes is the picture's
// ice, which says whether that bit means blinking or a bright background. Each case therefore
// wants the same cell and differs in is_ice alone.
TEST(ArtAnsi, IceColoursFromSauceOrTheOptions)
{
    // Blink is 0x80, background 47 is 0x70 and the default foreground is 7, which together make
    // the 0xF7 wanted below.
    const std::string art = "\x1b[5;47mX";
    // The last argument is SAUCE's flags byte, whose lowest bit asks for iCE colours. Both files
    // carry a record, so the automatic setting is tried on a clear flag as well as on a missing
    // one.
    const std::string flagged = test_sauce::with_record(art, sauce_of(1, 1, 80, 1));
    const std::string unflagged = test_sauce::with_record(art, sauce_of(1, 1, 80, 0));
    const std::vector<Want> cell = {{0, 0, 'X', 0xF7}};
    const Case cases[] = {
        {"auto: SAUCE's flag set", flagged, "ART.ANS", art::Ice::automatic, Format::ansi, 80, 1,
         true, cell},
        {"auto: SAUCE's flag clear", unflagged, "ART.ANS", art::Ice::automatic, Format::ansi, 80, 1,
         false, cell},
        {"auto: no SAUCE", art, "ART.ANS", art::Ice::automatic, Format::ansi, 80, 1, false, cell},
        {"on over a clear flag", unflagged, "ART.ANS", art::Ice::on, Format::ansi, 80, 1, true,
         cell},
        {"on without SAUCE", art, "ART.ANS", art::Ice::on, Format::ansi, 80, 1, true, cell},
        {"off over a set flag", flagged, "ART.ANS", art::Ice::off, Format::ansi, 80, 1, false,
         cell},
    };
    for (const Case& c : cases)
        check(c);
}

// The 24-bit sequence ends in t and takes four numbers: 1 for the foreground or 0 for the
// background, then red, green and blue. The second half covers PCBoard's @ codes, which are drawn
// through the same pen as ANSI sequences.
TEST(ArtAnsi, PabloDrawColoursAndPcBoardCodes)
{
    art::Options o;
    // Red foreground, blue background in 24 bits; the attribute keeps the
    // nearest of the sixteen for whatever cannot show them.
    art::Picture p = art::read("\x1b[1;255;0;0tR\x1b[0;0;0;170tB\x1b[0mN", "ART.ANS", o);
    // The cells below are fetched from row 0 at columns 0 to 2, so the test stops here if the
    // picture has another shape.
    ASSERT_EQ(p.height, 1);
    EXPECT_TRUE(p.at(0, 0).rgb);
    EXPECT_EQ(p.at(0, 0).fg, (pc::Rgb{255, 0, 0}));
    // Only the foreground was set in 24 bits; the background is filled in from the pen's ordinary
    // colour, black.
    EXPECT_EQ(p.at(0, 0).bg, (pc::Rgb{0, 0, 0}));
    // Pure red is nearer to colour 4 (170, 0, 0), 85 away in one component, than to bright red
    // (255, 85, 85), 85 away in two.
    EXPECT_EQ(p.at(0, 0).attr, 0x04);
    // Setting the background leaves the 24-bit foreground as it was. The blue is exactly colour 1,
    // hence the 1 in the attribute's high half.
    EXPECT_EQ(p.at(1, 0).fg, (pc::Rgb{255, 0, 0}));
    EXPECT_EQ(p.at(1, 0).bg, (pc::Rgb{0, 0, 170}));
    EXPECT_EQ(p.at(1, 0).attr, 0x14);
    // A reset drops the 24-bit colours too, so the N is back to the plain attribute.
    EXPECT_FALSE(p.at(2, 0).rgb);
    EXPECT_EQ(p.at(2, 0).attr, 0x07);

    // @X takes exactly two hex digits, background then foreground, so the a after @X1F is drawn
    // although it is a hex digit itself. In @Xq the q is no digit, and the @, the X and the q are
    // drawn as they stand. ANSI's 32 after @X1F changes the colour but keeps the bright bit,
    // turning 0x1F into 0x1A.
    const Case cases[] = {
        {"@X sets background and foreground",
         "@X1FHi@X07!",
         "ART.PCB",
         art::Ice::automatic,
         Format::pcboard,
         80,
         1,
         false,
         {{0, 0, 'H', 0x1F}, {1, 0, 'i', 0x1F}, {2, 0, '!', 0x07}}},
        {"@CLS@ clears",
         "junk@CLS@ok",
         "ART.PCB",
         art::Ice::automatic,
         Format::pcboard,
         80,
         1,
         false,
         {{0, 0, 'o', 7}, {2, 0, ' ', 7}}},
        {"an @ that starts no code is a character",
         "a@b@Xq",
         "ART.PCB",
         art::Ice::automatic,
         Format::pcboard,
         80,
         1,
         false,
         {{1, 0, '@', 7}, {3, 0, '@', 7}, {4, 0, 'X', 7}}},
        {"and ANSI sequences still work",
         "@X1Fa\x1b[32mb",
         "ART.PCB",
         art::Ice::automatic,
         Format::pcboard,
         80,
         1,
         false,
         {{0, 0, 'a', 0x1F}, {1, 0, 'b', 0x1A}}},
        {"SAUCE's PCBoard type over the extension",
         test_sauce::with_record("@X4Ex", sauce_of(1, 4, 80)),
         "ART.ANS",
         art::Ice::automatic,
         Format::pcboard,
         80,
         1,
         false,
         {{0, 0, 'x', 0x4E}}},
        {"@X codes mean nothing in ANSI",
         "@X1Fa",
         "ART.ANS",
         art::Ice::automatic,
         Format::ansi,
         80,
         1,
         false,
         {{0, 0, '@', 7}}},
    };
    for (const Case& c : cases)
        check(c);
}

TEST(ArtAnsi, TextPastWhatAPictureHoldsIsCut)
{
    // The limit is in cells; at 80 columns it allows 100 lines.
    art::Options o;
    o.max_cells = 80 * 100;
    const art::Picture p = art::read(std::string(500, '\n') + "x", "ART.ANS", o);
    // Height follows what was written, not how far the cursor went: 500 line feeds put the x on
    // row 500, past the limit, and the picture stays at one line.
    EXPECT_EQ(p.height, 1) << "the x lies past the cut; nothing before it was written";
    // One note for the whole file, not one for each line or character lost. The test stops here if
    // there is none, since the next check reads the first.
    ASSERT_EQ(p.notes.size(), 1U);
    EXPECT_NE(p.notes[0].find("cut at 100 lines"), std::string::npos) << p.notes[0];
    // Far moves are held to the cut too, and never wrap back in.
    const art::Picture q = art::read("a\x1b[999B\x1b[999B\x1b[999Bb", "ART.ANS", o);
    // The moves add up to 2,997 rows. A height of 1 shows the b was dropped, neither drawn on the
    // last permitted line nor brought back to the top.
    EXPECT_EQ(q.height, 1);
}

// ---- the formats held as cells ---------------------------------------------------

TEST(ArtBinary, BinaryText)
{
    // 162 cells. At 160 columns they fill one line and put b at 0,1; at the 80 columns SAUCE's 40
    // pairs give, they fill two lines and b moves to 0,2.
    const std::string two_lines = pairs(std::string(160, 'a') + "bc", 0x1E);
    // Cells the data doesn't reach stay a space in attribute 7. In the 1Ah case the last data byte
    // looks like a Ctrl-Z before the record, and taking it for one would cost the b its attribute.
    // In the last case the lone c has no attribute, so it is left out and noted.
    const Case cases[] = {
        {"160 columns unless SAUCE says",
         two_lines,
         "ART.BIN",
         art::Ice::automatic,
         Format::binary_text,
         160,
         2,
         false,
         {{159, 0, 'a', 0x1E}, {0, 1, 'b', 0x1E}, {2, 1, ' ', 7}}},
        {"SAUCE's width in pairs of columns",
         test_sauce::with_record(two_lines, sauce_of(5, 40, 0)),
         "ART.BIN",
         art::Ice::automatic,
         Format::binary_text,
         80,
         3,
         false,
         {{0, 2, 'b', 0x1E}}},
        {"SAUCE's type over the extension",
         test_sauce::with_record(pairs("hey", 0x9F), sauce_of(5, 2, 0, 1)),
         "ART.ANS",
         art::Ice::automatic,
         Format::binary_text,
         4,
         1,
         true,
         {{2, 0, 'y', 0x9F}}},
        {"a last attribute of 1Ah that SAUCE counts as data, without a Ctrl-Z",
         test_sauce::with_record(pairs("ab", 0x1A), sauce_of(5, 1, 0, 0, false)),
         "ART.BIN",
         art::Ice::automatic,
         Format::binary_text,
         2,
         1,
         false,
         {{1, 0, 'b', 0x1A}}},
        {"cut short in a cell",
         pairs("ab", 0x07) + "c",
         "ART.BIN",
         art::Ice::automatic,
         Format::binary_text,
         160,
         1,
         false,
         {{1, 0, 'b', 7}, {2, 0, ' ', 7}},
         "half a cell"},
    };
    for (const Case& c : cases)
        check(c);
}

// In a compressed picture each run starts with a byte whose top two bits give the kind and whose
// low six give the count less one. 0x01 is two pairs as they are, 0x41 one character with two
// attributes, 0x81 one attribute with two characters and 0xC1 one pair repeated twice: eight cells
// in all, a full 4 x 2. Literals are split after some of these bytes because a hex escape would
// swallow a following letter from a to f.
TEST(ArtBinary, XBin)
{
    // Two rows of four cells, a different attribute in each, so a mistake in the width shows in
    // the colours as well. Its first nine bytes, used below, are row 0 and an e without its
    // attribute.
    const std::string picture = pairs("abcd", 0x1F) + pairs("efgh", 0x2E);
    // Compressed: one run of each kind, then the rest plain.
    const std::string runs = std::string("\x01") + "a\x1F" + "b\x1F" +  // two pairs as they are
                             "\x41"
                             "c\x10\x20" +  // c in two attributes
                             "\x81\x2E"
                             "ef" +  // ef in one attribute
                             "\xC1"
                             "g\x2E";  // g twice
    // The optional parts are made once and cut where a case needs it: 48 bytes of palette, 2,048
    // for the small font and 8,192 for the large one.
    const std::string palette = six_bit_palette();
    const std::string font8 = numbered_font(256, 8);
    const std::string font512 = numbered_font(512, 16);
    // Where a file breaks decides what is left. A cut in the header, palette or font, or an
    // impossible size, gives a blank 80 x 1 picture with a note; a cut in the picture keeps the
    // header's size and the cells before the cut. The first eight bytes of the runs end after the
    // c's first attribute, so 2,0 is drawn and 3,0 stays blank. A font of 33 rows is noted, but
    // its bytes still have to be stepped over to reach the picture.
    const Case cases[] = {
        {"header and picture",
         xbin_header(4, 2, 16, 0) + picture,
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         4,
         2,
         false,
         {{3, 0, 'd', 0x1F}, {0, 1, 'e', 0x2E}}},
        {"the signature over any name",
         xbin_header(4, 2, 16, 8) + picture,
         "ART.ANS",
         art::Ice::automatic,
         Format::xbin,
         4,
         2,
         true,
         {{3, 1, 'h', 0x2E}}},
        {"SAUCE's XBin type over the name",
         test_sauce::with_record(xbin_header(4, 2, 16, 0) + picture, sauce_of(6, 0, 0)),
         "ART.BIN",
         art::Ice::automatic,
         Format::xbin,
         4,
         2,
         false,
         {{1, 0, 'b', 0x1F}}},
        {"the non-blink flag, overruled by --ice=off",
         xbin_header(4, 2, 16, 8) + picture,
         "ART.XB",
         art::Ice::off,
         Format::xbin,
         4,
         2,
         false,
         {{0, 0, 'a', 0x1F}}},
        {"with a palette and an 8-row font",
         xbin_header(4, 2, 8, 3) + palette + font8 + picture,
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         4,
         2,
         false,
         {{2, 1, 'g', 0x2E}}},
        {"compressed",
         xbin_header(4, 2, 16, 4) + runs,
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         4,
         2,
         false,
         {{0, 0, 'a', 0x1F},
          {1, 0, 'b', 0x1F},
          {2, 0, 'c', 0x10},
          {3, 0, 'c', 0x20},
          {0, 1, 'e', 0x2E},
          {1, 1, 'f', 0x2E},
          {2, 1, 'g', 0x2E},
          {3, 1, 'g', 0x2E}}},
        {"512 characters",
         xbin_header(4, 2, 16, 2 | 16) + font512 + picture,
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         4,
         2,
         false,
         {{0, 0, 'a', 0x1F}}},
        {"cut short in the header",
         std::string("XBIN\x1A\x04", 6),
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         80,
         1,
         false,
         {},
         "cut short in its header"},
        {"cut short in the palette",
         xbin_header(4, 2, 16, 1) + palette.substr(0, 20),
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         80,
         1,
         false,
         {},
         "cut short in its palette"},
        {"cut short in the font",
         xbin_header(4, 2, 8, 2) + font8.substr(0, 100),
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         80,
         1,
         false,
         {},
         "cut short in its font"},
        {"cut short in the picture",
         xbin_header(4, 2, 16, 0) + picture.substr(0, 9),
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         4,
         2,
         false,
         {{3, 0, 'd', 0x1F}, {0, 1, ' ', 7}},
         "cut short in its picture"},
        {"cut short in a run",
         xbin_header(4, 2, 16, 4) + runs.substr(0, 8),
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         4,
         2,
         false,
         {{2, 0, 'c', 0x10}, {3, 0, ' ', 7}},
         "cut short in its picture"},
        {"a header that claims 65,535 x 65,535 cells",
         xbin_header(65535, 65535, 16, 0) + picture,
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         80,
         1,
         false,
         {},
         "claims 65535 x 65535 cells"},
        {"a font of 33 rows",
         xbin_header(4, 2, 33, 2) + numbered_font(256, 33) + picture,
         "ART.XB",
         art::Ice::automatic,
         Format::xbin,
         4,
         2,
         false,
         {{0, 0, 'a', 0x1F}},
         "33 rows high"},
    };
    for (const Case& c : cases)
        check(c);

    // The table looks at cells and notes; the palette and font themselves are checked here, on the
    // same files.
    const art::Picture p = art::read(xbin_header(4, 2, 8, 3) + palette + font8 + picture, "A.XB");
    ASSERT_TRUE(p.font.has_value());
    EXPECT_EQ(p.font->height, 8);
    EXPECT_EQ(p.font->glyphs, 256);
    // Row 3 of glyph 97, at offset 97 * 8 + 3 = 779. A font read from the wrong place or with the
    // wrong height would hold another number there.
    EXPECT_EQ(p.font->rows[static_cast<std::size_t>('a' * 8 + 3)], 'a');
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.palette[static_cast<std::size_t>(i)], six_bit_colour(i)) << i;
    // Flags 2 and 16 go together here: the second doubles the glyphs in the font that the first
    // announces.
    const art::Picture wide = art::read(xbin_header(4, 2, 16, 2 | 16) + font512 + picture, "A.XB");
    ASSERT_TRUE(wide.font.has_value());
    EXPECT_EQ(wide.font->glyphs, 512);
    EXPECT_EQ(wide.font->rows.size(), 512U * 16);
    // Glyph 353, from the upper half, at offset 5,648. Its rows repeat glyph 97's by construction,
    // so it is the size check above that proves 512 glyphs were kept.
    EXPECT_EQ(wide.font->rows[static_cast<std::size_t>((256 + 'a') * 16)], 'a');
    // With neither flag set the picture has no font of its own and keeps the PC's standard
    // colours.
    const art::Picture plain = art::read(xbin_header(4, 2, 16, 0) + picture, "A.XB");
    EXPECT_FALSE(plain.font.has_value());
    EXPECT_EQ(plain.palette, pc::pc_palette);
}

TEST(ArtBinary, ArtWorxAndIceDraw)
{
    // ArtWorx: a version byte, 64 colours of the EGA's (the text colours are
    // entries 0-5, 20, 7 and 56-63), a font of 16 rows, 80 columns of pairs.
    std::string ega(192, '\0');
    // Two entries picked from the far parts of the 64, each with a single component set, so that a
    // wrong entry or a wrong component order shows. The others stay black.
    ega[20 * 3] = 42;      // entry 20, colour 6's red
    ega[63 * 3 + 2] = 63;  // entry 63, colour 15's blue
    const std::string font = numbered_font(256, 16);
    // One version byte, 192 of palette and 4,096 of font come before the first pair. Cutting at
    // 1,000 therefore lands inside the font.
    const std::string adf = std::string(1, '\x01') + ega + font + pairs("adf", 0xC6);

    // iCE Draw: "\x04" "1.4", the corners (x2 = 79), pairs with runs of
    // 01h 00h count pair, then the font and the palette.
    const std::string idf_head = std::string(
                                     "\x04"
                                     "1.4",
                                     4) +
                                 le16(0) + le16(0) + le16(79) + le16(1);
    // Two pairs, then a run of 100 z: 102 cells. Row 0 takes a, b and 78 of the z, row 1 the other
    // 22, in columns 0 to 21. The run's marker is given its length because it contains a NUL.
    const std::string idf_body =
        pairs("ab", 0x9E) + std::string("\x01\x00", 2) + le16(100) + "z\x4F";
    // The font and palette are the last 4,144 bytes, and the picture is what lies between them and
    // the header. A file of 2,000 bytes cannot hold them, so none of it is drawn.
    const std::string idf = idf_head + idf_body + font + six_bit_palette();
    // The corner 79 is inclusive, which makes 80 columns. In the last case the run has a single
    // byte of its count before the font begins; it must be reported as cut short, not completed
    // with the font's bytes.
    const Case cases[] = {
        {"ArtWorx: palette, font, iCE",
         adf,
         "ART.ADF",
         art::Ice::automatic,
         Format::artworx,
         80,
         1,
         true,
         {{2, 0, 'f', 0xC6}}},
        {"ArtWorx cut short in its font",
         adf.substr(0, 1000),
         "ART.ADF",
         art::Ice::automatic,
         Format::artworx,
         80,
         1,
         false,
         {},
         "cut short in its font"},
        {"iCE Draw: pairs and a run",
         idf,
         "ART.IDF",
         art::Ice::automatic,
         Format::icedraw,
         80,
         2,
         true,
         {{1, 0, 'b', 0x9E}, {2, 0, 'z', 0x4F}, {21, 1, 'z', 0x4F}, {22, 1, ' ', 7}}},
        {"iCE Draw by its signature",
         idf,
         "ART.DAT",
         art::Ice::automatic,
         Format::icedraw,
         80,
         2,
         true,
         {{0, 0, 'a', 0x9E}}},
        {"iCE Draw cut short",
         idf.substr(0, 2000),
         "ART.IDF",
         art::Ice::automatic,
         Format::icedraw,
         80,
         1,
         false,
         {},
         "cut short in its font or palette"},
        {"iCE Draw with a run cut short",
         idf_head + pairs("ab", 0x9E) + std::string("\x01\x00\x05", 3) + font + six_bit_palette(),
         "ART.IDF",
         art::Ice::automatic,
         Format::icedraw,
         80,
         1,
         true,
         {{1, 0, 'b', 0x9E}},
         "cut short in its picture"},
    };
    for (const Case& c : cases)
        check(c);

    const art::Picture a = art::read(adf, "ART.ADF");
    // Colour 6 comes from entry 20, not entry 6, and is widened to eight bits: 42 becomes 168 + 2
    // = 170.
    EXPECT_EQ(a.palette[6], (pc::Rgb{170, 0, 0}));
    EXPECT_EQ(a.palette[15], (pc::Rgb{0, 0, 255}));
    // Entry 7 was left at zero, so black here shows that the file's palette replaced the standard
    // one, whose colour 7 is light grey.
    EXPECT_EQ(a.palette[7], (pc::Rgb{0, 0, 0}));
    ASSERT_TRUE(a.font.has_value());
    EXPECT_EQ(a.font->rows[static_cast<std::size_t>('q' * 16)], 'q');
    const art::Picture i = art::read(idf, "ART.IDF");
    // Six-bit 20, 40, 60 widened to 81, 162, 243, read from after the font at the end of the file.
    EXPECT_EQ(i.palette[5], six_bit_colour(5));
    ASSERT_TRUE(i.font.has_value());
}

TEST(ArtBinary, TundraDraw)
{
    // Nine bytes: 18h and the eight letters. The header case below keeps five of them, too few for
    // a signature, so there the name has to give the format.
    const std::string head = std::string("\x18TUNDRA24", 9);
    // A byte of 2, 4 or 6 brings a character with a new foreground, background or both; each
    // colour takes four bytes, the first unused and then red, green and blue. A byte of 1 moves,
    // row first: 2 then 10 puts the D at column 10 of row 2. Other bytes, such as the C, are drawn
    // in the current colours.
    const std::string body =
        std::string("\x02", 1) + "A" + std::string("\x00\xFF\x80\x01", 4) +  // fg
        std::string("\x04", 1) + "B" + std::string("\x00\x00\x00\xFF", 4) +  // bg
        "C" +                                                                // plain
        std::string("\x01", 1) + be32(2) + be32(10) +                        // move
        std::string("\x06", 1) + "D" + std::string("\x00\x01\x02\x03", 4) +
        std::string("\x00\x04\x05\x06", 4);
    // Attributes are mostly left unchecked, as the colours are 24-bit and are compared after the
    // table. Nine bytes of the body end one byte into B's colour, so B is not drawn at all and its
    // cell stays blank.
    const Case cases[] = {
        {"colours and a move",
         head + body,
         "ART.TND",
         art::Ice::automatic,
         Format::tundra,
         80,
         3,
         true,
         {{0, 0, 'A', -1}, {1, 0, 'B', -1}, {2, 0, 'C', -1}, {10, 2, 'D', -1}}},
        {"by its signature",
         head + body,
         "ART.ANS",
         art::Ice::automatic,
         Format::tundra,
         80,
         3,
         true,
         {{0, 0, 'A', -1}}},
        {"cut short in a colour",
         head + body.substr(0, 9),
         "ART.TND",
         art::Ice::automatic,
         Format::tundra,
         80,
         1,
         true,
         {{0, 0, 'A', -1}, {1, 0, ' ', 7}},
         "cut short in its picture"},
        {"cut short in the header",
         head.substr(0, 5),
         "ART.TND",
         art::Ice::automatic,
         Format::tundra,
         80,
         1,
         false,
         {},
         "cut short in its header"},
    };
    for (const Case& c : cases)
        check(c);
    const art::Picture p = art::read(head + body, "ART.TND");
    EXPECT_EQ(p.at(0, 0).fg, (pc::Rgb{0xFF, 0x80, 0x01}));
    // Colours carry over: B brought a background only and keeps A's foreground, and C brought
    // nothing and keeps both.
    EXPECT_EQ(p.at(1, 0).fg, (pc::Rgb{0xFF, 0x80, 0x01}));
    EXPECT_EQ(p.at(1, 0).bg, (pc::Rgb{0, 0, 0xFF}));
    EXPECT_EQ(p.at(2, 0).bg, (pc::Rgb{0, 0, 0xFF}));
    EXPECT_EQ(p.at(10, 2).fg, (pc::Rgb{1, 2, 3}));
    EXPECT_EQ(p.at(10, 2).bg, (pc::Rgb{4, 5, 6}));
    EXPECT_TRUE(p.at(2, 0).rgb);
}

TEST(ArtRead, FormatByTypeThenSignatureThenName)
{
    // A file and the format it must be taken for; the picture itself is not looked at.
    struct Pick {
        std::string bytes;
        const char* name;
        Format format;
    };
    // The smallest whole XBin, one cell, so that its signature is the one thing that sets it apart
    // from text named .ANS.
    const std::string xb = xbin_header(1, 1, 16, 0) + "x\x07";
    // The extension counts in either case of letters, and a name that is nothing but .bin has no
    // extension. A SAUCE type with no reading here, such as 2, falls back to text.
    const Pick picks[] = {
        {xb, "A.ANS", Format::xbin},
        {"plain", "A.XB", Format::ansi},  // no signature: not an XBin whatever its name
        {test_sauce::with_record("x\x07", sauce_of(5, 1, 0)), "A.XB", Format::binary_text},
        {"x\x07", "a.bin", Format::binary_text},
        {"x\x07", "A.BIN", Format::binary_text},
        {"x", "A.PCB", Format::pcboard},
        {"\x89PNG\r\n\x1a\n....", "A.PNG", Format::ansi},  // any other file is text
        {test_sauce::with_record("x", sauce_of(2, 10, 0)), "A.ANS", Format::ansi},
        {"x", "NONAME", Format::ansi},
        {"x", ".bin", Format::ansi},
    };
    for (const Pick& k : picks)
        EXPECT_EQ(art::format_name(art::read(k.bytes, k.name).format),
                  std::string(art::format_name(k.format)))
            << k.name;
}

TEST(ArtRead, SauceFontAndFlags)
{
    // Bit 0 asks for iCE colours, bits 1 and 2 give the letter spacing and bits 3 and 4 the pixel
    // shape. The value is 1 + 2 + 8 = 11: iCE, 8-dot letters, pixels not square.
    test_sauce::Fields f = sauce_of(1, 1, 80, 1 | 1 << 1 | 1 << 3);
    f.font = "IBM EGA43";
    const art::Picture p = art::read(test_sauce::with_record("x", f), "A.ANS");
    EXPECT_EQ(p.font_name, "IBM EGA43");
    EXPECT_EQ(p.letter_spacing, 8);
    EXPECT_FALSE(p.square_pixels);
    EXPECT_TRUE(p.ice);
    // Now 4 + 16 = 20: the other choice in both two-bit fields, 9 dots and square pixels, with the
    // iCE bit clear. A reader that mixed up the fields' positions would fail one of the two sets.
    f.flags = 2 << 1 | 2 << 3;
    const art::Picture q = art::read(test_sauce::with_record("x", f), "A.ANS");
    EXPECT_EQ(q.letter_spacing, 9);
    EXPECT_TRUE(q.square_pixels);
    EXPECT_FALSE(q.ice);
}

}  // namespace
