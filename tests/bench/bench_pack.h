// The pack the benchmarks measure: PAKSHOW_PACK when it names one, else the
// demo pack, and its art files in the menu's order, so every benchmark of
// real art reads the same pieces the same way.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

inline std::filesystem::path pack_folder()
{
    if (const char* p = std::getenv("PAKSHOW_PACK"))
        return p;
    return PAKSHOW_DEMO_PACK;
}

// The file names the catalogue lists (its lines that are neither blank nor
// comments), as written there.
inline std::vector<std::string> pack_names()
{
    std::vector<std::string> names;
    std::ifstream in(pack_folder() / "CATALOG.TXT");
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line.find('|') == std::string::npos)
            continue;
        names.push_back(line.substr(0, line.find('|')));
    }
    return names;
}

}  // namespace bench
