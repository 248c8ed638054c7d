/*
 * Packs palette indices into rows of 1, 2, 4 or 8 bits per pixel and tests a picture for pure
 * black and white; reduceColors always returns a failure.
 */
#include "output/indexed_picture.h"

#include <algorithm>

namespace fw::stills {

Result<IndexedPicture> reduceColors(const Dib&, int)
{
    return Result<IndexedPicture>::failure("Colour reduction is not available in this build");
}

void packIndices(const std::uint8_t* indices, int width, int bits, std::uint8_t* out)
{
    if (bits == 8) {
        std::copy(indices, indices + width, out);
        return;
    }
    // bits must divide 8, and the leftmost pixel takes the highest bits: at 4 bits the indices 1,
    // 2, 3 become 0x12 and 0x30, the missing fourth pixel counting as 0.
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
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
    // Steps three bytes per pixel, so the picture must be 24-bit; an empty one gives true.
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
