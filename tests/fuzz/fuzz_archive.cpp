// Arbitrary bytes as an archive opened as a pack: the listing and reading
// through libarchive, the pack made from the members (its catalogue, or the
// made list and its groups), and every listed member opened and read by
// the services as the program would.
//
// Beyond the sanitizers' findings: no member is held past its limit nor
// the archive past its total, no name that climbs out or carries a control
// byte is kept, every message is printable text, and every entry the list
// shows opens.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "catalog/artfolder.h"
#include "packs/open.h"
#include "services/services.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz_archive: %s\n%s\n", what, detail.c_str());
    std::abort();
}

bool printable_text(std::string_view s)
{
    for (const char c : s) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && c != '\n') || b == 0x7F)
            return false;
    }
    return true;
}

void check_names(const archives::Archive& a)
{
    std::uint64_t total = 0;
    for (const archives::Member& m : a.members) {
        if (m.bytes.size() > archives::member_limit)
            fail("a member held past its limit", m.path);
        total += m.bytes.size();
        if (m.path.empty() || m.path.front() == '/')
            fail("an empty or absolute name kept", m.path);
        for (const char c : m.path)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                fail("a name with a control byte kept", m.path);
        const std::string framed = "/" + m.path + "/";
        if (framed.find("/../") != std::string::npos)
            fail("a name that climbs out kept", m.path);
    }
    if (total > archives::total_limit)
        fail("the archive held past its total", std::to_string(total));
    if (a.members.size() > archives::max_members)
        fail("too many members", std::to_string(a.members.size()));
    for (const std::string& note : a.notes)
        if (!printable_text(note))
            fail("a note that is not printable", note);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    catalog::Report report;
    const auto o = packs::open_archive_bytes(bytes, "FUZZ.ZIP", report);
    if (!printable_text(report.text()))
        fail("a report that is not printable", report.text());
    check_names(o->contents);
    if (report.errors() > 0)
        return 0;
    if (o->pack.entries.size() != catalog::entries || o->pack.menu.size() != catalog::menu_bytes)
        fail("a pack without its 27 entries and menu", report.text());
    services::install_members(o->members);
    for (const std::string& name : packs::listed_art(*o)) {
        services::FILE* f = services::fopen(name.c_str(), "r");
        if (f == nullptr)
            fail("a listed entry that does not open", name);
        while (services::fgetc(f) != -1) {}
        services::fclose(f);
    }
    const int groups = catalog::group_count(o->pack.made.size());
    for (int g = 0; g < groups; ++g)
        if (catalog::group_of(o->pack.made, g).size() != catalog::entries)
            fail("a group that is not 27", std::to_string(g));
    services::install_members({});
    return 0;
}
