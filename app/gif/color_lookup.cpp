#include "gif/color_lookup.h"

#include <algorithm>
#include <cstdint>

namespace fw::gif {

namespace {
// Further from every colour than any real entry can be (the largest real distance is 765),
// and 3 · (kFarAway + 255) still fits 16 bits.
constexpr std::int16_t kFarAway = 5000;
} // namespace

TFastColorLookup::TFastColorLookup(std::span<const PaletteEntry> palette)
    : m_count(static_cast<int>(std::min<std::size_t>(palette.size(), 256)))
{
    m_searchLength = std::min(256, (m_count + 15) / 16 * 16);
    for (std::size_t i = 0; i < 256; ++i) {
        const bool real = i < static_cast<std::size_t>(m_count);
        if (real)
            m_answers[i] = static_cast<std::uint32_t>(i) | (std::uint32_t{palette[i].r} << 8)
                | (std::uint32_t{palette[i].g} << 16) | (std::uint32_t{palette[i].b} << 24);
        m_searchR[i] = real ? static_cast<std::int16_t>(palette[i].r) : kFarAway;
        m_searchG[i] = real ? static_cast<std::int16_t>(palette[i].g) : kFarAway;
        m_searchB[i] = real ? static_cast<std::int16_t>(palette[i].b) : kFarAway;
    }
    m_empty = m_answers[0] ^ 0xFF00u;
    m_cache.assign(kCells, m_empty);
    // Lowest index first: a later entry never takes a cell already claimed.
    for (std::size_t i = 0; i < static_cast<std::size_t>(m_count); ++i) {
        const int cell = (palette[i].r >> 3) + ((palette[i].g >> 3) << 5) + ((palette[i].b >> 3) << 10);
        auto& slot = m_cache[static_cast<std::size_t>(cell)];
        if (slot == m_empty)
            slot = m_answers[i];
    }
}

std::uint32_t TFastColorLookup::search(int r, int g, int b, int cell)
{
    if (m_count == 0)
        return 0;
    // Two passes that the compiler turns into vector code: all distances, then the smallest.
    // Taking the first index at the minimum equals a linear scan that replaces the best only on
    // a strictly smaller distance.
    alignas(64) std::array<std::int16_t, 256> distance;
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
    // Any real entry beats the start value (the plain scan starts from 196608, which does not
    // fit 16 bits; both are above every real distance).
    std::int16_t best = INT16_MAX;
    for (int i = 0; i < n; ++i)
        best = std::min(best, distance[static_cast<std::size_t>(i)]);
    int index = 0;
    while (distance[static_cast<std::size_t>(index)] != best)
        ++index;
    const std::uint32_t answer = m_answers[static_cast<std::size_t>(index)];
    m_cache[static_cast<std::size_t>(cell)] = answer;
    return answer;
}

} // namespace fw::gif
