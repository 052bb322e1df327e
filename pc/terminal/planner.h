// The scroll planner: whether a frame is the one shown moved by some rows,
// and whether a scroll then sends fewer bytes than drawing in place. Each
// way it weighs is a value of its own, drafted by the writer's own code; the
// renderer sends the draft chosen. Internal to the renderer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pc/terminal/screen.h"
#include "pc/terminal/writer.h"

namespace pc::term {

// A frame drawn by a scroll: the rows the picture moves (positive: up, as a
// scroll down the page moves it), the blank the pen is set to erase the new
// rows to first (unknown: the pen as it is), the bytes it sends, and the
// terminal once they are sent.
struct ScrollWay {
    int shift = 0;
    Look erase_to = Look::unknown();
    std::size_t bytes = 0;
    Term after;
};

// The bytes of the ways weighed: the best so far and the one being written.
// Kept from frame to frame, so that they are written without allocating.
struct Drafts {
    std::string best, trial;
};

// A row's fingerprint, by its looks or by its words.
std::uint64_t hash_row(const Look* row);
std::uint64_t hash_words(const std::uint16_t* row);

// A screen's rows as looks, and as words where they have them.
struct ScreenRows {
    LookRows looks;
    WordRows words;
};

// The shift by which most of the drawn rows of want are rows shown
// (0: none beats leaving them where they are).
int pick_shift(const Geometry& geo, const RowHashes& want, const RowHashes& shown);

// The scroll by that shift that sends fewer bytes than drawing in place, if
// one does: over what the terminal shows and the Term it is in. Its bytes
// are drafts.best.
std::optional<ScrollWay> plan_scroll(const Writer& writer, int shift, const ScreenRows& want,
                                     const ScreenRows& shown, const Term& term, Drafts& drafts);

// The erasable blank most cells of want show, to clear the terminal with;
// unknown if none.
Look commonest_blank(const Writer& writer, const LookRows& want);

}  // namespace pc::term
