/*
 * Turns a 24-bit picture into one index byte per pixel with a 256-entry palette, and packs such
 * rows for the file writers. The conversion itself is done by the GIF code; reduceColors checks
 * its shape and counts the entries in use.
 */
#include "core/stills/indexed_picture.h"

#include "core/gif/color_reduction.h"

#include <algorithm>

namespace fw::stills {

Result<IndexedPicture> reduceColors(const Dib& picture, int bitsPerSample, const ProgressCheck& check)
{
    const bool blackWhite = bitsPerSample == 1;
    // Octree palettes are reduced to 2^bits leaves; only 4 and 8 are asked for here.
    const int quantizeBits = bitsPerSample <= 4 ? 4 : 8;
    Result<Dib> converted = blackWhite
        ? gif::ConvertToPalette(picture, gif::PaletteMode::BlackWhitePalette, gif::DitherChoice::NoDither, 1, check)
        : gif::ConvertToPalette(picture, gif::PaletteMode::QuantizedPalette, gif::DitherChoice::NoDither,
                                quantizeBits, check);
    if (!converted)
        return Result<IndexedPicture>::failure(converted.error());
    // Callers read one index byte per pixel over the picture's own width and height, so any other
    // shape is refused.
    if (converted->bitsPerPixel() != 8 || converted->width() != picture.width()
        || converted->height() != picture.height())
        return Result<IndexedPicture>::failure("Colour reduction gave no indexed picture");

    IndexedPicture out;
    out.pixels = std::move(*converted);
    if (blackWhite) {
        out.colorCount = 2;
    } else {
        // The table is padded with black up to 256; the used part ends at the highest index.
        int highest = 0;
        // Every row is scanned; a highest index of 11 gives a count of 12, even if some lower
        // entries are unused.
        for (int y = 0; y < out.pixels.height(); ++y) {
            const std::uint8_t* row = out.pixels.scanLine(y);
            highest = std::max<int>(highest, *std::max_element(row, row + out.pixels.width()));
        }
        out.colorCount = highest + 1;
    }
    // With 256 entries, any byte value is a valid palette index for the writers.
    out.pixels.palette().resize(256);
    return out;
}

void packIndices(const std::uint8_t* indices, int width, int bits, std::uint8_t* out)
{
    if (bits == 8) {
        std::copy(indices, indices + width, out);
        return;
    }
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    // At 4 bits the indices 1, 2, 3 become 0x12, 0x30: the missing last pixel is filled with 0.
    // out needs room for width * bits / 8 bytes, rounded up.
    for (int x = 0; x < width; x += perByte) {
        int byte = 0;
        for (int k = 0; k < perByte; ++k) {
            const int v = x + k < width ? indices[x + k] & mask : 0;
            byte |= v << (8 - bits * (k + 1));
        }
        *out++ = static_cast<std::uint8_t>(byte);
    }
}

bool isBlackAndWhite(const Dib& picture)
{
    // Stops at the first other colour; a picture without rows counts as black and white.
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* p = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x, p += 3) {
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
            if (!black && !white)
                return false;
        }
    }
    return true;
}

} // namespace fw::stills
