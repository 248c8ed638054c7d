#include "core/gif/color_lookup.h"

#include <algorithm>
#include <cstdint>

namespace fw::gif {

namespace {

// Index of the entry with the smallest distance, the lowest index on ties: the key
// distance · 256 + index orders exactly so, which lets one vector minimum replace the plain
// scan that keeps the first of equal distances. Built twice (AVX2 and plain x86-64) and chosen
// when the program loads, because the binary must run on any x86-64.
__attribute__((target_clones("avx2", "default"))) int nearestEntry(const std::int32_t* pr, const std::int32_t* pg,
    const std::int32_t* pb, int n, int r, int g, int b, ColourDistance distance)
{
    std::int32_t best = INT32_MAX;
    if (distance == ColourDistance::Squared) {
        for (int i = 0; i < n; ++i) {
            const std::int32_t dr = r - pr[i], dg = g - pg[i], db = b - pb[i];
            best = std::min(best, ((dr * dr + dg * dg + db * db) << 8) | i);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            const std::int32_t d = std::max(r - pr[i], pr[i] - r) + std::max(g - pg[i], pg[i] - g)
                + std::max(b - pb[i], pb[i] - b);
            best = std::min(best, (d << 8) | i);
        }
    }
    return best & 0xFF;
}
} // namespace

int TPaletteSearch::nearest(int r, int g, int b) const
{
    return nearestEntry(m_r.data(), m_g.data(), m_b.data(), m_length, r, g, b, m_distance);
}

TFastColorLookup::TFastColorLookup(std::span<const PaletteEntry> palette)
    : m_count(static_cast<int>(std::min<std::size_t>(palette.size(), 256)))
    , m_search(palette, ColourDistance::SumOfDifferences)
{
    for (std::size_t i = 0; i < static_cast<std::size_t>(m_count); ++i)
        m_answers[i] = static_cast<std::uint32_t>(i) | (std::uint32_t{palette[i].r} << 8)
            | (std::uint32_t{palette[i].g} << 16) | (std::uint32_t{palette[i].b} << 24);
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

TSharedColorLookup::TSharedColorLookup(std::span<const PaletteEntry> palette)
    : m_count(static_cast<int>(std::min<std::size_t>(palette.size(), 256)))
    , m_search(palette, ColourDistance::Squared)
    , m_slots(kSlots)
{
    std::copy_n(palette.begin(), m_count, m_palette.begin());
    for (auto& slot : m_slots)
        slot.store(kEmpty, std::memory_order_relaxed);
}

std::uint32_t TFastColorLookup::search(int r, int g, int b, int cell)
{
    if (m_count == 0)
        return 0;
    const int index = m_search.nearest(r, g, b);
    const std::uint32_t answer = m_answers[static_cast<std::size_t>(index)];
    m_cache[static_cast<std::size_t>(cell)] = answer;
    return answer;
}

} // namespace fw::gif
