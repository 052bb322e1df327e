// pakcat --dos --png on the demo pack's tallest piece: the loaded picture drawn
// with the VGA glyphs and written as a PNG file. The time is CPU time per
// picture; items_per_second counts cells; png_bytes is the file's size.
// PAKSHOW_PACK names another pack folder.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/bench/bench_pack.h"
#include "tools/pakcat/artcat.h"

namespace {

pakcat::Reading dos_reading()
{
    pakcat::Reading how;
    how.dos = true;
    return how;
}

// The piece with the most lines to draw: the highest MAXY.
std::string tallest_piece(pakcat::Read& tallest)
{
    std::string best;
    int best_lines = -1;
    for (const std::string& entry : bench::pack_names()) {
        const std::string name = (bench::pack_folder() / entry).string();
        pakcat::Read r;
        if (pakcat::read_file(dos_reading(), name.c_str(), r).empty() &&
            pakcat::picture_lines(r.maxy, false) > best_lines) {
            best_lines = pakcat::picture_lines(r.maxy, false);
            best = name;
            tallest = std::move(r);
        }
    }
    return best;
}

void BM_png_tallest(benchmark::State& state)
{
    pakcat::Read read;
    const std::string name = tallest_piece(read);
    if (name.empty()) {
        state.SkipWithError("no piece of the pack can be opened");
        return;
    }
    pakcat::PictureStyle style;
    style.font = state.range(0) == 9 ? glyphs::Font::vga9 : glyphs::Font::vga8;
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("bench_png." + std::to_string(::getpid()) + ".png"))
                                .string();
    for (auto _ : state) {
        const std::string why = pakcat::write_read_png(out, read, style, false);
        if (!why.empty()) {
            state.SkipWithError((out + ": " + why).c_str());
            break;
        }
    }
    struct stat st {};
    ::stat(out.c_str(), &st);
    std::filesystem::remove(out);
    const int lines = pakcat::picture_lines(read.maxy, false);
    state.SetLabel(std::filesystem::path(name).filename().string() + ", " + std::to_string(lines) +
                   " lines");
    state.SetItemsProcessed(state.iterations() * lines * viewer::columns);
    state.counters["png_bytes"] = static_cast<double>(st.st_size);
}

// Every piece of the pack, loaded and written as pakcat --png writes it: the
// time is CPU time for the whole pack (items_per_second counts pieces),
// png_bytes the pictures' total size.
void BM_png_pack(benchmark::State& state)
{
    std::vector<std::string> names;
    for (const std::string& entry : bench::pack_names())
        names.push_back((bench::pack_folder() / entry).string());
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("bench_png_pack." + std::to_string(::getpid()) + ".png"))
                                .string();
    const pakcat::PictureStyle style;
    pakcat::Read read;
    double bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::string& name : names) {
            if (!pakcat::read_file(dos_reading(), name.c_str(), read).empty())
                continue;
            const std::string why = pakcat::write_read_png(out, read, style, false);
            if (!why.empty()) {
                state.SkipWithError((out + ": " + why).c_str());
                return;
            }
            struct stat st {};
            ::stat(out.c_str(), &st);
            bytes += static_cast<double>(st.st_size);
        }
    }
    std::filesystem::remove(out);
    state.SetLabel(std::to_string(names.size()) + " pieces");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size()));
    state.counters["png_bytes"] = bytes;
}

}  // namespace

BENCHMARK(BM_png_pack)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

BENCHMARK(BM_png_tallest)
    ->ArgName("font")
    ->Arg(9)
    ->Arg(8)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
