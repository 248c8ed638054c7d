#pragma once

#include "core/base/dib.h"

#include <array>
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
    // Padded to a multiple of 16 with colours no real entry can lose to, so the search loop
    // runs whole vectors.
    int m_searchLength = 0;
    alignas(64) std::array<std::int32_t, 256> m_searchR{}, m_searchG{}, m_searchB{};
    // A cell's answer packs index, red, green and blue into one word, so the dither loops wait
    // for one load per pixel instead of two in a row. m_empty is index 0 with a colour that is
    // not entry 0's, which no answer can be.
    std::vector<std::uint32_t> m_cache; // kCells entries
    std::uint32_t m_empty = 0;
    std::array<std::uint32_t, 256> m_answers{};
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
