#include "archive/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>

#include "printable/printable.h"

namespace archives {

namespace {

using printable::quoted;

struct Closer {
    void operator()(struct archive* a) const { archive_read_free(a); }
};
using Handle = std::unique_ptr<struct archive, Closer>;

// The formats packs were passed around in, and no more: with every format
// the library knows, a plain text file could pass for one of the loose ones.
Handle reader()
{
    Handle a(archive_read_new());
    if (!a)
        return a;
    archive_read_support_filter_all(a.get());
    archive_read_support_format_zip(a.get());
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    archive_read_support_format_lha(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_cab(a.get());
    archive_read_support_format_cpio(a.get());
    return a;
}

// The library's words, without the line end some of its messages carry.
std::string error_of(struct archive* a)
{
    const char* e = archive_error_string(a);
    std::string text = e != nullptr ? e : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "damaged where its first member should be" : printable::outside(text);
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Why a member's name is not one to open by, or empty. The names never
// reach the file system, but a pack whose member climbs out of it, or
// carries a control byte, was made by no archiver a pack maker used.
std::string name_problem(std::string_view path)
{
    if (path.empty())
        return "has no name";
    if (path.front() == '/')
        return "has an absolute path";
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return is_control(static_cast<unsigned char>(c)); }))
        return "has a control character in its name";
    for (std::size_t from = 0; from <= path.size();) {
        auto slash = path.find('/', from);
        if (slash == path.npos)
            slash = path.size();
        if (path.substr(from, slash - from) == "..")
            return "climbs out of the archive with '..'";
        from = slash + 1;
    }
    return {};
}

// An archive inside the archive is left for whoever unpacks it: opening
// one inside another is how a small file becomes a large one.
bool is_archive_name(std::string_view path)
{
    const auto dot = path.rfind('.');
    if (dot == path.npos)
        return false;
    static const std::set<std::string> exts{"zip", "7z",  "rar", "arj", "lzh", "lha", "arc",
                                            "tar", "tgz", "gz",  "bz2", "xz",  "cab", "zoo"};
    return exts.count(printable::lower_ascii(path.substr(dot + 1))) != 0;
}

std::string_view without_dot_slash(std::string_view p)
{
    while (p.starts_with("./"))
        p.remove_prefix(2);
    return p;
}

std::string mib(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

class Reading {
public:
    explicit Reading(struct archive* a) : a_(a) {}

    // Everything it can; false only when not a single header could be read.
    bool run(std::string& why, Kind& kind)
    {
        bool any_header = false;
        for (;;) {
            struct archive_entry* e = nullptr;
            const int r = archive_read_next_header(a_, &e);
            if (r == ARCHIVE_EOF)
                break;
            if (r < ARCHIVE_WARN) {
                if (!any_header) {
                    kind = archive_format(a_) == 0 ? Kind::not_archive : Kind::unreadable;
                    why = kind == Kind::not_archive ? "not an archive" : error_of(a_);
                    return false;
                }
                out.notes.push_back("the archive is damaged after its " + std::to_string(headers_) +
                                    (headers_ == 1 ? " member" : " members") +
                                    "; the rest is not read: " + error_of(a_));
                break;
            }
            any_header = true;
            ++headers_;
            if (!member(e))
                break;
        }
        kind = Kind::archive;
        return true;
    }

    Archive out;

private:
    // One header's member; false when nothing more can be read after it.
    bool member(struct archive_entry* e)
    {
        const char* raw = archive_entry_pathname(e);
        if (raw == nullptr)
            raw = archive_entry_pathname_utf8(e);
        const std::string path(without_dot_slash(raw != nullptr ? raw : ""));
        const auto type = archive_entry_filetype(e);
        if (type == AE_IFDIR)
            return true;
        if (out.members.size() >= max_members) {
            out.notes.push_back("more than " + std::to_string(max_members) +
                                " members; the rest is not read");
            return false;
        }
        const std::string name = quoted(path);
        if (const auto problem = name_problem(path); !problem.empty()) {
            out.notes.push_back("member " + name + " " + problem + "; left out");
            return true;
        }
        if (type != AE_IFREG) {
            out.notes.push_back("member " + name + " is not a file (a link or a device); left out");
            return true;
        }
        if (archive_entry_is_encrypted(e)) {
            out.notes.push_back("member " + name + " is encrypted; left out");
            return true;
        }
        if (is_archive_name(path)) {
            out.notes.push_back("member " + name + " is an archive inside the archive; not opened");
            return true;
        }
        if (!seen_.insert(path).second) {
            out.notes.push_back("member " + name + " comes twice; the first one is kept");
            return true;
        }
        if (total_ >= total_limit) {
            out.notes.push_back("the members read hold " + mib(total_limit) + "; from " + name +
                                " on, the rest is not read");
            return false;
        }
        return data(path, e);
    }

    bool data(const std::string& path, struct archive_entry* e)
    {
        Member m;
        m.path = path;
        const std::uint64_t room = std::min(member_limit, total_limit - total_);
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > 0)
            m.bytes.reserve(static_cast<std::size_t>(
                std::min<std::uint64_t>(static_cast<std::uint64_t>(archive_entry_size(e)), room)));
        char chunk[65536];
        for (;;) {
            const la_ssize_t n = archive_read_data(a_, chunk, sizeof chunk);
            if (n == 0)
                break;
            if (n < 0) {
                out.notes.push_back("member " + quoted(path) + " cannot be read (" + error_of(a_) +
                                    "); left out");
                return n != ARCHIVE_FATAL;
            }
            const auto got = static_cast<std::uint64_t>(n);
            if (m.bytes.size() + got > room) {
                m.bytes.append(chunk, static_cast<std::size_t>(room - m.bytes.size()));
                m.cut = true;
                break;
            }
            m.bytes.append(chunk, static_cast<std::size_t>(n));
        }
        total_ += m.bytes.size();
        bool go_on = true;
        if (m.cut) {
            // What is left of a ZIP's member is passed over by its stored
            // size; in a compressed stream it would have to be inflated,
            // which is the bomb's whole point, so the reading ends there.
            const bool skips =
                (archive_format(a_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP &&
                archive_filter_count(a_) <= 1;
            out.notes.push_back("member " + quoted(path) + " holds more than " + mib(room) +
                                "; read as far as that" +
                                (skips ? "" : ", and the members after it are not read"));
            go_on = skips;
        }
        out.members.push_back(std::move(m));
        return go_on;
    }

    struct archive* a_;
    std::set<std::string> seen_;
    std::uint64_t total_ = 0;
    std::size_t headers_ = 0;
};

std::optional<Archive> finish(Handle& a, int opened, std::string& why, Kind& kind)
{
    if (opened != ARCHIVE_OK) {
        why = error_of(a.get());
        kind = archive_format(a.get()) == 0 && archive_errno(a.get()) != 0 &&
                       why.find("Unrecognized") != std::string::npos
                   ? Kind::not_archive
                   : Kind::unreadable;
        return std::nullopt;
    }
    Reading r(a.get());
    if (!r.run(why, kind))
        return std::nullopt;
    return std::move(r.out);
}

}  // namespace

std::optional<Archive> read_file(const std::string& path, std::string& why, Kind& kind)
{
    Handle a = reader();
    kind = Kind::unreadable;
    if (!a) {
        why = "out of memory";
        return std::nullopt;
    }
    const int r = archive_read_open_filename(a.get(), path.c_str(), 65536);
    return finish(a, r, why, kind);
}

std::optional<Archive> read_memory(std::string_view bytes, std::string& why, Kind& kind)
{
    Handle a = reader();
    kind = Kind::unreadable;
    if (!a) {
        why = "out of memory";
        return std::nullopt;
    }
    const int r = archive_read_open_memory(a.get(), bytes.data(), bytes.size());
    return finish(a, r, why, kind);
}

bool is_archive(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    Handle a = reader();
    if (!a || archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK)
        return false;
    struct archive_entry* e = nullptr;
    const int r = archive_read_next_header(a.get(), &e);
    return r >= ARCHIVE_WARN || r == ARCHIVE_EOF || archive_format(a.get()) != 0;
}

std::string top_folder(const Archive& a)
{
    std::string top;
    for (const Member& m : a.members) {
        // The resource forks and desktop files some archivers add beside a
        // folder say nothing of where the pack is.
        if (m.path.starts_with("__MACOSX/") || m.path.starts_with("._"))
            continue;
        const auto slash = m.path.find('/');
        if (slash == std::string::npos)
            return {};
        const std::string first = m.path.substr(0, slash + 1);
        if (top.empty())
            top = first;
        else if (top != first)
            return {};
    }
    return top;
}

}  // namespace archives
