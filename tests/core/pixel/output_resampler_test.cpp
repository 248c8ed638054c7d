/*
 * Checks the scaling of pictures to an output size with a nearest-pixel filter (Sawtooth), a cubic
 * B-spline (Smooth) and a Lanczos kernel (Sharpen). Expected values come from source pixels picked
 * by index, from a slow double-precision model in which kernel feeds weights, and from pinned
 * hashes where exact bytes count. ResampleToOutput scales a picture in place, so tests that
 * compare against the source copy it before the call. The last two suites repeat their work at
 * several worker counts, a setting that lives outside the resampler and is set to 0 when they end.
 */
#include "core/pixel/output_resampler.h"

#include "core/base/parallel.h"
#include "core/pixel/crop.h"

#include "pixel_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using fw::Dib;
using fw::pixel::OutputResampler;
using fw::pixel::ResampleToOutput;
using fw::pixel::ResizeFilter;
namespace fixtures = fw::pixel::fixtures;

// The filter's numeric value doubles as its index in the name table, so the enum order and the
// list order have to change together. An index off either end gives no filter rather than a
// default one.
TEST(ResizeFilterList, ItemIndicesMapToTheFilters)
{
    EXPECT_EQ(fw::pixel::ResizeFilterFromIndex(0), ResizeFilter::Smooth);
    EXPECT_EQ(fw::pixel::ResizeFilterFromIndex(1), ResizeFilter::Sharpen);
    EXPECT_EQ(fw::pixel::ResizeFilterFromIndex(2), ResizeFilter::Sawtooth);
    EXPECT_FALSE(fw::pixel::ResizeFilterFromIndex(3));
    EXPECT_FALSE(fw::pixel::ResizeFilterFromIndex(-1));
    EXPECT_EQ(fw::pixel::kResizeFilterNames[static_cast<int>(fw::pixel::kInitialResizeFilter)], "Sharpen");
}

TEST(Sawtooth, DoublingMakesTwoByTwoBlocks)
{
    Dib picture = fixtures::pattern(3, 2, 24);
    const Dib source = picture;
    ASSERT_TRUE(ResampleToOutput(picture, 6, 4, ResizeFilter::Sawtooth).ok());
    ASSERT_EQ(picture.width(), 6);
    ASSERT_EQ(picture.height(), 4);
    // Halving the output coordinate with integer division names the source pixel: output columns 4
    // and 5 both read source column 2, the last of three.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(picture.scanLine(y)[x * 3 + c], source.scanLine(y / 2)[(x / 2) * 3 + c]) << x << "," << y;
}

TEST(Sawtooth, TruncatesFromTheTopLeftWithoutCentring)
{
    // 5 × 3 to 2 × 2: columns 0 and 2 (5 / 2 = 2.5 truncated), rows 0 and 1 counted from the top.
    Dib picture = fixtures::pattern(5, 3, 24, 9);
    const Dib source = picture;
    ASSERT_TRUE(ResampleToOutput(picture, 2, 2, ResizeFilter::Sawtooth).ok());
    // The sizes are picked so that centred sampling would fail: it would take columns 1 and 3
    // (1.25 and 3.75 truncated) and rows 0 and 2.
    const int columns[2] = {0, 2};
    const int rows[2] = {0, 1};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(picture.scanLine(y)[x * 3 + c], source.scanLine(rows[y])[columns[x] * 3 + c]);
}

// Source size sw × sh and output size dw × dh; why is printed when a check fails.
struct FlatCase {
    int sw, sh, dw, dh;
    const char* why;
};

// Runs every size with every filter: 6 sizes by 3 filters give 18 tests.
class FilteredFlat : public testing::TestWithParam<std::tuple<FlatCase, ResizeFilter>> {};

