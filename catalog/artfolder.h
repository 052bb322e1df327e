// A folder opened as a pack at run time. A pack maker's folder has its
// CATALOG.TXT and MENU.BIN and is read by the same rules pakgen builds with;
// a folder of art that someone unpacked may have neither, and then gets a
// catalogue made from its art files and a menu image drawn for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"

namespace catalog {

// The art extensions a made catalogue lists, in any case.
bool is_art_name(std::string_view name);

// The catalogue of a folder without CATALOG.TXT: its art files in name order
// ignoring case, each with the author and title of its SAUCE record, or a
// blank author and its own name. Always 27 entries (blank ones after the
// last file) unless the report has an error. What was left out goes in the
// report as notes: names that are not 8.3, files past the 27th.
std::vector<Entry> catalog_from_art(const fs::path& folder, Report& report);

// The menu image of a folder without MENU.BIN: frames and labels where the
// program writes its list and the selection's fields, title as the heading,
// the keys' help on row 23 (so that an 80x24 terminal still shows it).
std::string drawn_menu(std::string_view title_cp437);

// The folder's name as the drawn menu's heading, in CP437.
std::string folder_title(const fs::path& folder);

// The folder with whichever of its own files it has. Errors in the report
// mean it cannot be shown; anything else in it is for after the program.
Pack open_folder(const fs::path& folder, Report& report);

}  // namespace catalog
