/*
 * Opens a pack, takes its menu and the names of its pieces, and writes them as one PNG, returning
 * an exit status. The output's path is fixed before the pack is opened, and an archive's members
 * are installed before any piece is loaded. The labels serve twice: as captions and as the names
 * the pieces are loaded by.
 */
#include "tools/pakcat/packsheet.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "packs/madelist.h"
#include "packs/open.h"
#include "printable/printable.h"
#include "services/services.h"
#include "tools/pakcat/sheet.h"
#include "viewer/PAKSHOW.h"

namespace pakcat {

int write_pack_sheet(const std::string& out, const std::string& pack, glyphs::Font font)
{
    // Opening a folder goes into it; the sheet is named from here.
    std::error_code ec;
    const std::string target = std::filesystem::absolute(out, ec).string();
    catalog::Report report;
    const auto opened = packs::open(pack, report);
    std::fputs(report.text().c_str(), stderr);
    // opened is looked into only past this check.
    if (report.errors() > 0)
        return 1;
    if (opened->from_archive)
        services::install_members(opened->members);

    pc::Frame menu;
    std::vector<std::string> labels;
    if (opened->pack.made.empty()) {
        packs::install(opened->pack.entries, opened->pack.menu);
        menu = first_menu(PAKSHOW::main);
        for (int n = 0; n < ENTRIES; ++n)
            labels.emplace_back(OPENNAME[n]);
    } else {
        menu = first_menu([&] { packs::run_made_list(opened->pack); });
        for (const catalog::Entry& e : opened->pack.made) {
            // Tested before the label is added: 270 pieces pass in silence, while 271 give 270
            // labels and one message.
            if (labels.size() == sheet_pieces) {
                std::fprintf(stderr, "pakcat: %s: the sheet shows the first %d of its %zu pieces\n",
                             printable::outside(pack).c_str(), sheet_pieces,
                             opened->pack.made.size());
                break;
            }
            labels.push_back(e.file);
        }
    }
    Sheet sheet = make_sheet(
        menu, labels, [&labels](std::size_t n) { return load_piece(labels[n]); }, 2, font);
    // ec still tells of the absolute path made at the start; where that failed, out is used as
    // given.
    const std::string why = write_sheet(ec ? out : target, sheet);
    if (!why.empty()) {
        std::fprintf(stderr, "pakcat: %s: %s\n", printable::outside(out).c_str(), why.c_str());
        return 1;
    }
    return 0;
}

}  // namespace pakcat
