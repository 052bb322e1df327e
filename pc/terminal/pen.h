// The terminal's pen: the colours a look needs in a colour mode, and the SGR
// parameters that change one pen into another. Internal to the renderer.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/terminal/look.h"
#include "pc/terminal/modes.h"

namespace pc::term {

// The pen as the SGR parameters of a mode see it. A colour is -1 for the
// terminal's default, else a look's Colour bits (truecolor, 256 and 16
// colours) or an ANSI colour 0-7 (eight colours); bold and reverse video
// are what eight colours and none have besides.
struct Pen {
    std::int32_t fg = -1, bg = -1;
    std::int8_t bold = 0, rev = 0;
};

// Does the pen already show this look's pen (for a blank, its background)?
inline bool pen_fits(const Pen& p, const Pen& to, bool blank)
{
    return to.bg == p.bg && to.rev == p.rev && (blank || (to.fg == p.fg && to.bold == p.bold));
}

// The pen once `change` has been sent: a blank leaves foreground and bold.
inline Pen after_change(const Pen& from, const Pen& to, bool blank)
{
    Pen p = to;
    if (blank) {
        p.fg = from.fg;
        p.bold = from.bold;
    }
    return p;
}

class Palette {
public:
    Palette(ColorMode mode, const std::array<Rgb, 16>& colours);

    ColorMode mode() const { return mode_; }
    const std::array<Rgb, 16>& colours() const { return colours_; }

    // A cell's own colour as this mode shows it: itself in truecolor, the
    // nearest fixed entry in 256 colours, the nearest of the PC's sixteen
    // below (the palette's own entry where the palette is the PC's), as
    // the palette's colours are shown.
    Colour shown(Rgb c) const
    {
        return mode_ == ColorMode::truecolor ? Colour::own(c) : nearest_shown(c);
    }

    // The pen a look needs. Fields a mode has no use for stay at their
    // default, so they never differ and never cost a byte.
    [[gnu::always_inline]] Pen pen_for(Look l) const
    {
        const Colour fg = l.fg(), bg = l.bg();
        Pen p;
        switch (mode_) {
        case ColorMode::truecolor:
        case ColorMode::c256:
        case ColorMode::c16:
            p.fg = static_cast<std::int32_t>(fg.bits());
            p.bg = static_cast<std::int32_t>(bg.bits());
            break;
        case ColorMode::c8:
            p.fg = pc_of(fg) & 7;
            p.bg = pc_of(bg) & 7;
            p.bold = static_cast<std::int8_t>(pc_of(fg) >> 3);
            break;
        case ColorMode::none:
            p.bold = static_cast<std::int8_t>(pc_of(fg) >> 3);
            p.rev = pc_of(bg) != 0 ? 1 : 0;
            break;
        }
        return p;
    }

    // The parameters that take the pen from `from` to `to`; a blank glyph
    // shows no foreground, so its foreground and bold are left as they are.
    // Returns the number of bytes written to buf (no CSI, no final m); buf
    // holds 64.
    [[gnu::always_inline]] int change(const Pen& from, const Pen& to, bool blank, char* buf) const
    {
        return change_to<true>(from, to, blank, buf);
    }
    // Their length only, for a way that is weighed before it is written.
    [[gnu::always_inline]] int change_length(const Pen& from, const Pen& to, bool blank) const
    {
        return change_to<false>(from, to, blank, nullptr);
    }

private:
    // One SGR parameter, already spelt out ("38;5;130").
    struct Param {
        char text[20];
        byte len;
    };

    template <bool Spell>
    [[gnu::always_inline]] int change_to(const Pen& from, const Pen& to, bool blank,
                                         char* buf) const
    {
        int n = 0;
        if (!blank && to.fg != from.fg && to.fg >= 0)
            n = add_colour<Spell>(buf, n, true, to.fg);
        if (to.bg != from.bg && to.bg >= 0)
            n = add_colour<Spell>(buf, n, false, to.bg);
        if (!blank && to.bold != from.bold)
            n = to.bold ? add<Spell>(buf, n, "1", 1) : add<Spell>(buf, n, "22", 2);
        if (to.rev != from.rev)
            n = to.rev ? add<Spell>(buf, n, "7", 1) : add<Spell>(buf, n, "27", 2);
        return n;
    }

    template <bool Spell>
    static int add(char* buf, int n, const char* s, int len)
    {
        if constexpr (!Spell)
            return n + (n > 0 ? 1 : 0) + len;
        if (n > 0)
            buf[n++] = ';';
        std::memcpy(buf + n, s, static_cast<std::size_t>(len));
        return n + len;
    }
    template <bool Spell>
    int add_colour(char* buf, int n, bool fg, std::int32_t colour) const
    {
        // A palette colour's is ready; in eight colours every colour is one.
        if (colour < 16) {
            const Param& p = fg ? fg_[colour] : bg_[colour];
            return add<Spell>(buf, n, p.text, p.len);
        }
        const Colour c = Colour::from_bits(static_cast<std::uint32_t>(colour));
        if constexpr (!Spell)
            return n + (n > 0 ? 1 : 0) + own_length(fg, c);
        if (n > 0)
            buf[n++] = ';';
        return n + spell_own(fg, c, buf + n);
    }
    // A colour of a cell's own as its SGR parameter ("38;2;R;G;B", ...),
    // written straight into out (which has room for two more bytes than it
    // takes); its length.
    int spell_own(bool fg, Colour c, char* out) const;
    // As long as spell_own's, for either ground.
    int own_length(bool fg, Colour c) const;
    Colour nearest_shown(Rgb c) const;

    // The PC colour (0..15) a look's colour stands for in the modes that
    // have the PC's at best.
    int pc_of(Colour c) const { return c.is_own() ? pc_index(c.rgb()) : pc_[c.index()]; }
    // Which of the PC's own sixteen this is (one of them).
    static int pc_index(Rgb c);

    ColorMode mode_;
    std::array<Rgb, 16> colours_;
    bool pcs_own_;  // the palette is the PC's power-on one
    // Each colour as the nearest of the PC's, for the modes that have those
    // at best.
    int pc_[16];
    Param fg_[16];
    Param bg_[16];
    // Own colours met, brought to the mode: a scrolled picture shows
    // mostly the colours of the frame before. Made at the first one, so a
    // frame without any never pays for it.
    struct Memo {
        std::uint32_t rgb = ~0u;
        Colour shown = Colour::palette(0);
    };
    static constexpr int memo_bits = 14;
    mutable std::vector<Memo> memo_;
};

}  // namespace pc::term
