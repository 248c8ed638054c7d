// Black/White and the two entry points that choose an effect by its caption. They reach the GIF
// colour reduction, so they live apart from the other effect tests.
#include "core/pixel/image_effects.h"

#include "pixel_fixtures.h"

#include <gtest/gtest.h>

namespace {

using fw::Dib;
namespace fixtures = fw::pixel::fixtures;
namespace px = fw::pixel;

struct ThresholdCase {
    std::uint8_t r, g, b;
    bool white;
    const char* why;
};

class BlackWhiteThreshold : public testing::TestWithParam<ThresholdCase> {};

// The sum is 77r + 150g + 29b. The weights add up to 256, so a grey of level v sums to 256v and
// turns white from 128 up; a sum equal to 32512 stays black.
TEST_P(BlackWhiteThreshold, WhiteAboveTheWeightedSum32512)
{
    const ThresholdCase& c = GetParam();
    const std::uint8_t v = c.white ? 255 : 0;
    for (const int bpp : {24, 32}) {
        Dib p = fixtures::colour(3, 2, bpp, c.r, c.g, c.b);
        ASSERT_TRUE(px::applyBlackWhite(p).ok()) << c.why;
        EXPECT_EQ(p, fixtures::colour(3, 2, bpp, v, v, v)) << c.why << " at " << bpp << " bits; padding and "
                                                           << "fourth byte untouched";
    }
}

// Pure green changes over between 216 and 218, since 32512 / 150 is about 216.7. Pure red stays
// black even at 255, as its weight alone cannot reach the limit.
INSTANTIATE_TEST_SUITE_P(Colours, BlackWhiteThreshold,
    testing::Values(ThresholdCase{128, 128, 128, true, "256 × 128 = 32768"},
        ThresholdCase{127, 127, 127, false, "256 × 127 = 32512 is not above"},
        ThresholdCase{255, 0, 0, false, "77 × 255 = 19635"}, ThresholdCase{0, 218, 0, true, "150 × 218 = 32700"},
        ThresholdCase{0, 216, 0, false, "150 × 216 = 32400"}, ThresholdCase{255, 255, 255, true, "white"}));

TEST(BlackWhite, NoDitherOnAMixedPicture)
{
    // Each pixel alone decides: no error carried to its neighbours.
    Dib p = fixtures::picture(5, 3, 24, 0, [](int x, int y, int) { return static_cast<std::uint8_t>(x * 50 + y); });
    ASSERT_TRUE(px::applyBlackWhite(p).ok());
    // All three channels hold the same value, so the sum is 256 times it. Columns 0 to 2 reach at
    // most 102 and go black; columns 3 and 4 start at 150 and go white.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(p.memoryRow(y)[x * 3 + 1], (x * 50 + y) * 256 > 32512 ? 255 : 0) << x << "," << y;
}

// The expected bytes are in memory order: blue, green, red, then the fourth byte of the 32-bit
// preview. The 24-bit output has no fourth byte to expect.
struct FormCase {
    const char* caption;
    std::uint8_t previewB, previewG, previewR, previewA;
    std::uint8_t outputB, outputG, outputR;
    const char* why;
};

class EffectForms : public testing::TestWithParam<FormCase> {};

TEST_P(EffectForms, PreviewAndOutputFormsByCaption)
{
    // Input pixel B, G, R = 30, 20, 10 and fourth byte 0x40.
    const FormCase& c = GetParam();
    px::NoiseSource noise(1);
    // Both entry points get the same colour, the preview at 32 bits and the output at 24. They may
    // use different formulas for one caption, so each has its own expected bytes.
    Dib preview = fixtures::colour(1, 1, 32, 10, 20, 30, 0x40);
    ASSERT_TRUE(px::ApplyPreviewEffect(preview, c.caption, noise).ok());
    EXPECT_EQ(preview.memoryRow(0)[0], c.previewB) << c.why;
    EXPECT_EQ(preview.memoryRow(0)[1], c.previewG) << c.why;
    EXPECT_EQ(preview.memoryRow(0)[2], c.previewR) << c.why;
    EXPECT_EQ(preview.memoryRow(0)[3], c.previewA) << c.why;
    Dib output = fixtures::colour(1, 1, 24, 10, 20, 30, 0x40);
    ASSERT_TRUE(px::ApplyEffect(output, c.caption, noise).ok());
    EXPECT_EQ(output, fixtures::colour(1, 1, 24, c.outputR, c.outputG, c.outputB, 0x40)) << c.why;
}

// Black/White: 77 × 10 + 150 × 20 + 29 × 30 = 4640, far below 32512. GrayScale output: 1870 / 100,
// cut to 18. Brighten on green: 255 − (235² >> 8) = 255 − 215 = 40. An unknown caption still
// reports success.
INSTANTIATE_TEST_SUITE_P(Captions, EffectForms,
    testing::Values(FormCase{"None", 30, 20, 10, 0x40, 30, 20, 10, "no change"},
        FormCase{"Nothing", 30, 20, 10, 0x40, 30, 20, 10, "an unknown caption changes nothing"},
        FormCase{"invert", 30, 20, 10, 0x40, 30, 20, 10, "captions are compared with case"},
        FormCase{"Invert", 225, 235, 245, 0xBF, 225, 235, 245, "the preview inverts the fourth byte too"},
        // preview: T(30) + T(20) + T(10) = 10 + 6 + 3 = 19, shown as 18; output: (210 + 1420 + 240) / 100
        FormCase{"GrayScale", 18, 18, 18, 0x40, 18, 18, 18, "two different formulas"},
        FormCase{"Red", 0, 0, 10, 0x40, 0, 0, 10, "same in both"},
        FormCase{"Brighten", 58, 40, 21, 0x40, 58, 40, 21, "255 − (225² >> 8) = 58"},
        FormCase{"Black/White", 0, 0, 0, 0x40, 0, 0, 0, "dark: black"},
        FormCase{"Emboss", 127, 127, 127, 0x40, 127, 127, 127, "a one-pixel row"}));

TEST(EffectForms, GrayScaleFormsDifferWhereTheyShould)
{
    // White: preview 255 through the palette; output (21 + 71 + 8) × 255 / 100 = 255. Pure red:
    // preview T(255) = 85 → 84; output 53.
    px::NoiseSource noise(1);
    Dib preview = fixtures::colour(1, 1, 32, 255, 0, 0);
    Dib output = fixtures::colour(1, 1, 24, 255, 0, 0);
    ASSERT_TRUE(px::ApplyPreviewEffect(preview, "GrayScale", noise).ok());
    ASSERT_TRUE(px::ApplyEffect(output, "GrayScale", noise).ok());
    EXPECT_EQ(preview.memoryRow(0)[2], 84);
    EXPECT_EQ(output.memoryRow(0)[2], 53);
}

TEST(EffectForms, NoiseUsesTheCallersSource)
{
    // Two sources with one seed must give one sequence, so a caller can repeat a run by passing a
    // source with the same seed.
    px::NoiseSource a(99), b(99);
    Dib first = fixtures::uniform(8, 8, 24, 100);
    Dib second = first;
    ASSERT_TRUE(px::ApplyEffect(first, "Noise", a).ok());
    ASSERT_TRUE(px::ApplyEffect(second, "Noise", b).ok());
    EXPECT_EQ(first, second) << "same seed, same noise";
    // Starts from the same flat grey as the first picture, but a has already been drawn from, so a
    // difference can only come from its advanced state.
    Dib third = fixtures::uniform(8, 8, 24, 100);
    ASSERT_TRUE(px::ApplyEffect(third, "Noise", a).ok());
    EXPECT_NE(third, first) << "the source moves on between frames";
}

TEST(EffectForms, EmptyPictureIsLeftAlone)
{
    px::NoiseSource noise(1);
    for (const std::string_view name : px::kEffectNames) {
        Dib empty(0, 0, 32);
        EXPECT_TRUE(px::ApplyPreviewEffect(empty, name, noise).ok()) << name;
        // Zero width with three rows: there are rows to visit but no pixel to touch, and each
        // effect name must still report success.
        Dib flat(0, 3, 24);
        EXPECT_TRUE(px::ApplyEffect(flat, name, noise).ok()) << name;
    }
}

} // namespace
