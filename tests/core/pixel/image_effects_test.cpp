// The effects one by one. Black/White and the two entry points, which need the GIF colour
// reduction, are tested in black_white_test.cpp.
#include "core/pixel/image_effects.h"

#include "pixel_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using fw::Dib;
namespace fixtures = fw::pixel::fixtures;
namespace px = fw::pixel;

using Fn = void (*)(Dib&);

// The in-place corner passes written out literally: every read goes to the picture as it stands.
void literalCornerPass(Dib& p, int r, bool sharpen)
{
    const int pb = p.bitsPerPixel() / 8;
    // Rows go in memory order and pixels left to right, so corners in earlier rows already hold
    // this pass's results, and a changed loop order would change the output.
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            // Corners past an edge are pulled back to it, so near a border two or all four can
            // fall on the same pixel; in a 1 × 1 picture each is the pixel itself.
            const int top = std::max(y - r, 0), bottom = std::min(y + r, p.height() - 1);
            const int left = std::max(x - r, 0), right = std::min(x + r, p.width() - 1);
            for (int c = 0; c < 3; ++c) {
                const int sum = p.memoryRow(top)[left * pb + c] + p.memoryRow(top)[right * pb + c]
                    + p.memoryRow(bottom)[left * pb + c] + p.memoryRow(bottom)[right * pb + c];
                std::uint8_t& v = p.memoryRow(y)[x * pb + c];
                // The sum is complete before v is overwritten. Sharpening is (10v − sum) / 6
                // rounded toward zero: with v = 128 and four corners of 128 it is (512 − 1280) /
                // −6 = 128, so flat areas keep their level. The clamp has to come before the cast,
                // which would otherwise wrap.
                v = static_cast<std::uint8_t>(sharpen ? std::clamp((sum - 10 * v) / -6, 0, 255) : sum >> 2);
            }
        }
    }
}

std::vector<int> channelRow(const Dib& p, int memoryRow, int channel)
{
    std::vector<int> v;
    for (int x = 0; x < p.width(); ++x)
        v.push_back(p.memoryRow(memoryRow)[x * (p.bitsPerPixel() / 8) + channel]);
    return v;
}

struct ShapeCase {
    int width, height, bpp;
};

// Five widths, five heights and two depths give 50 small shapes, where clamped corners are common,
// and two of 17 × 9 add inner pixels whose corners are unclamped at each radius up to 3.
std::vector<ShapeCase> shapes()
{
    std::vector<ShapeCase> all;
    for (const int bpp : {24, 32})
        for (int w = 1; w <= 5; ++w)
            for (const int h : {1, 2, 3, 4, 7})
                all.push_back({w, h, bpp});
    all.push_back({17, 9, 24});
    all.push_back({17, 9, 32});
    return all;
}

class Shapes : public testing::TestWithParam<ShapeCase> {};

// For level 128 blur gives 512 >> 2 = 128 and emboss (128 + 127) >> 1 = 127; the last pixel of a
// row, without a right neighbour, is 127 as well.
TEST_P(Shapes, UniformGrayKeepsUnderBlurAndSharpenAndEmbossesTo127)
{
    const ShapeCase& s = GetParam();
    const Dib flat = fixtures::uniform(s.width, s.height, s.bpp, 128);
    Dib blurred = flat, sharpened = flat, embossed = flat;
    px::applyBlur(blurred);
    px::applySharpen(sharpened);
    px::applyEmboss(embossed);
    EXPECT_EQ(blurred, flat);
    EXPECT_EQ(sharpened, flat);
    EXPECT_EQ(embossed, fixtures::uniform(s.width, s.height, s.bpp, 127)) << "padding and fourth byte untouched";
}

