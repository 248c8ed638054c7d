#pragma once

#include "core/gif/color_lookup.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Dither engines map the pixels of one row to palette indices, walking the rows in a serpentine:
// the first row left to right, the next right to left, and so on. The walk order matters even
// without dithering, because the palette search remembers its first answer per colour cell.
namespace fw::gif {

// No dither: every pixel is looked up as it is. Base of the other engines, which share its
// direction, column and next-line step.
class TDitherEngine {
public:
    // width ≥ 1; pixelBytes is 3 (B, G, R) or 4 (B, G, R, unused).
    TDitherEngine(int width, int pixelBytes) : m_width(width), m_pixelBytes(pixelBytes) {}

    int direction() const { return m_direction; }
    int column() const { return m_column; }
    int width() const { return m_width; }

    // Maps the row from the current column in the current direction; dst gets one index per
    // pixel at the pixel's own column.
    template <TColorLookup Lookup>
    void mapRow(const std::uint8_t* src, std::uint8_t* dst, Lookup& lookup)
    {
        const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(m_direction) * m_pixelBytes;
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(m_column) * m_pixelBytes;
        int x = m_column;
        for (int n = 0; n < m_width; ++n, x += m_direction, s += step)
            dst[x] = static_cast<std::uint8_t>(lookup.lookup(s[2], s[1], s[0]).index);
        m_column = x;
    }

    void nextLine()
    {
        m_direction = -m_direction;
        m_column = m_direction > 0 ? 0 : m_width - 1;
    }

protected:
    static int clampChannel(int v) { return std::clamp(v, 0, 255); }

    int m_width;
    int m_pixelBytes;
    int m_direction = 1;
    int m_column = 0;
};

} // namespace fw::gif
