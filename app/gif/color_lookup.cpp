#include "gif/color_lookup.h"

#include <algorithm>

namespace fw::gif {

namespace {
// Further from every colour than any real entry can be (the largest real distance is 765),
// and 3 · (kFarAway + 255) still fits 16 bits.
constexpr std::int16_t kFarAway = 5000;
} // namespace

TFastColorLookup::TFastColorLookup(std::span<const PaletteEntry> palette)
    : m_count(static_cast<int>(std::min<std::size_t>(palette.size(), 256)))
    , m_cache(kCells, -1)
{
    m_searchLength = std::min(256, (m_count + 15) / 16 * 16);
    for (std::size_t i = 0; i < 256; ++i) {
        const bool real = i < static_cast<std::size_t>(m_count);
        m_r[i] = real ? palette[i].r : 0;
        m_g[i] = real ? palette[i].g : 0;
        m_b[i] = real ? palette[i].b : 0;
        m_searchR[i] = real ? static_cast<std::int16_t>(palette[i].r) : kFarAway;
        m_searchG[i] = real ? static_cast<std::int16_t>(palette[i].g) : kFarAway;
        m_searchB[i] = real ? static_cast<std::int16_t>(palette[i].b) : kFarAway;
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
    alignas(64) std::array<std::int16_t, 256> distance{};
    const int n = m_searchLength;
    const auto r16 = static_cast<std::int16_t>(r), g16 = static_cast<std::int16_t>(g),
               b16 = static_cast<std::int16_t>(b);
    for (int i = 0; i < n; ++i) {
        const auto e = static_cast<std::size_t>(i);
        const auto dr = static_cast<std::int16_t>(std::max(r16 - m_searchR[e], m_searchR[e] - r16));
        const auto dg = static_cast<std::int16_t>(std::max(g16 - m_searchG[e], m_searchG[e] - g16));
        const auto db = static_cast<std::int16_t>(std::max(b16 - m_searchB[e], m_searchB[e] - b16));
        distance[e] = static_cast<std::int16_t>(dr + dg + db);
    }
    // The bound 196608 of a plain scan never matters: there is at least one real entry.
    std::int16_t best = distance[0];
    for (int i = 1; i < n; ++i)
        best = std::min(best, distance[static_cast<std::size_t>(i)]);
    int index = 0;
    while (distance[static_cast<std::size_t>(index)] != best)
        ++index;
    m_cache[static_cast<std::size_t>(cell)] = static_cast<std::int16_t>(index);
    return index;
}

} // namespace fw::gif
