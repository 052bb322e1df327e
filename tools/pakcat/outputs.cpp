#include "tools/pakcat/outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "outfile/outfile.h"
#include "printable/printable.h"
#include "services/services.h"

namespace pakcat {

namespace {

// Only a regular file can be written over: a FIFO or device read from and
// written to is no input lost.
std::optional<outfile::Identity> regular_descriptor(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return outfile::Identity{st.st_dev, st.st_ino};
}

// The file the loader reads for a FILE: the name as it opens it (another
// case of it too), or standard input.
std::optional<outfile::Identity> input_identity(std::string_view name)
{
    if (name == "-")
        return regular_descriptor(STDIN_FILENO);
    const int fd = services::open_bytes(std::string(name).c_str());
    if (fd < 0)
        return std::nullopt;
    const auto id = regular_descriptor(fd);
    ::close(fd);
    return id;
}

}  // namespace

std::string png_target(const PngRun& run, bool folder, std::string_view name)
{
    if (!folder)
        return run.out;
    if (name == "-")
        return {};
    const auto slash = name.rfind('/');
    const std::string base(slash == std::string_view::npos ? name : name.substr(slash + 1));
    return run.out + (run.out.back() == '/' ? "" : "/") + base + ".png";
}

std::string output_is_input(const PngRun& run, const std::vector<const char*>& files,
                            const std::vector<const char*>& given)
{
    std::vector<outfile::Identity> inputs;
    for (const auto* list : {&given, &files})
        for (const char* name : *list)
            if (const auto id = input_identity(name))
                inputs.push_back(*id);
    const bool folder = names_folder(run.out);
    for (const char* name : files) {
        const std::string target = png_target(run, folder, name);
        if (target.empty())
            continue;
        const auto id =
            target == "-" ? regular_descriptor(STDOUT_FILENO) : outfile::identity_of(target);
        if (!id)
            continue;
        for (const outfile::Identity& in : inputs)
            if (in == *id)
                return target == "-" ? std::string("standard output is also an input")
                                     : printable::quoted(target) + " is also an input";
    }
    return {};
}

}  // namespace pakcat
