// A full picture, 250 lines of 80 columns with a colour change every four
// cells (about 60 KB, as a drawn piece of art is), loaded from its file; and
// one frame of its scrolling display: PUTSCR of 25 lines into video memory,
// then the terminal renderer's bytes for it. Medians over repetitions; bytes
// per second for the load, bytes sent per frame for the display.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "pc/inspect.h"
#include "pc/pc.h"
#include "pc/terminal/render.h"
#include "services/services.h"
#include "viewer/PAKSHOW.h"

namespace {

namespace fs = std::filesystem;

// Every line: 20 runs of four characters, each run in colours of its own,
// ended by CR LF as DOS art is.
std::string colourful_picture()
{
    std::string out;
    for (int line = 0; line < viewer::lines; ++line) {
        for (int run = 0; run < 20; ++run) {
            char sgr[16];
            const int n = line * 20 + run;
            std::snprintf(sgr, sizeof sgr, "\x1b[%d;%dm", 30 + n % 8, 40 + n / 8 % 8);
            out += sgr;
            for (int k = 0; k < 4; ++k)
                out += static_cast<char>(0xB0 + (n + k) % 4);
        }
        if (line + 1 < viewer::lines)
            out += "\r\n";
    }
    return out;
}

class PictureFile {
public:
    PictureFile()
    {
        path_ = fs::temp_directory_path() /
                ("pakshow-bench-load-" + std::to_string(::getpid()) + ".ans");
        const std::string bytes = colourful_picture();
        size_ = bytes.size();
        std::ofstream(path_, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(size_));
    }
    ~PictureFile()
    {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    std::string path() const { return path_.string(); }
    std::size_t size() const { return size_; }

private:
    fs::path path_;
    std::size_t size_ = 0;
};

const PictureFile& picture_file()
{
    static const PictureFile file;
    return file;
}

void load_picture(const PictureFile& file)
{
    viewer::reset_state();
    services::FILE* f = services::fopen(file.path().c_str(), "r");
    viewer::load(f);
    services::fclose(f);
}

void BM_LoadPicture(benchmark::State& state)
{
    const PictureFile& file = picture_file();
    load_picture(file);
    if (MAXY != 249) {
        state.SkipWithError("the picture did not load as 250 lines");
        return;
    }
    for (auto _ : state) {
        load_picture(file);
        benchmark::DoNotOptimize(SCREEN);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LoadPicture)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// One frame of the display as it scrolls down and back up, as MORE steps it:
// PUTSCR of the 25 lines from the top line, then the renderer's bytes for
// what video memory shows. The terminal side is a string, so the figure is
// the program's own cost, not the terminal's.
void BM_ScrollFrame(benchmark::State& state)
{
    const auto mode = static_cast<pc::term::ColorMode>(state.range(0));
    load_picture(picture_file());
    pc::term::Renderer renderer(mode, true);
    renderer.set_geometry(80, 25, 0, 0);

    int m = 0;
    int l = 1;
    std::string out;
    PUTSCR(m, m + 24);
    renderer.render(pc::visible_frame(), true, out);  // the first paint is not a scroll

    std::size_t sent = 0;
    for (auto _ : state) {
        m += l;
        if (m == MAXY - 24)
            l = -1;
        if (m == 0)
            l = 1;
        out.clear();
        PUTSCR(m, m + 24);
        renderer.render(pc::visible_frame(), true, out);
        sent += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kAvgIterations);
    state.SetLabel(mode == pc::term::ColorMode::truecolor ? "truecolor" : "256 colours");
}
BENCHMARK(BM_ScrollFrame)
    ->Arg(static_cast<int>(pc::term::ColorMode::truecolor))
    ->Arg(static_cast<int>(pc::term::ColorMode::c256))
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace
