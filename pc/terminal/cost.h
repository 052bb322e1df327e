// What a way of drawing costs: the lengths of the sequences the renderer
// weighs before it writes any. Internal to the renderer.
#pragma once

#include <cstddef>

namespace pc::term {

// Terminal positions run past 999 on a wide enough window.
constexpr int digits(int v)
{
    int n = 1;
    for (; v >= 10; v /= 10)
        ++n;
    return n;
}

// CUP to a 0-based cell; the row and the column are left out where they are
// the first.
constexpr int cup_len(int row, int col)
{
    if (row == 0 && col == 0)
        return 3;
    if (col == 0)
        return 3 + digits(row + 1);
    return 4 + digits(row + 1) + digits(col + 1);
}

// CUF or CUB by n columns (none for 0; the count left out for 1).
constexpr int cuf_len(int n) { return n == 0 ? 0 : n == 1 ? 3 : 3 + digits(n); }

// ECH of n cells.
constexpr int ech_len(int n) { return n == 1 ? 3 : 3 + digits(n); }

}  // namespace pc::term
