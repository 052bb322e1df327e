// The least a program can spend showing pakshow's scrolled frames: each
// recorded frame sent with one write, then one sleep of the frame's time,
// nothing else. frame_cost.py records the frames and weighs both programs.
//
//     frame_floor FILE MS
//
// FILE holds the frames, each a 4-byte little-endian length and its bytes.
// It starts on the first byte read from standard input and, having sent the
// last frame, waits there for the end.
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_floor FILE MS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> frames;
    for (std::size_t at = 0; at + 4 <= data.size();) {
        const auto b = [&](std::size_t k) {
            return std::uint32_t{static_cast<unsigned char>(data[at + k])};
        };
        const std::uint32_t n = b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;
        frames.push_back(data.substr(at + 4, n));
        at += 4 + n;
    }
    const long ms = std::atol(argv[2]);
    const struct timespec pause {
        ms / 1000, (ms % 1000) * 1000000L
    };
    char go;
    if (::read(STDIN_FILENO, &go, 1) != 1)
        return 1;
    for (const std::string& f : frames) {
        if (::write(STDOUT_FILENO, f.data(), f.size()) != static_cast<ssize_t>(f.size()))
            return 1;
        ::nanosleep(&pause, nullptr);
    }
    while (::read(STDIN_FILENO, &go, 1) == 1) {}
    return 0;
}
