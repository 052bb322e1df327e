// How many colours and which glyphs a terminal gets, decided once from the
// command line, the environment and terminfo, by one function that both
// pakshow's backend and pakcat's auto mode use, so the two never disagree
// about the same terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pc::term {

// How many colours the terminal can show, best first. c16 sends the bright
// foregrounds as 90-97; c8 shows them as bold; none shows bright as bold and
// a lit background as reverse video.
enum class ColorMode { truecolor, c256, c16, c8, none };

// UTF-8 glyphs for code page 437, or readable ASCII stand-ins.
enum class GlyphMode { utf8, ascii };

// What the user asked for on the command line; nullopt is auto (not given).
struct Choices {
    std::optional<ColorMode> color;
    std::optional<GlyphMode> glyphs;
};

// The names the options and PAKSHOW_COLOR / PAKSHOW_GLYPHS take:
// auto|truecolor|256|16|8|none and auto|utf8|ascii. "auto" gives nullopt.
// False, with out untouched, for anything else (case matters, as it does
// for every other option).
bool parse_color(std::string_view text, std::optional<ColorMode>& out);
bool parse_glyphs(std::string_view text, std::optional<GlyphMode>& out);
std::string_view color_name(ColorMode mode);
std::string_view glyphs_name(GlyphMode mode);

// pakshow's content is colour: the art and its menu are pictures drawn in
// colour, not text that colour decorates, and without it the menu's
// selection and most art cannot be read at all. So pakshow keeps its
// colours under NO_COLOR, and says so in its man page; PAKSHOW_COLOR=none
// (or --color=none) is the way to ask it for none. pakcat prints text into
// pipes and files and honours NO_COLOR in its auto mode.
enum class NoColor { ignored, honoured };

// Everything the decision looks at, as plain values, so the decision can be
// tried on any terminal without having one. Unset variables are empty.
struct Facts {
    std::string term;
    std::string colorterm;
    bool sty = false;   // STY is set: inside GNU screen, maybe further out
    bool tmux = false;  // TMUX is set
    // terminfo's colours for TERM (-1: it says none, or knows no TERM), and
    // whether it declares direct colour (the RGB or Tc flag).
    int terminfo_colors = -1;
    bool terminfo_rgb = false;
    bool no_color = false;  // NO_COLOR set and not empty
    bool locale_utf8 = false;
    // PAKSHOW_COLOR / PAKSHOW_GLYPHS as set (empty when unset).
    std::string color_variable;
    std::string glyphs_variable;
};

struct Modes {
    ColorMode color = ColorMode::none;
    GlyphMode glyphs = GlyphMode::ascii;
    // One line for stderr when a variable held a value that means nothing
    // (it is then ignored and detection decides); empty otherwise.
    std::string warning;
};

// An option wins over the variable, the variable over detection. Detection
// trusts COLORTERM=truecolor/24bit only where 24-bit colour can arrive: not
// inside GNU screen (which drops it and passes COLORTERM on), nor where
// terminfo gives the terminal fewer than 8 colours. An 8-colour entry of a
// terminal that takes the aixterm bright codes gets c16 rather than bold.
Modes decide(const Facts& facts, const Choices& choices, NoColor no_color);

// The facts of this process: its environment, with terminfo's numbers for
// TERM read through terminal_info (so unknown xterm-like names count as
// xterm-256color with true colour).
Facts facts_from_environment();
// The same with terminfo's numbers already in hand (read once at start-up).
Facts facts_from_environment(int terminfo_colors, bool terminfo_rgb);

// decide over facts_from_environment: pakcat's auto mode in one call.
Modes detect(const Choices& choices, NoColor no_color);

}  // namespace pc::term
