// Picking the shift and weighing the ways to draw a scrolled frame.
#include "pc/terminal/planner.h"

#include <algorithm>
#include <cstring>
#include <span>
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

}  // namespace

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

std::uint64_t hash_words(const std::uint16_t* p)
{
    // Four words at a time, in the same two lanes.
    static_assert(cols % 8 == 0);
    std::uint64_t h0 = 0x9E3779B97F4A7C15ull, h1 = 0xC2B2AE3D27D4EB4Full;
    constexpr std::uint64_t k = 0xA0761D6478BD642Full;
    for (int i = 0; i < cols; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, p + i, sizeof a);
        std::memcpy(&b, p + i + 4, sizeof b);
        h0 = mix(h0 ^ a, k);
        h1 = mix(h1 ^ b, k);
    }
    return mix(h0 ^ 0x165667B19E3779F9ull, h1 ^ k);
}

namespace {

// Fewer bytes than drawing in place can take: every glyph that must be
// written costs one at least (runs of blanks may go by erasing). Counts
// only until it passes `enough`.
std::size_t in_place_at_least(const Geometry& geo, const ScreenRows& want, const ScreenRows& shown,
                              std::size_t enough)
{
    std::size_t n = 0;
    // A row at a time, with no test inside, which compilers vectorise; by
    // words where both rows have them (a quarter of the bytes to read).
    for (std::size_t r = 0; r < rows && n <= enough; ++r) {
        const Look* w = want.looks[r];
        const Look* s = shown.looks[r];
        if (w == s)
            continue;
        const std::uint16_t* ww = want.words[r];
        const std::uint16_t* sw = shown.words[r];
        if (ww != nullptr && sw != nullptr && static_cast<int>(r) < geo.vis_rows) {
            int m = 0;
            for (int c = 0; c < geo.vis_cols; ++c)
                m += static_cast<int>(ww[c] != sw[c]) & static_cast<int>((ww[c] & 0xFFu) != ' ');
            n += static_cast<std::size_t>(m);
            continue;
        }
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

Blanks erase_candidates(const Writer& writer, const LookRows& want, int first_row, int n_rows)
{
    unsigned bits = 0;
    Colour own[Blanks::max_own];
    int n_own = 0;
    for (int r = first_row; r < first_row + n_rows; ++r) {
        const Look* w = want[static_cast<std::size_t>(r)];
        for (int i = 0; i < cols; ++i) {
            if (!w[i].is_blank())
                continue;
            const Colour bg = w[i].bg();
            if (!bg.is_own()) {
                bits |= 1u << bg.index();
            } else if (n_own < Blanks::max_own &&
                       std::find(own, own + n_own, bg) == own + n_own) {
                own[n_own++] = bg;
            }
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

std::optional<ScrollWay> plan_scroll(const Writer& writer, int shift, const ScreenRows& want_rows,
                                     const ScreenRows& shown_rows, const Term& term, Drafts& drafts)
{
    const LookRows& want = want_rows.looks;
    const LookRows& shown = shown_rows.looks;
    // Each way written from the terminal as it is, in a Term of its own,
    // into a draft: the one chosen is sent as it stands.
    const auto weigh = [&](Look erase_to, std::size_t budget, std::string& draft, ScrollWay& way) {
        Term t = term;
        draft.clear();
        const bool whole = writer.scroll_and_draw(t, shift, erase_to, want, shown, draft, budget);
        way = {shift, erase_to, draft.size(), t};
        return whole;
    };
    ScrollWay best;
    weigh(Look::unknown(), ~std::size_t{0}, drafts.best, best);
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
            if (weigh(blanks.look[i], best.bytes - 1, drafts.trial, way)) {
                best = way;
                std::swap(drafts.best, drafts.trial);
            }
        }
    }
    const std::size_t budget = best.bytes;
    if (in_place_at_least(geo, want_rows, shown_rows, budget) > budget)
        return best;
    Term t = term;
    drafts.trial.clear();
    // Ties go to drawing in place, which assumes less of the terminal.
    if (writer.draw(t, want, shown.data(), drafts.trial, budget) && drafts.trial.size() <= budget)
        return std::nullopt;
    return best;
}

Look commonest_blank(const Writer& writer, const LookRows& want)
{
    int count[16] = {};
    std::vector<std::uint32_t> own;
    for (const Look* row : want) {
        for (const Look l : std::span(row, cols)) {
            if (!l.is_blank())
                continue;
            if (l.bg().is_own())
                own.push_back(l.bg().bits());
            else
                ++count[l.bg().index()];
        }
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