// A flat picture stays exactly flat only if the weights of each output pixel add up to one, also
// at the borders, where part of the kernel falls outside the picture.
TEST_P(FilteredFlat, KeepsAFlatPictureFlat)
{
    const auto& [c, filter] = GetParam();
    Dib picture = fixtures::colour(c.sw, c.sh, 24, 200, 17, 255);
    ASSERT_TRUE(ResampleToOutput(picture, c.dw, c.dh, filter).ok()) << c.why;
    ASSERT_EQ(picture.width(), c.dw);
    ASSERT_EQ(picture.height(), c.dh);
    for (int y = 0; y < c.dh; ++y) {
        const std::uint8_t* row = picture.scanLine(y);
        for (int x = 0; x < c.dw; ++x) {
            // The colour was given as R, G, B = 200, 17, 255 but is stored blue first, hence 255,
            // 17, 200 here.
            ASSERT_EQ(row[x * 3], 255) << c.why << " at " << x << "," << y;
            ASSERT_EQ(row[x * 3 + 1], 17) << c.why;
            ASSERT_EQ(row[x * 3 + 2], 200) << c.why;
        }
    }
}

// In the 640 × 360 to 3 × 2 case one output column spans about 213 source columns, so the Lanczos
// kernel, three units to each side, reaches about 640 columns either way.
INSTANTIATE_TEST_SUITE_P(Sizes, FilteredFlat,
    testing::Combine(testing::Values(FlatCase{1, 1, 5, 3, "one pixel enlarged"}, FlatCase{9, 7, 1, 1, "down to one pixel"},
                         FlatCase{5, 4, 5, 4, "same size"}, FlatCase{2, 3, 4, 1, "widths 1 to 5 pad differently"},
                         FlatCase{640, 360, 3, 2, "strong reduction widens the kernel"},
                         FlatCase{3, 5, 1, 4, "one pixel wide output"}),
        testing::Values(ResizeFilter::Smooth, ResizeFilter::Sharpen, ResizeFilter::Sawtooth)));

// The filtered resample computed directly in double precision, as a check on the fixed-point
// tables and the two passes: only the rounding of the weights and of the result may differ.
double kernel(ResizeFilter f, double x)
{
    // Both kernels are symmetric, so the distance alone matters. The B-spline gives 2/3 at 0, 1/6
    // at 1 and 0 from 2 on; its two pieces meet at 1 with the same value.
    x = std::fabs(x);
    if (f == ResizeFilter::Smooth)
        return x < 1 ? (0.5 * x - 1) * x * x + 2.0 / 3 : x < 2 ? (2 - x) * (2 - x) * (2 - x) / 6 : 0;
    // The case for 0 avoids dividing zero by zero; the limit of sin(πv) / (πv) there is 1.
    const auto sinc = [](double v) { return v == 0 ? 1.0 : std::sin(std::numbers::pi * v) / (std::numbers::pi * v); };
    return x < 3 ? sinc(x) * sinc(x / 3) : 0;
}

// Returns one row per output pixel with a weight for every source pixel, zeros included. That is
// wasteful but leaves no window arithmetic that could share a mistake with the tables under test.
std::vector<std::vector<double>> weights(ResizeFilter f, int source, int output)
{
    const double scale = static_cast<double>(source) / output;
    // When reducing, the kernel is stretched by the scale so that every source pixel contributes;
    // when enlarging, it keeps its natural width and interpolates. For 16 to 4 the stretch is 4,
    // for 5 to 13 it stays 1.
    const double widen = std::max(scale, 1.0);
    const double support = (f == ResizeFilter::Smooth ? 2 : 3) * widen;
    std::vector<std::vector<double>> all(static_cast<std::size_t>(output), std::vector<double>(static_cast<std::size_t>(source)));
    for (int i = 0; i < output; ++i) {
        // Pixel centres lie at half units. For 16 to 4, output 0 is centred at 0.5 × 4 = 2, midway
        // between source pixels 1 and 2 (centres 1.5 and 2.5), so these two get equal weights.
        const double centre = (i + 0.5) * scale;
        double total = 0;
        for (int s = 0; s < source; ++s) {
            const double d = s + 0.5 - centre;
            const double w = std::fabs(d) < support ? kernel(f, d / widen) : 0;
            all[static_cast<std::size_t>(i)][static_cast<std::size_t>(s)] = w;
            total += w;
        }
        // Source pixels beyond the border do not exist and add nothing; dividing by the total
        // makes up for them, so border pixels are not darkened.
        for (double& w : all[static_cast<std::size_t>(i)])
            w /= total;
    }
    return all;
}

