// The terminal renderer on the display's own load: a 250-line art-like
// picture (runs of 4 to 12 cells of one colour, in CP437 blocks and shades)
// in 256-colour mode, scrolled one line per frame down to its end and back
// up, as the display does.
//
// Counters of render_scroll, per shown frame:
//   bytes          what the renderer sent
//   bytes_one_row  drawing only the row that came in, over a terminal that
//                  already shows the other 24 (the least any renderer sends)
//   bytes_redraw   drawing every cell
//   ratio          bytes / bytes_one_row
//   scroll_bytes   bytes - bytes_one_row: what scrolling itself cost
//   median_us      median CPU time of one render call
// render_unchanged: the same frame again, which must send 0 bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/terminal/render.h"

namespace {

using pc::Cell;
using pc::Frame;
using pc::term::ColorMode;
using pc::term::Renderer;

constexpr int lines = 250;

std::vector<Cell> picture() {
    static constexpr pc::byte glyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0x20};
    std::mt19937 rng(250);
    std::vector<Cell> p(lines * pc::screen_cols);
    std::size_t i = 0;
    while (i < p.size()) {
        auto run = static_cast<std::size_t>(4 + rng() % 9);
        Cell c{glyphs[rng() % std::size(glyphs)], static_cast<pc::byte>(rng() % 128)};
        for (std::size_t j = 0; j < run && i < p.size(); ++j) p[i++] = c;
    }
    return p;
}

Frame window(const std::vector<Cell>& p, int top) {
    Frame f;
    std::copy_n(p.begin() + top * pc::screen_cols, pc::screen_cells, f.begin());
    return f;
}

// Down to the end and back up: the tops of the frames the display shows.
std::vector<Frame> scroll_frames() {
    const std::vector<Cell> p = picture();
    std::vector<Frame> frames;
    for (int top = 0; top <= lines - pc::screen_rows; ++top) frames.push_back(window(p, top));
    for (int top = lines - pc::screen_rows - 1; top > 0; --top) frames.push_back(window(p, top));
    return frames;
}

struct Baselines {
    double one_row = 0, redraw = 0;
};

// For each step: the bytes of the one new row alone, and of every cell.
Baselines baselines(const std::vector<Frame>& frames) {
    Baselines b;
    std::string out;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Frame& before = frames[i];
        const Frame& after = frames[(i + 1) % frames.size()];
        // The row that comes in is the bottom one going down, the top one
        // going up; over it the terminal still shows the old frame's row.
        bool down = std::equal(after.begin(), after.end() - pc::screen_cols, before.begin() + pc::screen_cols);
        std::size_t first = down ? pc::screen_cells - pc::screen_cols : 0;
        Frame others = after;
        std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(first), pc::screen_cols,
                    others.begin() + static_cast<std::ptrdiff_t>(first));
        Renderer r(ColorMode::c256, true);
        out.clear();
        r.render(others, true, out);
        b.redraw += static_cast<double>(out.size());
        out.clear();
        r.render(after, true, out);
        b.one_row += static_cast<double>(out.size());
    }
    b.one_row /= static_cast<double>(frames.size());
    b.redraw /= static_cast<double>(frames.size());
    return b;
}

void BM_render_scroll(benchmark::State& state) {
    const std::vector<Frame> frames = scroll_frames();
    const Baselines base = baselines(frames);
    Renderer r(ColorMode::c256, true);
    std::string out;
    r.render(frames[0], true, out);
    std::size_t next = 1, bytes = 0, shown = 0;
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        out.clear();
        auto t0 = std::chrono::steady_clock::now();
        r.render(frames[next], true, out);
        auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(out.data());
        if (us.size() < us.capacity()) us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        bytes += out.size();
        ++shown;
        next = (next + 1) % frames.size();
    }
    std::nth_element(us.begin(), us.begin() + static_cast<std::ptrdiff_t>(us.size() / 2), us.end());
    double per_frame = static_cast<double>(bytes) / static_cast<double>(shown);
    state.counters["bytes"] = per_frame;
    state.counters["bytes_one_row"] = base.one_row;
    state.counters["bytes_redraw"] = base.redraw;
    state.counters["ratio"] = per_frame / base.one_row;
    state.counters["scroll_bytes"] = per_frame - base.one_row;
    state.counters["median_us"] = us.empty() ? 0 : us[us.size() / 2];
}
BENCHMARK(BM_render_scroll);

void BM_render_unchanged(benchmark::State& state) {
    const std::vector<Frame> frames = scroll_frames();
    Renderer r(ColorMode::c256, true);
    std::string out;
    r.render(frames[7], true, out);
    std::size_t bytes = 0;
    for (auto _ : state) {
        out.clear();
        r.render(frames[7], true, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_render_unchanged);

}  // namespace
