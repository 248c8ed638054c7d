/*
 * Writes a 24-bit picture as PNG through libpng, either as true colour or reduced to a palette of
 * up to 256 entries. writePng picks the form, writeWith creates and destroys the libpng structs
 * around the chosen encoder, and writeData passes the output to the sink. One PngTrap serves as
 * both the error and the output context; libpng errors jump back into the running encoder, which
 * returns false.
 */
#include "core/stills/png_writer.h"

#include "core/stills/indexed_picture.h"

#include <cstring>
#include <png.h>
#include <string>

namespace fw::stills {

namespace {

// Filled by the error callback before it jumps back; plain data so the jump skips nothing.
struct PngTrap {
    ByteSink* sink;
    char message[256];
};

void writeData(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<PngTrap*>(png_get_io_ptr(png))->sink->write(data, size);
}

void flushData(png_structp) {}

// libpng requires that an error handler does not return, hence the jump.
[[noreturn]] void errorFn(png_structp png, png_const_charp message)
{
    auto* trap = static_cast<PngTrap*>(png_get_error_ptr(png));
    // At most 255 characters are copied, and writeWith zeroed the array, so the text stays
    // terminated.
    std::strncpy(trap->message, message ? message : "unknown error", sizeof trap->message - 1);
    png_longjmp(png, 1);
}

void warningFn(png_structp, png_const_charp) {}

// Both encoders stop at a row once the sink has failed (a stopped save): the rest would go nowhere.
bool encode(png_structp png, png_infop info, const IndexedPicture& indexed, png_color* palette, const ByteSink& sink)
{
    // Each encoder sets its own jump point, since the function that called setjmp must still be
    // running when an error jumps back.
    if (setjmp(png_jmpbuf(png)))
        return false;
    const Dib& pixels = indexed.pixels;
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width()), static_cast<png_uint_32>(pixels.height()), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette has to be set before png_write_info writes the header chunks. Every index in the
    // rows must be below colorCount.
    png_set_PLTE(png, info, palette, indexed.colorCount);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height(); ++y) {
        if (!sink.ok())
            return false;
        // One byte per pixel is the row layout libpng takes at this depth, so rows go in unpacked.
        // The cast only drops const; the row is read, not changed.
        png_write_row(png, const_cast<png_bytep>(pixels.scanLine(y)));
    }
    png_write_end(png, info);
    return true;
}

bool encodeTrueColor(png_structp png, png_infop info, const Dib& picture, const ByteSink& sink)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()), static_cast<png_uint_32>(picture.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png); // the picture's pixels are B, G, R
    for (int y = 0; y < picture.height(); ++y) {
        if (!sink.ok())
            return false;
        png_write_row(png, const_cast<png_bytep>(picture.scanLine(y)));
    }
    png_write_end(png, info);
    return true;
}

// Runs one of the encoders above with libpng set up to write into sink.
template <typename Encode>
Status writeWith(ByteSink& sink, Encode encodeInto)
{
    // libpng keeps the address of trap, so it must outlive the write struct destroyed below.
    PngTrap trap{&sink, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &trap, errorFn, warningFn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Either struct may be the one that failed; libpng accepts a null png here.
        png_destroy_write_struct(&png, nullptr);
        sink.fail("PNG: out of memory");
        return sink.status();
    }
    png_set_write_fn(png, &trap, writeData, flushData);
    if (!encodeInto(png, info))
        sink.fail(std::string("PNG: ") + trap.message);
    // Reached after success and failure alike, because the encoders catch the jump themselves.
    png_destroy_write_struct(&png, &info);
    return sink.status();
}

} // namespace

Status writePng(const Dib& picture, const WriterParams& params, ByteSink& sink)
{
    if (picture.isEmpty() || picture.bitsPerPixel() != 24) {
        sink.fail("PNG: the picture must be a non-empty 24-bit bitmap");
        return sink.status();
    }
    // This path skips the colour reduction, so the picture's colours are kept as they are.
    if (params.pngTrueColor)
        return writeWith(sink, [&](png_structp png, png_infop info) { return encodeTrueColor(png, info, picture, sink); });
    Result<IndexedPicture> indexed = reduceColors(picture, 8, sink.stopCheck());
    if (!indexed) {
        sink.fail("PNG: " + indexed.error());
        return sink.status();
    }
    png_color palette[256] = {};
    // Only the used entries are copied, and the same count goes to libpng: 12 colours give a
    // 12-entry palette, not 256.
    for (int i = 0; i < indexed->colorCount; ++i) {
        const PaletteEntry& c = indexed->pixels.palette()[static_cast<std::size_t>(i)];
        palette[i] = {c.r, c.g, c.b};
    }

    return writeWith(sink, [&](png_structp png, png_infop info) { return encode(png, info, *indexed, palette, sink); });
}

} // namespace fw::stills
