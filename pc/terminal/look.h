// What one cell looks like on the terminal, as the renderer keeps it: a
// glyph over two colours, or one of the two states that are no look at all.
// Internal to the renderer.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc::term {

// A colour as a cell shows it: one of the sixteen the attributes name (as the
// palette makes them), or a 24-bit colour of the cell's own, already brought
// to what the terminal's colour mode can show.
class Colour {
public:
    constexpr Colour() : v_(0) {}
    static constexpr Colour palette(int index)
    {
        return Colour(static_cast<std::uint32_t>(index & 15));
    }
    static constexpr Colour own(Rgb c)
    {
        return Colour(own_flag | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b);
    }
    // The 25 bits a look stores.
    static constexpr Colour from_bits(std::uint32_t bits) { return Colour(bits & mask); }

    constexpr bool is_own() const { return (v_ & own_flag) != 0; }
    constexpr int index() const { return static_cast<int>(v_ & 15); }
    constexpr Rgb rgb() const
    {
        return {static_cast<byte>(v_ >> 16), static_cast<byte>(v_ >> 8), static_cast<byte>(v_)};
    }
    constexpr std::uint32_t bits() const { return v_; }

    friend constexpr bool operator==(Colour, Colour) = default;

    static constexpr std::uint32_t own_flag = 1u << 24;
    static constexpr std::uint32_t mask = own_flag | 0xFFFFFFu;

private:
    explicit constexpr Colour(std::uint32_t v) : v_(v) {}
    std::uint32_t v_;
};

// A look in one 64-bit word, so that rows compare, hash and count as words:
// glyph in bits 0-7, foreground in 8-32, background in 33-57, and in the top
// two bits what kind of thing it is. Blanks carry foreground palette 0, as
// their foreground cannot be seen, so blanks compare equal by background.
class Look {
public:
    // Until it is told, a cell's look is not known.
    constexpr Look() : v_(unknown().v_) {}
    // A cell whose look we do not know (never drawn, or erased by a scroll
    // into the terminal's default colours): equal to no look of a cell.
    static constexpr Look unknown() { return Look(std::uint64_t{1} << kind_shift); }
    // A cell of the screen outside the part the terminal shows: the same in
    // what is wanted and what is shown, so it is never drawn.
    static constexpr Look clipped() { return Look(std::uint64_t{2} << kind_shift); }
    // A glyph in these colours; a blank glyph (' ') keeps only its
    // background.
    static constexpr Look cell(byte glyph, Colour fg, Colour bg)
    {
        return glyph == ' ' ? blank(bg)
                            : Look(glyph | std::uint64_t{fg.bits()} << fg_shift |
                                   std::uint64_t{bg.bits()} << bg_shift);
    }
    // A glyph in two of the palette's colours packed in 16 bits, glyph |
    // fg << 8 | bg << 12, a blank's foreground already 0: the form a
    // frame's cells take in a first pass of narrow words, which compilers
    // vectorise where one straight to looks they do not.
    static constexpr Look palette_word(std::uint16_t w)
    {
        return Look((w & 0xFFFu) | static_cast<std::uint64_t>(w >> 12u) << bg_shift);
    }
    static constexpr Look blank(Colour bg)
    {
        return Look(' ' | std::uint64_t{bg.bits()} << bg_shift);
    }

    constexpr bool is_unknown() const { return v_ == unknown().v_; }
    constexpr byte glyph() const { return static_cast<byte>(v_); }
    // Only a cell's look has a glyph, and ' ' is the only blank one.
    constexpr bool is_blank() const { return glyph() == ' '; }
    constexpr Colour fg() const
    {
        return Colour::from_bits(static_cast<std::uint32_t>(v_ >> fg_shift));
    }
    constexpr Colour bg() const
    {
        return Colour::from_bits(static_cast<std::uint32_t>(v_ >> bg_shift));
    }
    constexpr std::uint64_t bits() const { return v_; }

    friend constexpr bool operator==(Look, Look) = default;

private:
    static constexpr int fg_shift = 8, bg_shift = 33, kind_shift = 62;
    explicit constexpr Look(std::uint64_t v) : v_(v) {}
    std::uint64_t v_;
};

static_assert(sizeof(Look) == 8);
static_assert(Look::cell('A', Colour::own({255, 255, 255}), Colour::own({255, 255, 255})).bg() ==
                  Colour::own({255, 255, 255}),
              "a background of its own keeps every bit");
static_assert(Look::cell(' ', Colour::palette(14), Colour::palette(1)) ==
              Look::blank(Colour::palette(1)));
static_assert(!Look::unknown().is_blank() && !Look::clipped().is_blank());
static_assert(Look::palette_word(' ' | 1 << 12) == Look::blank(Colour::palette(1)) &&
              Look::palette_word('A' | 14 << 8 | 1 << 12) ==
                  Look::cell('A', Colour::palette(14), Colour::palette(1)));

}  // namespace pc::term
