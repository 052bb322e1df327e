// pakcat's FILEs, where an archive stands for its art.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace packs {

// The FILE operands with each archive among them replaced by its art
// members in the order pakshow lists them, each named ARCHIVE/NAME, NAME
// being the member's name made safe as a file name (control bytes and
// slashes as '_', cut to 200 bytes, a ~N where two would be alike). The
// members are installed in the services under those names, beside the
// file system. An archive that cannot be read is told (name, why) and left
// out, and so is one without art; what was left out of one is told as a
// note.
std::vector<std::string> expand_archives(
    const std::vector<const char*>& operands,
    const std::function<void(std::string_view name, std::string_view why)>& failed,
    const std::function<void(std::string_view note)>& noted);

// NAME as a file name: what expand_archives names a member by.
std::string safe_file_name(std::string_view name);

}  // namespace packs
