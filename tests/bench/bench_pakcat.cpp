// pakcat over the demo pack's 27 pieces: each file loaded through the viewer's
// loader and written out as pakcat writes it, into a string. items_per_second
// is files per second. PAKSHOW_PACK names another pack folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/pakcat/pakcat.h"

namespace {

std::filesystem::path pack_folder()
{
    if (const char* p = std::getenv("PAKSHOW_PACK"))
        return p;
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "pack";
}

// The art files in the order of the catalogue: the first field of every line
// of CATALOG.TXT that is neither blank nor a comment.
std::vector<std::string> pieces()
{
    std::vector<std::string> names;
    std::ifstream catalog(pack_folder() / "CATALOG.TXT");
    for (std::string line; std::getline(catalog, line);) {
        if (line.empty() || line[0] == '#' || line.find('|') == std::string::npos)
            continue;
        names.push_back((pack_folder() / line.substr(0, line.find('|'))).string());
    }
    return names;
}

enum Output { truecolor, c256, glyphs, cells };

void BM_pakcat_pack(benchmark::State& state)
{
    const auto output = static_cast<Output>(state.range(0));
    const std::vector<std::string> names = pieces();
    if (names.size() != 27) {
        state.SkipWithError("the pack's CATALOG.TXT does not name 27 pieces");
        return;
    }
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            if (!pakcat::load_file(name.c_str())) {
                state.SkipWithError(("cannot open " + name).c_str());
                return;
            }
            out.clear();
            switch (output) {
            case truecolor: pakcat::print_picture(out, pc::term::ColorMode::truecolor, true); break;
            case c256: pakcat::print_picture(out, pc::term::ColorMode::c256, true); break;
            case glyphs: pakcat::print_picture(out, pc::term::ColorMode::none, true); break;
            case cells: pakcat::dump_cells(out); break;
            }
            bytes += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * names.size()));
    state.counters["out_bytes_per_file"] = benchmark::Counter(
        static_cast<double>(bytes) / static_cast<double>(state.iterations() * names.size()));
}

}  // namespace

BENCHMARK(BM_pakcat_pack)
    ->ArgName("output")  // 0 truecolor, 1 256 colours, 2 glyphs alone, 3 cells
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond);
