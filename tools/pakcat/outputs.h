// Where pakcat's pictures go, and the check made before any is written: no
// picture may land on one of the FILEs it is made from, whatever names or
// links lead there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/pakcat/picture.h"

namespace pakcat {

// The file FILE name's picture goes to under --png/--png-screen=OUT ("-":
// standard output); empty for standard input when OUT is a folder, where it
// has no name to give its picture. folder: names_folder(OUT).
std::string png_target(const PngRun& run, bool folder, std::string_view name);

// The message that refuses the run when the picture of one of files would
// be written over one of inputs (by device and inode, links followed), as
// "'a.ans' is also an input"; empty when none would. inputs are the FILEs
// as given: an archive among them is an input as much as its members.
std::string output_is_input(const PngRun& run, const std::vector<const char*>& files,
                            const std::vector<const char*>& inputs);

}  // namespace pakcat
