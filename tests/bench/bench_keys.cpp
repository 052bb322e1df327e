// The key decoder against input no terminal sends: random bytes, and one
// sequence of each form that never ends. The rate must hold as the size
// grows; a decoder that rescans what it keeps slows down with the size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pc/terminal/keys.h"

namespace {

constexpr std::size_t megabyte = 1000 * 1000;
// What the backend reads from the terminal at once.
constexpr std::size_t chunk = 4096;

std::string random_bytes(std::size_t size)
{
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> any(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(any(random));
    return bytes;
}

std::string unfinished(std::string_view head, char filler, std::size_t size)
{
    std::string bytes(head);
    bytes.resize(size, filler);
    return bytes;
}

void decode(benchmark::State& state, const std::string& bytes)
{
    std::vector<pc::term::Input> out;
    for (auto _ : state) {
        pc::term::KeyDecoder decoder;
        std::uint64_t ms = 0;
        std::size_t events = 0;
        // A paste: every chunk a millisecond after the one before, so no
        // pending sequence times out in the middle.
        for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
            out.clear();
            decoder.feed(std::string_view(bytes).substr(pos, chunk), ms++, out);
            events += out.size();
        }
        out.clear();
        decoder.expire(ms + 1000, out);
        benchmark::DoNotOptimize(events += out.size());
    }
    const double total =
        static_cast<double>(state.iterations()) * static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
    state.counters["MB"] = benchmark::Counter(total / megabyte, benchmark::Counter::kIsRate);
}

void BM_keys_random(benchmark::State& state)
{
    static const std::string bytes =
        random_bytes(static_cast<std::size_t>(state.range(0)) * megabyte / 4);
    decode(state, bytes);
}

void BM_keys_unfinished_ss3(benchmark::State& state)
{
    const std::string bytes =
        unfinished("\x1bO", '1', static_cast<std::size_t>(state.range(0)) * megabyte / 4);
    decode(state, bytes);
}

void BM_keys_unfinished_csi(benchmark::State& state)
{
    const std::string bytes =
        unfinished("\x1b[", ';', static_cast<std::size_t>(state.range(0)) * megabyte / 4);
    decode(state, bytes);
}

void BM_keys_unfinished_string(benchmark::State& state)
{
    const std::string bytes =
        unfinished("\x1b]", 'x', static_cast<std::size_t>(state.range(0)) * megabyte / 4);
    decode(state, bytes);
}

}  // namespace

// Arguments in quarter megabytes: 1 MB and 4 MB.
BENCHMARK(BM_keys_random)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_keys_unfinished_ss3)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_keys_unfinished_csi)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_keys_unfinished_string)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
