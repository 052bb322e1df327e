// The colour and glyph decision.
#include "pc/terminal/modes.h"

#include <cstdlib>

#include "pc/terminal/backend.h"
#include "printable/printable.h"

namespace pc::term {

namespace {

struct ColorName {
    std::string_view name;
    ColorMode mode;
};
// clang-format off
constexpr ColorName color_names[] = {
    {"truecolor", ColorMode::truecolor}, {"256", ColorMode::c256}, {"16", ColorMode::c16},
    {"8", ColorMode::c8}, {"none", ColorMode::none},
};
// clang-format on

// GNU screen 4 turns 24-bit colour into nothing much and still hands
// COLORTERM on to what runs inside it. STY is its own mark and survives a
// tmux started inside it (whose 24-bit colour would then meet screen
// further out); TERM=screen* without TMUX is a screen whose STY was lost
// (sudo, su). tmux's own older default TERM is screen too, hence TMUX.
bool inside_screen(const Facts& f)
{
    if (f.sty)
        return true;
    const std::string_view t = f.term;
    const bool screen_name = t == "screen" || t.starts_with("screen-") || t.starts_with("screen.");
    return screen_name && !f.tmux;
}

ColorMode detect_color(const Facts& f)
{
    // Fewer than 8 colours (vt100, vt220, *-mono): whatever COLORTERM says
    // was inherited from somewhere else.
    if (f.terminfo_colors < 8)
        return ColorMode::none;
    const bool screen = inside_screen(f);
    const bool colorterm_rgb = f.colorterm == "truecolor" || f.colorterm == "24bit";
    if (!screen && (colorterm_rgb || f.terminfo_rgb || f.terminfo_colors >= 0x1000000))
        return ColorMode::truecolor;
    if (f.terminfo_colors >= 256)
        return ColorMode::c256;
    if (f.terminfo_colors >= 16)
        return ColorMode::c16;
    return takes_bright_codes(f.term) ? ColorMode::c16 : ColorMode::c8;
}

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v == nullptr ? std::string() : std::string(v);
}

}  // namespace

bool parse_color(std::string_view text, std::optional<ColorMode>& out)
{
    if (text == "auto") {
        out.reset();
        return true;
    }
    for (const ColorName& c : color_names)
        if (c.name == text) {
            out = c.mode;
            return true;
        }
    return false;
}

bool parse_glyphs(std::string_view text, std::optional<GlyphMode>& out)
{
    if (text == "auto")
        out.reset();
    else if (text == "utf8")
        out = GlyphMode::utf8;
    else if (text == "ascii")
        out = GlyphMode::ascii;
    else
        return false;
    return true;
}

std::string_view color_name(ColorMode mode)
{
    for (const ColorName& c : color_names)
        if (c.mode == mode)
            return c.name;
    return "none";
}

std::string_view glyphs_name(GlyphMode mode) { return mode == GlyphMode::utf8 ? "utf8" : "ascii"; }

Modes decide(const Facts& f, const Choices& choices, NoColor no_color)
{
    Modes m;
    std::optional<ColorMode> color = choices.color;
    if (!color && !f.color_variable.empty() && !parse_color(f.color_variable, color))
        m.warning = "PAKSHOW_COLOR is not one of auto, truecolor, 256, 16, 8, none; ignored";
    if (color)
        m.color = *color;
    else if (no_color == NoColor::honoured && f.no_color)
        m.color = ColorMode::none;
    else
        m.color = detect_color(f);

    std::optional<GlyphMode> glyphs = choices.glyphs;
    if (!glyphs && !f.glyphs_variable.empty() && !parse_glyphs(f.glyphs_variable, glyphs)) {
        if (!m.warning.empty())
            m.warning += "; ";
        m.warning += "PAKSHOW_GLYPHS is not one of auto, utf8, ascii; ignored";
    }
    m.glyphs = glyphs ? *glyphs : f.locale_utf8 ? GlyphMode::utf8 : GlyphMode::ascii;
    return m;
}

Facts facts_from_environment()
{
    const std::string term = env("TERM");
    if (term.empty())
        return facts_from_environment(-1, false);
    const TermInfo info = terminal_info(term.c_str());
    return facts_from_environment(info.colors, info.rgb);
}

Facts facts_from_environment(int terminfo_colors, bool terminfo_rgb)
{
    Facts f;
    f.term = env("TERM");
    f.colorterm = env("COLORTERM");
    f.sty = std::getenv("STY") != nullptr;
    f.tmux = std::getenv("TMUX") != nullptr;
    f.terminfo_colors = terminfo_colors;
    f.terminfo_rgb = terminfo_rgb;
    f.no_color = !env("NO_COLOR").empty();
    f.locale_utf8 = printable::locale_is_utf8();
    f.color_variable = env("PAKSHOW_COLOR");
    f.glyphs_variable = env("PAKSHOW_GLYPHS");
    return f;
}

Modes detect(const Choices& choices, NoColor no_color)
{
    return decide(facts_from_environment(), choices, no_color);
}

}  // namespace pc::term