// Also used by the pinned and the region cases below; in the region cases sw × sh is the whole
// picture, not the crop.
struct FilterCase {
    int sw, sh, dw, dh;
    ResizeFilter filter;
    const char* why;
};

class FilteredPattern : public testing::TestWithParam<FilterCase> {};

// The kernel is separable, so a row sum with the horizontal weights followed by a column sum with
// the vertical ones gives the full two-dimensional result. Each output byte visits the whole
// source, which is why the sizes are small.
TEST_P(FilteredPattern, AgreesWithDirectComputationWithinOneLevel)
{
    const FilterCase& c = GetParam();
    const Dib source = fixtures::pattern(c.sw, c.sh, 24, 5);
    Dib picture = source;
    ASSERT_TRUE(ResampleToOutput(picture, c.dw, c.dh, c.filter).ok());
    const auto wx = weights(c.filter, c.sw, c.dw);
    const auto wy = weights(c.filter, c.sh, c.dh);
    for (int y = 0; y < c.dh; ++y) {
        for (int x = 0; x < c.dw; ++x) {
            for (int ch = 0; ch < 3; ++ch) {
                double v = 0;
                for (int sy = 0; sy < c.sh; ++sy) {
                    double rowSum = 0;
                    for (int sx = 0; sx < c.sw; ++sx)
                        rowSum += wx[static_cast<std::size_t>(x)][static_cast<std::size_t>(sx)] * source.scanLine(sy)[sx * 3 + ch];
                    v += wy[static_cast<std::size_t>(y)][static_cast<std::size_t>(sy)] * rowSum;
                }
                // Only the final value is clamped. A row sum may lie below 0 or above 255, and
                // cutting it there would change what the vertical weights make of it.
                const double expected = std::clamp(v, 0.0, 255.0);
                ASSERT_NEAR(picture.scanLine(y)[x * 3 + ch], expected, 1.0) << c.why << " at " << x << "," << y;
            }
        }
    }
}

// At the same size the B-spline still mixes neighbours with weights 1/6, 2/3, 1/6. With one source
// column, each horizontal weight normalises to 1, so only the vertical pass filters.
INSTANTIATE_TEST_SUITE_P(Sizes, FilteredPattern,
    testing::Values(FilterCase{16, 12, 4, 3, ResizeFilter::Sharpen, "reduce by 4"},
        FilterCase{16, 12, 4, 3, ResizeFilter::Smooth, "reduce by 4"},
        FilterCase{5, 3, 13, 8, ResizeFilter::Sharpen, "enlarge, odd factors"},
        FilterCase{5, 3, 13, 8, ResizeFilter::Smooth, "enlarge, odd factors"},
        FilterCase{7, 6, 7, 6, ResizeFilter::Smooth, "same size: B-spline still blurs"},
        FilterCase{1, 4, 3, 2, ResizeFilter::Sharpen, "one column"}));

TEST(OutputResampler, SmoothFiltersEvenAtTheSameSize)
{
    Dib picture = fixtures::pattern(6, 5, 24);
    const Dib before = picture;
    ASSERT_TRUE(ResampleToOutput(picture, 6, 5, ResizeFilter::Smooth).ok());
    EXPECT_NE(picture, before);
}

TEST(OutputResampler, SharpenAtTheSameSizeIsTheIdentity)
{
    // Lanczos is 1 at 0 and 0 at every other whole offset. (Padding 0, as in a new picture.)
    Dib picture = fixtures::pattern(6, 5, 24, 1, 0);
    const Dib before = picture;
    // The comparison takes in the padding: 6 pixels fill 18 bytes of a 20-byte row, and the
    // fixture's usual fill of 0xA5 in the other two would not match the freshly made result.
    ASSERT_TRUE(ResampleToOutput(picture, 6, 5, ResizeFilter::Sharpen).ok());
    EXPECT_EQ(picture, before);
}

