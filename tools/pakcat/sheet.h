// The contact sheet: a pack on one page. The menu as the program first
// shows it, with the list filled in, then the first screen of each piece,
// each under its file name, drawn with the VGA glyphs and reduced by a
// whole factor with a box filter. paksheet makes it for the pack built into
// it, pakcat --sheet for any pack, by the same code.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "art/picture.h"
#include "glyphs/font.h"
#include "pc/backend.h"

namespace pakcat {

struct Sheet {
    int width, height;
    std::vector<std::uint8_t> rgb;

    std::uint8_t* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// A piece of the pack as its tile shows it: its picture, or why there is
// none.
struct Piece {
    enum class State { shown, missing, unreadable };
    State state = State::shown;
    art::Picture picture;  // the pack's loader's, when shown
};

// The menu as it first shows: run (the program's own main, or a made
// list's menu) on the headless PC with an Esc waiting, so that it paints
// the menu, fills in the list and ends at its first key.
pc::Frame first_menu(const std::function<void()>& run);

// The piece at path read as VIEW loads it, from a start of its own: the
// cursor saved by an earlier piece would otherwise follow into the next.
Piece load_piece(const std::string& path);

// The sheet of the menu and the pieces labelled, load(i) giving piece i.
Sheet make_sheet(const pc::Frame& menu, const std::vector<std::string>& labels,
                 const std::function<Piece(std::size_t)>& load, int reduce, glyphs::Font font);

// The sheet as a PNG file; empty, or why not.
std::string write_sheet(const std::string& path, Sheet& sheet);

}  // namespace pakcat
