// pakcat --png on the demo pack's tallest piece: the loaded picture drawn
// with the VGA glyphs and written as a PNG file. The time is CPU time per
// picture; items_per_second counts cells; png_bytes is the file's size.
// PAKSHOW_PACK names another pack folder.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/bench/bench_pack.h"
#include "tools/pakcat/pakcat.h"
#include "tools/pakcat/picture.h"

namespace {

// The piece with the most lines to draw: the highest MAXY.
std::string tallest_piece()
{
    std::string best;
    int best_lines = -1;
    for (const std::string& entry : bench::pack_names()) {
        const std::string name = (bench::pack_folder() / entry).string();
        if (pakcat::load_file(name.c_str()) && pakcat::picture_lines(false) > best_lines) {
            best = name;
            best_lines = pakcat::picture_lines(false);
        }
    }
    return best;
}

void BM_png_tallest(benchmark::State& state)
{
    const std::string name = tallest_piece();
    if (name.empty() || !pakcat::load_file(name.c_str())) {
        state.SkipWithError("no piece of the pack can be opened");
        return;
    }
    pakcat::PictureStyle style;
    style.font = state.range(0) == 9 ? glyphs::Font::vga9 : glyphs::Font::vga8;
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("bench_png." + std::to_string(::getpid()) + ".png"))
                                .string();
    for (auto _ : state) {
        const std::string why = pakcat::write_screen_png(out, style, false);
        if (!why.empty()) {
            state.SkipWithError((out + ": " + why).c_str());
            break;
        }
    }
    struct stat st {};
    ::stat(out.c_str(), &st);
    std::filesystem::remove(out);
    const int lines = pakcat::picture_lines(false);
    state.SetLabel(std::filesystem::path(name).filename().string() + ", " + std::to_string(lines) +
                   " lines");
    state.SetItemsProcessed(state.iterations() * lines * viewer::columns);
    state.counters["png_bytes"] = static_cast<double>(st.st_size);
}

}  // namespace

BENCHMARK(BM_png_tallest)
    ->ArgName("font")
    ->Arg(9)
    ->Arg(8)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
