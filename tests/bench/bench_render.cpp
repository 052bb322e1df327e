// The terminal renderer on the display's own load: pictures scrolled one
// line per frame down to their end and back up, as the display does.
//
// render_scroll is a synthetic 250-line picture (runs of 4 to 12 cells of one
// colour in CP437 blocks, shades and blanks) in 256 colours;
// render_scroll/MODE the same in another mode or at 80x24.
// render_piece/NAME/MODE is a piece of the demo pack, loaded from pack/ as
// the viewer loads it, over one whole down-and-up cycle; render_pack/MODE is
// every piece of the pack one after the other in one renderer, as a session
// that views them all would.
//
// Counters, per scrolled frame:
//   bytes      what the renderer sent
//   floor      the least a renderer could send for the frame, the lesser of
//              two: the row that came in drawn over a terminal that already
//              shows the other rows and, at that row, what a scroll leaves
//              (with bce, blanks in the background that serves best;
//              without, the terminal's default colours), the scroll itself
//              for free; and the frame drawn in place
//   one_row    the row that came in drawn over the old frame's row there: a
//              bound no scroll reaches (the scroll erases that row), lower
//              than the floor where the art repeats from row to row, as a
//              tower does
//   ratio      bytes / floor
//   us         CPU time of one render call (us_median: the median one)
//   frames     frames in one cycle
// render_unchanged: the same frame again, which must send 0 bytes.
// render_cold/NAME: the piece in 256 colours, each frame rendered on caches
// that other work has taken since the last (96 MB written between frames),
// as the display's frames find them after 25 ms asleep on a busy machine;
// us as above. touch_cold/NAME: on the same caches, only reading the frame
// and appending the bytes the renderer sent for it: the least any renderer
// pays for them.
// render_own/MODE: the synthetic picture with every run in 24-bit colours of
// its own (half of them gradients), as art in such colours scrolls; bytes
// and us as above (no floor).
//
// The terminal is an xterm-like one: erasing fills with the pen's background
// (the "nobce" cases: a terminal that does not say so, such as tmux or
// screen); the "80x24" ones show rows 0-23 of the screen, as a terminal one
// row short does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/inspect.h"
#include "pc/terminal/render.h"
#include "services/services.h"
#include "tests/bench/bench_pack.h"
#include "viewer/PAKSHOW.h"

namespace {

using pc::Cell;
using pc::Frame;
using pc::term::color_name;
using pc::term::ColorMode;
using pc::term::Renderer;

constexpr int lines = 250;

// ---- the frames ------------------------------------------------------------

// A scrolling view: the first paint, then one frame per step of a whole
// cycle, each with the rows that came in (+1: the bottom one, -1: the top).
struct Cycle {
    Frame first{};
    std::vector<Frame> frames;
    std::vector<int> steps;
};

Cycle cycle_of(const std::vector<Frame>& windows)
{
    Cycle c;
    c.first = windows.front();
    const int last = static_cast<int>(windows.size()) - 1;
    for (int top = 1; top <= last; ++top) {
        c.frames.push_back(windows[static_cast<std::size_t>(top)]);
        c.steps.push_back(+1);
    }
    for (int top = last - 1; top >= 0; --top) {
        c.frames.push_back(windows[static_cast<std::size_t>(top)]);
        c.steps.push_back(-1);
    }
    return c;
}

std::vector<Cell> synthetic_picture()
{
    static constexpr pc::byte glyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0x20};
    std::mt19937 rng(250);
    std::vector<Cell> p(lines * pc::screen_cols);
    std::size_t i = 0;
    while (i < p.size()) {
        auto run = static_cast<std::size_t>(4 + rng() % 9);
        Cell c{glyphs[rng() % std::size(glyphs)], static_cast<pc::byte>(rng() % 128)};
        for (std::size_t j = 0; j < run && i < p.size(); ++j)
            p[i++] = c;
    }
    return p;
}

Cycle synthetic_cycle()
{
    const std::vector<Cell> p = synthetic_picture();
    std::vector<Frame> windows;
    for (int top = 0; top <= lines - pc::screen_rows; ++top) {
        Frame f;
        std::copy_n(p.begin() + top * pc::screen_cols, pc::screen_cells, f.begin());
        windows.push_back(f);
    }
    return cycle_of(windows);
}

const std::string pack_dir = bench::pack_folder().string();
using bench::pack_names;