TEST(OutputResampler, LanczosOvershootIsClampedNotWrapped)
{
    // A black | white edge enlarged: the lobes undershoot below 0 and overshoot above 255.
    Dib picture = fixtures::picture(8, 1, 24, 0, [](int x, int, int) { return x < 4 ? 0 : 255; });
    ASSERT_TRUE(ResampleToOutput(picture, 32, 1, ResizeFilter::Sharpen).ok());
    // The edge lies between output columns 15 and 16. The four columns on either side of it, one
    // source pixel's width, belong to the transition and are left out. Further away a value of -5
    // wrapped to 251, or 260 wrapped to 4, would break these bounds.
    for (int x = 0; x < 12; ++x)
        EXPECT_LE(picture.scanLine(0)[x * 3], 20) << "dark side, column " << x;
    for (int x = 20; x < 32; ++x)
        EXPECT_GE(picture.scanLine(0)[x * 3], 235) << "bright side, column " << x;
}

// One resampler serves all steps, so anything it keeps from an earlier call must not be used for a
// different size or filter.
TEST(OutputResampler, ReusedAcrossSizePairsGivesTheFreshResult)
{
    OutputResampler run;
    // Step 2 repeats step 1; step 3 changes only the output width, step 4 the source height and
    // the filter, step 5 only the source width.
    const struct {
        int sw, sh, dw, dh;
        ResizeFilter filter;
    } steps[] = {{20, 10, 7, 5, ResizeFilter::Sharpen}, {20, 10, 7, 5, ResizeFilter::Sharpen},
        {20, 10, 9, 5, ResizeFilter::Sharpen}, {20, 12, 9, 5, ResizeFilter::Smooth}, {11, 12, 9, 5, ResizeFilter::Smooth}};
    for (const auto& s : steps) {
        Dib reused = fixtures::pattern(s.sw, s.sh, 24, 4);
        Dib fresh = reused;
        ASSERT_TRUE(run.ResampleToOutput(reused, s.dw, s.dh, s.filter).ok());
        ASSERT_TRUE(ResampleToOutput(fresh, s.dw, s.dh, s.filter).ok());
        EXPECT_EQ(reused, fresh) << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh;
    }
}

// Each output pixel i reads count[i] source pixels starting at first[i]; its weights start at i ×
// taps in one shared array, so taps has to be the largest count.
TEST(OutputResampler, WeightTablesSumToOneAndStayInside)
{
    for (const ResizeFilter f : {ResizeFilter::Smooth, ResizeFilter::Sharpen}) {
        // The pairs cover a single source pixel, a single output pixel, equal sizes and a
        // reduction so strong that rounding errors of thousands of weights could pile up.
        for (const auto& [source, output] : {std::pair{1, 7}, {7, 1}, {1280, 320}, {320, 1280}, {5, 5}, {10000, 3}}) {
            const OutputResampler::Axis axis = OutputResampler::makeAxis(f, source, output);
            for (int i = 0; i < output; ++i) {
                const int first = axis.first[static_cast<std::size_t>(i)];
                const int count = axis.count[static_cast<std::size_t>(i)];
                ASSERT_GE(first, 0);
                ASSERT_GE(count, 1);
                ASSERT_LE(count, axis.taps);
                ASSERT_LE(first + count, source) << source << " -> " << output;
                int sum = 0;
                for (int t = 0; t < count; ++t)
                    sum += axis.weights[static_cast<std::size_t>(i * axis.taps + t)];
                // The fixed-point sum has to be exact: weights rounded one by one can miss it by a
                // few units, and that would shift the level of flat areas.
                ASSERT_EQ(sum, 1 << OutputResampler::kWeightBits) << source << " -> " << output << " at " << i;
            }
        }
    }
}

// The picture is both input and output, so a refused call has to leave it as it was. A zero output
// size, by contrast, succeeds and gives an empty picture.
TEST(OutputResampler, BadInputIsRefusedOrGivesAnEmptyOrBlackPicture)
{
    Dib wrongDepth = fixtures::uniform(4, 4, 32, 9);
    const Dib before = wrongDepth;
    EXPECT_FALSE(ResampleToOutput(wrongDepth, 2, 2, ResizeFilter::Sharpen).ok());
    EXPECT_EQ(wrongDepth, before);

    Dib picture = fixtures::uniform(4, 4, 24, 9);
    EXPECT_FALSE(ResampleToOutput(picture, -1, 2, ResizeFilter::Smooth).ok());
    EXPECT_EQ(picture.width(), 4);

    for (const ResizeFilter f : {ResizeFilter::Smooth, ResizeFilter::Sharpen, ResizeFilter::Sawtooth}) {
        Dib zero = fixtures::uniform(4, 4, 24, 9);
        ASSERT_TRUE(ResampleToOutput(zero, 0, 3, f).ok());
        EXPECT_TRUE(zero.isEmpty());
        Dib empty(0, 0, 24);
        ASSERT_TRUE(ResampleToOutput(empty, 3, 2, f).ok());
        EXPECT_EQ(empty, Dib(3, 2, 24)) << "nothing to scale: a black picture of the output size";
    }
}

