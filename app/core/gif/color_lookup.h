#pragma once

#include "core/base/dib.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

// Colour lookups: a colour in, the palette index and that entry's colour out. They are plain
// classes with inline lookups rather than one virtual base because the dither loops call them
// once per pixel; the concept below is the shared shape (TColorLookup of the design).
namespace fw::gif {

struct LookupResult {
    int index;
    int r, g, b;
};

template <typename T>
concept TColorLookup = requires(T& lookup, int c) {
    { lookup.lookup(c, c, c) } -> std::same_as<LookupResult>;
    { lookup.colorCount() } -> std::convertible_to<int>;
};

// How far apart two colours are for the palette search.
enum class ColourDistance {
    SumOfDifferences, // |ΔR| + |ΔG| + |ΔB|: the fixed palettes and the per-frame octree
    Squared, // ΔR² + ΔG² + ΔB²: Best Quality's shared palette, its refinement and its mapping
};

// The one nearest-colour search: the index of the nearest of at most 256 colours, the lowest
// index on ties. Colours are laid out channel by channel and padded to a multiple of 16 with
// copies of the first, which never win a tie against it, so the search runs whole vectors.
// Positions are whole steps of 1 / scale of a level (the palette's refinement places its centres
// between levels); coordinates up to 1023 keep the search's key below 2^31.
class TPaletteSearch {
public:
    template <typename Colours>
    TPaletteSearch(const Colours& colours, ColourDistance distance, int scale = 1) : m_distance(distance)
    {
        const std::size_t count = std::min<std::size_t>(std::size(colours), 256);
        m_length = static_cast<int>(std::min<std::size_t>(256, (count + 15) / 16 * 16));
        for (std::size_t i = 0; i < 256 && count > 0; ++i) {
            const auto& c = colours[i < count ? i : 0];
            m_r[i] = static_cast<std::int32_t>(std::lround(c.r * scale));
            m_g[i] = static_cast<std::int32_t>(std::lround(c.g * scale));
            m_b[i] = static_cast<std::int32_t>(std::lround(c.b * scale));
        }
    }

    // At least one colour must have been given.
    int nearest(int r, int g, int b) const;

private:
    alignas(64) std::array<std::int32_t, 256> m_r{}, m_g{}, m_b{};
    int m_length = 0;
    ColourDistance m_distance;
};

// Nearest palette entry by |ΔR| + |ΔG| + |ΔB|, remembered per cell of 8 × 8 × 8 colour values.
// A cell is claimed first by the lowest palette index whose colour falls in it, otherwise by
// the answer for the first colour looked up in it; every later colour of the cell gets that
// same answer. This makes the answer depend on the order of lookups, which is part of the
// expected output: keep the walk order of the callers.
class TFastColorLookup {
public:
    // Reads at most 256 entries.
    explicit TFastColorLookup(std::span<const PaletteEntry> palette);

    int colorCount() const { return m_count; }

    LookupResult lookup(int r, int g, int b)
    {
        const int cell = (r >> 3) + ((g >> 3) << 5) + ((b >> 3) << 10);
        std::uint32_t answer = m_cache[static_cast<std::size_t>(cell)];
        if (answer == m_empty)
            answer = search(r, g, b, cell);
        return {static_cast<int>(answer & 0xFF), static_cast<int>((answer >> 8) & 0xFF),
            static_cast<int>((answer >> 16) & 0xFF), static_cast<int>(answer >> 24)};
    }

    static constexpr int kCells = 32768;

private:
    std::uint32_t search(int r, int g, int b, int cell);

    int m_count = 0;
    TPaletteSearch m_search;
    // A cell's answer packs index, red, green and blue into one word, so the dither loops wait
    // for one load per pixel instead of two in a row. m_empty is index 0 with a colour that is
    // not entry 0's, which no answer can be.
    std::vector<std::uint32_t> m_cache; // kCells entries
    std::uint32_t m_empty = 0;
    std::array<std::uint32_t, 256> m_answers{};
};

// Nearest palette entry by squared distance, for Best Quality's shared palette. Each colour's
// answer is remembered in a direct-mapped table: the frames of one clip repeat their colours many
// times over. A slot packs colour and answer in one word, so the threads mapping the frames can
// share one table with relaxed atomics: a slot always holds some colour with its own exact
// answer, whoever wrote it last, and the answers do not depend on the order of lookups.
class TSharedColorLookup {
public:
    // Reads at most 256 entries; at least one.
    explicit TSharedColorLookup(std::span<const PaletteEntry> palette);

    int colorCount() const { return m_count; }

    LookupResult lookup(int r, int g, int b)
    {
        const std::uint32_t colour = static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
        std::atomic<std::uint32_t>& slot = m_slots[slotOf(colour)];
        const std::uint32_t held = slot.load(std::memory_order_relaxed);
        int index;
        if (held != kEmpty && (held >> 8) == colour) {
            index = static_cast<int>(held & 0xFF);
        } else {
            index = m_search.nearest(r, g, b);
            slot.store((colour << 8) | static_cast<std::uint32_t>(index), std::memory_order_relaxed);
        }
        const PaletteEntry& e = m_palette[static_cast<std::size_t>(index)];
        return {index, e.r, e.g, e.b};
    }

    // Brings the answer for a colour looked up soon into the cache: on grain nearly every pixel
    // is another colour, and the wait for its slot was half of the mapping's time.
    void prefetch(int r, int g, int b) const
    {
        __builtin_prefetch(&m_slots[slotOf(static_cast<std::uint32_t>((r << 16) | (g << 8) | b))]);
    }

private:
    static std::size_t slotOf(std::uint32_t colour) { return (colour * 0x9E3779B1u) >> (32 - kSlotBits); }
    static constexpr int kSlotBits = 20;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    // White answered by entry 255 looks like this; it is simply searched each time.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    int m_count = 0;
    std::array<PaletteEntry, 256> m_palette{};
    TPaletteSearch m_search;
    std::vector<std::atomic<std::uint32_t>> m_slots;
};

// The 6 × 6 × 6 web cube: level (v + 3) div 51 per channel.
class TNetscapeColorLookup {
public:
    int colorCount() const { return 216; }
    LookupResult lookup(int r, int g, int b) const
    {
        const int lr = (r + 3) / 51;
        const int lg = (g + 3) / 51;
        const int lb = (b + 3) / 51;
        return {36 * lr + 6 * lg + lb, 51 * lr, 51 * lg, 51 * lb};
    }
};

// 256 greys by the luma weights 77, 150, 29 (sum 256).
class TGrayScaleLookup {
public:
    int colorCount() const { return 256; }
    LookupResult lookup(int r, int g, int b) const
    {
        const int y = (77 * r + 150 * g + 29 * b) >> 8;
        return {y, y, y, y};
    }
};

// Black or white: white when the weighted sum exceeds 127 · 256, so grey 128 is white and grey
// 127 black.
class TMonochromeLookup {
public:
    int colorCount() const { return 2; }
    LookupResult lookup(int r, int g, int b) const
    {
        const bool white = 77 * r + 150 * g + 29 * b > 32512;
        const int v = white ? 255 : 0;
        return {white ? 1 : 0, v, v, v};
    }
};

} // namespace fw::gif
