/*
 * Checks BilinearResize against a plain copy of its fixed-point arithmetic and against small
 * pictures worked by hand. The parameterised test sweeps shapes and depths, comparing each colour
 * byte with reference() and then looking at the bytes that must stay as they were. The other tests
 * pin single properties: sampling positions, row weights, 16-bit fields, the palette, refusals and
 * the size limit. Destinations are created at their final size before the call, since the scale
 * follows from the two sizes.
 */
#include "core/pixel/bilinear_resize.h"

#include "pixel_fixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using fw::Dib;
using fw::pixel::BilinearResize;
namespace fixtures = fw::pixel::fixtures;

// The resampler's arithmetic written out plainly, one value at a time, for comparison with the
// row-pointer version. channel(x, y) reads one 8-bit value of the source at memory row y.
template <typename Read>
std::uint32_t reference(int sw, int sh, int dw, int dh, int i, int j, Read channel)
{
    // The step divides by dw, not dw − 1, so the last column stops short of the right edge: 4 to 4
    // columns gives 49152, and column 3 lands at 2.25, not 3. Rounding the quotient down keeps
    // that bound.
    const std::int32_t xStep = ((sw - 1) * 65536) / dw;
    const std::int32_t yStep = ((sh - 1) * 65536) / dh;
    const std::uint32_t sy = static_cast<std::uint32_t>(j * yStep);
    const std::uint32_t sx = static_cast<std::uint32_t>(i * xStep);
    const int r0 = static_cast<int>(sy >> 16);
    // With more than one row, j × yStep stays below (sh − 1) × 65536, so r0 reaches sh − 1 only
    // when the source has a single row; that row then serves as both top and bottom.
    const int r1 = r0 == sh - 1 ? r0 : r0 + 1;
    const int k = static_cast<int>(sx >> 16);
    // The same bound keeps k + 1 inside a row of two or more pixels; a one-pixel row has no right
    // neighbour and uses itself.
    const int k1 = sw == 1 ? k : k + 1;
    const std::uint32_t fy = sy & 65535u, fx = sx & 65535u;
    const std::uint32_t wTop = 65536 - fy, wBottom = fy + 1;
    // Each right-hand weight is rounded down and the left one takes the remainder, so a row's two
    // weights still add up to wTop or wBottom. The product is at most 65536 × 65535, which just
    // fits 32 unsigned bits.
    const std::uint32_t wTopRight = (wTop * fx) >> 16, wBottomRight = (wBottom * fx) >> 16;
    return ((wTop - wTopRight) * channel(k, r0) + wTopRight * channel(k1, r0)
               + (wBottom - wBottomRight) * channel(k, r1) + wBottomRight * channel(k1, r1))
        >> 16;
}

struct SizeCase {
    int sw, sh, dw, dh;
    const char* why;
};

class BilinearSizes : public testing::TestWithParam<std::tuple<SizeCase, int>> {};

TEST_P(BilinearSizes, MatchesThePlainArithmeticAndLeavesTheFourthByte)
{
    const auto& [c, bpp] = GetParam();
    const Dib source = fixtures::pattern(c.sw, c.sh, bpp, 3);
    Dib dest(c.dw, c.dh, bpp);
    dest.fill(0xEE); // padding and fourth bytes must keep this
    ASSERT_TRUE(BilinearResize(source, dest).ok()) << c.why;
    const int pixelBytes = bpp / 8;
    for (int j = 0; j < c.dh; ++j) {
        const std::uint8_t* out = dest.memoryRow(j);
        for (int i = 0; i < c.dw; ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                // Bound to the current channel, so reference() can ask for a position alone.
                // Source and destination are both read by memory row, which keeps any top-down or
                // bottom-up flip out of the comparison.
                const auto read = [&](int x, int y) { return source.memoryRow(y)[x * pixelBytes + ch]; };
                ASSERT_EQ(out[i * pixelBytes + ch], reference(c.sw, c.sh, c.dw, c.dh, i, j, read))
                    << c.why << " at " << i << "," << j << " channel " << ch << " bpp " << bpp;
            }
            if (pixelBytes == 4) {
                ASSERT_EQ(out[i * 4 + 3], 0xEE) << c.why << ": the fourth byte is not written";
            }
        }
        for (std::size_t p = static_cast<std::size_t>(c.dw * pixelBytes); p < dest.stride(); ++p)
            ASSERT_EQ(out[p], 0xEE) << c.why << ": row padding is skipped";
    }
}

