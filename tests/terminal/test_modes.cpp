// The colour and glyph decision, and the terminfo numbers it is fed.
#include "pc/terminal/modes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "pc/terminal/backend.h"

namespace {

using pc::term::Choices;
using pc::term::ColorMode;
using pc::term::Facts;
using pc::term::GlyphMode;
using pc::term::NoColor;

// Comparing names instead of enum values makes a failure readable, since gtest can't print an enum
// class by name.
std::string name(ColorMode m) { return std::string(pc::term::color_name(m)); }

// The facts are filled in by hand, so the result doesn't depend on the terminal the tests run in.
// With no option given and NO_COLOR ignored, only detection is left to decide.
TEST(ColourDecision, FromTermColortermMultiplexerAndTerminfo)
{
    // The fields are the raw evidence: sty and tmux say whether those variables are set, and
    // colors is terminfo's count, with -1 for an entry that has none.
    struct Case {
        const char* term;
        const char* colorterm;
        bool sty, tmux;
        int colors;
        bool rgb;
        ColorMode want;
    };
    // clang-format off
    const Case cases[] = {
        {"xterm-256color", "",          false, false, 256, false, ColorMode::c256},
        {"xterm-256color", "truecolor", false, false, 256, false, ColorMode::truecolor},
        {"xterm-256color", "24bit",     false, false, 256, false, ColorMode::truecolor},
        {"xterm-256color", "yes",       false, false, 256, false, ColorMode::c256},
        {"xterm-direct",   "",          false, false, 0x1000000, true, ColorMode::truecolor},
        {"tmux-256color",  "truecolor", false, true,  256, false, ColorMode::truecolor},
        // GNU screen drops 24-bit colour but passes COLORTERM on.
        {"screen",         "truecolor", true,  false, 8,   false, ColorMode::c16},
        {"screen.xterm-256color", "truecolor", true, false, 256, false, ColorMode::c256},
        {"screen-256color", "truecolor", false, false, 256, false, ColorMode::c256},  // STY lost (sudo)
        // tmux's old default TERM: its own 24-bit colour works.
        {"screen-256color", "truecolor", false, true, 256, false, ColorMode::truecolor},
        // A screen started inside tmux has STY; a tmux inside screen keeps it.
        {"screen",         "truecolor", true,  true,  8,   false, ColorMode::c16},
        {"tmux-256color",  "truecolor", true,  true,  256, false, ColorMode::c256},
        // Fewer than 8 colours: COLORTERM was inherited from elsewhere.
        {"vt100",          "truecolor", false, false, -1,  false, ColorMode::none},
        {"vt220",          "",          false, false, -1,  false, ColorMode::none},
        {"xterm-mono",     "24bit",     false, false, -1,  false, ColorMode::none},
        {"",               "truecolor", false, false, -1,  false, ColorMode::none},
        // 8 colours: bright as 90-97 where the terminal takes it, bold on the console.
        {"xterm",          "",          false, false, 8,   false, ColorMode::c16},
        {"xterm-color",    "",          false, false, 8,   false, ColorMode::c16},
        {"linux",          "",          false, false, 8,   false, ColorMode::c8},
        {"linux",          "truecolor", false, false, 8,   false, ColorMode::truecolor},
        {"ansi",           "",          false, false, 8,   false, ColorMode::c8},
        {"rxvt-unicode",   "",          false, false, 88,  false, ColorMode::c16},
        {"xterm-16color",  "",          false, false, 16,  false, ColorMode::c16},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Fields not set here keep their defaults, so no row is affected by the one before it.
        Facts f;
        f.term = c.term;
        f.colorterm = c.colorterm;
        f.sty = c.sty;
        f.tmux = c.tmux;
        f.terminfo_colors = c.colors;
        f.terminfo_rgb = c.rgb;
        // The same count can lead to different modes: with 8 colours xterm gets c16 and linux gets
        // c8. A count between two modes goes down, not up, so the 88 of rxvt-unicode gives c16.
        EXPECT_EQ(name(pc::term::decide(f, {}, NoColor::ignored).color), name(c.want))
            << c.term << " COLORTERM=" << c.colorterm << (c.sty ? " STY" : "")
            << (c.tmux ? " TMUX" : "") << " colors#" << c.colors;
    }
}

// Every row has the same detectable terminal, so a result other than c256 shows that the option,
// the variable or NO_COLOR decided it.
TEST(ColourDecision, OptionOverVariableOverDetectionAndNoColor)
{
    struct Case {
        // An empty optional means that no option was given, which is not the same as
        // ColorMode::none, a request for no colour.
        std::optional<ColorMode> option;
        const char* variable;
        bool no_color;
        NoColor policy;
        ColorMode want;
        bool warns;
    };
    // clang-format off
    const Case cases[] = {
        {std::nullopt,     "",     false, NoColor::ignored,  ColorMode::c256, false},
        {std::nullopt,     "16",   false, NoColor::ignored,  ColorMode::c16,  false},
        {std::nullopt,     "auto", false, NoColor::ignored,  ColorMode::c256, false},
        {ColorMode::c8,    "16",   false, NoColor::ignored,  ColorMode::c8,   false},
        {ColorMode::c8,    "junk", false, NoColor::ignored,  ColorMode::c8,   false},
        {std::nullopt,     "junk", false, NoColor::ignored,  ColorMode::c256, true},
        {std::nullopt,     "TRUECOLOR", false, NoColor::ignored, ColorMode::c256, true},
        // pakshow keeps its colours under NO_COLOR; pakcat's auto mode drops them.
        {std::nullopt,     "",     true,  NoColor::ignored,  ColorMode::c256, false},
        {std::nullopt,     "",     true,  NoColor::honoured, ColorMode::none, false},
        // Asked for outright, by option or variable, NO_COLOR does not undo it.
        {std::nullopt,     "256",  true,  NoColor::honoured, ColorMode::c256, false},
        {ColorMode::truecolor, "", true,  NoColor::honoured, ColorMode::truecolor, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // These two facts alone detect as c256. That is what a row falls back to when the variable
        // is empty, "auto" or not understood.
        Facts f;
        f.term = "xterm-256color";
        f.terminfo_colors = 256;
        f.color_variable = c.variable;
        f.no_color = c.no_color;
        const pc::term::Modes m = pc::term::decide(f, Choices{c.option, std::nullopt}, c.policy);
        EXPECT_EQ(name(m.color), name(c.want))
            << "variable " << c.variable << " no_color " << c.no_color;
        // Only a bad variable that would have counted gives a warning. "junk" warns when nothing
        // else was chosen, but stays silent next to the option c8, which overrides it anyway.
        EXPECT_EQ(!m.warning.empty(), c.warns) << m.warning;
    }
}

// Glyphs follow the same order as colours, with the locale in place of terminal detection. An
// unknown word such as "bogus" falls through to the locale, here ASCII.
TEST(GlyphDecision, OptionOverVariableOverLocale)
{
    struct Case {
        std::optional<GlyphMode> option;
        const char* variable;
        bool locale_utf8;
        GlyphMode want;
    };
    // clang-format off
    const Case cases[] = {
        {std::nullopt,     "",      true,  GlyphMode::utf8},
        {std::nullopt,     "",      false, GlyphMode::ascii},
        {std::nullopt,     "utf8",  false, GlyphMode::utf8},   // ssh with LANG unset
        {std::nullopt,     "ascii", true,  GlyphMode::ascii},
        {std::nullopt,     "bogus", false, GlyphMode::ascii},
        {GlyphMode::ascii, "utf8",  true,  GlyphMode::ascii},
        {GlyphMode::utf8,  "ascii", false, GlyphMode::utf8},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The terminal's name and colours stay unset, so the glyph choice can't lean on them.
        Facts f;
        f.glyphs_variable = c.variable;
        f.locale_utf8 = c.locale_utf8;
        const pc::term::Modes m =
            pc::term::decide(f, Choices{std::nullopt, c.option}, NoColor::ignored);
        EXPECT_EQ(m.glyphs, c.want) << c.variable << " utf8 locale " << c.locale_utf8;
    }
}

TEST(ModeNames, EveryNameParsesAndRoundTrips)
{
    // The modes are listed by hand. A new one must be added here as well, or its name goes
    // untested.
    for (ColorMode m :
         {ColorMode::truecolor, ColorMode::c256, ColorMode::c16, ColorMode::c8, ColorMode::none}) {
        // Starts empty, so the comparison below can only pass if the parser really stored the
        // mode.
        std::optional<ColorMode> got;
        ASSERT_TRUE(pc::term::parse_color(pc::term::color_name(m), got)) << name(m);
        EXPECT_EQ(got, m);
    }
    for (GlyphMode m : {GlyphMode::utf8, GlyphMode::ascii}) {
        std::optional<GlyphMode> got;
        ASSERT_TRUE(pc::term::parse_glyphs(pc::term::glyphs_name(m), got));
        EXPECT_EQ(got, m);
    }
    // Starts with a value because "auto" succeeds by clearing the choice. Success with an empty
    // result means detection, whereas failure means that the word wasn't understood.
    std::optional<ColorMode> c = ColorMode::c8;
    EXPECT_TRUE(pc::term::parse_color("auto", c));
    EXPECT_FALSE(c.has_value());
    // Names must match exactly, including case and with no space after them. "24bit" is refused
    // here even though COLORTERM may say it, and "utf8" belongs to the other parser.
    for (const char* bad : {"", "Auto", "24bit", "256 ", "88", "2", "utf8"}) {
        // Set again for every word, so that one refused value that did change it can't hide behind
        // the next.
        c = ColorMode::c16;
        EXPECT_FALSE(pc::term::parse_color(bad, c)) << bad;
        EXPECT_EQ(c, ColorMode::c16) << "a refused value must leave the choice alone";
    }
    std::optional<GlyphMode> g = GlyphMode::utf8;
    EXPECT_FALSE(pc::term::parse_glyphs("UTF-8", g));
    EXPECT_EQ(g, GlyphMode::utf8);
}

// This reads the machine's own terminfo database, so it needs those entries installed. An entry
// without a colour count gives -1, and 0x1000000 is 2 to the power 24, one for every 24-bit
// colour.
TEST(Terminfo, ColoursOfRealEntries)
{
    struct Case {
        const char* term;
        int colors;
        bool rgb;
    };
    // clang-format off
    const Case cases[] = {
        {"xterm-256color", 256, false}, {"xterm", 8, false}, {"screen", 8, false}, {"linux", 8, false},
        {"vt100", -1, false}, {"vt220", -1, false}, {"xterm-mono", -1, false}, {"dumb", -1, false},
        {"rxvt-unicode", 88, false}, {"xterm-direct", 0x1000000, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        const pc::term::TermInfo info = pc::term::read_terminfo(c.term);
        // A missing entry stops the test at once with a hint about packages. Otherwise it could
        // pass for a terminal without colours, as the two differ only in known.
        ASSERT_TRUE(info.known) << c.term
                                << " has no terminfo entry here (Debian's packages ncurses-base "
                                   "and ncurses-term have them)";
        EXPECT_EQ(info.colors, c.colors) << c.term;
        EXPECT_EQ(info.rgb, c.rgb) << c.term;
    }
}

// The built-in capabilities stand in for xterm-256color's entry, so they
// must be that entry's, key for key.
TEST(Terminfo, UnknownXtermLikeNamesGetXtermsOwnCapabilities)
{
    // The reference is read from the database itself, so the built-in set is compared with what
    // this machine says rather than with a second copy kept in the test.
    const pc::term::TermInfo real = pc::term::read_terminfo("xterm-256color");
    ASSERT_TRUE(real.known);
    for (const char* term : {"xterm-kitty", "xterm-ghostty", "foot", "foot-extra", "alacritty",
                             "wezterm", "contour", "xterm-made-up-here"}) {
        const pc::term::TermInfo info = pc::term::terminal_info(term);
        ASSERT_TRUE(info.known) << term;
        // An installed entry takes precedence over the built-in set and may well differ from
        // xterm's, so there is nothing to compare.
        if (!info.builtin)
            continue;  // this machine has its own entry
        // The one deliberate difference: the built-in set claims 24-bit colour, while the real
        // xterm-256color entry has rgb false, as the table above shows. That is why this is not
        // compared with real.rgb.
        EXPECT_TRUE(info.rgb) << term;
        EXPECT_EQ(info.colors, 256);
        EXPECT_EQ(info.enter_ca, real.enter_ca);
        EXPECT_EQ(info.exit_ca, real.exit_ca);
        EXPECT_EQ(info.hide_cursor, real.hide_cursor);
        EXPECT_EQ(info.show_cursor, real.show_cursor);
        EXPECT_EQ(info.has_mouse, real.has_mouse);
        EXPECT_EQ(info.keys, real.keys) << term;
    }
    // A name counts only when it is whole or continues with a hyphen: "foot" and "foot-extra" do,
    // "footy" and "wezterms" don't. For xterm the hyphen is required, so plain "xterm" is not
    // matched either.
    for (const char* term : {"footy", "xtermx", "konsole-made-up", "wezterms", "made-up", "xterm"})
        EXPECT_FALSE(pc::term::xterm_like(term)) << term;
    EXPECT_FALSE(pc::term::terminal_info("made-up-terminal").known);
}

}  // namespace

// Last, and outside the rest: term.h defines macros named like ordinary
// words (lines, columns).
#include <curses.h>
#include <term.h>

namespace {

// curses keeps the current terminal in the global cur_term. A program that has set up its own must
// find it unchanged after a lookup, whichever way that lookup ends.
TEST(Terminfo, ReadingLeavesTheCallersOwnSetUpInPlace)
{
    int err = 0;
    // setupterm wants a descriptor to write to; the null device spares the test from needing a
    // real terminal.
    const int null = ::open("/dev/null", O_WRONLY);
    // Passing a place for the error code makes setupterm return on failure; with a null pointer it
    // would print a message and exit the whole test program.
    ASSERT_EQ(setupterm(const_cast<char*>("xterm-256color"), null, &err), OK);
    TERMINAL* callers = cur_term;
    // The names cover different endings: entries that are usually installed, one that doesn't
    // exist, one that may come from the built-in set, and an empty name.
    for (const char* term : {"vt100", "linux", "no-such-terminal-here", "foot", ""}) {
        pc::term::terminal_info(term);
        EXPECT_EQ(cur_term, callers) << term;
    }
    // An unchanged pointer doesn't prove that what it points to still works. Asking for the
    // colours does: 256 is xterm-256color's own count, where vt100 would give -1.
    EXPECT_EQ(tigetnum(const_cast<char*>("colors")), 256);
    ::close(null);
}

}  // namespace
