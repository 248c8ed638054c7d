/*
 * Brings pictures to 24 bits per pixel by dropping the fourth byte of 32-bit pixels, with the rows
 * split among parallel workers.
 */
#include "core/pixel/depth_convert.h"

#include "core/base/parallel.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace fw::pixel {

Status To24Bits(const Dib& source, Dib& target)
{
    if (source.bitsPerPixel() == 24) {
        target = source;
        return {};
    }
    if (source.bitsPerPixel() != 32)
        return Status::failure("Unsupported picture depth");
    if (!target.reshape(source.width(), source.height(), 24))
        return Status::failure("Out of memory");
    Copy32To24(source, 0, 0, source.width(), source.height(), target);
    return {};
}

void Copy32To24(const Dib& source, int x, int y, int width, int height, Dib& target)
{
    static_assert(std::endian::native == std::endian::little, "pixels are packed as little-endian words");
    // Each worker writes only the target rows of its own range, so they need no locking.
    ParallelRows(height, static_cast<std::size_t>(width) * 4, [&](int firstRow, int lastRow) {
        for (int row = firstRow; row < lastRow; ++row) {
            const std::uint8_t* s = source.scanLine(y + row) + static_cast<std::size_t>(x) * 4;
            std::uint8_t* t = target.scanLine(row);
            int i = 0;
            // Four pixels at a time: four words in, three out (B, G, R of each, little-endian).
            for (; i + 4 <= width; i += 4, s += 16, t += 12) {
                // Through memcpy, since a 24-bit row position need not suit a word access.
                std::uint32_t p[4];
                std::memcpy(p, s, 16);
                // Bytes out: B0 G0 R0 B1, then G1 R1 B2 G2, then R2 B3 G3 R3. The masks and shifts
                // push each fourth byte out.
                const std::uint32_t out[3] = {(p[0] & 0xFFFFFFu) | (p[1] << 24), ((p[1] >> 8) & 0xFFFFu) | (p[2] << 16),
                                              ((p[2] >> 16) & 0xFFu) | (p[3] << 8)};
                std::memcpy(t, out, 12);
            }
            // The last zero to three pixels, byte by byte: a width of 10 takes two blocks of four
            // and leaves two here. A whole block would write past the row's pixels.
            for (; i < width; ++i, s += 4, t += 3) {
                t[0] = s[0];
                t[1] = s[1];
                t[2] = s[2];
            }
        }
    });
}

} // namespace fw::pixel
