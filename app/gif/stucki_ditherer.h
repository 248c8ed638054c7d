#pragma once

#include "gif/dither_engine.h"

#include <utility>
#include <vector>

namespace fw::gif {

// Error diffusion over the current row and the two below it, five columns wide, with two guard
// columns on each side so the kernel never leaves the rows. Pixel x always uses column x + 2;
// the kernel is mirrored on rows walked right to left. Kernel supplies kDivisor and a static
// propagate(e, r0, r1, r2, o1, o2) spreading one channel's error from the pixel's column (the
// three row pointers) with o1, o2 one and two columns onwards; it is a template parameter so
// the per-pixel call inlines.
template <typename Kernel>
class T5by3Ditherer : public TDitherEngine {
public:
    T5by3Ditherer(int width, int pixelBytes) : TDitherEngine(width, pixelBytes)
    {
        // Channels R, G, B side by side per column.
        const std::size_t n = static_cast<std::size_t>(3) * (static_cast<std::size_t>(width) + 4);
        m_row0.assign(n, 0);
        m_row1.assign(n, 0);
        m_row2.assign(n, 0);
    }

    template <TColorLookup Lookup>
    void mapRow(const std::uint8_t* src, std::uint8_t* dst, Lookup& lookup)
    {
        constexpr int kDivisor = Kernel::kDivisor;
        constexpr int kHalf = kDivisor / 2;
        const int d = m_direction;
        const std::ptrdiff_t srcStep = static_cast<std::ptrdiff_t>(d) * m_pixelBytes;
        const std::ptrdiff_t o1 = 3 * static_cast<std::ptrdiff_t>(d);
        const std::ptrdiff_t o2 = 2 * o1;
        const std::ptrdiff_t start = 3 * (static_cast<std::ptrdiff_t>(m_column) + 2);
        std::int32_t* r0 = m_row0.data() + start;
        std::int32_t* r1 = m_row1.data() + start;
        std::int32_t* r2 = m_row2.data() + start;
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(m_column) * m_pixelBytes;
        int x = m_column;
        for (int n = 0; n < m_width; ++n, x += d, s += srcStep, r0 += o1, r1 += o1, r2 += o1) {
            const int cr = clampChannel(s[2] + (r0[0] + kHalf) / kDivisor);
            const int cg = clampChannel(s[1] + (r0[1] + kHalf) / kDivisor);
            const int cb = clampChannel(s[0] + (r0[2] + kHalf) / kDivisor);
            const LookupResult p = lookup.lookup(cr, cg, cb);
            dst[x] = static_cast<std::uint8_t>(p.index);
            // An error of 0 adds nothing, so no test for it.
            Kernel::propagate(cr - p.r, r0, r1, r2, o1, o2);
            Kernel::propagate(cg - p.g, r0 + 1, r1 + 1, r2 + 1, o1, o2);
            Kernel::propagate(cb - p.b, r0 + 2, r1 + 2, r2 + 2, o1, o2);
        }
        m_column = x;
    }

    void nextLine()
    {
        std::fill(m_row0.begin(), m_row0.end(), 0);
        std::swap(m_row0, m_row1); // row0 ← row1
        std::swap(m_row1, m_row2); // row1 ← row2, row2 ← the cleared row
        TDitherEngine::nextLine();
    }

private:
    std::vector<std::int32_t> m_row0, m_row1, m_row2;
};

// Stucki: 8 4 onwards in this row; 2 4 8 4 2 and 1 2 4 2 1 in the two rows below; over 42.
class TStuckiDitherer : public T5by3Ditherer<TStuckiDitherer> {
public:
    using T5by3Ditherer::T5by3Ditherer;

    static constexpr int kDivisor = 42;

    static void propagate(int e, std::int32_t* r0, std::int32_t* r1, std::int32_t* r2, std::ptrdiff_t o1,
        std::ptrdiff_t o2)
    {
        r0[o1] += 8 * e;
        r0[o2] += 4 * e;
        r1[-o2] += 2 * e;
        r1[-o1] += 4 * e;
        r1[0] += 8 * e;
        r1[o1] += 4 * e;
        r1[o2] += 2 * e;
        r2[-o2] += e;
        r2[-o1] += 2 * e;
        r2[0] += 4 * e;
        r2[o1] += 2 * e;
        r2[o2] += e;
    }
};

} // namespace fw::gif
