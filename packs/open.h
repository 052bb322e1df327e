// A pack as it is given on the command line: a folder (its own CATALOG.TXT
// and MENU.BIN, or a made list of its art) or an archive of one, read into
// memory, whose members the program's file opening then finds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "catalog/catalog.h"
#include "packs/madelist.h"
#include "services/services.h"

namespace packs {

struct Opened {
    catalog::Pack pack;
    // Where the art is, for messages: the folder, or the archive (and its
    // top folder inside it).
    std::string where;
    bool from_archive = false;
    // The archive's members and what the services and the catalogue look
    // them up by; kept here, alive for as long as the program runs.
    archives::Archive contents;
    std::vector<services::Member> members;
    catalog::MemoryFiles files;
};

// Everything about the pack, read before the terminal is touched: errors
// (in report) mean it cannot be shown. A folder becomes the current folder,
// as the program opens its art by bare names; an archive's members are for
// the caller to install in the services instead. Notes for after the
// program go in the report too.
std::unique_ptr<Opened> open(const std::string& path, catalog::Report& report);

// The members, read from an archive already in memory (standard input, the
// fuzzer): the same rules, the same report.
std::unique_ptr<Opened> open_archive_bytes(std::string_view bytes, const std::string& name,
                                           catalog::Report& report);

// The art files of the pack in the order its menu lists them: a made
// list's, or the catalogue's entries (each file once; in an archive, those
// it holds, by the member's own name).
std::vector<std::string> listed_art(const Opened& o);

}  // namespace packs
