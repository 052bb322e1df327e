// The art reading's front: the SAUCE record taken off, the format chosen, the
// choices SAUCE makes for every format (width, iCE, font) settled, and the
// format's decoder run.
#include <algorithm>
#include <string>

#include "art/formats.h"
#include "printable/printable.h"

namespace art {

namespace detail {

bool fits(const Options& o, std::uint64_t w, std::uint64_t h, Picture& p, const char* what)
{
    if (w <= static_cast<std::uint64_t>(o.max_width) && w * h <= o.max_cells)
        return true;
    p.notes.push_back(std::string(what) + " claims " + std::to_string(w) + " x " +
                      std::to_string(h) + " cells, more than the " + std::to_string(o.max_cells) +
                      " (at most " + std::to_string(o.max_width) +
                      " columns) a picture holds: not read");
    return false;
}

byte nearest(const std::array<pc::Rgb, 16>& palette, pc::Rgb c, int last)
{
    int best = 0;
    int best_d = -1;
    for (int i = 0; i <= last; ++i) {
        const pc::Rgb q = palette[static_cast<std::size_t>(i)];
        const int dr = c.r - q.r, dg = c.g - q.g, db = c.b - q.b;
        const int d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return static_cast<byte>(best);
}

}  // namespace detail

namespace {

using Decoder = void (*)(const detail::Input&, Picture&);

// SAUCE's data types, and the file types of its character data.
constexpr int character = 1;
constexpr int binary_text = 5;
constexpr int xbin = 6;
constexpr int any_type = -1;

// One row a format: how SAUCE names it (data type, file type), the bytes it
// starts with where it has its own, and the extensions it goes by (lower
// case, each followed by a blank).
struct Row {
    Format format;
    Decoder decode;
    int data_type;
    int file_type;
    std::string_view signature;
    std::string_view extensions;
};

// clang-format off
const Row formats[] = {
    {Format::xbin,        detail::read_xbin,        xbin,        any_type, {"XBIN\x1A", 5},    "xb xbin "},
    {Format::tundra,      detail::read_tundra,      character,   8,        {"\x18TUNDRA24", 9}, "tnd "},
    {Format::binary_text, detail::read_binary_text, binary_text, any_type, {},                 "bin "},
    {Format::pcboard,     detail::read_pcboard,     character,   4,        {},                 "pcb "},
    {Format::artworx,     detail::read_artworx,     0,           any_type, {},                 "adf "},
    {Format::icedraw,     detail::read_icedraw,     0,           any_type, {"\x04" "1.", 3},   "idf "},
    {Format::ansi,        detail::read_ansi,        character,   any_type, {},                 ""},
};
// clang-format on

const Row& ansi_row() { return formats[std::size(formats) - 1]; }

std::string extension_of(std::string_view name)
{
    const auto slash = name.find_last_of('/');
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return printable::lower_ascii(name.substr(dot + 1));
}

const Row& choose(std::string_view data, const sauce::Result& s, std::string_view name)
{
    if (s.status != sauce::Status::none) {
        const int dt = s.record.data_type, ft = s.record.file_type;
        for (const Row& r : formats)
            if (r.data_type == dt && r.data_type != 0 &&
                (r.file_type == any_type || r.file_type == ft))
                return r;
    }
    for (const Row& r : formats)
        if (!r.signature.empty() && data.starts_with(r.signature))
            return r;
    // A format with a signature of its own is taken on its name only where
    // the file is cut short inside the signature.
    const std::string ext = extension_of(name);
    if (ext.empty())
        return ansi_row();
    for (const Row& r : formats) {
        const bool named = r.extensions.starts_with(ext + ' ') ||
                           r.extensions.find(' ' + ext + ' ') != std::string_view::npos;
        if (named && (r.signature.empty() || r.signature.starts_with(data)))
            return r;
    }
    return ansi_row();
}

// The art's own bytes: the record, its comment block and the Ctrl-Z before
// them taken off the end, whether the Ctrl-Z is there or not.
std::string_view art_bytes(std::string_view bytes, const sauce::Result& s)
{
    if (s.status == sauce::Status::none)
        return bytes;
    std::size_t meta = sauce::record_bytes;
    if (!s.record.comments.empty())
        meta += sauce::comment_id_bytes + s.record.comments.size() * sauce::comment_line_bytes;
    std::string_view data = bytes.substr(0, bytes.size() - meta);
    // The Ctrl-Z is the editor's, unless the record counts it as data (a
    // binary picture's last attribute may be 1Ah).
    if (!data.empty() && data.back() == '\x1A' && s.record.file_size != data.size())
        data.remove_suffix(1);
    return data;
}

// The width SAUCE gives the format, 0 for none: character width for text,
// pairs of columns in the file type for binary text.
int sauce_width(const sauce::Result& s, const Row& row, const Options& o, Picture& p)
{
    if (s.status == sauce::Status::none || row.data_type == 0 ||
        s.record.data_type != row.data_type)
        return 0;
    const sauce::Record& r = s.record;
    unsigned w = 0;
    if (r.data_type == binary_text)
        w = 2u * r.file_type;
    else if (r.data_type == character && sauce::has_text_size(r.data_type, r.file_type))
        w = r.tinfo[0];
    if (w > static_cast<unsigned>(o.max_width)) {
        p.notes.push_back("SAUCE gives a width of " + std::to_string(w) +
                          " columns, more than the " + std::to_string(o.max_width) +
                          " a picture may have: read at the format's own width");
        return 0;
    }
    return static_cast<int>(w);
}

bool sauce_ice(const sauce::Result& s)
{
    const sauce::Record& r = s.record;
    return s.status != sauce::Status::none && sauce::has_text_flags(r.data_type, r.file_type) &&
           sauce::ice_colours(r.flags);
}

}  // namespace

Picture read(std::string_view bytes, std::string_view name, const Options& options)
{
    Picture p;
    p.sauce = sauce::parse(bytes, bytes.size());
    std::string_view data = art_bytes(bytes, p.sauce);
    if (data.size() > options.max_bytes) {
        data = data.substr(0, static_cast<std::size_t>(options.max_bytes));
        p.notes.push_back("only the first " + std::to_string(options.max_bytes >> 20) +
                          " MiB are read");
    }
    const Row& row = choose(data, p.sauce, name);
    p.format = row.format;

    const sauce::Record& r = p.sauce.record;
    if (p.sauce.status != sauce::Status::none && sauce::has_text_flags(r.data_type, r.file_type)) {
        p.font_name = sauce::trimmed(r.font);
        const int spacing = (r.flags >> 1) & 3;
        p.letter_spacing = spacing == 1 ? 8 : spacing == 2 ? 9 : 0;
        p.square_pixels = ((r.flags >> 3) & 3) != 1;
    }

    detail::Input in{data, &p.sauce, &options, false, sauce_width(p.sauce, row, options, p)};
    in.ice = options.ice == Ice::on || (options.ice == Ice::automatic && sauce_ice(p.sauce));
    row.decode(in, p);
    // The formats with a flag of their own have set it; the options still
    // have the last word.
    if (options.ice != Ice::automatic)
        p.ice = options.ice == Ice::on;
    // Nothing at all is still a picture: one blank line.
    if (p.height == 0 || p.cells.empty()) {
        p.height = 1;
        p.cells.assign(static_cast<std::size_t>(p.width), Cell{});
    }
    return p;
}

}  // namespace art
