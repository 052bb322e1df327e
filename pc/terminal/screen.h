// What the terminal shows, as the renderer believes it: where our screen
// stands in the terminal, the looks of its cells, and the terminal's pen,
// cursor and scroll region. Internal to the renderer.
#pragma once

#include <algorithm>
#include <array>
#include <memory>

#include "pc/backend.h"
#include "pc/terminal/look.h"
#include "pc/terminal/pen.h"

namespace pc::term {

constexpr int cols = screen_cols;
constexpr int rows = screen_rows;
constexpr int cells = screen_cells;

// A screen's worth of looks, row by row.
using Looks = std::array<Look, cells>;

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

    // The cells outside the part drawn, clipped.
    void mask(Looks& looks) const
    {
        if (vis_cols == cols && vis_rows == rows)
            return;
        for (int r = 0; r < rows; ++r)
            for (int c = r < vis_rows ? vis_cols : 0; c < cols; ++c)
                looks[static_cast<std::size_t>(r * cols + c)] = Look::clipped();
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

// What the terminal shows: valid false until we have cleared it.
struct Shown {
    bool valid = false;
    // On the heap, to trade places with a frame drawn whole.
    std::unique_ptr<Looks> looks = std::make_unique<Looks>();
    Term term;
    // The rows' fingerprints, where hashed_ says they are those of looks
    // (a frame's become those of what is shown once it is drawn).
    RowHashes hashes{};
    bool hashed = false;

    void forget(const Geometry& geo)
    {
        valid = false;
        hashed = false;
        term.region_ok = false;
        term.cur_row = term.cur_col = -1;
        looks->fill(Look::unknown());
        geo.mask(*looks);
    }
};

// A row of looks, as the screen holds it.
inline const Look* row_of(const Looks& looks, int r) { return looks.data() + r * cols; }
inline Look* row_of(Looks& looks, int r) { return looks.data() + r * cols; }

}  // namespace pc::term
