#include "core/gif/palettes.h"

#include <array>
#include <cstdint>

namespace fw::gif {

namespace {

constexpr std::array<PaletteEntry, 216> makeWebPalette()
{
    std::array<PaletteEntry, 216> p{};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p[static_cast<std::size_t>(36 * r + 6 * g + b)] = {static_cast<std::uint8_t>(51 * r),
                    static_cast<std::uint8_t>(51 * g), static_cast<std::uint8_t>(51 * b)};
    return p;
}

constexpr std::array<PaletteEntry, 256> makeGrayPalette()
{
    std::array<PaletteEntry, 256> p{};
    for (int i = 0; i < 256; ++i)
        p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
            static_cast<std::uint8_t>(i)};
    return p;
}

// Windows' stock default palette (DEFAULT_PALETTE), the 20 colours a palette-based display
// reserves, as published in the Win32 documentation and every palette-era reference: the
// first ten are the dark VGA colours plus light grey, "money green" and "sky blue"; the last
// ten are "cream", "medium grey", dark grey and the bright VGA colours. Values are (R, G, B).
constexpr std::array<PaletteEntry, 20> kStaticPalette = {{
    {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128},
    {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
    {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// Our stand-in for the screen's halftone palette (CreateHalftonePalette on a 256-colour
// display), which Linux does not have. Layout as on Windows: entries 0–9 and 246–255 are the
// static colours above (first ten, last ten). Entries 10–225 are the 6×6×6 cube of the levels
// 0, 51, 102, 153, 204, 255 in the web order (36·r + 6·g + b); entries 226–245 are 20 greys
// that split each of the five gaps between the cube's grey levels into five (round(51·i / 5)
// for the i not divisible by 5), so grey pictures keep a ramp of about 10 levels. Windows'
// exact order of the middle block is not documented; this one is ours and fixed. The values
// are the public colour values, written from the documentation, not read from a system.
constexpr std::array<std::uint8_t, 20> kHalftoneGreys = {
    10, 20, 31, 41, 61, 71, 82, 92, 112, 122, 133, 143, 163, 173, 184, 194, 214, 224, 235, 245};

constexpr std::array<PaletteEntry, 256> makeHalftonePalette()
{
    std::array<PaletteEntry, 256> p{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < 10; ++i)
        p[n++] = kStaticPalette[i];
    for (const PaletteEntry& e : makeWebPalette())
        p[n++] = e;
    for (std::uint8_t v : kHalftoneGreys)
        p[n++] = {v, v, v};
    for (std::size_t i = 10; i < 20; ++i)
        p[n++] = kStaticPalette[i];
    return p;
}

constexpr std::array<PaletteEntry, 216> kWebPalette = makeWebPalette();
constexpr std::array<PaletteEntry, 256> kGrayPalette = makeGrayPalette();
constexpr std::array<PaletteEntry, 4> kFourGrayPalette = {
    {{0, 0, 0}, {128, 128, 128}, {192, 192, 192}, {255, 255, 255}}};
constexpr std::array<PaletteEntry, 2> kBlackWhitePalette = {{{0, 0, 0}, {255, 255, 255}}};
constexpr std::array<PaletteEntry, 256> kHalftonePalette = makeHalftonePalette();

} // namespace

std::span<const PaletteEntry> WebPalette() { return kWebPalette; }
std::span<const PaletteEntry> GrayPalette() { return kGrayPalette; }
std::span<const PaletteEntry> FourGrayPalette() { return kFourGrayPalette; }
std::span<const PaletteEntry> BlackWhitePalette() { return kBlackWhitePalette; }
std::span<const PaletteEntry> StaticPalette() { return kStaticPalette; }
std::span<const PaletteEntry> HalftonePalette() { return kHalftonePalette; }

} // namespace fw::gif
