// The scroll planner: whether a frame is the one shown moved by some rows,
// and whether a scroll then sends fewer bytes than drawing in place. Each
// way it weighs is a value of its own, counted by the writer's own code and
// never written; the renderer writes the one chosen. Internal to the
// renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pc/terminal/screen.h"
#include "pc/terminal/writer.h"

namespace pc::term {

// A frame drawn by a scroll: the rows the picture moves (positive: up, as a
// scroll down the page moves it), the blank the pen is set to erase the new
// rows to first (unknown: the pen as it is), and the bytes it sends.
struct ScrollWay {
    int shift = 0;
    Look erase_to = Look::unknown();
    std::size_t bytes = 0;
};

RowHashes hash_rows(const Looks& looks);

// The shift by which most of the drawn rows of want are rows shown
// (0: none beats leaving them where they are).
int pick_shift(const Geometry& geo, const RowHashes& want, const RowHashes& shown);

// The scroll by that shift that sends fewer bytes than drawing in place, if
// one does: over what the terminal shows and the Term it is in.
std::optional<ScrollWay> plan_scroll(const Writer& writer, int shift, const Looks& want,
                                     const Looks& shown, const Term& term);

// The erasable blank most cells of want show, to clear the terminal with;
// unknown if none.
Look commonest_blank(const Writer& writer, const Looks& want);

}  // namespace pc::term
