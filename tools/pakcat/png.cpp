// libpng reports errors by longjmp, so the functions that call it keep every
// object with a destructor outside the stretch that a longjmp may leave.
#include "tools/pakcat/png.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "glyphs/font.h"
#include "outfile/outfile.h"

namespace pakcat {
namespace {

// The packing below reads eight indexes as one word.
static_assert(std::endian::native == std::endian::little);

struct PngError {
    char message[200] = "";
};

void on_error(png_structp png, png_const_charp msg)
{
    auto* e = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", msg);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Returns false with e->message set, or with errno set and e->message empty
// when the failure was the file's rather than libpng's.
bool encode(FILE* file, const PngFormat& f, const RowSource* row, const png_color* palette,
            std::uint8_t* packed, PngError* e)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, e, on_error, on_warning);
    if (png == nullptr) {
        std::snprintf(e->message, sizeof e->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        if (e->message[0] == '\0')
            std::snprintf(e->message, sizeof e->message, "out of memory");
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, f.level);
    // Flat colour compresses well as it is; the filters' trial runs would
    // cost more time than they save bytes.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, f.filter ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
    if (f.rgb) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(f.width),
                     static_cast<png_uint_32>(f.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    } else {
        png_set_IHDR(png, info, static_cast<png_uint_32>(f.width),
                     static_cast<png_uint_32>(f.height), 4, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
        png_set_PLTE(png, info, palette, 16);
    }
    // Every picture is drawn with the VGA glyphs, so each carries their
    // attribution and licence with it.
    png_text credit{};
    credit.compression = PNG_TEXT_COMPRESSION_NONE;
    credit.key = const_cast<char*>("Copyright");
    credit.text = const_cast<char*>(glyphs::font_attribution);
    png_set_text(png, info, &credit, 1);
    png_write_info(png, info);
    for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* r = (*row)(y);
        if (!f.rgb) {
            // Two indexes a byte, the left one high: done here in one pass,
            // at a fraction of what libpng's general packing costs.
            const int pairs = f.width / 2;
            int i = 0;
            for (; i + 4 <= pairs; i += 4) {
                // Eight indexes in a little-endian word: each even byte takes
                // the odd one after it as its low half, then the even bytes
                // close up into four.
                std::uint64_t v;
                std::memcpy(&v, r + 2 * i, 8);
                v &= 0x0F0F0F0F0F0F0F0FULL;
                v = ((v << 4) | (v >> 8)) & 0x00FF00FF00FF00FFULL;
                v = (v | (v >> 8)) & 0x0000FFFF0000FFFFULL;
                const auto four = static_cast<std::uint32_t>(v | (v >> 16));
                std::memcpy(packed + i, &four, 4);
            }
            for (; i < pairs; ++i)
                packed[i] = static_cast<std::uint8_t>((r[2 * i] << 4) | (r[2 * i + 1] & 15));
            if (f.width % 2 != 0)
                packed[pairs] = static_cast<std::uint8_t>(r[f.width - 1] << 4);
            r = packed;
        }
        png_write_row(png, r);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool decode(FILE* file, RgbImage* out, PngError* e)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, e, on_error, on_warning);
    if (png == nullptr) {
        std::snprintf(e->message, sizeof e->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (e->message[0] == '\0')
            std::snprintf(e->message, sizeof e->message, "out of memory");
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(w) * 3 || w > 1u << 15 ||
        h > 1u << 15)
        png_error(png, "unexpected layout");
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    // The vector is sized before any further libpng call can jump.
    out->pixels.assign(static_cast<std::size_t>(w) * h * 3, 0);
    for (png_uint_32 y = 0; y < h; ++y)
        png_read_row(png, &out->pixels[static_cast<std::size_t>(y) * w * 3], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::string write_png(const std::string& path, const PngFormat& format, const RowSource& row,
                      const std::array<pc::Rgb, 16>& palette)
{
    png_color colours[16];
    for (std::size_t i = 0; i < 16; ++i)
        colours[i] = {palette[i].r, palette[i].g, palette[i].b};

    outfile::Output out("pakcat");
    std::string why;
    if (!(path == "-" ? out.open_standard_output(true, why) : out.open(path, true, why)))
        return why;
    std::vector<std::uint8_t> packed(static_cast<std::size_t>(format.width + 1) / 2);
    PngError e;
    errno = 0;
    if (!encode(out.stream(), format, &row, colours, packed.data(), &e)) {
        // A write that failed on the disk is better told by the disk's
        // reason than by libpng's "Write Error".
        const int err = errno;
        out.abandon();
        if (err != 0)
            return std::strerror(err);
        return e.message[0] != '\0' ? e.message : "cannot be written";
    }
    if (!out.commit(why))
        return why;
    return {};
}

std::string read_png(const std::string& path, RgbImage& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::strerror(errno);
    unsigned char sig[8];
    const bool is_png = std::fread(sig, 1, 8, file) == 8 && png_sig_cmp(sig, 0, 8) == 0;
    if (!is_png) {
        std::fclose(file);
        return "not a PNG file";
    }
    std::rewind(file);
    PngError e;
    const bool ok = decode(file, &out, &e);
    std::fclose(file);
    return ok ? std::string() : std::string(e.message);
}

}  // namespace pakcat
