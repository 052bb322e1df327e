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

// A made list: every art file of a folder without CATALOG.TXT (or of an
// archive's top), its FILE_ID.DIZ first, then its NFOs, then the rest in
// name order ignoring case. Each entry has the author and title of its SAUCE
// record, or a blank author and its own name. An error in the report when
// there is nothing to list.
std::vector<Entry> made_list(const fs::path& folder, Report& report);
std::vector<Entry> made_list(const MemoryFiles& files, const fs::path& where, Report& report);

// The program's menu holds 27: a longer list is shown a group of 27 at a
// time. group_of fills a group past the list's end with entries that show
// nothing.
int group_count(std::size_t listed);
std::vector<Entry> group_of(const std::vector<Entry>& list, int group);

// The first group of a folder's made list (27 entries), or none on error.
std::vector<Entry> catalog_from_art(const fs::path& folder, Report& report);

// A name as a made list shows it in the program's 12-character field: an
// 8.3 name as a catalogue's, any other one as its bytes, cut to 12 with the
// last a marker when longer.
constexpr char long_name_marker = '~';
std::string list_name(std::string_view name);

// The menu image of a folder without MENU.BIN: frames and labels where the
// program writes its list and the selection's fields, title as the heading,
// the keys' help on row 23 (so that an 80x24 terminal still shows it). A
// made list's pictures have keys of their own (q goes back); a catalogue's
// are the program's display, which any key ends.
enum class Pictures { made_list, catalogue };
std::string drawn_menu(std::string_view title_cp437, Pictures pictures = Pictures::made_list);

// The menu image of one group of several: which group it is and the keys
// that change it, on the rows an 80x24 terminal shows. drawn says it is
// drawn_menu's own image, whose help row it may rewrite.
std::string group_menu(std::string menu, bool drawn, int group, int groups);

// The folder's name as the drawn menu's heading, in CP437.
std::string folder_title(const fs::path& folder);

// The folder with whichever of its own files it has. Errors in the report
// mean it cannot be shown; anything else in it is for after the program.
Pack open_folder(const fs::path& folder, Report& report);
// The same for files held in memory (an archive's members under its top
// folder); where names them in messages, title heads a drawn menu.
Pack open_members(const MemoryFiles& files, const fs::path& where, std::string_view title,
                  Report& report);

}  // namespace catalog