// The piece as the display shows it: loaded by the viewer's own loader, each
// frame put on the screen by PUTSCR. Empty when it does not scroll.
Cycle piece_cycle(const std::string& name)
{
    viewer::reset_state();
    services::FILE* f = services::fopen((pack_dir + "/" + name).c_str(), "r");
    if (f == nullptr)
        return {};
    viewer::load(f);
    services::fclose(f);
    const int last = MAXY < viewer::lines ? MAXY : viewer::lines - 1;
    std::vector<Frame> windows;
    for (int top = 0; top <= (last > 25 ? last - 24 : 0); ++top) {
        PUTSCR(top, top + 24);
        windows.push_back(pc::visible_frame());
    }
    if (windows.size() < 2)
        return {};
    return cycle_of(windows);
}

// ---- the floor ---------------------------------------------------------------

struct Terminal {
    ColorMode mode;
    bool bce;
    // The commonest terminal of all is one row short: it shows rows 0-23.
    int rows = pc::screen_rows;
};

std::size_t bytes_for(Renderer& r, const Frame& f)
{
    std::string out;
    r.render(f, true, out);
    return out.size();
}

Renderer renderer_for(const Terminal& t, bool scrolling = true)
{
    pc::term::TermCaps caps;
    caps.bce = t.bce;
    caps.scroll_region = scrolling;
    Renderer r(t.mode, true, caps);
    if (t.rows != pc::screen_rows)
        r.set_geometry(pc::screen_cols, t.rows, 0, 0, pc::screen_cols, t.rows);
    return r;
}

// What one frame of a cycle costs at best, by three measures, each the
// bytes a fresh renderer sends for the frame over a terminal that already
// shows every other row of it.
struct Floors {
    double floor = 0;    // the least of scrolling for free and drawing in place
    double one_row = 0;  // the new row over the old frame's row there
};

Floors frame_floors(const Frame& before, const Frame& after, int step, const Terminal& t)
{
    Floors fl;
    const std::size_t first =
        step > 0 ? static_cast<std::size_t>((t.rows - 1) * pc::screen_cols) : 0;
    const auto at = [&](Frame& f) { return f.begin() + static_cast<std::ptrdiff_t>(first); };
    // The row as a scroll leaves it: with bce, blanks in whichever
    // background costs least afterwards; without, the terminal's default
    // colours, which no cell of ours shows, so every cell is drawn.
    std::size_t scrolled = ~std::size_t{0};
    for (int bg = 0; bg < (t.bce ? 8 : 1); ++bg) {
        Frame others = after;
        for (std::size_t j = first; j < first + pc::screen_cols; ++j)
            others[j] = t.bce ? Cell{' ', static_cast<pc::byte>(bg << 4)}
                              : Cell{static_cast<pc::byte>(after[j].ch == 0x01 ? 0x02 : 0x01),
                                     after[j].attr};
        Renderer r = renderer_for(t);
        bytes_for(r, others);
        scrolled = std::min(scrolled, bytes_for(r, after));
    }
    Renderer in_place = renderer_for(t, false);
    bytes_for(in_place, before);
    fl.floor = static_cast<double>(std::min(scrolled, bytes_for(in_place, after)));

    Frame others = after;
    std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(first), pc::screen_cols, at(others));
    Renderer one_row = renderer_for(t);
    bytes_for(one_row, others);
    fl.one_row = static_cast<double>(bytes_for(one_row, after));
    return fl;
}

// The floors of every frame of a cycle, summed.
Floors cycle_floors(const Cycle& c, const Terminal& t)
{
    Floors sum;
    const Frame* before = &c.first;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        const Floors fl = frame_floors(*before, c.frames[i], c.steps[i], t);
        sum.floor += fl.floor;
        sum.one_row += fl.one_row;
        before = &c.frames[i];
    }
    return sum;
}

// ---- the benchmarks ----------------------------------------------------------

// Every line of the caches taken, and most of the TLB, as other programs
// leave them.
void evict_caches()
{
    static std::vector<unsigned char> junk(std::size_t{96} << 20);
    static unsigned char round = 0;
    ++round;
    for (std::size_t i = 0; i < junk.size(); i += 64)
        junk[i] = round;
    benchmark::ClobberMemory();
}