// Seven columns to three give a step of exactly 131072, so columns 0, 2 and 4 are taken with no
// horizontal blend, while three to five give 26214 and a fraction at each column but the first.
INSTANTIATE_TEST_SUITE_P(Shapes, BilinearSizes,
    testing::Combine(testing::Values(SizeCase{4, 4, 4, 4, "same size still interpolates"},
                         SizeCase{1, 1, 5, 3, "a single pixel"}, SizeCase{1, 5, 3, 2, "one pixel wide"},
                         SizeCase{5, 1, 2, 4, "one row: r1 is r0"}, SizeCase{7, 5, 3, 2, "reduce"},
                         SizeCase{3, 2, 5, 5, "enlarge to an odd width"}, SizeCase{2, 3, 1, 1, "down to one pixel"},
                         SizeCase{33, 17, 16, 9, "many columns"}),
        testing::Values(24, 32)));

TEST(BilinearResize, SamplesAFourPixelRowAtQuarterSteps)
{
    // xStep = 3 × 65536 / 4 = 49152: columns 0, 0.75, 1.5, 2.25; the last column (40) only
    // shows through the interpolation at 2.25, and the lone row adds its weight 1 to itself.
    const std::uint8_t row[4] = {0, 100, 200, 40};
    const Dib source = fixtures::picture(4, 1, 24, 0, [&](int x, int, int) { return row[x]; });
    Dib dest(4, 1, 24);
    ASSERT_TRUE(BilinearResize(source, dest).ok());
    // Column 3 blends 200 and 40 with weights 49152 and 16384: 150 + 10 = 160.
    const std::uint8_t expected[4] = {0, 75, 150, 160};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dest.memoryRow(0)[i * 3], expected[i]) << "column " << i;
}

TEST(BilinearResize, RowWeightsSumTo65537)
{
    // Rows 0 and 255 stretched to 255 rows: yStep = 257, so row 1 has fy = 257 and weights
    // 65279 / 258. With weights summing to 65536 it would be (257 × 255) >> 16 = 0; the extra
    // unit on the bottom weight makes it (258 × 255) >> 16 = 1.
    const Dib ramp = fixtures::picture(1, 2, 8, 0, [](int, int y, int) { return y == 0 ? 0 : 255; });
    Dib dest(1, 255, 8);
    ASSERT_TRUE(BilinearResize(ramp, dest).ok());
    EXPECT_EQ(dest.memoryRow(0)[0], 0);
    EXPECT_EQ(dest.memoryRow(1)[0], 1);
    // Here fy = 254 × 257 = 65278, so the bottom weight is 65279; times 255 that is 16646145, one
    // more than 254 × 65536, and the shift gives 254.
    EXPECT_EQ(dest.memoryRow(254)[0], 254);
    // White stays 255 (65537 × 255 >> 16), never wrapping past a byte.
    const Dib white = fixtures::uniform(3, 3, 8, 255);
    Dib whiteOut(5, 7, 8);
    ASSERT_TRUE(BilinearResize(white, whiteOut).ok());
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(whiteOut.memoryRow(j)[i], 255);
}

TEST(BilinearResize, SinglePixelRepeatsAtEveryDepth)
{
    for (const int bpp : {8, 16, 24, 32}) {
        Dib source(1, 1, bpp);
        // At 16 bits the first two bytes form the word 0x3C5A, whose top bit is clear; its three
        // 5-bit fields must survive widening and repacking unchanged.
        const std::uint8_t pixel[4] = {0x5A, 0x3C, 0xC8, 0x77};
        for (int b = 0; b < bpp / 8; ++b)
            source.memoryRow(0)[b] = pixel[b];
        Dib dest(7, 5, bpp);
        ASSERT_TRUE(BilinearResize(source, dest).ok()) << bpp;
        for (int j = 0; j < 5; ++j) {
            for (int i = 0; i < 7; ++i) {
                const std::uint8_t* p = dest.memoryRow(j) + i * (bpp / 8);
                for (int b = 0; b < std::min(bpp / 8, 3); ++b)
                    ASSERT_EQ(p[b], pixel[b]) << "bpp " << bpp << " byte " << b;
                if (bpp == 32) {
                    ASSERT_EQ(p[3], 0) << "the fourth byte keeps the 0 of a new picture";
                }
            }
        }
    }
}

