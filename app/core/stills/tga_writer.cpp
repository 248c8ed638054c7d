/*
 * Encodes a 24-bit picture as TGA: header, colour map if the pixels are indices, rows, then
 * footer. True-colour rows go straight from the picture to the sink, while the other depths first
 * pass through reduceColors, which yields one index byte per pixel and the palette. Each row is
 * then stored plain or packed by encodeTgaRle. Errors are recorded in the sink, whose status is
 * the return value, and the row loops end once it has failed.
 */
#include "core/stills/tga_writer.h"

#include "core/stills/indexed_picture.h"

#include <cstring>
#include <vector>

namespace fw::stills {

namespace {

// A packet header keeps the count less one in 7 bits, so 127 stands for 128 pixels.
constexpr int kMaxPacket = 128;
// Width and height are 16-bit header fields.
constexpr int kMaxTgaSide = 65535;

// The flag is added to the base type: 1 | 8 = 9 for packed indices, 2 | 8 = 10 for packed RGB.
enum : std::uint8_t { kColorMapped = 1, kTrueColor = 2, kRleFlag = 8 };

// A mapLength of 0 means no colour map, and then the map type and entry size must be 0 as well.
void writeHeader(ByteSink& sink, std::uint8_t imageType, int mapLength, int width, int height, int pixelBits)
{
    sink.put8(0); // no image ID
    sink.put8(mapLength > 0 ? 1 : 0);
    sink.put8(imageType);
    sink.putLe16(0); // first map entry
    sink.putLe16(static_cast<std::uint32_t>(mapLength));
    sink.put8(mapLength > 0 ? 24 : 0);
    sink.putLe16(0); // x origin
    sink.putLe16(0); // y origin
    sink.putLe16(static_cast<std::uint32_t>(width));
    sink.putLe16(static_cast<std::uint32_t>(height));
    sink.put8(static_cast<std::uint8_t>(pixelBits));
    sink.put8(0); // no attribute bits, rows from the bottom
}

// TGA 2.0 footer without extension or developer areas: lets readers tell the version.
void writeFooter(ByteSink& sink)
{
    sink.putLe32(0);
    sink.putLe32(0);
    sink.write("TRUEVISION-XFILE.", 18); // with its terminating zero
}

} // namespace

// Handles one row per call, so no packet crosses a row end. The pixels A A A B C C become 0x82 A,
// 0x00 B, 0x81 C: a set top bit announces one pixel to repeat, a clear one announces that many
// different pixels.
void encodeTgaRle(const std::uint8_t* pixels, int count, int pixelBytes, ByteSink& sink)
{
    const auto same = [&](int a, int b) {
        return std::memcmp(pixels + a * pixelBytes, pixels + b * pixelBytes, static_cast<std::size_t>(pixelBytes)) == 0;
    };
    int i = 0;
    while (i < count) {
        // Runs stop at the packet limit: 300 equal pixels give packets of 128, 128 and 44.
        int run = 1;
        while (i + run < count && run < kMaxPacket && same(i, i + run))
            ++run;
        if (run >= 2) {
            sink.put8(static_cast<std::uint8_t>(0x80 | (run - 1)));
            sink.write(pixels + i * pixelBytes, static_cast<std::size_t>(pixelBytes));
            i += run;
            continue;
        }
        // A raw packet runs until two equal pixels start a run worth its own packet.
        int end = i + 1;
        // The last pixel has no successor to pair with, so it joins the raw packet if there is
        // room.
        while (end < count && end - i < kMaxPacket && !(end + 1 < count && same(end, end + 1)))
            ++end;
        sink.put8(static_cast<std::uint8_t>(end - i - 1));
        sink.write(pixels + i * pixelBytes, static_cast<std::size_t>((end - i) * pixelBytes));
        i = end;
    }
}

Status writeTga(const Dib& picture, const WriterParams& params, ByteSink& sink)
{
    if (picture.isEmpty() || picture.bitsPerPixel() != 24) {
        sink.fail("TGA: the picture must be a non-empty 24-bit bitmap");
        return sink.status();
    }
    if (picture.width() > kMaxTgaSide || picture.height() > kMaxTgaSide) {
        sink.fail("TGA: the picture is larger than 65535 pixels on a side");
        return sink.status();
    }
    const int width = picture.width();
    const int height = picture.height();
    const PixelDepth depth = depthOf(params);
    // Black and white stays plain whatever the compression choice says.
    const bool rle = params.tgaCompressed && depth != PixelDepth::BlackWhite;

    if (depth == PixelDepth::TrueColor) {
        writeHeader(sink, rle ? kTrueColor | kRleFlag : kTrueColor, 0, width, height, 24);
        // Only the pixel bytes are written, without the padding of a DIB row: 15 bytes for a width
        // of 5.
        const auto rowBytes = static_cast<std::size_t>(width) * 3;
        for (int i = 0; i < height && sink.ok(); ++i) {
            if (rle)
                encodeTgaRle(picture.memoryRow(i), width, 3, sink);
            else
                sink.write(picture.memoryRow(i), rowBytes);
        }
        writeFooter(sink);
        return sink.status();
    }

    // Runs before the header, which needs colorCount, so a failed or stopped reduction has written
    // nothing.
    Result<IndexedPicture> indexed = reduceColors(picture, bitsOf(depth), sink.stopCheck());
    if (!indexed) {
        sink.fail("TGA: " + indexed.error());
        return sink.status();
    }
    const Dib& pixels = indexed->pixels;
    writeHeader(sink, rle ? kColorMapped | kRleFlag : kColorMapped, indexed->colorCount, width, height, 8);
    // Exactly as many entries as the header announced; a different number would shift all pixel
    // data after the map.
    for (int i = 0; i < indexed->colorCount; ++i) {
        const PaletteEntry& c = pixels.palette()[static_cast<std::size_t>(i)];
        const std::uint8_t bgr[3] = {c.b, c.g, c.r};
        sink.write(bgr, 3);
    }
    for (int i = 0; i < height && sink.ok(); ++i) {
        if (rle)
            encodeTgaRle(pixels.memoryRow(i), width, 1, sink);
        else
            sink.write(pixels.memoryRow(i), static_cast<std::size_t>(width));
    }
    writeFooter(sink);
    return sink.status();
}

} // namespace fw::stills
