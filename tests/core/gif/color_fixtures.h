#pragma once

#include "core/base/dib.h"

#include <cstdint>
#include <vector>

// Small pictures for the colour tests, written top row first as (R, G, B).
namespace fw::test {

struct Rgb {
    int r, g, b;
};

inline Dib pictureOf(int width, int height, const std::vector<Rgb>& pixels, int bitsPerPixel = 24)
{
    Dib dib(width, height, bitsPerPixel);
    const int bytes = bitsPerPixel / 8;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = dib.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const Rgb& p = pixels[static_cast<std::size_t>(y * width + x)];
            row[x * bytes + 0] = static_cast<std::uint8_t>(p.b);
            row[x * bytes + 1] = static_cast<std::uint8_t>(p.g);
            row[x * bytes + 2] = static_cast<std::uint8_t>(p.r);
            if (bytes == 4)
                row[x * bytes + 3] = 0xA5; // must be ignored
        }
    }
    return dib;
}

// Indices of an 8-bit picture, top row first.
inline std::vector<int> indicesOf(const Dib& dib)
{
    std::vector<int> out;
    for (int y = 0; y < dib.height(); ++y)
        for (int x = 0; x < dib.width(); ++x)
            out.push_back(dib.scanLine(y)[x]);
    return out;
}

// Deterministic noise, so failures repeat.
inline Dib noisePicture(int width, int height, std::uint32_t seed, int bitsPerPixel = 24)
{
    std::vector<Rgb> pixels;
    std::uint32_t s = seed;
    for (int i = 0; i < width * height; ++i) {
        s = s * 1664525u + 1013904223u;
        pixels.push_back(
            {static_cast<int>(s >> 24), static_cast<int>((s >> 16) & 255), static_cast<int>((s >> 8) & 255)});
    }
    return pictureOf(width, height, pixels, bitsPerPixel);
}

} // namespace fw::test
