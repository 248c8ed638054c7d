#pragma once

#include "core/base/dib.h"

#include <cstdint>

// Frame-like pictures for the benchmarks: smooth gradients with some detail, so that no effect
// or filter meets a degenerate (flat) input.
namespace fw::pixel::bench {

inline Dib framePicture(int width, int height, int bpp)
{
    Dib dib(width, height, bpp);
    const int pixelBytes = bpp / 8;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dib.memoryRow(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(pixelBytes);
            p[0] = static_cast<std::uint8_t>((x * 255) / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<std::uint8_t>((y * 255) / (height > 1 ? height - 1 : 1));
            p[2] = static_cast<std::uint8_t>(((x ^ y) * 7) & 255);
        }
    }
    return dib;
}

} // namespace fw::pixel::bench