TEST(OutputResampler, LargestSpinEditSize)
{
    // 10000 × 10000 is the largest output the size edits allow (300 MB at 24 bits).
    Dib up = fixtures::pattern(4, 3, 24);
    const Dib small = up;
    ASSERT_TRUE(ResampleToOutput(up, 10000, 10000, ResizeFilter::Sawtooth).ok());
    // The last output pixel must still land on the last source pixel: 9999 × 4 / 10000 truncates
    // to column 3, and 9999 × 3 / 10000 to row 2.
    EXPECT_EQ(up.scanLine(9999)[9999 * 3], small.scanLine(2)[3 * 3]);
    Dib big(10000, 10000, 24);
    for (int y = 0; y < big.height(); ++y) {
        std::uint8_t* row = big.memoryRow(y);
        for (int x = 0; x < big.width(); ++x) {
            row[x * 3] = 3;
            row[x * 3 + 1] = 2;
            row[x * 3 + 2] = 1;
        }
    }
    ASSERT_TRUE(ResampleToOutput(big, 7, 5, ResizeFilter::Sharpen).ok());
    EXPECT_EQ(big, fixtures::colour(7, 5, 24, 1, 2, 3, 0)) << "a flat picture stays flat, padding included";
    // Extreme shapes: one axis is enlarged 5000 times while the other shrinks from 3 to 1.
    Dib tall = fixtures::pattern(3, 2, 24);
    ASSERT_TRUE(ResampleToOutput(tall, 1, 10000, ResizeFilter::Smooth).ok());
    Dib wide = fixtures::pattern(2, 3, 24);
    ASSERT_TRUE(ResampleToOutput(wide, 10000, 1, ResizeFilter::Sharpen).ok());
}

// The scaler's bytes, pinned: a faster way through the passes (bands over the cores, both passes
// a row at a time) must not move a single one.
struct PinnedCase {
    FilterCase size;
    std::uint64_t hash; // FNV-1a over the rows as seen
};

class PinnedResample : public testing::TestWithParam<PinnedCase> {};

// Work split among threads must not show in the result, so one hash has to hold for 1, 4 and 16
// threads.
TEST_P(PinnedResample, GivesThePinnedBytesAtAnyThreadCount)
{
    const FilterCase& c = GetParam().size;
    // The pinned hashes depend on this fixture too; a change to the pattern's formula or to the
    // seed of 9 changes them all.
    const Dib source = fixtures::pattern(c.sw, c.sh, 24, 9);
    for (const int threads : {1, 4, 16}) {
        fw::SetWorkerThreads(threads);
        OutputResampler resampler;
        Dib out;
        ASSERT_TRUE(resampler.ResampleInto(source, out, c.dw, c.dh, c.filter).ok());
        // The pinned values hold only for this start value, this multiplier and this byte order.
        // Only width × 3 bytes of each row count, so padding stays out, and the product wraps at
        // 64 bits by design.
        std::uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < out.height(); ++y)
            for (int i = 0; i < out.width() * 3; ++i) {
                hash ^= out.scanLine(y)[i];
                hash *= 1099511628211ull;
            }
        EXPECT_EQ(hash, GetParam().hash) << c.why << ", " << threads << " threads";
    }
    // The thread count outlives the test, so 16 must not carry over to whatever runs next in this
    // process.
    fw::SetWorkerThreads(0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PinnedResample,
    testing::Values(PinnedCase{{640, 360, 320, 180, ResizeFilter::Sharpen, "halve, Lanczos"}, 0x9ea8f7720b42d07full},
        PinnedCase{{640, 360, 320, 180, ResizeFilter::Smooth, "halve, B-spline"}, 0x0fb42383498c696aull},
        PinnedCase{{641, 361, 257, 255, ResizeFilter::Sharpen, "odd sizes, row padding"}, 0xe0b3ac706a7167acull},
        PinnedCase{{150, 100, 450, 300, ResizeFilter::Smooth, "enlarge"}, 0x45f7a021a0088b47ull},
        PinnedCase{{150, 100, 77, 41, ResizeFilter::Sawtooth, "nearest"}, 0x09c47f6ad2ee82b9ull}));

