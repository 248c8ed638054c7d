#pragma once

#include "core/base/dib.h"

#include <cstdint>
#include <vector>

namespace anim_test {

// A smooth background whose corners all differ, with a 3 × 3 box that moves with step: every
// frame differs from the one before in a small part only.
inline fw::Dib movingBox(int width, int height, int bitsPerPixel, int step)
{
    fw::Dib picture(width, height, bitsPerPixel);
    const int bytes = bitsPerPixel / 8;
    const int boxX = width > 3 ? (2 * step) % (width - 2) : 0;
    const int boxY = height > 3 ? step % (height - 2) : 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = row + x * bytes;
            const bool inBox = x >= boxX && x < boxX + 3 && y >= boxY && y < boxY + 3;
            p[0] = static_cast<std::uint8_t>(inBox ? 20 : 40 + 200 * x / width);                   // blue
            p[1] = static_cast<std::uint8_t>(inBox ? 240 : 30 + 180 * y / height);                 // green
            p[2] = static_cast<std::uint8_t>(inBox ? 250 : 90 + (x + y) * 120 / (width + height)); // red
            if (bytes == 4)
                p[3] = static_cast<std::uint8_t>(x * 37 + step); // not colour: must not matter
        }
    }
    return picture;
}

// The picture as R, G, B, top row first.
inline std::vector<std::uint8_t> rgbOf(const fw::Dib& picture)
{
    std::vector<std::uint8_t> rgb;
    const int bytes = picture.bitsPerPixel() / 8;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint8_t* p = picture.scanLine(y) + x * bytes;
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    return rgb;
}

// Mean and largest difference per channel of two RGB pictures of one size.
struct Difference {
    double mean = 0;
    int largest = 0;
};

inline Difference differenceOf(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    Difference d;
    if (a.size() != b.size() || a.empty())
        return {1e9, 255};
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int diff = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
        sum += diff;
        d.largest = diff > d.largest ? diff : d.largest;
    }
    d.mean = sum / static_cast<double>(a.size());
    return d;
}

} // namespace anim_test
