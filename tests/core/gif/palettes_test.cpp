/*
 * Pins the sizes, the order and some exact colours of the fixed palettes, then checks how the
 * halftone palette is put together from the static colours, the web cube and a grey ramp.
 */
#include "core/gif/palettes.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using fw::PaletteEntry;

TEST(Palettes, SizesOfTheFixedPalettes)
{
    EXPECT_EQ(fw::gif::WebPalette().size(), 216u);
    EXPECT_EQ(fw::gif::GrayPalette().size(), 256u);
    EXPECT_EQ(fw::gif::FourGrayPalette().size(), 4u);
    EXPECT_EQ(fw::gif::BlackWhitePalette().size(), 2u);
    EXPECT_EQ(fw::gif::StaticPalette().size(), 20u);
    EXPECT_EQ(fw::gif::HalftonePalette().size(), 256u);
}

TEST(Palettes, WebIndexIsRedMajor)
{
    const auto web = fw::gif::WebPalette();
    // The index is 36 * red + 6 * green + blue with steps of 51 per channel: steps 1, 2, 3 give
    // entry 51 and the colour 51, 102, 153.
    EXPECT_EQ(web[36 * 1 + 6 * 2 + 3], (PaletteEntry{51, 102, 153}));
    EXPECT_EQ(web[215], (PaletteEntry{255, 255, 255}));
}

TEST(Palettes, StaticColoursInSystemOrder)
{
    const auto s = fw::gif::StaticPalette();
    EXPECT_EQ(s[0], (PaletteEntry{0, 0, 0}));
    EXPECT_EQ(s[1], (PaletteEntry{128, 0, 0})) << "dark red before dark green";
    EXPECT_EQ(s[7], (PaletteEntry{192, 192, 192}));
    EXPECT_EQ(s[8], (PaletteEntry{192, 220, 192})) << "money green";
    EXPECT_EQ(s[9], (PaletteEntry{166, 202, 240})) << "sky blue";
    EXPECT_EQ(s[10], (PaletteEntry{255, 251, 240})) << "cream";
    EXPECT_EQ(s[11], (PaletteEntry{160, 160, 164})) << "medium grey";
    EXPECT_EQ(s[12], (PaletteEntry{128, 128, 128}));
    EXPECT_EQ(s[13], (PaletteEntry{255, 0, 0}));
    EXPECT_EQ(s[19], (PaletteEntry{255, 255, 255}));
}

TEST(Palettes, HalftoneKeepsStaticColoursAtBothEndsAndHoldsTheCube)
{
    const auto h = fw::gif::HalftonePalette();
    const auto s = fw::gif::StaticPalette();
    // The static colours split ten and ten, at 0 to 9 and 246 to 255, which leaves 236 entries
    // between them: room for 216 cube colours and 20 greys.
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(h[i], s[i]) << i;
        EXPECT_EQ(h[246 + i], s[10 + i]) << i;
    }
    std::set<std::tuple<int, int, int>> colours;
    for (const PaletteEntry& e : h)
        colours.insert({e.r, e.g, e.b});
    // Tests presence only, so a cube colour may sit at any index.
    for (const PaletteEntry& e : fw::gif::WebPalette())
        EXPECT_TRUE(colours.count({e.r, e.g, e.b})) << "cube colour missing";
    int greys = 0;
    for (std::size_t i = 226; i < 246; ++i) {
        EXPECT_TRUE(h[i].r == h[i].g && h[i].g == h[i].b) << i;
        // Cube channels are multiples of 51, so a grey divisible by 51 would waste an entry on a
        // duplicate.
        EXPECT_NE(h[i].r % 51, 0) << "not a cube grey again";
        // Entry 225 lies outside the ramp, so the first grey has nothing to be compared with.
        if (i > 226) {
            EXPECT_GT(h[i].r, h[i - 1].r) << "rising ramp";
        }
        ++greys;
    }
    EXPECT_EQ(greys, 20);
}

} // namespace
