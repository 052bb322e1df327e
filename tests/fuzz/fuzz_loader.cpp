// Arbitrary bytes through the loader and the escape-sequence interpreter.
//
// Beyond what AddressSanitizer and UndefinedBehaviorSanitizer see, each input
// is checked for what the loader promises the display: it came to the end of
// the data, MAXY names a line of the picture, and the rendition state is one
// the attribute could have been composed from. The same input is then loaded
// again as the text-mode reader should deliver it (carriage returns gone, cut
// at the first Ctrl-Z) and must give the very same picture and state.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "services/services.h"
#include "viewer/PAKSHOW.h"

namespace {

struct State {
    byte fore, back, bold, blink, attrib, x, y, maxy;
    std::int16_t page, savex, savey;
    friend bool operator==(const State&, const State&) = default;
};

State state_now() { return State{FORE, BACK, BOLD, BLINK, ATTRIB, X, Y, MAXY, PAGE, SAVEX, SAVEY}; }

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr,
                 "fuzz_loader: %s (X=%d Y=%d MAXY=%d PAGE=%d ATTRIB=%02X FORE=%d "
                 "BACK=%d BOLD=%d BLINK=%d)\n",
                 what, X, Y, MAXY, PAGE, ATTRIB, FORE, BACK, BOLD, BLINK);
    std::abort();
}

// One file as the viewer loads it; the stream must have reached its end.
void load_bytes(const std::uint8_t* data, std::size_t size)
{
    services::FILE* stream = services::open_memory(data, size);
    if (stream == nullptr)
        fail("open_memory gave no stream");
    viewer::reset_state();  // clears the virtual screen too
    viewer::load(stream);
    if (services::feof(stream) == 0 && services::ferror(stream) == 0)
        fail("the loader returned before the end of the data");
    services::fclose(stream);
}

void check_invariants()
{
    if (MAXY < 10 || MAXY > 249)
        fail("MAXY outside 10..249");
    if (FORE > 7 || BACK > 7 || BOLD > 1 || BLINK > 1)
        fail("a rendition byte out of range");
    if (ATTRIB != FORE + 8 * BOLD + 16 * BACK + 128 * BLINK)
        fail("ATTRIB is not composed from FORE, BOLD, BACK and BLINK");
    if (PAGE != Y / 25)
        fail("PAGE is not the page of the cursor line");
}

Word first_screen[10][80][25];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The saved position carries over between files; both loads of this
    // input start from the one the previous input left.
    const std::int16_t savex = SAVEX;
    const std::int16_t savey = SAVEY;

    load_bytes(data, size);
    check_invariants();

    std::vector<std::uint8_t> text;
    text.reserve(size);
    for (std::size_t n = 0; n < size && data[n] != 0x1A; ++n)
        if (data[n] != 0x0D)
            text.push_back(data[n]);
    if (text.size() == size)
        return 0;  // nothing for the reader to take out: the same input again

    const State first = state_now();
    std::memcpy(first_screen, SCREEN, sizeof SCREEN);

    SAVEX = savex;
    SAVEY = savey;
    // An empty vector may have no storage; the input's own pointer is valid.
    load_bytes(text.empty() ? data : text.data(), text.size());
    if (!(state_now() == first))
        fail("the text-mode form of the input left another state");
    if (std::memcmp(first_screen, SCREEN, sizeof SCREEN) != 0)
        fail("the text-mode form of the input drew another picture");
    return 0;
}