TEST_P(Shapes, CornerPassesMatchTheLiteralInPlaceOrder)
{
    const ShapeCase& s = GetParam();
    // Both pictures start as equal copies and take the same radius. The two passes must agree byte
    // for byte, also where the radius is larger than the picture and the corners are clamped.
    for (int r = 1; r <= 3; ++r) {
        Dib fast = fixtures::pattern(s.width, s.height, s.bpp, 11);
        Dib literal = fast;
        px::applyBlurPass(fast, r);
        literalCornerPass(literal, r, false);
        ASSERT_EQ(fast, literal) << "blur radius " << r << " on " << s.width << "x" << s.height;
    }
    Dib fast = fixtures::pattern(s.width, s.height, s.bpp, 12);
    Dib literal = fast;
    px::applySharpen(fast);
    literalCornerPass(literal, 1, true);
    ASSERT_EQ(fast, literal) << "sharpen on " << s.width << "x" << s.height;
}

TEST_P(Shapes, PerPixelEffectsLeavePaddingAndFourthByte)
{
    const ShapeCase& s = GetParam();
    px::NoiseSource noise(5);
    // The effects listed must keep the fourth byte; applyInvertPreview inverts it and has its own
    // test.
    const Fn effects[] = {px::applyGrayScalePreview, px::applyGrayScaleOutput, px::applyInvertOutput, px::applyBrighten,
        px::applyEmboss, px::applyBlur, px::applySharpen};
    for (const Fn fn : effects) {
        Dib p = fixtures::pattern(s.width, s.height, s.bpp, 2, 0x5C);
        fn(p);
        for (int y = 0; y < s.height; ++y) {
            const std::uint8_t* row = p.memoryRow(y);
            if (s.bpp == 32) {
                for (int x = 0; x < s.width; ++x)
                    ASSERT_EQ(row[x * 4 + 3], 0x5C);
            }
            for (std::size_t i = static_cast<std::size_t>(s.width * s.bpp / 8); i < p.stride(); ++i)
                ASSERT_EQ(row[i], 0x5C);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WidthsOneToFive, Shapes, testing::ValuesIn(shapes()));

TEST(Blur, OnePassReadsResultsAlreadyWritten)
{
    // Row 0, 100, 200: x = 0 averages 0 and 100 (50); x = 1 reads the new 50 on its left: 125;
    // x = 2 reads 125: 162. Reading the original picture would give 50, 100, 150.
    Dib row = fixtures::picture(3, 1, 24, 0, [](int x, int, int) { return static_cast<std::uint8_t>(x * 100); });
    px::applyBlurPass(row, 1);
    EXPECT_EQ(channelRow(row, 0, 0), (std::vector<int>{50, 125, 162}));
    // The same down a column: the middle row reads the written bottom row.
    Dib column = fixtures::picture(1, 3, 32, 0, [](int, int y, int) { return static_cast<std::uint8_t>(y * 100); });
    px::applyBlurPass(column, 1);
    EXPECT_EQ((std::vector<int>{column.memoryRow(0)[1], column.memoryRow(1)[1], column.memoryRow(2)[1]}),
        (std::vector<int>{50, 125, 162}));
}

TEST(Blur, ThreePassesOnASmallPicture)
{
    // 3 × 2, one channel, memory rows {0, 90, 180} and {30, 60, 255}. Hand-worked:
    // r = 1: row 0 → 45, 127, 155 ((0 + 90 + 30 + 60) >> 2, then (45 + 180 + 30 + 255) >> 2, …);
    //        row 1 → 65, 130, 166
    // r = 2: row 0 → 107, 123, 123; row 1 → 115, 127, 127
    // r = 3: row 0 → 118, 120, 120; row 1 → 120, 121, 121
    const int values[2][3] = {{0, 90, 180}, {30, 60, 255}};
    Dib p = fixtures::picture(3, 2, 24, 0, [&](int x, int y, int) { return static_cast<std::uint8_t>(values[y][x]); });
    // Runs radius 1, 2 and 3 one after another on the same picture, each pass starting from the
    // last one's output. In the first, row 1 begins with (45 + 127 + 30 + 60) >> 2 = 65, where 45
    // and 127 are already results of row 0.
    px::applyBlur(p);
    EXPECT_EQ(channelRow(p, 0, 1), (std::vector<int>{118, 120, 120}));
    EXPECT_EQ(channelRow(p, 1, 1), (std::vector<int>{120, 121, 121}));
}

TEST(Sharpen, WeighsTheCornersAgainstTheCentre)
{
    // 0, 100, 200: x = 0: (0 + 100 + 0 + 100 − 0) / −6 → 0; x = 1: (0 + 200) × 2 − 1000 = −600 → 100;
    // x = 2 reads 100 on its left: 600 − 2000 = −1400 → 233.
    Dib row = fixtures::picture(3, 1, 24, 0, [](int x, int, int) { return static_cast<std::uint8_t>(x * 100); });
    px::applySharpen(row);
    EXPECT_EQ(channelRow(row, 0, 2), (std::vector<int>{0, 100, 233}));
    // A bright dot on black overshoots and clamps: (0 − 2550) / −6 = 425 → 255.
    Dib dot = fixtures::picture(3, 3, 24, 0, [](int x, int y, int) { return x == 1 && y == 1 ? 255 : 0; });
    // The dot is a corner of pixel (0, 0) too: 255 / −6 is −42 and clamps to 0. The dot's own
    // corners are therefore still black when its turn comes.
    px::applySharpen(dot);
    EXPECT_EQ(dot.memoryRow(1)[3], 255);
}

TEST(Emboss, EachValueMeetsItsUnchangedRightNeighbour)
{
    // (20 + 245) >> 1 = 132, (30 + 235) >> 1 = 132, last 127.
    Dib row = fixtures::picture(3, 1, 32, 0x44, [](int x, int, int) { return static_cast<std::uint8_t>(10 + 10 * x); });
    // Each value becomes (right + 255 − own) >> 1. The right neighbour is read before it is
    // replaced, so in contrast to blur no result feeds into another.
    px::applyEmboss(row);
    EXPECT_EQ(channelRow(row, 0, 0), (std::vector<int>{132, 132, 127}));
    EXPECT_EQ(row.memoryRow(0)[3], 0x44);
    Dib column = fixtures::pattern(1, 4, 24);
    px::applyEmboss(column);
    EXPECT_EQ(column, fixtures::uniform(1, 4, 24, 127)) << "one pixel wide: every pixel 127";
}

struct ColourCase {
    px::Effect effect;
    std::uint8_t r, g, b;
    std::uint8_t er, eg, eb;
    const char* why;
};

class ColourMaps : public testing::TestWithParam<ColourCase> {};

// Picks the output form where an effect also has a preview form. The default branch serves Red,
// Green and Blue; any other effect added to the table would be handed to applyChannelFilter, so it
// needs a case of its own here.
void applyByEffect(Dib& p, px::Effect e)
{
    switch (e) {
    case px::Effect::GrayScale:
        px::applyGrayScaleOutput(p);
        break;
    case px::Effect::Brighten:
        px::applyBrighten(p);
        break;
    case px::Effect::Invert:
        px::applyInvertOutput(p);
        break;
    default:
        px::applyChannelFilter(p, e);
        break;
    }
}

TEST_P(ColourMaps, MapOnePixel)
{
    const ColourCase& c = GetParam();
    for (const int bpp : {24, 32}) {
        Dib p = fixtures::colour(2, 1, bpp, c.r, c.g, c.b);
        applyByEffect(p, c.effect);
        EXPECT_EQ(p, fixtures::colour(2, 1, bpp, c.er, c.eg, c.eb)) << c.why << " at " << bpp << " bits";
    }
}

// Brighten is 255 − ((255 − v)² >> 8): for 0, 65025 >> 8 = 254 leaves 1; for 128, 16129 >> 8 = 63
// leaves 192. GrayScale divides by 100 and drops the fraction.
INSTANTIATE_TEST_SUITE_P(Effects, ColourMaps,
    testing::Values(ColourCase{px::Effect::GrayScale, 255, 0, 0, 53, 53, 53, "21 × 255 / 100"},
        ColourCase{px::Effect::GrayScale, 0, 255, 0, 181, 181, 181, "71 × 255 / 100 = 181.05"},
        ColourCase{px::Effect::GrayScale, 0, 0, 255, 20, 20, 20, "8 × 255 / 100 = 20.4"},
        ColourCase{px::Effect::Brighten, 0, 128, 255, 1, 192, 255, "screen: 0 → 1, 128 → 192, 255 stays"},
        ColourCase{px::Effect::Invert, 0, 100, 255, 255, 155, 0, "output form: colour channels only"},
        ColourCase{px::Effect::Red, 10, 20, 30, 10, 0, 0, "keep red"},
        ColourCase{px::Effect::Green, 10, 20, 30, 0, 20, 0, "keep green"},
        ColourCase{px::Effect::Blue, 10, 20, 30, 0, 0, 30, "keep blue"},
        ColourCase{px::Effect::Red, 255, 255, 255, 255, 0, 0, "identity table reaches 255"}));

TEST(GrayScalePreview, ThreeRampTermsThroughTheGrayPalette)
{
    const struct {
        std::uint8_t in, shown;
    } cases[] = {{255, 255}, {2, 0}, {3, 2}, {0, 0}, {128, 128}};
    // Each channel is rounded down before the sum: 2 gives 0 + 0 + 0, 3 gives 1 + 1 + 1 = 3, which
    // the palette shows as 2, and 128 gives 3 × 43 = 129, shown as 128.
    for (const auto& c : cases) {
        Dib p = fixtures::colour(1, 1, 32, c.in, c.in, c.in);
        px::applyGrayScalePreview(p);
        EXPECT_EQ(p, fixtures::colour(1, 1, 32, c.shown, c.shown, c.shown)) << int(c.in);
    }
    // T(v) = v × 22102 >> 16 per channel: (200, 0, 100) gives 67 + 0 + 33 = 100, shown as 99.
    Dib mixed = fixtures::colour(1, 1, 32, 200, 0, 100);
    px::applyGrayScalePreview(mixed);
    EXPECT_EQ(mixed, fixtures::colour(1, 1, 32, 99, 99, 99));
    // Between the two ends the entries tested are one less than their index, while 0 and 255 stay
    // put and keep pure black and white.
    EXPECT_EQ(px::grayRampEntry(0), 0);
    EXPECT_EQ(px::grayRampEntry(1), 0);
    EXPECT_EQ(px::grayRampEntry(254), 253);
    EXPECT_EQ(px::grayRampEntry(255), 255);
}

TEST(InvertPreview, InvertsTheFourthByteToo)
{
    Dib p = fixtures::colour(3, 2, 32, 0, 100, 255, 0x10);
    px::applyInvertPreview(p);
    EXPECT_EQ(p, fixtures::colour(3, 2, 32, 255, 155, 0, 0xEF));
}

TEST(Ramp, FixedPointStepping)
{
    // By the stepping described below, a = 0 gives a step of 65793: the 257 above one level add up
    // to 65535 by k = 255, just short of an extra level, so the table is the identity. For −255
    // the step is 257, and 255 × 257 = 65535 still truncates to 0.
    const auto identity = px::makeRamp(0);
    const auto zero = px::makeRamp(-255);
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(identity[static_cast<std::size_t>(k)], k);
        ASSERT_EQ(zero[static_cast<std::size_t>(k)], 0);
    }
    // a = 100: step ⌊156 × 65536 / 255⌋ = 40092 from 100; a = −100: the same step from 0 to 155.
    const auto up = px::makeRamp(100);
    EXPECT_EQ(up[0], 100);
    EXPECT_EQ(up[1], 100);
    EXPECT_EQ(up[2], 101);
    EXPECT_EQ(up[255], 255);
    const auto down = px::makeRamp(-100);
    EXPECT_EQ(down[0], 0);
    EXPECT_EQ(down[255], 155);
    EXPECT_EQ(px::makeRamp(1)[255], 255) << "step 65536 would reach 256; a byte stops at 255";
}

TEST(Noise, SameOffsetOnAllChannelsDrawnInMemoryOrder)
{
    Dib p = fixtures::uniform(5, 3, 24, 128);
    px::NoiseSource noise(1234);
    // A second source with the same seed replays the draws, which pins the visiting order too:
    // memory rows from 0, pixels left to right.
    px::NoiseSource replay(1234);
    px::applyNoise(p, noise);
    std::set<int> seen;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            const std::uint8_t* q = p.memoryRow(y) + x * 3;
            // next(50) yields 0 to 49, so d runs from −25 to 24; around 128 no value is clamped.
            const int d = replay.next(50) - 25;
            ASSERT_EQ(q[0], 128 + d);
            ASSERT_EQ(q[1], q[0]) << "no colour in the noise";
            ASSERT_EQ(q[2], q[0]);
        }
    }
    EXPECT_EQ(noise.state(), replay.state()) << "one draw per pixel";
}

