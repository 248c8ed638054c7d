/*
 * Writes a 24-bit picture as an uncompressed BMP, either with its pixels as they are or reduced to
 * a palette. Headers go out first with sizes computed in advance, so the palette and padded rows
 * that follow must add up to exactly those figures. Failures are recorded in the sink, whose
 * status is the result on each path.
 */
#include "core/stills/bmp_writer.h"

#include "core/stills/indexed_picture.h"

#include <vector>

namespace fw::stills {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kPixelsPerMeter = 2835; // 72 dpi

void writeHeaders(ByteSink& sink, int width, int height, int bits, std::uint32_t paletteCount)
{
    const auto imageSize = static_cast<std::uint32_t>(Dib::strideFor(width, bits) * static_cast<std::size_t>(height));
    // Pixels start right after the palette: byte 54 without one, 14 + 40 + 4 * 256 = 1078 with 256
    // colours.
    const std::uint32_t offBits = kFileHeaderSize + kInfoHeaderSize + 4 * paletteCount;
    sink.write("BM", 2);
    sink.putLe32(offBits + imageSize);
    sink.putLe32(0);
    sink.putLe32(offBits);
    sink.putLe32(kInfoHeaderSize);
    sink.putLe32(static_cast<std::uint32_t>(width));
    sink.putLe32(static_cast<std::uint32_t>(height)); // positive: rows bottom-up
    sink.putLe16(1);
    sink.putLe16(static_cast<std::uint32_t>(bits));
    sink.putLe32(0); // BI_RGB
    sink.putLe32(imageSize);
    sink.putLe32(kPixelsPerMeter);
    sink.putLe32(kPixelsPerMeter);
    // The same count sets offBits and the number of entries written, so a palette shorter than the
    // bit depth allows still reads correctly.
    sink.putLe32(paletteCount);
    sink.putLe32(0);
}

} // namespace

Status writeBmp(const Dib& picture, const WriterParams& params, ByteSink& sink)
{
    // The true-colour path copies the pixel memory unconverted, so another depth would contradict
    // the header.
    if (picture.isEmpty() || picture.bitsPerPixel() != 24) {
        sink.fail("BMP: the picture must be a non-empty 24-bit bitmap");
        return sink.status();
    }
    const PixelDepth depth = depthOf(params);
    if (depth == PixelDepth::TrueColor) {
        writeHeaders(sink, picture.width(), picture.height(), 24, 0);
        // The picture is already a bottom-up, 4-byte-padded BGR bitmap.
        sink.write(picture.bits(), picture.sizeBytes());
        return sink.status();
    }

    const int bits = bitsOf(depth);
    Result<IndexedPicture> indexed = reduceColors(picture, bits, sink.stopCheck());
    if (!indexed) {
        sink.fail("BMP: " + indexed.error());
        return sink.status();
    }
    const Dib& pixels = indexed->pixels;
    const auto count = static_cast<std::uint32_t>(indexed->colorCount);
    writeHeaders(sink, picture.width(), picture.height(), bits, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const PaletteEntry& c = pixels.palette()[i];
        // Palette entries are stored blue first, with a reserved zero as fourth byte.
        const std::uint8_t quad[4] = {c.b, c.g, c.r, 0};
        sink.write(quad, 4);
    }
    // One buffer of full stride serves all rows; 5 pixels at 4 bits fill 3 of its 4 bytes.
    std::vector<std::uint8_t> row(Dib::strideFor(picture.width(), bits), 0);
    // Counts down because the positive height in the header promises the bottom row first; a
    // failed sink ends the loop early.
    for (int y = picture.height() - 1; y >= 0 && sink.ok(); --y) {
        packIndices(pixels.scanLine(y), picture.width(), bits, row.data());
        sink.write(row.data(), row.size());
    }
    return sink.status();
}

} // namespace fw::stills
