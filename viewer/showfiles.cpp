/*
 * Turns a list of operands into a slide show that can go forward and back. An operand's bytes come
 * from standard input, an archive member or a file, are decoded by one of two readers chosen by a
 * flag, and go to the viewer, whose answer moves the index. Operands are read lazily, so a bad one
 * is found only when the walk reaches it; failures are collected and printed after the terminal is
 * stopped.
 */
#include "viewer/showfiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "art/dos.h"
#include "fdread/fdread.h"
#include "packs/stdin.h"
#include "pc/backend.h"
#include "pc/pc.h"
#include "pc/terminal/backend.h"
#include "printable/printable.h"
#include "services/services.h"
#include "viewer/PAKSHOW.h"

namespace showfiles {
namespace {

art::Picture read_art(std::string_view bytes, std::string_view name)
{
    return art::read(bytes, name);
}

art::Picture read_dos(std::string_view bytes, std::string_view name)
{
    return art::read_dos(bytes, name);
}

}  // namespace

std::optional<std::string> operand_bytes(const char* name, std::string& why)
{
    // One cap for all three sources; longer input is cut to it, not refused.
    const std::size_t most = viewer::max_load_bytes;
    if (std::strcmp(name, "-") == 0)
        return packs::standard_input().substr(0, most);
    if (const auto member = services::find_member(name))
        return std::string(member->substr(0, most));
    const int fd = services::open_bytes(name);
    if (fd < 0) {
        why = services::open_failure(name);
        return std::nullopt;
    }
    auto data = fdread::read_up_to(fd, most, why);
    ::close(fd);
    return data;
}

art::Picture read(std::string_view bytes, std::string_view name, bool dos)
{
    return dos ? read_dos(bytes, name) : read_art(bytes, name);
}

artview::Next show(std::string_view bytes, std::string_view name, bool dos,
                   artview::Settings& settings, unsigned baud)
{
    artview::arrive(bytes, name, dos ? read_dos : read_art, baud);
    return artview::show(read(bytes, name, dos), name, settings);
}

int run(const Run& r)
{
    const std::size_t count = r.files.size();
    // Read when first shown, and kept for a step back.
    std::vector<std::optional<std::string>> bytes(count);
    // An empty slot in bytes means either not read yet or failed; this tells the two apart, so a
    // failed operand is neither retried nor reported twice when the walk passes it again.
    std::vector<bool> tried(count, false);
    struct Failure {
        const char* name;
        std::string why;
    };
    std::vector<Failure> failures;
    const auto readable = [&](std::size_t i) {
        if (!tried[i]) {
            tried[i] = true;
            std::string why;
            bytes[i] = operand_bytes(r.files[i], why);
            if (!bytes[i])
                failures.push_back({r.files[i], why});
        }
        return bytes[i].has_value();
    };

    bool started = false;
    artview::Settings settings;
    std::size_t i = 0;
    // Onward past the files that cannot be read; back only to one that can.
    while (i < count && !readable(i))
        ++i;
    while (i < count) {
        // The terminal is taken only once there is something to show, so
        // names that all fail leave it as it was.
        if (!started) {
            pc::Backend* b = pc::term::start("pakshow", r.choices);
            if (b == nullptr)
                return 1;
            pc::install(b);
            started = true;
        }
        const bool from_stdin = std::strcmp(r.files[i], "-") == 0;
        const artview::Next next =
            show(*bytes[i], from_stdin ? "standard input" : r.files[i], r.dos, settings, r.baud);
        if (next == artview::Next::end)
            break;
        if (next == artview::Next::next) {
            // Running past the last file leaves i at count, which ends the show.
            do
                ++i;
            while (i < count && !readable(i));
        } else {
            // j stops just above the nearest readable file: from 2, with 1 unreadable and 0 good,
            // j ends at 1 and i becomes 0. If j reaches 0, nothing earlier can be shown, so i
            // stays and the same picture is shown again.
            std::size_t j = i;
            while (j > 0 && !readable(j - 1))
                --j;
            if (j > 0)
                i = j - 1;
        }
    }
    if (started)
        pc::term::stop();
    for (const Failure& f : failures)
        std::fprintf(stderr, "pakshow: %s: %s\n", printable::outside(f.name).c_str(),
                     f.why.c_str());
    return failures.empty() ? 0 : 1;
}

}  // namespace showfiles
