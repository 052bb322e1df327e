// The menu's response times on the headless PC: from the start of the
// program to its first full menu frame, and from a key press to the redrawn
// list; and what the terminal renderer then sends for one key's redraw.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/headless.h"
#include "pc/keyboard.h"
#include "pc/terminal/render.h"
#include "services/services.h"
#include "viewer/PAKSHOW.h"

namespace {

using clock_type = std::chrono::steady_clock;

double seconds(clock_type::duration d) { return std::chrono::duration<double>(d).count(); }

// Down to the last entry and up again, over and over: every key redraws.
std::vector<pc::Keystroke> walk(int keys)
{
    std::vector<pc::Keystroke> ks;
    for (int i = 0; i < keys; ++i)
        ks.push_back((i / 26) % 2 == 0 ? pc::keys::Down : pc::keys::Up);
    return ks;
}

void BM_StartToFirstMenuFrame(benchmark::State& state)
{
    for (auto _ : state) {
        pc::Headless h;
        h.press(pc::keys::Esc);
        clock_type::time_point shown{};
        h.on_wait = [&](std::size_t frame, std::uint64_t) {
            if (frame == 0)
                shown = clock_type::now();
        };
        const auto start = clock_type::now();
        PAKSHOW::main();
        state.SetIterationTime(seconds(shown - start));
    }
}
BENCHMARK(BM_StartToFirstMenuFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The time between two waits of the menu is one key taken, the list redrawn
// and the frame shown.
void BM_KeyToRedrawnList(benchmark::State& state)
{
    constexpr int keys = 520;
    const auto ks = walk(keys);
    double per_key_us = 0;
    for (auto _ : state) {
        pc::Headless h;
        for (const auto& k : ks)
            h.press(k);
        h.press(pc::keys::Esc);
        clock_type::time_point first{}, last{};
        h.on_wait = [&](std::size_t frame, std::uint64_t) {
            const auto now = clock_type::now();
            if (frame == 0)
                first = now;
            last = now;
        };
        PAKSHOW::main();
        const double walk_time = seconds(last - first);
        state.SetIterationTime(walk_time);
        per_key_us += walk_time * 1e6 / keys;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * keys);
    state.counters["us_per_key"] =
        benchmark::Counter(per_key_us, benchmark::Counter::kAvgIterations);
}
// Time is for a walk of 520 keys; us_per_key is the figure.
BENCHMARK(BM_KeyToRedrawnList)->UseManualTime()->Unit(benchmark::kMillisecond);

// The frames of a walk through the list, as a terminal would be sent them.
void BM_KeyRedrawToTerminal(benchmark::State& state)
{
    const auto mode = static_cast<pc::term::ColorMode>(state.range(0));
    std::vector<pc::Frame> frames;
    {
        pc::Headless h;
        for (const auto& k : walk(52))
            h.press(k);
        h.press(pc::keys::Esc);
        PAKSHOW::main();
        for (std::size_t i = 0; i < h.frame_count(); ++i)
            frames.push_back(h.frame(i));
    }
    pc::term::Renderer r(mode, true);
    r.set_geometry(80, 25, 0, 0);
    std::string out;
    r.render(frames[0], true, out);
    const auto full = out.size();
    std::size_t n = 1, bytes = 0, redraws = 0;
    for (auto _ : state) {
        out.clear();
        r.render(frames[n], true, out);
        bytes += out.size();
        ++redraws;
        n = n + 1 < frames.size() ? n + 1 : 1;
    }
    state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(redraws);
    state.counters["bytes_first_frame"] = static_cast<double>(full);
}
BENCHMARK(BM_KeyRedrawToTerminal)
    ->Arg(static_cast<int>(pc::term::ColorMode::truecolor))
    ->Arg(static_cast<int>(pc::term::ColorMode::c256))
    ->Arg(static_cast<int>(pc::term::ColorMode::c16))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
