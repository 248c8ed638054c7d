/*
 * Rates each pixel's tolerance by local colour contrast, using a 3 × 3 minimum and maximum split
 * into two passes. The first pass looks up a row's palette colours and stores the extremes over
 * horizontal neighbours in low and high. The second combines those over up to three rows and turns
 * the widest channel gap into a tolerance. The first pass has to finish before the second starts,
 * because a row's result also depends on the row below it.
 */
#include "core/gif/tolerance_map.h"

#include <algorithm>
#include <array>

namespace fw::gif {

void PictureTolerance(const TGIFSubImage& frame, const TGIFColorMap& table, int base, std::vector<std::uint8_t>& out)
{
    const int w = frame.Width();
    const int h = frame.Height();
    const auto n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // With a base of 0 or less this fill of zeros is already the final map.
    out.assign(n, static_cast<std::uint8_t>(std::clamp(base, 0, 255)));
    if (w <= 0 || h <= 0 || base <= 0)
        return;
    // Held to 255 as well so that the result fits a byte: base 10 gives a cap of 30, base 100
    // gives 255 rather than 300.
    const int most = std::min(255, base * kBusyToleranceFactor);

    // Per channel: the smallest and largest value over a row's 3 neighbours, then over 3 rows.
    // A pixel without a colour spans [255, 0], neutral to both.
    const auto row = static_cast<std::size_t>(w);
    std::vector<std::array<std::uint8_t, 3>> low(n), high(n);
    std::vector<std::array<std::uint8_t, 3>> lowRow(row), highRow(row);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* pixels = frame.Row(y);
        for (int x = 0; x < w; ++x) {
            const int f = pixels[x];
            if (f < table.Count()) {
                const PaletteEntry& c = table[f];
                lowRow[static_cast<std::size_t>(x)] = highRow[static_cast<std::size_t>(x)] = {c.r, c.g, c.b};
            } else {
                lowRow[static_cast<std::size_t>(x)] = {255, 255, 255};
                highRow[static_cast<std::size_t>(x)] = {0, 0, 0};
            }
        }
        for (int x = 0; x < w; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x);
            // At the left and right borders the window shrinks to the columns that exist.
            const int from = std::max(x - 1, 0), to = std::min(x + 1, w - 1);
            for (int ch = 0; ch < 3; ++ch) {
                std::uint8_t lo = 255, hi = 0;
                for (int k = from; k <= to; ++k) {
                    lo = std::min(lo, lowRow[static_cast<std::size_t>(k)][static_cast<std::size_t>(ch)]);
                    hi = std::max(hi, highRow[static_cast<std::size_t>(k)][static_cast<std::size_t>(ch)]);
                }
                low[at][static_cast<std::size_t>(ch)] = lo;
                high[at][static_cast<std::size_t>(ch)] = hi;
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        const int from = std::max(y - 1, 0), to = std::min(y + 1, h - 1);
        for (int x = 0; x < w; ++x) {
            int spread = 0;
            for (int ch = 0; ch < 3; ++ch) {
                int lo = 255, hi = 0;
                for (int k = from; k <= to; ++k) {
                    const std::size_t at = static_cast<std::size_t>(k) * row + static_cast<std::size_t>(x);
                    lo = std::min<int>(lo, low[at][static_cast<std::size_t>(ch)]);
                    hi = std::max<int>(hi, high[at][static_cast<std::size_t>(ch)]);
                }
                // If nothing in the window has a colour, hi - lo is 0 - 255; the starting 0 wins
                // and the pixel gets the plain base.
                spread = std::max(spread, hi - lo);
            }
            // With base 4, a spread of 20 gives 4 + 5 = 9, and a spread of 200 gives 54, cut to
            // 12.
            out[static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(std::min(most, base + spread / kSpreadPerLevel));
        }
    }
}

} // namespace fw::gif
