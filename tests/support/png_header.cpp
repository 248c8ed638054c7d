/*
 * Feeds PNG bytes held in memory to libpng through a read callback and copies its header fields
 * into a plain struct. The path overload loads the whole file and passes it to the byte overload,
 * so a file that cannot be opened arrives as no bytes and comes back with ok false.
 */
#include "support/png_header.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <fstream>
#include <iterator>

namespace fw::testsupport {

namespace {
struct Input {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
};

// Delivers exactly n bytes or does not return: png_error jumps back to the setjmp in
// ReadPngHeader.
void readData(png_structp png, png_bytep out, png_size_t n)
{
    auto* in = static_cast<Input*>(png_get_io_ptr(png));
    if (in->at + n > in->bytes->size())
        png_error(png, "truncated");
    std::copy_n(in->bytes->data() + in->at, n, out);
    in->at += n;
}
} // namespace

PngHeader ReadPngHeader(const std::vector<std::uint8_t>& bytes)
{
    PngHeader header;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return header;
    }
    Input in{&bytes};
    png_set_read_fn(png, &in, readData);
    // Zero on the first pass; a libpng error lands here again with another value, skips the block
    // and still reaches the cleanup.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_read_info(png, info);
        header.width = static_cast<int>(png_get_image_width(png, info));
        header.height = static_cast<int>(png_get_image_height(png, info));
        header.colorType = png_get_color_type(png, info);
        header.bitDepth = png_get_bit_depth(png, info);
        header.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return header;
}

PngHeader ReadPngHeader(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadPngHeader(bytes);
}

} // namespace fw::testsupport
