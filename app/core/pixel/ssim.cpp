/*
 * Scores two pictures by turning each into a luma plane, moving one window over both planes in
 * step and averaging the similarity of the window pairs. The planes are packed without row
 * padding, so one index addresses the same pixel in both.
 */
#include "core/pixel/ssim.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fw::pixel {

namespace {

constexpr int kWindow = 8;
constexpr int kStride = 4;
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);

// Luma in 1/256 of a level, top row first.
std::vector<std::int32_t> lumaOf(const Dib& picture)
{
    const int w = picture.width(), h = picture.height();
    std::vector<std::int32_t> luma(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = picture.scanLine(y);
        std::int32_t* out = luma.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x, p += 3)
            out[x] = 29 * p[0] + 150 * p[1] + 77 * p[2]; // B, G, R
    }
    return luma;
}

} // namespace

double MeanSsim(const Dib& a, const Dib& b)
{
    if (a.width() != b.width() || a.height() != b.height() || a.bitsPerPixel() != 24 || b.bitsPerPixel() != 24
        || a.isEmpty())
        return 0;
    const int w = a.width(), h = a.height();
    const std::vector<std::int32_t> la = lumaOf(a), lb = lumaOf(b);
    const int ww = std::min(kWindow, w), wh = std::min(kWindow, h);
    double sum = 0;
    long windows = 0;
    // Only whole windows count: a width of 12 gives left edges 0 and 4, a width of 10 only 0.
    for (int top = 0; top + wh <= h; top += kStride) {
        for (int left = 0; left + ww <= w; left += kStride) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = top; y < top + wh; ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                for (int x = left; x < left + ww; ++x) {
                    // The luma weights add up to 256, so dividing by 256 brings white back to 255,
                    // the range kC1 and kC2 are scaled for.
                    const double va = la[row + static_cast<std::size_t>(x)] / 256.0;
                    const double vb = lb[row + static_cast<std::size_t>(x)] / 256.0;
                    sa += va;
                    sb += vb;
                    saa += va * va;
                    sbb += vb * vb;
                    sab += va * vb;
                }
            }
            const double n = static_cast<double>(ww) * wh;
            const double ma = sa / n, mb = sb / n;
            const double varA = saa / n - ma * ma, varB = sbb / n - mb * mb, cov = sab / n - ma * mb;
            // The constants keep the divisor above zero for black or flat windows. Flat windows of
            // 100 and 110 have no variance, so kC2 cancels and 22006.5 / 22106.5 gives about
            // 0.995.
            sum += ((2 * ma * mb + kC1) * (2 * cov + kC2)) / ((ma * ma + mb * mb + kC1) * (varA + varB + kC2));
            ++windows;
        }
    }
    return windows > 0 ? sum / static_cast<double>(windows) : 1.0;
}

} // namespace fw::pixel