TEST(Noise, ClampsAndCoversTheWholeRange)
{
    // 4096 pixels in each picture, for 50 possible offsets, are enough for the extremes to turn up
    // with this fixed seed; the limits checked below depend on that.
    Dib black = fixtures::uniform(64, 64, 32, 0, 0x33);
    Dib white = fixtures::uniform(64, 64, 32, 255, 0x33);
    px::NoiseSource noise(7);
    px::applyNoise(black, noise);
    px::applyNoise(white, noise);
    std::set<int> low, high;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            low.insert(black.memoryRow(y)[x * 4]);
            high.insert(white.memoryRow(y)[x * 4]);
            ASSERT_EQ(black.memoryRow(y)[x * 4 + 3], 0x33);
        }
    }
    EXPECT_EQ(*low.begin(), 0);
    EXPECT_EQ(*low.rbegin(), 24) << "d reaches +24";
    EXPECT_EQ(low.size(), 25u) << "0 for every d ≤ 0, then 1 … 24";
    EXPECT_EQ(*high.begin(), 230) << "d reaches −25";
    EXPECT_EQ(*high.rbegin(), 255);
}

TEST(Effects, OtherDepthsAndEmptyPicturesAreLeftAlone)
{
    px::NoiseSource noise(1);
    for (const int bpp : {8, 16}) {
        Dib p = fixtures::pattern(5, 3, 24);
        Dib other(5, 3, bpp);
        other.fill(77);
        const Dib before = other;
        const Fn effects[] = {px::applyGrayScalePreview, px::applyGrayScaleOutput, px::applyInvertPreview,
            px::applyInvertOutput, px::applyBrighten, px::applyEmboss, px::applyBlur, px::applySharpen};
        for (const Fn fn : effects)
            fn(other);
        px::applyNoise(other, noise);
        px::applyChannelFilter(other, px::Effect::Red);
        EXPECT_EQ(other, before) << bpp;
    }
    // Width 0 with four rows: a right edge of width − 1 would be −1 here, so the effects must
    // return before using it.
    Dib empty(0, 4, 24);
    px::applyBlur(empty);
    px::applyEmboss(empty);
    px::applyNoise(empty, noise);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(Effects, LargestSpinEditSize)
{
    // 10000 × 10000 at 24 bits: offsets beyond 2^28 bytes and the last rows and columns.
    Dib big(10000, 10000, 24);
    // The pixels take 300,000,000 bytes. Flat 128 survives sharpening and turns into 127 under
    // emboss, so the far corner shows whether emboss reached the end.
    big.fill(128);
    px::applySharpen(big);
    px::applyEmboss(big);
    EXPECT_EQ(big.memoryRow(9999)[9999 * 3 + 2], 127);
    EXPECT_EQ(big.memoryRow(0)[0], 127);
}

TEST(EffectNames, CaptionsMatchExactly)
{
    EXPECT_EQ(px::EffectFromName("None"), px::Effect::None);
    EXPECT_EQ(px::EffectFromName("Black/White"), px::Effect::BlackWhite);
    EXPECT_EQ(px::EffectFromName("GrayScale"), px::Effect::GrayScale);
    EXPECT_EQ(px::EffectFromName("Blue"), px::Effect::Blue);
    EXPECT_FALSE(px::EffectFromName("grayscale")) << "case matters";
    EXPECT_FALSE(px::EffectFromName("Blur ")) << "no trimming";
    EXPECT_FALSE(px::EffectFromName(""));
    // The array order and the enumerator values must agree: moving a caption in kEffectNames
    // without its enumerator breaks this lookup.
    for (std::size_t i = 0; i < px::kEffectNames.size(); ++i)
        EXPECT_EQ(px::EffectFromName(px::kEffectNames[i]), static_cast<px::Effect>(i)) << "number = button Tag";
}

} // namespace
