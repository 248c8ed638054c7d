#include "gif/color_lookup.h"

#include <algorithm>
#include <cstdlib>

namespace fw::gif {

namespace {
// Further from every colour than any real entry can be (the largest real distance is 765).
constexpr std::int32_t kFarAway = 1 << 20;
} // namespace

TFastColorLookup::TFastColorLookup(std::span<const PaletteEntry> palette)
    : m_count(static_cast<int>(std::min<std::size_t>(palette.size(), 256)))
    , m_cache(kCells, -1)
{
    m_searchLength = std::min(256, (m_count + 15) / 16 * 16);
    for (std::size_t i = 0; i < 256; ++i) {
        const bool real = i < static_cast<std::size_t>(m_count);
        m_r[i] = real ? palette[i].r : kFarAway;
        m_g[i] = real ? palette[i].g : kFarAway;
        m_b[i] = real ? palette[i].b : kFarAway;
    }
    // Lowest index first: a later entry never takes a cell already claimed.
    for (int i = 0; i < m_count; ++i) {
        const auto e = static_cast<std::size_t>(i);
        const int cell = (m_r[e] >> 3) + ((m_g[e] >> 3) << 5) + ((m_b[e] >> 3) << 10);
        auto& slot = m_cache[static_cast<std::size_t>(cell)];
        if (slot < 0)
            slot = static_cast<std::int16_t>(i);
    }
}

int TFastColorLookup::search(int r, int g, int b, int cell)
{
    if (m_count == 0)
        return 0;
    // Two passes that the compiler turns into vector code: all distances, then the smallest.
    // Taking the first index at the minimum equals a linear scan that replaces the best only on
    // a strictly smaller distance.
    std::array<std::int32_t, 256> distance;
    const int n = m_searchLength;
    for (int i = 0; i < n; ++i) {
        const auto e = static_cast<std::size_t>(i);
        distance[e] = std::abs(r - m_r[e]) + std::abs(g - m_g[e]) + std::abs(b - m_b[e]);
    }
    std::int32_t best = 196608;
    for (int i = 0; i < n; ++i)
        best = std::min(best, distance[static_cast<std::size_t>(i)]);
    int index = 0;
    while (distance[static_cast<std::size_t>(index)] != best)
        ++index;
    m_cache[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(index);
    return index;
}

} // namespace fw::gif