// Renders every frame of the cycles once per iteration, in one renderer that
// starts from the first paint of the first; with cold, each frame on caches
// evict_caches has taken.
void run_cycles(benchmark::State& state, const std::vector<Cycle>& cycles, const Terminal& t,
                bool cold = false)
{
    Floors floor;
    std::size_t frames = 0;
    for (const Cycle& c : cycles) {
        const Floors fl = cycle_floors(c, t);
        floor.floor += fl.floor;
        floor.one_row += fl.one_row;
        frames += c.frames.size();
    }
    if (frames == 0) {
        state.SkipWithError("nothing scrolls");
        return;
    }
    Renderer r = renderer_for(t);
    std::string out;
    r.render(cycles.front().first, true, out);
    std::size_t bytes = 0, rendered = 0;
    double ns = 0;
    std::vector<float> each;
    each.reserve(1 << 18);
    for (auto _ : state) {
        for (const Cycle& c : cycles) {
            if (&c != &cycles.front() || rendered > 0) {
                out.clear();
                r.render(c.first, true, out);
            }
            for (const Frame& f : c.frames) {
                out.clear();
                if (cold)
                    evict_caches();
                const auto t0 = std::chrono::steady_clock::now();
                r.render(f, true, out);
                const auto t1 = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(out.data());
                const auto took =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
                ns += static_cast<double>(took);
                if (each.size() < each.capacity())
                    each.push_back(static_cast<float>(took));
                bytes += out.size();
                ++rendered;
            }
        }
    }
    const double per_frame = static_cast<double>(bytes) / static_cast<double>(rendered);
    const double floor_per_frame = floor.floor / static_cast<double>(frames);
    state.counters["bytes"] = per_frame;
    state.counters["floor"] = floor_per_frame;
    state.counters["ratio"] = per_frame / floor_per_frame;
    state.counters["one_row"] = floor.one_row / static_cast<double>(frames);
    state.counters["us"] = ns / 1000.0 / static_cast<double>(rendered);
    std::nth_element(each.begin(), each.begin() + static_cast<std::ptrdiff_t>(each.size() / 2),
                     each.end());
    state.counters["us_median"] = each.empty() ? 0.0 : each[each.size() / 2] / 1000.0;
    state.counters["frames"] = static_cast<double>(frames);
}

const std::map<std::string, Cycle>& pieces()
{
    static const std::map<std::string, Cycle> all = [] {
        std::map<std::string, Cycle> m;
        for (const std::string& name : pack_names())
            m[name] = piece_cycle(name);
        return m;
    }();
    return all;
}

constexpr Terminal terminals[] = {
    {ColorMode::c256, true},
    {ColorMode::c16, true},
    {ColorMode::truecolor, true},
    {ColorMode::c256, false},
    {ColorMode::c256, true, pc::screen_rows - 1},
};

std::string terminal_name(const Terminal& t)
{
    return std::string(color_name(t.mode)) + (t.bce ? "" : "/nobce") +
           (t.rows != pc::screen_rows ? "/80x24" : "");
}

// The synthetic picture in 256 colours at 80x25, and against it in 16
// colours and one row short.
const bool scroll_registered = [] {
    constexpr Terminal cases[] = {{ColorMode::c256, true},
                                  {ColorMode::c16, true},
                                  {ColorMode::c256, true, pc::screen_rows - 1}};
    for (const Terminal& t : cases) {
        const std::string name =
            &t == &cases[0] ? "render_scroll" : "render_scroll/" + terminal_name(t);
        benchmark::RegisterBenchmark(name.c_str(), [t](benchmark::State& state) {
            static const std::vector<Cycle> cycles{synthetic_cycle()};
            run_cycles(state, cycles, t);
        });
    }
    return true;
}();

// Three of the tall pieces, the three the whole-process figures weigh.
constexpr const char* cold_pieces[] = {"DESCENT.ANS", "TAPESTRY.ANS", "PEAKS.ANS"};

// What a frame costs on cold caches, and the least touching its bytes costs.
const bool cold_registered = [] {
    constexpr Terminal t{ColorMode::c256, true};
    for (const char* name : cold_pieces) {
        benchmark::RegisterBenchmark(("render_cold/" + std::string(name)).c_str(),
                                     [name, t](benchmark::State& state) {
                                         run_cycles(state, {pieces().at(name)}, t, true);
                                     })
            ->Iterations(3);
        benchmark::RegisterBenchmark(
            ("touch_cold/" + std::string(name)).c_str(),
            [name, t](benchmark::State& state) {
                const Cycle& c = pieces().at(name);
                Renderer r = renderer_for(t);
                std::string out;
                r.render(c.first, true, out);
                std::vector<std::string> sent;
                for (const Frame& f : c.frames) {
                    out.clear();
                    r.render(f, true, out);
                    sent.push_back(out);
                }
                double ns = 0;
                std::size_t n = 0;
                for (auto _ : state) {
                    for (std::size_t i = 0; i < c.frames.size(); ++i) {
                        out.clear();
                        evict_caches();
                        const auto t0 = std::chrono::steady_clock::now();
                        unsigned seen = 0;
                        for (const Cell& cell : c.frames[i])
                            seen += cell.ch;
                        out += sent[i];
                        const auto t1 = std::chrono::steady_clock::now();
                        benchmark::DoNotOptimize(seen);
                        benchmark::DoNotOptimize(out.data());
                        ns += static_cast<double>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
                        ++n;
                    }
                }
                state.counters["us"] = ns / 1000.0 / static_cast<double>(n);
            })
            ->Iterations(3);
    }
    return true;
}();

