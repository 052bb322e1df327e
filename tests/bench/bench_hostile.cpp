// Loading time against file size: the loader must stay linear whatever the
// bytes, so the rate in MB/s should hold from 1 to 100 MB. Random bytes never
// contain Ctrl-Z here, since the first one would end the data at once; the
// two patterns beside them are the costliest per byte the interpreter knows
// (a whole-picture clear every four bytes, and one sequence that never ends).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <system_error>

#include "services/services.h"
#include "viewer/PAKSHOW.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t megabyte = 1000 * 1000;

enum class Pattern { random, clear_screen, unfinished };

// The files live in a temporary folder of their own for the run.
class Files {
public:
    ~Files()
    {
        std::error_code ignored;
        if (!folder_.empty())
            fs::remove_all(folder_, ignored);
    }

    const std::string& get(Pattern pattern, std::size_t size)
    {
        const auto key = std::make_pair(static_cast<int>(pattern), size);
        auto found = paths_.find(key);
        if (found != paths_.end())
            return found->second;
        if (folder_.empty()) {
            folder_ = fs::temp_directory_path() / ("pakshow-bench-" + std::to_string(::getpid()));
            fs::create_directories(folder_);
        }
        const fs::path path =
            folder_ / (std::to_string(key.first) + "-" + std::to_string(size) + ".ans");
        std::ofstream out(path, std::ios::binary);
        const std::string bytes = make(pattern, size);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return paths_.emplace(key, path.string()).first->second;
    }

private:
    static std::string make(Pattern pattern, std::size_t size)
    {
        std::string bytes;
        bytes.reserve(size);
        switch (pattern) {
        case Pattern::random: {
            std::mt19937 random(20261222);
            std::uniform_int_distribution<int> any(0, 255);
            while (bytes.size() < size) {
                const int b = any(random);
                if (b != 0x1A)
                    bytes.push_back(static_cast<char>(b));
            }
            break;
        }
        case Pattern::clear_screen:
            while (bytes.size() < size)
                bytes += "\x1b[2J";
            break;
        case Pattern::unfinished:
            bytes = "\x1b[";
            while (bytes.size() < size)
                bytes += "1;";
            break;
        }
        bytes.resize(size);
        return bytes;
    }

    fs::path folder_;
    std::map<std::pair<int, std::size_t>, std::string> paths_;
};

Files files;

void load_file(benchmark::State& state, Pattern pattern)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0)) * megabyte;
    const std::string& path = files.get(pattern, size);
    for (auto _ : state) {
        services::FILE* stream = services::fopen(path.c_str(), "r");
        if (stream == nullptr) {
            state.SkipWithError("the file would not open");
            return;
        }
        viewer::reset_state();
        viewer::load(stream);
        services::fclose(stream);
        benchmark::DoNotOptimize(SCREEN);
    }
    const double bytes = static_cast<double>(state.iterations()) * static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["MB"] = benchmark::Counter(bytes / megabyte, benchmark::Counter::kIsRate);
    state.counters["MAXY"] = MAXY;
}

void BM_load_random(benchmark::State& state) { load_file(state, Pattern::random); }
void BM_load_clear_screen(benchmark::State& state) { load_file(state, Pattern::clear_screen); }
void BM_load_unfinished_sequence(benchmark::State& state) { load_file(state, Pattern::unfinished); }

}  // namespace

BENCHMARK(BM_load_random)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
// About 2 s a megabyte: one size is enough to show the rate.
BENCHMARK(BM_load_clear_screen)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_load_unfinished_sequence)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
