// Arbitrary bytes as a pack's CATALOG.TXT and as its MENU.BIN, through the
// same reading pakgen and pakshow --pack do.
//
// Beyond the sanitizers' findings: a catalogue read without an error is 27
// entries in their exact widths with names fit to open, and whatever the
// bytes, every message is printable text, never a byte a terminal acts on.
// The folder the catalogue is read against holds art with a good, a missing
// and a malformed SAUCE record, so that * fields are taken or refused.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "catalog/catalog.h"

namespace fs = std::filesystem;

namespace {

fs::path folder;

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "fuzz_catalog: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void write(const fs::path& p, std::string_view data)
{
    std::ofstream(p, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string record(std::string_view author, std::string_view title, char comments)
{
    std::string r = "SAUCE00";
    r += std::string(title).append(35 - title.size(), ' ');
    r += std::string(author).append(20 - author.size(), '\0');
    r.resize(104, '\0');
    r += comments;
    r.resize(128, '\0');
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Messages are judged as a terminal in the C locale would take them.
    ::setenv("LC_ALL", "C", 1);
    char name[] = "/tmp/fuzz_catalog_XXXXXX";
    if (::mkdtemp(name) == nullptr)
        fail("no folder for the art", name);
    folder = name;
    write(folder / "A.ANS", "art\x1A" + record("Tidewell", "Harbour at night", 0));
    write(folder / "B.ANS", "art without a record");
    write(folder / "C.ANS", "art\x1A" + record("Long", "Counted wrong", 9));
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(folder, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    catalog::Report report;
    std::vector<fs::path> inputs;
    const auto entries = catalog::parse_catalog(bytes, folder, report, inputs);
    for (char c : report.text())
        if ((c < 0x20 && c != '\n') || static_cast<unsigned char>(c) >= 0x7F)
            fail("a message holds a byte that is not printable ASCII", report.text());
    if (report.errors() == 0) {
        if (entries.size() != catalog::entries)
            fail("read without an error, but not 27 entries", report.text());
        for (const auto& e : entries) {
            if (e.display.size() != catalog::name_width ||
                e.author.size() != catalog::author_width ||
                e.description.size() != catalog::desc_width)
                fail("a field is not its width", e.file);
            if (!catalog::name_problem(e.file).empty())
                fail("an entry whose name is no 8.3 name", e.file);
        }
    }

    // An image is accepted alone, or with what an editor saves after it.
    if (catalog::menu_problem(bytes).empty() && size != catalog::menu_bytes) {
        const bool eof_mark = size > catalog::menu_bytes && bytes[catalog::menu_bytes] == '\x1A';
        const bool record =
            size >= catalog::menu_bytes + 128 && bytes.substr(size - 128).starts_with("SAUCE00");
        if (!(size == catalog::menu_bytes + 1 ? eof_mark : record))
            fail("a menu image accepted with more after it than an editor saves", "");
    }
    return 0;
}
