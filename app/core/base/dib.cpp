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
    return setGeometry(width, height, bitsPerPixel, true);
}

bool Dib::reshape(int width, int height, int bitsPerPixel)
{
    return setGeometry(width, height, bitsPerPixel, false);
}

bool Dib::setGeometry(int width, int height, int bitsPerPixel, bool clearPixels)
{
    const bool depthOk = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16
        || bitsPerPixel == 24 || bitsPerPixel == 32;
    if (!depthOk || width < 0 || height < 0)
        return false;
    const std::size_t stride = strideFor(width, bitsPerPixel);
    const std::uint64_t total = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
    if (total > kMaxBytes)
        return false;
    const std::size_t paletteSize = bitsPerPixel <= 8 ? std::size_t{1} << bitsPerPixel : 0;
    if (!clearPixels && total <= m_bits.capacity()) {
        // Nothing to allocate but a palette of at most 256 entries.
        try {
            m_palette.assign(paletteSize, PaletteEntry{});
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_bits.resize(static_cast<std::size_t>(total));
    } else {
        // Both buffers are had before anything changes, so a refused allocation leaves the size,
        // the pixels and the palette agreeing as they were.
        decltype(m_bits) bits;
        std::vector<PaletteEntry> palette;
        try {
            if (clearPixels)
                bits.assign(static_cast<std::size_t>(total), 0);
            else
                bits.resize(static_cast<std::size_t>(total));
            palette.assign(paletteSize, PaletteEntry{});
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_bits = std::move(bits);
        m_palette = std::move(palette);
    }
    m_width = width;
    m_height = height;
    m_bpp = bitsPerPixel;
    m_stride = stride;
    if (!clearPixels) {
        // The padding of each row is never drawn: zero, so that equal pictures compare equal.
        const std::size_t used = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
        if (used < stride)
            for (int y = 0; y < height; ++y)
                std::fill(memoryRow(y) + used, memoryRow(y) + stride, std::uint8_t{0});
    }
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
