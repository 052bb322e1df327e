/*
 * Turns operands into the names to be shown. A plain name or "-" passes through, while an archive
 * is opened, its listed art is given names under the archive's path, and those members go to the
 * services in one call after the last operand. The opened archives, the names and the member table
 * sit in file-level storage, because the installed members still refer to them after the call
 * returns.
 */
#include "packs/expand.h"

#include <memory>
#include <set>

#include "archive/archive.h"
#include "catalog/catalog.h"
#include "packs/open.h"
#include "services/services.h"

namespace packs {

namespace {

// What the services' views point into, for as long as the program runs.
std::vector<std::unique_ptr<Opened>> opened;
std::vector<std::string> names;
std::vector<services::Member> installed;

}  // namespace

std::string safe_file_name(std::string_view name)
{
    constexpr std::size_t longest = 200;
    std::string out;
    for (const char c : name.substr(0, longest)) {
        const auto b = static_cast<unsigned char>(c);
        out += b < 0x20 || b == 0x7F || c == '/' || c == '\\' ? '_' : c;
    }
    if (out.empty() || out == "." || out == "..")
        out = "_" + out;
    return out;
}

std::vector<std::string> expand_archives(const std::vector<const char*>& operands,
                                         const std::function<void(std::string_view, bool)>& told)
{
    std::vector<std::string> out;
    std::vector<std::pair<std::string, std::string_view>> members;
    for (const char* operand : operands) {
        const std::string path = operand;
        if (path == "-" || !archives::is_archive(path)) {
            out.push_back(path);
            continue;
        }
        catalog::Report report;
        auto o = open(path, report);
        if (!report.text().empty())
            told(report.text(), report.errors() > 0);
        if (report.errors() > 0)
            continue;
        std::set<std::string> taken;
        for (const std::string& name : listed_art(*o)) {
            const catalog::MemoryFile* f = o->files.find(name);
            if (f == nullptr)
                continue;
            std::string safe = safe_file_name(name);
            // If "a/b" and "a\b" both come out as "a_b", the second is tried as "a_b~2", then
            // "a_b~3", until one is free. The set starts afresh for each archive.
            for (int n = 2; !taken.insert(safe).second; ++n)
                safe = safe_file_name(name) + "~" + std::to_string(n);
            out.push_back(path + "/" + safe);
            members.emplace_back(out.back(), f->bytes);
        }
        // Only the pointer moves, so the bytes noted in members stay where they are.
        opened.push_back(std::move(o));
    }
    names.clear();
    // Room for all is made first: growing later would move the strings that the installed members
    // view.
    names.reserve(members.size());
    installed.clear();
    for (const auto& [name, bytes] : members) {
        names.push_back(name);
        installed.push_back({names.back(), bytes});
    }
    if (!installed.empty())
        services::install_members(installed, true);
    return out;
}

}  // namespace packs
