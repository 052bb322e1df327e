// Packs as they are passed around: an archive (ZIP, 7-Zip, RAR, LHA, a
// compressed tar...) read through libarchive into memory. Nothing of it is
// ever written to disk, so no member's name reaches the file system; the
// members are then a pack's files by their names inside the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archives {

// A member is read no further than the program's load limit: no art file
// is that large, and a ZIP bomb must end in a note, not in all the memory
// there is. The whole archive is held to a few of those.
constexpr std::uint64_t member_limit = std::uint64_t{64} << 20;
constexpr std::uint64_t total_limit = std::uint64_t{256} << 20;
// Far past the largest pack, while each member costs a little memory even
// when it is empty.
constexpr std::size_t max_members = 100000;

struct Member {
    std::string path;   // inside the archive, '/' between folders
    std::string bytes;  // all of it, or member_limit of it when `cut`
    bool cut = false;
};

struct Archive {
    std::vector<Member> members;  // regular files, in the archive's order
    // What was left out or cut short, and why: one line each, names
    // already quoted for printing.
    std::vector<std::string> notes;
};

enum class Kind { archive, not_archive, unreadable };

// The archive's regular files, read. Nothing when the archive cannot be
// read at all (why says so), or when the bytes are no archive the library
// knows (kind says which).
std::optional<Archive> read_file(const std::string& path, std::string& why, Kind& kind);
std::optional<Archive> read_memory(std::string_view bytes, std::string& why, Kind& kind);

// Whether a regular file's content is an archive the library reads (the
// first member header is looked at, nothing more).
bool is_archive(const std::string& path);

// The folder every member lies in, when there is exactly one and nothing
// sits beside it ("PACK/"), else empty: packs are often zipped with their
// folder.
std::string top_folder(const Archive& a);

}  // namespace archives
