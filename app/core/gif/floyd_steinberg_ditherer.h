#pragma once

#include "core/gif/dither_engine.h"

#include <vector>

namespace fw::gif {

// Floyd–Steinberg with the error row folded into one slot per pixel (sixteenths): the error of a
// pixel goes 7 to the next pixel through cur, and 3, 5, 1 into the row below through the running
// terms a and b, which are written one slot behind. A channel whose error is 0 leaves its slot
// and running terms untouched; the slot then still holds the value of the row before, which
// the next row reads. That quirk is part of the expected output.
class TFloydSteinbergDitherer : public TDitherEngine {
public:
    TFloydSteinbergDitherer(int width, int pixelBytes)
        : TDitherEngine(width, pixelBytes)
        , m_error(static_cast<std::size_t>(3) * (static_cast<std::size_t>(width) + 2), 0)
    {
    }

    template <TColorLookup Lookup>
    void mapRow(const std::uint8_t* src, std::uint8_t* dst, Lookup& lookup)
    {
        const int d = m_direction;
        const std::ptrdiff_t srcStep = static_cast<std::ptrdiff_t>(d) * m_pixelBytes;
        const std::ptrdiff_t slotStep = 3 * static_cast<std::ptrdiff_t>(d);
        // Slot of pixel x: x going right, x + 2 going left; slots hold R, G, B side by side.
        std::int32_t* e = m_error.data() + 3 * static_cast<std::ptrdiff_t>(d > 0 ? 0 : m_width + 1);
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(m_column) * m_pixelBytes;
        int x = m_column;
        int curR = 0, curG = 0, curB = 0;
        int aR = 0, aG = 0, aB = 0;
        int bR = 0, bG = 0, bB = 0;
        for (int n = 0; n < m_width; ++n, x += d, s += srcStep, e += slotStep) {
            curR = clampChannel(s[2] + (e[0] + curR + 8) / 16);
            curG = clampChannel(s[1] + (e[1] + curG + 8) / 16);
            curB = clampChannel(s[0] + (e[2] + curB + 8) / 16);
            const LookupResult p = lookup.lookup(curR, curG, curB);
            dst[x] = static_cast<std::uint8_t>(p.index);
            spread(curR - p.r, e[0], aR, bR, curR);
            spread(curG - p.g, e[1], aG, bG, curG);
            spread(curB - p.b, e[2], aB, bB, curB);
        }
        // The slot after the last pixel takes what is still owed to the row below.
        e[0] = bR;
        e[1] = bG;
        e[2] = bB;
        m_column = x;
    }

private:
    static void spread(int err, std::int32_t& slot, int& a, int& b, int& cur)
    {
        if (err != 0) {
            slot = b + 3 * err;
            b = a + 5 * err;
            a = err;
        }
        cur = 7 * err;
    }

    std::vector<std::int32_t> m_error;
};

} // namespace fw::gif