// The decoder's 32-bit pictures are resampled from their crop as they are; the bytes must be
// those of the crop copied to 24 bits first, however many bands the rows are cut into.
struct RegionCase {
    FilterCase size;
    fw::pixel::CropRect region;
};

class RegionResample : public testing::TestWithParam<RegionCase> {};

// Takes two routes to the same picture: crop to 24 bits and then resample, or resample straight
// from the region. The results have to match byte for byte, not just within a level.
TEST_P(RegionResample, GivesTheBytesOfACopyResampled)
{
    const FilterCase& c = GetParam().size;
    const fw::pixel::CropRect& region = GetParam().region;
    const Dib decoded = fixtures::pattern(c.sw, c.sh, 32, 3);
    Dib copied;
    ASSERT_TRUE(fw::pixel::CropTo24Bits(decoded, region, copied).ok());
    for (const int threads : {1, 3, 16}) {
        fw::SetWorkerThreads(threads);
        // Each route has its own resampler, so neither can profit from tables the other has built;
        // both are used again for the 24-bit source below.
        OutputResampler oneWay, otherWay;
        Dib expected, got;
        ASSERT_TRUE(oneWay.ResampleInto(copied, expected, c.dw, c.dh, c.filter).ok());
        ASSERT_TRUE(otherWay.ResampleRegionInto(decoded, region, got, c.dw, c.dh, c.filter).ok());
        EXPECT_EQ(got, expected) << c.why << ", " << threads << " threads";
        // A 24-bit source takes the same path.
        Dib from24;
        ASSERT_TRUE(otherWay.ResampleRegionInto(fixtures::pattern(c.sw, c.sh, 24, 3), region, from24, c.dw, c.dh, c.filter).ok());
        Dib copied24, expected24;
        ASSERT_TRUE(fw::pixel::CropTo24Bits(fixtures::pattern(c.sw, c.sh, 24, 3), region, copied24).ok());
        ASSERT_TRUE(oneWay.ResampleInto(copied24, expected24, c.dw, c.dh, c.filter).ok());
        EXPECT_EQ(from24, expected24) << c.why << ", 24 bits, " << threads << " threads";
    }
    fw::SetWorkerThreads(0);
}

// The crop at 250, 150 of 200 × 200 runs past the 300 × 200 picture, so only 50 × 50 pixels of it
// are left to scale to 97 × 61.
INSTANTIATE_TEST_SUITE_P(Crops, RegionResample,
    testing::Values(RegionCase{{640, 360, 320, 180, ResizeFilter::Sharpen, "whole picture, many bands"}, {0, 0, 640, 360}},
        RegionCase{{640, 360, 320, 180, ResizeFilter::Smooth, "whole picture, B-spline"}, {0, 0, 640, 360}},
        RegionCase{{641, 361, 257, 255, ResizeFilter::Sharpen, "odd crop, odd output, row padding"}, {13, 7, 501, 333}},
        RegionCase{{300, 200, 97, 61, ResizeFilter::Smooth, "crop past the picture is cut to it"}, {250, 150, 200, 200}},
        RegionCase{{200, 120, 450, 300, ResizeFilter::Sharpen, "enlarge from a crop"}, {3, 5, 150, 100}},
        RegionCase{{200, 120, 77, 41, ResizeFilter::Sawtooth, "nearest from a crop"}, {3, 5, 150, 100}},
        RegionCase{{5, 3, 1, 1, ResizeFilter::Sharpen, "tiny: one band"}, {1, 1, 3, 2}}));

} // namespace
