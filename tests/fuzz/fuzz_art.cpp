// Arbitrary bytes through the art reading, every format's reader in turn:
// the first byte chooses the name the rest is read under (and so, where the
// bytes have neither SAUCE nor a signature, the reader), the rest is the
// file.
//
// Beyond the sanitizers' findings: whatever a header claims, the picture
// holds no more cells than the options allow, exactly width x height of
// them, at least one line, and a font of 1 to 32 rows with a row for each
// glyph; and the same bytes read again give the same picture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "art/picture.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_art: %s\n", what);
    std::abort();
}

constexpr const char* names[] = {"A.ANS", "A.PCB", "A.XB", "A.BIN", "A.ADF", "A.IDF", "A.TND", "A"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char* name = names[data[0] % std::size(names)];
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    art::Options o;
    // Small bounds, so that a reader that ignores them is found at once.
    o.max_cells = 1 << 16;
    o.max_width = 1000;
    o.ice = static_cast<art::Ice>((data[0] >> 4) % 3);
    const art::Picture p = art::read(bytes, name, o);
    if (p.width < 1 || p.width > o.max_width)
        fail("a width out of bounds");
    if (p.height < 1)
        fail("no line at all");
    if (p.cells.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height))
        fail("not width x height cells");
    if (p.cells.size() > o.max_cells && p.cells.size() > static_cast<std::size_t>(p.width))
        fail("more cells than a picture holds");
    if (p.font) {
        if (p.font->height < 1 || p.font->height > 32 ||
            (p.font->glyphs != 256 && p.font->glyphs != 512))
            fail("a font of no VGA shape");
        if (p.font->rows.size() !=
            static_cast<std::size_t>(p.font->glyphs) * static_cast<std::size_t>(p.font->height))
            fail("a font without a row for each glyph");
    }
    if (o.ice == art::Ice::on && !p.ice)
        fail("iCE asked for and not given");
    if (o.ice == art::Ice::off && p.ice)
        fail("iCE given where it was refused");
    const art::Picture again = art::read(bytes, name, o);
    if (again.cells != p.cells || again.width != p.width || again.notes != p.notes)
        fail("the same bytes read as another picture");
    return 0;
}
