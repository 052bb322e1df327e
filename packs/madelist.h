// The menu of a made list (a folder or archive without CATALOG.TXT): the
// program's own menu image, list window and keys, over one group of 27
// entries at a time; Tab shows the next group and Shift+Tab the previous
// one, each from its first entry. What opening an entry does is given: the
// program's own VIEW unless someone plugs in a viewer of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalog.h"

namespace packs {

// The entry the person asked to see.
struct Choice {
    int index = 0;                          // in the whole list
    int slot = 0;                           // in the group on screen: the program's OPENNAME[slot]
    const catalog::Entry* entry = nullptr;  // entry->file is the real name
};

// What the person asked for once the entry has been shown.
enum class Next { menu, next, previous, quit };

using Opener = std::function<Next(const Choice&)>;

// The program's own: VIEW of the slot, then the menu again.
Next program_view(const Choice& choice);

// The entry's bytes as they are stored (the archive member's, else the
// file's in the current folder, no more than the load limit of them), for
// a reader of art that wants all of a file; nothing, with why, when it
// cannot be read.
std::optional<std::string> bytes_of(const Choice& choice, std::string& why);

// The made list's menu until Esc (or an opener's quit), as the program's
// own main runs its menu: cursor shape, menu, loop, mode 3 at the end.
void run_made_list(const catalog::Pack& pack, const Opener& open = program_view);

// The pack's tables (one group of a made list) in place of the program's
// own, for it to read as it always does.
void install(const std::vector<catalog::Entry>& entries, const std::string& menu);

}  // namespace packs
