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
// file system. What was left out of an archive, and why an archive cannot
// be read at all (it is then left out), is told as lines that name it;
// failed says it was the second.
std::vector<std::string> expand_archives(
    const std::vector<const char*>& operands,
    const std::function<void(std::string_view lines, bool failed)>& told);

// NAME as a file name: what expand_archives names a member by.
std::string safe_file_name(std::string_view name);

}  // namespace packs
