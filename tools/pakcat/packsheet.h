// pakcat --sheet: the contact sheet of any pack, a folder or an archive.
#pragma once

#include <string>

#include "glyphs/font.h"

namespace pakcat {

// The most pieces a made list's sheet shows: ten of its groups.
constexpr int sheet_pieces = 270;

// The sheet of the pack into the PNG file out; 0, or 1 after saying why on
// the standard error.
int write_pack_sheet(const std::string& out, const std::string& pack, glyphs::Font font);

}  // namespace pakcat
