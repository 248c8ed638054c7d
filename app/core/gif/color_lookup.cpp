#include "core/gif/color_lookup.h"

#include <algorithm>
#include <cstdint>

namespace fw::gif {

namespace {
// Further from every colour than any real entry can be (the largest real distance is 765).
constexpr std::int32_t kFarAway = 5000;

// Index of the entry with the smallest |ΔR| + |ΔG| + |ΔB|, the lowest index on ties: the key
// distance · 256 + index orders exactly so, which lets one vector minimum replace the plain
// scan that keeps the first of equal distances. Built twice (AVX2 and plain x86-64) and chosen
// when the program loads, because the binary must run on any x86-64.
__attribute__((target_clones("avx2", "default"))) int nearestEntry(
    const std::int32_t* pr, const std::int32_t* pg, const std::int32_t* pb, int n, int r, int g, int b)
{
    std::int32_t best = INT32_MAX;
    for (int i = 0; i < n; ++i) {
        const std::int32_t d = std::max(r - pr[i], pr[i] - r) + std::max(g - pg[i], pg[i] - g)
            + std::max(b - pb[i], pb[i] - b);
        best = std::min(best, (d << 8) | i);
    }
    return best & 0xFF;
}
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
        m_searchR[i] = real ? palette[i].r : kFarAway;
        m_searchG[i] = real ? palette[i].g : kFarAway;
        m_searchB[i] = real ? palette[i].b : kFarAway;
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
    const int index = nearestEntry(m_searchR.data(), m_searchG.data(), m_searchB.data(), m_searchLength, r, g, b);
    const std::uint32_t answer = m_answers[static_cast<std::size_t>(index)];
    m_cache[static_cast<std::size_t>(cell)] = answer;
    return answer;
}

} // namespace fw::gif
