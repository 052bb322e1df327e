// Writing an output file the way cp and the GNU tools do, for pakcat and
// pakgen alike:
//
// - a regular file, or a name not there yet, is written into a hidden
//   temporary in the same folder and renamed over the name once complete, so
//   a failed or interrupted write leaves the old file (or nothing) and never
//   half a file; the temporary goes on every signal that ends the process;
// - a symbolic link is followed: its target is what is replaced, with the
//   temporary in the target's own folder, and the link stays;
// - anything else that is there already (a device, a FIFO, /dev/stdout) is
//   opened and written in place, never replaced: the system's /dev/null
//   stays the device it is, and a write that fails there is an error.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace outfile {

// A file as the system knows it, after following links.
struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

// The file path names, or nothing when there is none (yet).
std::optional<Identity> identity_of(const std::string& path);
// The file an open descriptor is.
std::optional<Identity> identity_of_descriptor(int fd);

// Whether two output names would write one file: the same file when both are
// there, else the same place once their links are followed.
bool same_output(const std::string& a, const std::string& b);

class Output {
public:
    // tag names the program in its temporaries' names (".tag.XXXXXX"): short,
    // so a name at the file system's longest still has room beside it.
    explicit Output(const char* tag) : tag_(tag) {}
    ~Output() { abandon(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Makes ready to write path as the rules above say. Bytes that are not
    // text (binary) are refused a terminal. False, with why, when it cannot.
    bool open(const std::string& path, bool binary, std::string& why);
    // Standard output, written in place like any other that is not a
    // regular file; the descriptor itself stays open.
    bool open_standard_output(bool binary, std::string& why);

    // Where the bytes go.
    FILE* stream() const { return stream_; }

    // Everything written reaches its place: flushed and closed, the
    // temporary renamed over the target. False, with why (the error of the
    // write, the close or the rename), and then the temporary is gone and the
    // target as it was (in place, as much as was written).
    bool commit(std::string& why);
    // Nothing of it is to stay: the temporary is removed.
    void abandon();

private:
    bool open_in_place(const std::string& path, bool binary, std::string& why);
    // The stream over fd, a file written where it is (fd is ours to close).
    bool write_in_place(int fd, bool binary, std::string& why);
    bool open_replacing(const std::string& target, std::string& why);

    const char* tag_;
    FILE* stream_ = nullptr;
    std::string target_;  // replaced by the temporary; empty when in place
    std::string temporary_;
};

// text as the whole of path, through an Output.
bool write_whole(const std::string& path, std::string_view text, const char* tag, std::string& why);

}  // namespace outfile