// Registered at start from the catalogue; the pictures load when first run.
const bool registered = [] {
    const std::vector<std::string> names = pack_names();
    for (const Terminal& t : terminals) {
        for (const std::string& name : names) {
            benchmark::RegisterBenchmark(("render_piece/" + name + "/" + terminal_name(t)).c_str(),
                                         [name, t](benchmark::State& state) {
                                             const Cycle& c = pieces().at(name);
                                             if (c.frames.empty()) {
                                                 state.SkipWithError("does not scroll");
                                                 return;
                                             }
                                             run_cycles(state, {c}, t);
                                         })
                ->MinTime(0.05);
        }
        benchmark::RegisterBenchmark(("render_pack/" + terminal_name(t)).c_str(),
                                     [t](benchmark::State& state) {
                                         std::vector<Cycle> all;
                                         for (const std::string& name : pack_names())
                                             if (const Cycle& c = pieces().at(name);
                                                 !c.frames.empty())
                                                 all.push_back(c);
                                         run_cycles(state, all, t);
                                     })
            ->MinTime(0.2);
    }
    return true;
}();

// The synthetic picture's runs, each in colours of its own, a step of the
// foreground's green and the background's red a cell in half of them.
std::vector<pc::CellColours> synthetic_own_colours()
{
    std::mt19937 rng(24);
    std::vector<pc::CellColours> own(lines * pc::screen_cols);
    std::size_t i = 0;
    while (i < own.size()) {
        const auto run = static_cast<std::size_t>(4 + rng() % 9);
        const pc::Rgb fg{static_cast<pc::byte>(rng()), static_cast<pc::byte>(rng()),
                         static_cast<pc::byte>(rng())};
        const pc::Rgb bg{static_cast<pc::byte>(rng()), static_cast<pc::byte>(rng()),
                         static_cast<pc::byte>(rng())};
        const bool gradient = rng() % 2 == 0;
        for (std::size_t j = 0; j < run && i < own.size(); ++j, ++i) {
            const auto step = static_cast<pc::byte>(gradient ? 7 * j : 0);
            own[i] = {{fg.r, static_cast<pc::byte>(fg.g + step), fg.b},
                      {static_cast<pc::byte>(bg.r + step), bg.g, bg.b},
                      true};
        }
    }
    return own;
}

void render_own(benchmark::State& state, ColorMode mode)
{
    static const std::vector<Cell> picture = synthetic_picture();
    static const std::vector<pc::CellColours> colours = synthetic_own_colours();
    struct Window {
        Frame cells;
        pc::CellColourFrame own;
    };
    std::vector<Window> cycle;
    const auto add = [&](int top) {
        Window w;
        std::copy_n(picture.begin() + top * pc::screen_cols, pc::screen_cells, w.cells.begin());
        std::copy_n(colours.begin() + top * pc::screen_cols, pc::screen_cells, w.own.begin());
        cycle.push_back(w);
    };
    for (int top = 0; top <= lines - pc::screen_rows; ++top)
        add(top);
    for (int top = lines - pc::screen_rows - 1; top > 0; --top)
        add(top);
    Renderer r(mode, true, {true, true});
    std::string out;
    r.render(cycle.front().cells, &cycle.front().own, true, out);
    std::size_t bytes = 0, rendered = 0;
    double ns = 0;
    for (auto _ : state) {
        for (std::size_t i = 1; i < cycle.size(); ++i) {
            out.clear();
            const auto t0 = std::chrono::steady_clock::now();
            r.render(cycle[i].cells, &cycle[i].own, true, out);
            const auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(out.data());
            ns += static_cast<double>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
            bytes += out.size();
            ++rendered;
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(rendered);
    state.counters["us"] = ns / 1000.0 / static_cast<double>(rendered);
}

const bool own_registered = [] {
    for (ColorMode mode : {ColorMode::truecolor, ColorMode::c256, ColorMode::c16})
        benchmark::RegisterBenchmark(("render_own/" + std::string(color_name(mode))).c_str(),
                                     [mode](benchmark::State& state) { render_own(state, mode); });
    return true;
}();

void BM_render_unchanged(benchmark::State& state)
{
    static const Cycle c = synthetic_cycle();
    Renderer r(ColorMode::c256, true);
    std::string out;
    r.render(c.frames[7], true, out);
    std::size_t bytes = 0;
    for (auto _ : state) {
        out.clear();
        r.render(c.frames[7], true, out);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_render_unchanged);

}  // namespace
