// pakcat --dos over the demo pack's 27 pieces: each file read through the
// viewer's loader and written out as pakcat writes it, into a string. items_per_second
// is files per second. PAKSHOW_PACK names another pack folder.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/bench/bench_pack.h"
#include "tools/pakcat/artcat.h"

namespace {

// The art files of the pack, in the order of the catalogue.
std::vector<std::string> pieces()
{
    std::vector<std::string> paths;
    for (const std::string& name : bench::pack_names())
        paths.push_back((bench::pack_folder() / name).string());
    return paths;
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
    pakcat::Reading dos;
    dos.dos = true;
    pakcat::Read read;
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& name : names) {
            if (const std::string why = pakcat::read_file(dos, name.c_str(), read); !why.empty()) {
                state.SkipWithError((name + ": " + why).c_str());
                return;
            }
            out.clear();
            switch (output) {
            case truecolor:
                pakcat::print_read(read, pc::term::ColorMode::truecolor, true, out);
                break;
            case c256: pakcat::print_read(read, pc::term::ColorMode::c256, true, out); break;
            case glyphs: pakcat::print_read(read, pc::term::ColorMode::none, true, out); break;
            case cells: pakcat::dump_cells(read, out); break;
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
