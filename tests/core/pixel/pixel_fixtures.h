#pragma once

#include "core/base/dib.h"

#include <cstdint>
#include <functional>

// Small pictures made by code for the scaling and effect tests.
namespace fw::pixel::fixtures {

// Every byte of the storage, padding included, set to fill; then fn(x, memoryRowIndex, channel)
// gives each colour byte (channel 0 … 2 = B, G, R). The fourth byte of 32-bit pixels keeps fill.
inline Dib picture(int width, int height, int bpp, std::uint8_t fill,
    const std::function<std::uint8_t(int, int, int)>& fn)
{
    Dib dib(width, height, bpp);
    dib.fill(fill);
    const int pixelBytes = bpp / 8;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dib.memoryRow(y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3 && c < pixelBytes; ++c)
                row[x * pixelBytes + c] = fn(x, y, c);
        }
    }
    return dib;
}

inline Dib uniform(int width, int height, int bpp, std::uint8_t value, std::uint8_t fill = 0xA5)
{
    return picture(width, height, bpp, fill, [value](int, int, int) { return value; });
}

// A busy picture: neighbouring bytes differ, so a pass that reads the wrong neighbour shows.
inline Dib pattern(int width, int height, int bpp, unsigned seed = 1, std::uint8_t fill = 0xA5)
{
    return picture(width, height, bpp, fill, [seed](int x, int y, int c) {
        const unsigned v = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u)
            ^ (static_cast<unsigned>(c) * 83492791u) ^ (seed * 2654435761u);
        return static_cast<std::uint8_t>((v >> 7) & 255u);
    });
}

// A picture of one colour, given as R, G, B.
inline Dib colour(int width, int height, int bpp, std::uint8_t r, std::uint8_t g, std::uint8_t b,
    std::uint8_t fill = 0xA5)
{
    return picture(width, height, bpp, fill, [=](int, int, int c) { return c == 0 ? b : c == 1 ? g : r; });
}

} // namespace fw::pixel::fixtures
