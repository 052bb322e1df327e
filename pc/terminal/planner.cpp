// Picking the shift and weighing the ways to draw a scrolled frame.
#include "pc/terminal/planner.h"

#include <algorithm>
#include <vector>

#include "pc/terminal/cost.h"

namespace pc::term {

namespace {

// The high and low halves of a full product, folded: a strong mix that no
// vectoriser turns into a long emulated multiply.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}

// Two looks fold into one word before a mix, the second turned by 12 bits:
// looks in palette colours use bits 0-11 and 33-36 only, so the fold loses
// nothing of theirs. Two lanes, so that a row hashes in two short chains.
std::uint64_t hash_row(const Look* p)
{
    std::uint64_t h0 = 0x9E3779B97F4A7C15ull, h1 = 0xC2B2AE3D27D4EB4Full;
    constexpr std::uint64_t k = 0xA0761D6478BD642Full;
    const auto fold = [](Look a, Look b) { return a.bits() ^ (b.bits() << 12 | b.bits() >> 52); };
    for (int i = 0; i < cols; i += 4) {
        h0 = mix(h0 ^ fold(p[i], p[i + 1]), k);
        h1 = mix(h1 ^ fold(p[i + 2], p[i + 3]), k);
    }
    return mix(h0 ^ 0x165667B19E3779F9ull, h1 ^ k);
}

// Fewer bytes than drawing in place can take: every glyph that must be
// written costs one at least (runs of blanks may go by erasing). Counts
// only until it passes `enough`.
std::size_t in_place_at_least(const Looks& want, const Looks& shown, std::size_t enough)
{
    std::size_t n = 0;
    // A row at a time, with no test inside, which compilers vectorise.
    for (int r = 0; r < rows && n <= enough; ++r) {
        const Look* w = row_of(want, r);
        const Look* s = row_of(shown, r);
        int m = 0;
        for (int c = 0; c < cols; ++c)
            m += static_cast<int>(w[c] != s[c]) & static_cast<int>(!w[c].is_blank());
        n += static_cast<std::size_t>(m);
    }
    return n;
}

// The blanks the new rows could be erased to: the erasable backgrounds of
// the blanks they show, the sixteen first in order, then a few colours of
// the cells' own in the order met.
struct Blanks {
    static constexpr int max_own = 8;
    Look look[16 + max_own];
    int n = 0;
};

Blanks erase_candidates(const Writer& writer, const Looks& want, int first_row, int n_rows)
{
    unsigned bits = 0;
    Colour own[Blanks::max_own];
    int n_own = 0;
    const Look* w = row_of(want, first_row);
    for (int i = 0; i < n_rows * cols; ++i) {
        if (!w[i].is_blank())
            continue;
        const Colour bg = w[i].bg();
        if (!bg.is_own()) {
            bits |= 1u << bg.index();
        } else if (n_own < Blanks::max_own && std::find(own, own + n_own, bg) == own + n_own) {
            own[n_own++] = bg;
        }
    }
    Blanks b;
    for (int c = 0; c < 16; ++c)
        if ((bits & 1u << c) != 0 && writer.erasable(Look::blank(Colour::palette(c))))
            b.look[b.n++] = Look::blank(Colour::palette(c));
    for (int i = 0; i < n_own; ++i)
        if (writer.erasable(Look::blank(own[i])))
            b.look[b.n++] = Look::blank(own[i]);
    return b;
}

}  // namespace

RowHashes hash_rows(const Looks& looks)
{
    RowHashes h;
    for (int r = 0; r < rows; ++r)
        h[static_cast<std::size_t>(r)] = hash_row(row_of(looks, r));
    return h;
}

int pick_shift(const Geometry& geo, const RowHashes& hw, const RowHashes& hs)
{
    const int vis_rows = geo.vis_rows;
    int best = 0, best_rows = 0;
    for (int r = 0; r < vis_rows; ++r)
        best_rows += hw[static_cast<std::size_t>(r)] == hs[static_cast<std::size_t>(r)];
    for (int k = 1; k < vis_rows; ++k) {
        int up = 0, down = 0;
        for (int r = 0; r + k < vis_rows; ++r) {
            up += hw[static_cast<std::size_t>(r)] == hs[static_cast<std::size_t>(r + k)];
            down += hw[static_cast<std::size_t>(r + k)] == hs[static_cast<std::size_t>(r)];
        }
        if (up > best_rows)
            best = k, best_rows = up;
        if (down > best_rows)
            best = -k, best_rows = down;
    }
    return best;
}

std::optional<ScrollWay> plan_scroll(const Writer& writer, int shift, const Looks& want,
                                     const Looks& shown, const Term& term)
{
    // Each way counted from the terminal as it is, in a Term of its own.
    const auto weigh = [&](Look erase_to, std::size_t budget, ScrollWay& way) {
        Term t = term;
        Count n;
        const bool whole = writer.scroll_and_draw(t, shift, erase_to, want, shown, n, budget);
        way = {shift, erase_to, n.n};
        return whole;
    };
    ScrollWay best;
    weigh(Look::unknown(), ~std::size_t{0}, best);
    const Geometry& geo = writer.geo;
    if (geo.full_width()) {
        // Erased in a blank the new rows show, they may need less.
        const int k = shift < 0 ? -shift : shift;
        const Blanks blanks = erase_candidates(writer, want, shift > 0 ? geo.vis_rows - k : 0, k);
        const Look now = writer.erase_look(term.pen);
        for (int i = 0; i < blanks.n; ++i) {
            if (blanks.look[i] == now)
                continue;
            ScrollWay way;
            if (weigh(blanks.look[i], best.bytes - 1, way))
                best = way;
        }
    }
    const std::size_t budget = best.bytes;
    if (in_place_at_least(want, shown, budget) > budget)
        return best;
    const Look* src[rows];
    for (int r = 0; r < rows; ++r)
        src[r] = row_of(shown, r);
    Term t = term;
    Count n;
    // Ties go to drawing in place, which assumes less of the terminal.
    if (writer.draw(t, want, src, n, budget) && n.n <= budget)
        return std::nullopt;
    return best;
}

Look commonest_blank(const Writer& writer, const Looks& want)
{
    int count[16] = {};
    std::vector<std::uint32_t> own;
    for (const Look l : want) {
        if (!l.is_blank())
            continue;
        if (l.bg().is_own())
            own.push_back(l.bg().bits());
        else
            ++count[l.bg().index()];
    }
    int best = 0;
    for (int b = 1; b < 16; ++b)
        if (count[b] > count[best])
            best = b;
    Look l = Look::blank(Colour::palette(best));
    int best_count = count[best];
    // The cells' own colours, where they have any, by the same rule.
    std::sort(own.begin(), own.end());
    for (std::size_t i = 0; i < own.size();) {
        std::size_t j = i;
        while (j < own.size() && own[j] == own[i])
            ++j;
        if (static_cast<int>(j - i) > best_count) {
            best_count = static_cast<int>(j - i);
            l = Look::blank(Colour::from_bits(own[i]));
        }
        i = j;
    }
    return best_count > 0 && writer.erasable(l) ? l : Look::unknown();
}

}  // namespace pc::term
