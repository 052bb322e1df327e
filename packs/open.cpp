/*
 * Reads a folder or an archive into an Opened. Both archive routes end in take_members, which
 * strips the top folder and builds the pack from the members left; a folder is read and then
 * entered instead. Failures go into the report while a non-null Opened still comes back, so
 * callers must look at the report's errors before using it. From a pack that opened, listed_art
 * gives the art names in menu order.
 */
#include "packs/open.h"

#include <set>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "catalog/artfolder.h"
#include "viewer/PAKSHOW.h"

namespace packs {

namespace fs = std::filesystem;

namespace {

// The archive's members under its top folder, as the pack's files.
void take_members(Opened& o, const std::string& label, catalog::Report& report)
{
    const std::string top = archives::top_folder(o.contents);
    for (const std::string& note : o.contents.notes)
        report.note(label, 0, note);
    for (const archives::Member& m : o.contents.members) {
        // Members outside the top folder are left out; with an empty top every path passes and all
        // are kept.
        if (!m.path.starts_with(top))
            continue;
        const std::string_view name = std::string_view(m.path).substr(top.size());
        o.files.files.push_back({std::string(name), m.bytes});
    }
    // The services keep views into what files holds, which no longer moves.
    for (const catalog::MemoryFile& f : o.files.files)
        o.members.push_back({f.name, f.bytes});
    // The last character of top, its slash, is dropped: for "x/a.zip" with top "art/", where is
    // "x/a.zip/art" and the title "art"; without a top they are "x/a.zip" and "a.zip".
    o.where = top.empty() ? label : label + "/" + top.substr(0, top.size() - 1);
    o.from_archive = true;
    std::string title = fs::path(label).filename().string();
    if (!top.empty())
        title = top.substr(0, top.size() - 1);
    o.pack = catalog::open_members(o.files, o.where, title, report);
}

}  // namespace

std::unique_ptr<Opened> open(const std::string& path, catalog::Report& report)
{
    auto o = std::make_unique<Opened>();
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (fs::is_directory(status)) {
        o->pack = catalog::open_folder(path, report);
        // The working directory changes only for a folder that was read without errors. The report
        // should hold none on entry, as earlier ones count here too.
        if (report.errors() > 0)
            return o;
        // The art is then opened by its bare names, as from a pack's own folder.
        if (::chdir(path.c_str()) != 0) {
            report.error(path, 0,
                         std::string("cannot go into the folder: ") + std::strerror(errno));
            return o;
        }
        char buf[4096];
        // Absolute, now that the folder is entered; the path as given stands in when getcwd fails,
        // as it does when the name does not fit the buffer.
        o->where = ::getcwd(buf, sizeof buf) != nullptr ? buf : path;
        return o;
    }
    if (!fs::exists(status)) {
        report.error(path, 0, "no such pack folder");
        return o;
    }
    if (!fs::is_regular_file(status)) {
        report.error(path, 0, "not a pack folder or archive");
        return o;
    }
    std::string why;
    archives::Kind kind;
    auto contents = archives::read_file(path, why, kind);
    if (!contents) {
        report.error(path, 0,
                     kind == archives::Kind::not_archive ? "is a file, not a pack folder or archive"
                                                         : "the archive cannot be read: " + why);
        return o;
    }
    // take_members reads o->contents, so the archive has to be moved in first.
    o->contents = std::move(*contents);
    take_members(*o, path, report);
    return o;
}

std::unique_ptr<Opened> open_archive_bytes(std::string_view bytes, const std::string& name,
                                           catalog::Report& report)
{
    auto o = std::make_unique<Opened>();
    std::string why;
    archives::Kind kind;
    auto contents = archives::read_memory(bytes, why, kind);
    if (!contents) {
        report.error(name, 0,
                     kind == archives::Kind::not_archive ? "not an archive"
                                                         : "the archive cannot be read: " + why);
        return o;
    }
    o->contents = std::move(*contents);
    take_members(*o, name, report);
    return o;
}

std::vector<std::string> listed_art(const Opened& o)
{
    std::vector<std::string> names;
    if (!o.pack.made.empty()) {
        for (const catalog::Entry& e : o.pack.made)
            names.push_back(e.file);
        return names;
    }
    std::set<std::string> seen;
    for (const catalog::Entry& e : o.pack.entries) {
        if (e.file.empty())
            continue;
        // The lookup yields the member's own name, so two entries that find one member are listed
        // once, and an entry that finds none is dropped. A folder's entries are taken as written,
        // with no check that the file exists.
        const catalog::MemoryFile* f = o.from_archive ? o.files.find(e.file) : nullptr;
        const std::string name = f != nullptr ? f->name : e.file;
        if ((!o.from_archive || f != nullptr) && seen.insert(name).second)
            names.push_back(name);
    }
    return names;
}

}  // namespace packs
