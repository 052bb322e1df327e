// The art reading's pictures as pakcat --png makes them, per format: the same
// art (blocks and shades of every colour, runs of 4 to 12 cells) as ANSI
// text, as binary text and as compressed XBin, each 160 columns by 400 lines,
// read and written as a PNG file. The time is CPU time per picture; the
// counter mpixels_per_second is the picture's megapixels over that time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "art/picture.h"
#include "tools/pakcat/artcat.h"

namespace {

constexpr int columns = 160, lines = 400;

struct Cell {
    std::uint8_t ch, attr;
};

std::vector<Cell> art()
{
    static constexpr std::uint8_t glyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0x20, 0xFE};
    std::mt19937 rng(22);
    std::vector<Cell> cells(static_cast<std::size_t>(columns * lines));
    for (std::size_t i = 0; i < cells.size();) {
        const Cell c{glyphs[rng() % std::size(glyphs)], static_cast<std::uint8_t>(rng())};
        for (std::size_t run = 4 + rng() % 9; run > 0 && i < cells.size(); --run)
            cells[i++] = c;
    }
    return cells;
}

std::string sauce_width(const std::string& data, int data_type, int file_type, int width)
{
    std::string r = "SAUCE00" + std::string(35 + 20 + 20, '\0') + "20261225";
    const auto size = static_cast<std::uint32_t>(data.size());
    for (int k = 0; k < 4; ++k)
        r += static_cast<char>(size >> (8 * k));
    r += static_cast<char>(data_type);
    r += static_cast<char>(file_type);
    r += static_cast<char>(width & 0xFF);
    r += static_cast<char>(width >> 8);
    r += std::string(6, '\0');
    r += '\0';    // comments
    r += '\x01';  // iCE colours
    r += std::string(22, '\0');
    return data + '\x1A' + r;
}

// The cells as ANSI: colours changed only where they change, a line end after
// each line.
std::string as_ansi(const std::vector<Cell>& cells)
{
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    std::string out;
    int pen = -1;
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < columns; ++x) {
            const Cell c = cells[static_cast<std::size_t>(y * columns + x)];
            if (c.attr != pen) {
                out += "\x1b[0;";
                if (c.attr & 8)
                    out += "1;";
                if (c.attr & 0x80)
                    out += "5;";
                out += std::to_string(30 + ansi[c.attr & 7]) + ";" +
                       std::to_string(40 + ansi[(c.attr >> 4) & 7]) + "m";
                pen = c.attr;
            }
            out += static_cast<char>(c.ch);
        }
        out += "\r\n";
    }
    return sauce_width(out, 1, 1, columns);
}

std::string as_binary(const std::vector<Cell>& cells)
{
    std::string out;
    for (const Cell& c : cells) {
        out += static_cast<char>(c.ch);
        out += static_cast<char>(c.attr);
    }
    return sauce_width(out, 5, columns / 2, 0);
}

// Compressed a line at a time: runs of one pair as such, the rest as they are.
std::string as_xbin(const std::vector<Cell>& cells)
{
    std::string out = "XBIN\x1A";
    out += static_cast<char>(columns & 0xFF);
    out += static_cast<char>(columns >> 8);
    out += static_cast<char>(lines & 0xFF);
    out += static_cast<char>(lines >> 8);
    out += '\x10';
    out += '\x0C';  // compressed, non-blink
    for (int y = 0; y < lines; ++y) {
        const Cell* row = &cells[static_cast<std::size_t>(y * columns)];
        for (int x = 0; x < columns;) {
            int run = 1;
            while (x + run < columns && run < 64 && row[x + run].ch == row[x].ch &&
                   row[x + run].attr == row[x].attr)
                ++run;
            out += static_cast<char>(0xC0 | (run - 1));
            out += static_cast<char>(row[x].ch);
            out += static_cast<char>(row[x].attr);
            x += run;
        }
    }
    return out;
}

void BM_art_png(benchmark::State& state)
{
    const std::vector<Cell> cells = art();
    const int format = static_cast<int>(state.range(0));
    const std::string bytes = format == 0   ? as_ansi(cells)
                              : format == 1 ? as_binary(cells)
                                            : as_xbin(cells);
    const char* name = format == 0 ? "BENCH.ANS" : format == 1 ? "BENCH.BIN" : "BENCH.XB";
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("bench_art." + std::to_string(::getpid()) + ".png"))
                                .string();
    pakcat::PictureStyle style;
    double pixels = 0;
    for (auto _ : state) {
        const art::Picture p = art::read(bytes, name);
        if (p.width != columns || p.height != lines) {
            state.SkipWithError("the art is not read at its size");
            break;
        }
        const std::string why = pakcat::write_art_png(out, p, style, false);
        if (!why.empty()) {
            state.SkipWithError((out + ": " + why).c_str());
            break;
        }
        pixels = static_cast<double>(columns) * 9 * lines * 16;
    }
    std::filesystem::remove(out);
    state.SetLabel(std::string(name) + ", " + std::to_string(bytes.size()) + " bytes");
    state.counters["mpixels_per_second"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_art_png)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgNames({"ansi0_bin1_xbin2"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
