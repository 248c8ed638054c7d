#include "core/base/dib.h"

#include <algorithm>
#include <new>
#include <utility>

namespace fw {

Dib::Dib(int width, int height, int bitsPerPixel)
{
    // A geometry that cannot be had leaves the picture empty, which its users test.
    if (!resize(width, height, bitsPerPixel))
        clear();
}

std::size_t Dib::strideFor(int width, int bitsPerPixel)
{
    const std::uint64_t bitsPerRow = static_cast<std::uint64_t>(width) * static_cast<unsigned>(bitsPerPixel);
    return static_cast<std::size_t>(((bitsPerRow + 31) / 32) * 4);
}

bool Dib::resize(int width, int height, int bitsPerPixel)
{
    const bool depthOk = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16
        || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (!depthOk || width < 0 || height < 0)
        return false;
    const std::size_t stride = strideFor(width, bitsPerPixel);
    const std::uint64_t total = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
    if (total > kMaxBytes)
        return false;
    // Both buffers are had before anything changes, so a refused allocation leaves the size, the
    // pixels and the palette agreeing as they were.
    std::vector<std::uint8_t> bits;
    std::vector<PaletteEntry> palette;
    try {
        bits.assign(static_cast<std::size_t>(total), 0);
        if (bitsPerPixel <= 8)
            palette.assign(std::size_t{1} << bitsPerPixel, PaletteEntry{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_width = width;
    m_height = height;
    m_bpp = bitsPerPixel;
    m_stride = stride;
    m_bits = std::move(bits);
    m_palette = std::move(palette);
    return true;
}

void Dib::clear()
{
    m_width = 0;
    m_height = 0;
    m_stride = 0;
    m_bits.clear();
    m_palette.clear();
}

void Dib::fill(std::uint8_t value)
{
    std::fill(m_bits.begin(), m_bits.end(), value);
}

} // namespace fw