TEST(BilinearResize, SixteenBitFieldsAreInterpolatedAsEightBitValues)
{
    // 5-5-5 words: red 31 / 0, green 0 / 16, blue 8 / 8. Halfway the widened values are
    // (255 + 0) and (0 + 132): 127 and 66 repacked to 15 and 8.
    Dib source(2, 1, 16);
    const std::uint16_t words[2] = {static_cast<std::uint16_t>((31 << 10) | (0 << 5) | 8),
        static_cast<std::uint16_t>((0 << 10) | (16 << 5) | 8)};
    for (int i = 0; i < 2; ++i) {
        source.memoryRow(0)[i * 2] = static_cast<std::uint8_t>(words[i] & 255);
        source.memoryRow(0)[i * 2 + 1] = static_cast<std::uint8_t>(words[i] >> 8);
    }
    Dib dest(2, 1, 16);
    ASSERT_TRUE(BilinearResize(source, dest).ok());
    const auto word = [&](int i) { return dest.memoryRow(0)[i * 2] | (dest.memoryRow(0)[i * 2 + 1] << 8); };
    EXPECT_EQ(word(0), words[0]) << "column 0 is sampled exactly";
    EXPECT_EQ(word(1), (15 << 10) | (8 << 5) | 8);
}

TEST(BilinearResize, IndexedPictureTakesThePalette)
{
    Dib source = fixtures::picture(3, 3, 8, 0, [](int x, int y, int) { return static_cast<std::uint8_t>(x * 10 + y); });
    // One entry is changed before the call, so the comparison cannot rest on two freshly made
    // pictures that were never touched.
    source.palette()[1] = fw::PaletteEntry{1, 2, 3};
    Dib dest(2, 2, 8);
    ASSERT_TRUE(BilinearResize(source, dest).ok());
    EXPECT_EQ(dest.palette(), source.palette());
}

TEST(BilinearResize, RefusesMismatchedOrUnsupportedPictures)
{
    const Dib source = fixtures::uniform(4, 4, 24, 9);
    Dib other(2, 2, 32);
    other.fill(3);
    const Dib before = other;
    EXPECT_FALSE(BilinearResize(source, other).ok()) << "depths differ";
    EXPECT_EQ(other, before);
    Dib mono(2, 2, 1);
    EXPECT_FALSE(BilinearResize(Dib(4, 4, 1), mono).ok()) << "1-bit pictures are not interpolated";
    // (32769 − 1) × 65536 is 2^31, one past the largest signed 32-bit value.
    Dib tooWide(32769, 1, 8);
    Dib small(2, 1, 8);
    EXPECT_FALSE(BilinearResize(tooWide, small).ok()) << "the signed step would overflow";
    Dib empty(0, 0, 24);
    EXPECT_TRUE(BilinearResize(source, empty).ok()) << "nothing to fill";
    Dib kept = fixtures::uniform(3, 3, 24, 40);
    const Dib keptBefore = kept;
    EXPECT_TRUE(BilinearResize(Dib(0, 5, 24), kept).ok()) << "nothing to sample";
    EXPECT_EQ(kept, keptBefore);
}

TEST(BilinearResize, WidestSupportedSourceStaysInside)
{
    // 32768 columns: (sw − 1) × 65536 is the largest step numerator that fits.
    const Dib source = fixtures::picture(32768, 2, 8, 0, [](int x, int, int) { return static_cast<std::uint8_t>(x >> 7); });
    // The column step is 7158060, so column 299 samples position 32657 and a fraction; 32657 >> 7
    // is 255.
    Dib dest(300, 3, 8);
    ASSERT_TRUE(BilinearResize(source, dest).ok());
    EXPECT_EQ(dest.memoryRow(2)[299], 255) << "near the last column, without reading past it";
}

} // namespace
