// What the terminal shows, as the renderer believes it: where our screen
// stands in the terminal, the looks of its cells, and the terminal's pen,
// cursor and scroll region. Internal to the renderer.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/backend.h"
#include "pc/terminal/look.h"
#include "pc/terminal/pen.h"

namespace pc::term {

constexpr int cols = screen_cols;
constexpr int rows = screen_rows;
constexpr int cells = screen_cells;

// A screen's worth of looks, a row at a time, each row where it is kept:
// a row a scroll moves is the same row at another place.
using LookRows = std::array<const Look*, rows>;

// Where the 80x25 screen stands in the terminal, and how much of it is
// drawn: its first vis_cols columns of its first vis_rows rows (all of it
// unless the terminal is smaller or the I/O side keeps a row for itself).
struct Geometry {
    int term_cols = cols, term_rows = rows;
    int origin_col = 0, origin_row = 0;
    int vis_cols = cols, vis_rows = rows;

    bool fits() const
    {
        return vis_cols > 0 && vis_rows > 0 && origin_col + vis_cols <= term_cols &&
               origin_row + vis_rows <= term_rows;
    }
    // Our rows end where the terminal's do, so erasing to the end of one
    // erases nothing of the terminal's own.
    bool rows_end_at_edge() const { return origin_col + vis_cols >= term_cols; }
    // A row a scroll brings in is erased across the whole terminal: only
    // when our screen is that wide may it take a colour of ours.
    bool full_width() const { return origin_col == 0 && term_cols <= vis_cols; }
    bool covers_terminal() const
    {
        return full_width() && origin_row == 0 && term_rows <= vis_rows;
    }

    // The cells of row r outside the part drawn, clipped.
    void mask(int r, Look* row) const
    {
        for (int c = r < vis_rows ? vis_cols : 0; c < cols; ++c)
            row[c] = Look::clipped();
    }
};

// The terminal's state besides what it shows.
struct Term {
    Pen pen;
    // The cursor in terminal cells; row -1 unknown, col -1 unknown on a
    // known row (after the last column, where terminals differ on what a
    // relative move does).
    int cur_row = -1, cur_col = -1;
    // Does the terminal's scroll region stand on our 25 rows?
    bool region_ok = false;
};

// Each row's fingerprint, to match rows moved by a scroll.
using RowHashes = std::array<std::uint64_t, rows>;

// A row of cells in palette colours as 16-bit words (look.h's
// palette_word), the display's blink already applied: equal words are equal
// looks.
using Words = std::array<std::uint16_t, cols>;

// The rows of looks the renderer keeps, each made once and never changed
// while it is in use: those the terminal shows and those of the frame being
// drawn. A row in palette colours alone keeps its words too, so that the
// same words in a later frame find it again instead of being made anew, and
// so that rows compare in a quarter of the bytes; and each row keeps its
// fingerprint once taken.
struct RowStore {
    // The terminal's rows and a frame's, the row a clear leaves, and the two
    // that stand for no look: a row not known and one outside the part drawn.
    static constexpr int size = 2 * rows + 3;
    static constexpr int unknown_row = size - 1, clipped_row = size - 2;
    using Index = std::uint8_t;
    using Mask = std::uint64_t;
    static_assert(size <= 64);

    std::array<std::array<Look, cols>, size> looks;
    std::array<Words, size> words;
    std::array<std::uint64_t, size> words_hash{};
    std::array<std::uint64_t, size> look_hash{};
    // Rows that have words (in palette colours alone); rows whose
    // fingerprint is taken.
    Mask worded = 0, hashed = 0;

    Look* row(Index i) { return looks[i].data(); }
    const Look* row(Index i) const { return looks[i].data(); }
    bool has_words(Index i) const { return (worded >> i & 1u) != 0; }

    // A row that none of `busy` is, to make anew.
    Index take(Mask busy)
    {
        const Mask free = ~busy & ((Mask{1} << clipped_row) - 1);
        const auto i = static_cast<Index>(__builtin_ctzll(free));
        worded &= ~(Mask{1} << i);
        hashed &= ~(Mask{1} << i);
        return i;
    }

    // The two rows that stand for no look, for this geometry.
    void standing(const Geometry& geo)
    {
        looks[unknown_row].fill(Look::unknown());
        geo.mask(0, looks[unknown_row].data());
        looks[clipped_row].fill(Look::clipped());
        hashed &= ~(Mask{1} << unknown_row | Mask{1} << clipped_row);
        worded &= ~(Mask{1} << unknown_row | Mask{1} << clipped_row);
    }
};

// Each row's words where it has them, else null.
using WordRows = std::array<const std::uint16_t*, rows>;

// The rows of a screen, by where the store keeps them.
using RowIndex = std::array<RowStore::Index, rows>;

inline LookRows rows_of(const RowStore& store, const RowIndex& index)
{
    LookRows v;
    for (std::size_t r = 0; r < rows; ++r)
        v[r] = store.row(index[r]);
    return v;
}

inline WordRows words_of(const RowStore& store, const RowIndex& index)
{
    WordRows v;
    for (std::size_t r = 0; r < rows; ++r)
        v[r] = store.has_words(index[r]) ? store.words[index[r]].data() : nullptr;
    return v;
}

inline RowStore::Mask mask_of(const RowIndex& index)
{
    RowStore::Mask m = 0;
    for (const RowStore::Index i : index)
        m |= RowStore::Mask{1} << i;
    return m;
}

// What the terminal shows: valid false until we have cleared it.
struct Shown {
    bool valid = false;
    RowIndex row{};
    Term term;

    // Rows beyond the part drawn are outside it; the rest not known.
    void forget(const Geometry& geo, RowStore& store)
    {
        valid = false;
        term.region_ok = false;
        term.cur_row = term.cur_col = -1;
        store.standing(geo);
        for (int r = 0; r < rows; ++r)
            row[static_cast<std::size_t>(r)] =
                r < geo.vis_rows ? RowStore::unknown_row : RowStore::clipped_row;
    }
};

}  // namespace pc::term
