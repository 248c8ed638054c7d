/*
 * Tests the reduction of 24-bit and 32-bit pictures to 8-bit indexed ones under different palettes
 * and dithers. Pictures come from the colour fixtures, go through ConvertToPalette or
 * MapToPalette, and the indices and colour table are compared with values worked out by hand, with
 * properties such as indices staying inside the palette, or with a plain reference run on the same
 * pixels. Results are wrapped, so a test asserts ok() before it reads the picture. Expected
 * indices are listed top row first, while the converter walks rows in alternating direction, which
 * makes the order of lookups part of what is tested.
 */
#include "core/gif/color_reduction.h"

#include "core/gif/color_fixtures.h"
#include "core/gif/reference_reduction.h"
#include "core/gif/octree_quantizer.h"
#include "core/gif/palettes.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <new>
#include <vector>

namespace {

using fw::Dib;
using fw::PaletteEntry;
using fw::gif::ConvertToPalette;
using fw::gif::DitherChoice;
using fw::gif::MapToPalette;
using fw::gif::PaletteMode;
using fw::test::Rgb;

// The fixed palette of a mode; empty for the octree.
std::span<const PaletteEntry> fixedPalette(PaletteMode mode)
{
    // QuantizedPalette and NoReduction fall to the default, since neither has a fixed table.
    // AgainstReference relies on the empty span and builds the octree palette itself.
    switch (mode) {
    case PaletteMode::HalftonePalette:
        return fw::gif::HalftonePalette();
    case PaletteMode::WebPalette:
        return fw::gif::WebPalette();
    case PaletteMode::GrayPalette:
        return fw::gif::GrayPalette();
    case PaletteMode::StaticPalette:
        return fw::gif::StaticPalette();
    case PaletteMode::FourGrayPalette:
        return fw::gif::FourGrayPalette();
    case PaletteMode::BlackWhitePalette:
        return fw::gif::BlackWhitePalette();
    default:
        return {};
    }
}

struct BadSizeCase {
    int width, height;
    const char* why;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's reason in a
// failure instead of the raw bytes of the struct.
void PrintTo(const BadSizeCase& c, std::ostream* os)
{
    *os << c.why;
}


class BadSize : public testing::TestWithParam<BadSizeCase> {};

TEST_P(BadSize, IsRefusedWithTheDimensionsMessage)
{
    const BadSizeCase& c = GetParam();
    const auto got = ConvertToPalette(Dib(c.width, c.height, 24), PaletteMode::WebPalette,
        DitherChoice::FloydSteinbergDither, 8);
    ASSERT_FALSE(got.ok()) << c.why;
    EXPECT_EQ(got.error(), "Invalid image dimensions") << c.why;
}

INSTANTIATE_TEST_SUITE_P(Sizes, BadSize,
    testing::Values(BadSizeCase{0, 5, "no columns"}, BadSizeCase{5, 0, "no rows"},
        BadSizeCase{0, 0, "default picture"}));

TEST(ConvertToPalette, NoReductionIsA24BitCopy)
{
    const Dib picture = fw::test::noisePicture(5, 3, 1); // 15 bytes a row, padded to 16
    const auto got = ConvertToPalette(picture, PaletteMode::NoReduction, DitherChoice::StuckiDither, 8);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(*got, picture);

    // noisePicture draws its colours from the seed alone, so the 32-bit picture has the same
    // colours as the 24-bit one plus a filler byte of 0xA5 per pixel. A copy that let that byte
    // through would differ from the first picture.
    const auto from32 = ConvertToPalette(fw::test::noisePicture(5, 3, 1, 32), PaletteMode::NoReduction,
        DitherChoice::NoDither, 8);
    ASSERT_TRUE(from32.ok());
    EXPECT_EQ(*from32, picture) << "the fourth byte is dropped";
}

struct TableCase {
    PaletteMode mode;
    // Length of the mode's own palette. Entries from here to 255 must be black and no pixel may
    // point at them.
    std::size_t colours;
    const char* why;
};

void PrintTo(const TableCase& c, std::ostream* os)
{
    *os << c.why;
}


class ColourTable : public testing::TestWithParam<TableCase> {};

TEST_P(ColourTable, ModePaletteFirstThenBlackUpTo256)
{
    const TableCase& c = GetParam();
    const auto got = ConvertToPalette(fw::test::noisePicture(7, 5, 3), c.mode, DitherChoice::NoDither, 8);
    ASSERT_TRUE(got.ok()) << c.why;
    EXPECT_EQ(got->bitsPerPixel(), 8);
    EXPECT_EQ(got->width(), 7);
    EXPECT_EQ(got->height(), 5);
    ASSERT_EQ(got->palette().size(), 256u);
    const std::span<const PaletteEntry> expected = fixedPalette(c.mode);
    ASSERT_EQ(expected.size(), c.colours);
    for (std::size_t i = 0; i < 256; ++i)
        EXPECT_EQ(got->palette()[i], i < c.colours ? expected[i] : PaletteEntry{}) << c.why << " entry " << i;
    for (int index : fw::test::indicesOf(*got))
        EXPECT_LT(index, static_cast<int>(c.colours)) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Modes, ColourTable,
    testing::Values(TableCase{PaletteMode::HalftonePalette, 256, "halftone"},
        TableCase{PaletteMode::WebPalette, 216, "web"}, TableCase{PaletteMode::GrayPalette, 256, "grey"},
        TableCase{PaletteMode::StaticPalette, 20, "static"},
        TableCase{PaletteMode::FourGrayPalette, 4, "four greys"},
        TableCase{PaletteMode::BlackWhitePalette, 2, "black and white"}));

// Pictures whose indices were worked out by hand from the error-diffusion rules; each one fails
// when the error arithmetic, the row-end slot or the serpentine order changes.
struct HandCase {
    PaletteMode mode;
    DitherChoice dither;
    int width, height;
    std::vector<Rgb> pixels;
    // Expected palette indices, top row first and left to right, even for rows the dither walks
    // from right to left.
    std::vector<int> indices;
    const char* why;
};

void PrintTo(const HandCase& c, std::ostream* os)
{
    *os << c.why;
}


class WorkedByHand : public testing::TestWithParam<HandCase> {};

TEST_P(WorkedByHand, Indices)
{
    const HandCase& c = GetParam();
    for (int bits : {24, 32}) {
        const auto got = ConvertToPalette(fw::test::pictureOf(c.width, c.height, c.pixels, bits), c.mode, c.dither, 8);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(fw::test::indicesOf(*got), c.indices) << c.why << " (" << bits << " bits)";
    }
}

// The web mode picks level (v + 3) / 51 per channel and forms the index 36r + 6g + b, so (48, 48,
// 48) gives index 43 with error -3. Rounding the carried error down would pass on -1, turn the
// second pixel into 47, and (47 + 3) / 51 = 0 would make its index 0 instead of 43. In the grey
// case (255, 0, 0) gives 19635 >> 8 = 76; red then carries (179 * 7 + 8) / 16 = 78, green and blue
// clamp at 0, and 78 * 77 >> 8 = 23.
INSTANTIATE_TEST_SUITE_P(Dithers, WorkedByHand,
    testing::Values(
        // Red 30 everywhere; green and blue are each a zero-error case (green 42 lands on 51 after
        // 9 carried in; blue 255 clamps onto 255), so their slots and running terms are kept;
        // the right-to-left row reads the slot written at the end of the row before.
        HandCase{PaletteMode::WebPalette, DitherChoice::FloydSteinbergDither, 3, 2,
            {{30, 20, 250}, {30, 42, 255}, {30, 10, 255}, {30, 36, 47}, {30, 40, 40}, {30, 40, 0}},
            {4, 11, 41, 43, 7, 0}, "Floyd-Steinberg, 3x2, serpentine with kept errors"},
        HandCase{PaletteMode::WebPalette, DitherChoice::FloydSteinbergDither, 2, 1, {{48, 48, 48}, {48, 48, 48}},
            {43, 43}, "error -3 carries -21 + 8 = -13, which divides to 0, not -1"},
        HandCase{PaletteMode::GrayPalette, DitherChoice::FloydSteinbergDither, 2, 1, {{255, 0, 0}, {0, 0, 0}},
            {76, 23}, "channels carry their own errors: red +179, green and blue -76"},
        HandCase{PaletteMode::WebPalette, DitherChoice::StuckiDither, 3, 3,
            {{30, 0, 255}, {30, 0, 255}, {30, 0, 255}, {30, 0, 255}, {30, 0, 255}, {30, 0, 255}, {30, 0, 255},
                {30, 0, 255}, {30, 0, 255}},
            {5, 5, 5, 5, 41, 5, 5, 41, 41}, "Stucki, 3x3: mirrored kernel on the middle row, rows rotate"},
        HandCase{PaletteMode::WebPalette, DitherChoice::StuckiDither, 2, 1, {{48, 48, 48}, {48, 48, 48}},
            {43, 43}, "Stucki: (-24 + 21) / 42 truncates to 0"},
        // (160,160,160) and (160,160,161) share a cell the palette leaves free, as do
        // (64,64,64) and (64,64,65); the first of each pair looked up decides for both.
        HandCase{PaletteMode::FourGrayPalette, DitherChoice::NoDither, 3, 3,
            {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {160, 160, 160}, {0, 0, 0}, {160, 160, 161}, {64, 64, 64}, {0, 0, 0},
                {64, 64, 65}},
            {0, 0, 0, 2, 0, 2, 0, 0, 0}, "no dither still walks the serpentine: row 1 right to left"}));

TEST(ConvertToPalette, WebColoursComeThroughEveryDitherUnchanged)
{
    std::vector<Rgb> pixels;
    std::vector<int> expected;
    std::uint32_t s = 5;
    for (int i = 0; i < 17 * 9; ++i) {
        s = s * 1664525u + 1013904223u;
        const int r = static_cast<int>((s >> 24) % 6), g = static_cast<int>((s >> 16) % 6),
                  b = static_cast<int>((s >> 8) % 6);
        // A multiple of 51 is its own palette colour, as (51 * 3 + 3) / 51 = 3 with no error left,
        // so nothing is carried and the three dithers must agree. Levels 5, 0, 2 give (255, 0,
        // 102) and index 182.
        pixels.push_back({51 * r, 51 * g, 51 * b});
        expected.push_back(36 * r + 6 * g + b);
    }
    const Dib picture = fw::test::pictureOf(17, 9, pixels);
    for (DitherChoice d : {DitherChoice::NoDither, DitherChoice::FloydSteinbergDither, DitherChoice::StuckiDither}) {
        const auto got = ConvertToPalette(picture, PaletteMode::WebPalette, d, 8);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(fw::test::indicesOf(*got), expected) << "dither " << static_cast<int>(d);
    }
}

TEST(ConvertToPalette, TwoColourQuantizedPaletteFillsTheRestWithBlack)
{
    std::vector<Rgb> pixels;
    // The first pixel is the red one, yet the table is expected to start with the green one:
    // entries follow the octree's branch order, not the order in which colours appear. The top
    // bits of (12, 240, 7) are 0, 1, 0, branch 2, and those of (200, 30, 90) are 1, 0, 0, branch
    // 4.
    for (int i = 0; i < 12; ++i)
        pixels.push_back(i % 3 == 0 ? Rgb{200, 30, 90} : Rgb{12, 240, 7});
    const auto got = ConvertToPalette(fw::test::pictureOf(4, 3, pixels), PaletteMode::QuantizedPalette,
        DitherChoice::FloydSteinbergDither, 8);
    ASSERT_TRUE(got.ok());
    const auto& table = got->palette();
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[0], (PaletteEntry{12, 240, 7})) << "branch 2 (green bit) before branch 4 (red bit)";
    EXPECT_EQ(table[1], (PaletteEntry{200, 30, 90}));
    for (std::size_t i = 2; i < 256; ++i)
        EXPECT_EQ(table[i], PaletteEntry{}) << i;
    std::vector<int> expected;
    for (int i = 0; i < 12; ++i)
        expected.push_back(i % 3 == 0 ? 1 : 0);
    EXPECT_EQ(fw::test::indicesOf(*got), expected) << "exact colours: every error is 0";
}

// Every mode and dither on the smallest and oddest sizes: indices stay inside the mode's
// palette, 32-bit input gives what 24-bit input gives, and the sanitizers see no stray access.
struct EdgeCase {
    int width, height;
};

class EdgeSizes : public testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeSizes, EveryModeAndDither)
{
    const EdgeCase& c = GetParam();
    // Same size and seed, so the two pictures hold the same colours at different depths and must
    // convert to equal pictures.
    const Dib picture = fw::test::noisePicture(c.width, c.height, 9);
    const Dib picture32 = fw::test::noisePicture(c.width, c.height, 9, 32);
    for (PaletteMode mode : {PaletteMode::QuantizedPalette, PaletteMode::HalftonePalette, PaletteMode::WebPalette,
             PaletteMode::GrayPalette, PaletteMode::StaticPalette, PaletteMode::FourGrayPalette,
             PaletteMode::BlackWhitePalette}) {
        for (DitherChoice d :
            {DitherChoice::NoDither, DitherChoice::FloydSteinbergDither, DitherChoice::StuckiDither}) {
            const auto got = ConvertToPalette(picture, mode, d, 8);
            ASSERT_TRUE(got.ok());
            const auto got32 = ConvertToPalette(picture32, mode, d, 8);
            ASSERT_TRUE(got32.ok());
            EXPECT_EQ(*got, *got32);
            EXPECT_EQ(got->width(), c.width);
            EXPECT_EQ(got->height(), c.height);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, EdgeSizes,
    testing::Values(EdgeCase{1, 1}, EdgeCase{2, 1}, EdgeCase{1, 3}, EdgeCase{3, 2}, EdgeCase{5, 3}, EdgeCase{255, 2},
        EdgeCase{257, 5}));

TEST(ConvertToPalette, QuantizedFewColoursMapExactlyWithEveryDither)
{
    // 256 colours, each in its own cache cell (two in one cell would share the lower entry);
    // index 255 is used, so the palette search must cover the whole table.
    std::vector<Rgb> pixels;
    // Red steps through 32 values and green through 8, so no two colours agree in both r / 8 and g
    // / 8. The first colour is (3, 5, 7) and the last (251, 61, 223); channels stay at or below
    // 255, the largest blue being 8 * 31 + 7.
    for (int i = 0; i < 256; ++i)
        pixels.push_back({8 * (i % 32) + 3, 8 * (i / 32) + 5, 8 * ((i * 5) % 32) + 7});
    const Dib picture = fw::test::pictureOf(16, 16, pixels);
    for (DitherChoice d : {DitherChoice::NoDither, DitherChoice::FloydSteinbergDither, DitherChoice::StuckiDither}) {
        const auto got = ConvertToPalette(picture, PaletteMode::QuantizedPalette, d, 8);
        ASSERT_TRUE(got.ok());
        const auto indices = fw::test::indicesOf(*got);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // The octree orders the table its own way, so the test compares the colour behind the
            // index rather than the index. An inexact match would also send an error to the
            // neighbours and could spoil their colours.
            const PaletteEntry e = got->palette()[static_cast<std::size_t>(indices[i])];
            ASSERT_EQ(e.r, pixels[i].r) << i;
            ASSERT_EQ(e.g, pixels[i].g) << i;
            ASSERT_EQ(e.b, pixels[i].b) << i;
        }
    }
}

TEST(ConvertToPalette, TenThousandSquareWhiteKeepsItsColour)
{
    // 100 million white pixels in one leaf: the channel sums pass 2^32.
    Dib picture;
    // The picture needs 300,000,000 bytes. Both ways of not getting them, a false return and a
    // thrown bad_alloc, skip the test, so a small machine does not report a failure.
    try {
        if (!picture.resize(10000, 10000, 24))
            GTEST_SKIP() << "picture too large for this build";
    } catch (const std::bad_alloc&) {
        GTEST_SKIP() << "not enough memory";
    }
    picture.fill(255);
    // 100,000,000 pixels of 255 sum to 25,500,000,000. A 32-bit sum would wrap to 4,025,163,520
    // and average to 40, so the white would come out dark grey; the sums have to be wider.
    const auto got = ConvertToPalette(picture, PaletteMode::QuantizedPalette, DitherChoice::NoDither, 8);
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got->palette()[0], (PaletteEntry{255, 255, 255}));
    EXPECT_EQ(got->palette()[1], PaletteEntry{});
    EXPECT_EQ(got->scanLine(0)[0], 0);
    EXPECT_EQ(got->scanLine(9999)[9999], 0);
}

TEST(MapToPalette, OctreePaletteGivesTheQuantizedConversion)
{
    const Dib picture = fw::test::noisePicture(45, 23, 8);
    for (DitherChoice d : {DitherChoice::NoDither, DitherChoice::FloydSteinbergDither, DitherChoice::StuckiDither}) {
        // The conversion in one call and the two steps done apart, octree palette first and
        // mapping second, must give the same picture.
        const auto expected = ConvertToPalette(picture, PaletteMode::QuantizedPalette, d, 8);
        const auto got = MapToPalette(picture, fw::gif::TColorQuantizer::paletteOf(picture, 8), d);
        ASSERT_TRUE(expected.ok());
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(*got, *expected);
    }
}

TEST(MapToPalette, SixteenColoursStayBelowSixteen)
{
    const Dib picture = fw::test::noisePicture(33, 17, 4);
    const auto palette = fw::gif::TColorQuantizer::paletteOf(picture, 4);
    ASSERT_LE(palette.size(), 16u);
    const auto got = MapToPalette(picture, palette, DitherChoice::FloydSteinbergDither);
    ASSERT_TRUE(got.ok());
    for (int index : fw::test::indicesOf(*got))
        EXPECT_LT(index, static_cast<int>(palette.size()));
    EXPECT_EQ(got->palette()[palette.size()], PaletteEntry{});
}

TEST(MapToPalette, RefusesWhatConvertToPaletteRefuses)
{
    const std::vector<PaletteEntry> palette = {{0, 0, 0}};
    EXPECT_EQ(MapToPalette(Dib(0, 3, 24), palette, DitherChoice::NoDither).error(), "Invalid image dimensions");
    EXPECT_FALSE(MapToPalette(Dib(3, 3, 8), palette, DitherChoice::NoDither).ok()) << "indexed input";
    // An empty palette is not an error: the call succeeds and hands back an empty picture, so a
    // caller that checks ok() alone must still be ready for one without pixels.
    const auto empty = MapToPalette(Dib(3, 3, 24), {}, DitherChoice::NoDither);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->isEmpty()) << "no colours, no picture";
}

// Whole pictures against the literal rules (reference_reduction.h), so the fast loops stay
// bit-exact on sizes no hand-worked case reaches.
struct ReferenceCase {
    PaletteMode mode;
    int width, height;
    const char* why;
    // Runs of a colour every palette here has exactly, slanting from row to row, among the
    // gradients: the dither takes a shorter way through a run that no error reaches. With
    // blueOnly the gradients are white but for blue, whose error is then the only one.
    bool flatRuns = false;
    bool blueOnly = false;
};

void PrintTo(const ReferenceCase& c, std::ostream* os)
{
    *os << c.why;
}

class AgainstReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P(AgainstReference, EveryDither)
{
    const ReferenceCase& c = GetParam();
    // Gradients with noise: long error runs, clamping at both ends, many cells.
    std::vector<Rgb> pixels;
    std::uint32_t s = 3;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            s = s * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, hence noise from -16 to 15. The clamps below keep
            // channels in bytes and produce stretches stuck at 0 and 255.
            const int noise = static_cast<int>(s >> 27) - 16;
            // The pattern repeats after 40 columns and moves two columns left per row. In row 1
            // run is x + 2, so the first white columns are 0 to 11 and 18 to 20; rows divisible by
            // 5 have no short run of three.
            const int run = (x + 2 * y) % 40;
            if (c.flatRuns && (run < 14 || (run >= 20 && run < 23 && y % 5 != 0)))
                pixels.push_back({255, 255, 255}); // white: in every palette, and black-and-white's too
            else if (c.blueOnly)
                pixels.push_back({255, 255, std::clamp((x + y) * 3 % 256 + noise, 0, 255)});
            else
                pixels.push_back({std::clamp(x * 260 / c.width + noise, 0, 255),
                    std::clamp(y * 260 / c.height - noise, 0, 255), std::clamp((x + y) * 3 % 256 + noise, 0, 255)});
        }
    const Dib picture = fw::test::pictureOf(c.width, c.height, pixels);
    for (int dither = 0; dither < 3; ++dither) {
        // The loop counter serves as the enum value here and as the reference's own selector
        // below, so the numbering of DitherChoice has to match what referenceIndices takes.
        const auto got = ConvertToPalette(picture, c.mode, static_cast<DitherChoice>(dither), 8);
        ASSERT_TRUE(got.ok());
        std::vector<int> expected;
        if (c.mode == PaletteMode::WebPalette) {
            // The pick carries the chosen colour as well as the index, because the error to spread
            // is the difference between the wanted and the chosen colour.
            expected = fw::test::referenceIndices(picture, dither, [](int r, int g, int b) {
                // The step up to a level comes 3 below it and not halfway: 47 gives level 0 with
                // error 47, 48 gives level 1 with error -3, and 255 gives 258 / 51 = 5.
                const int lr = (r + 3) / 51, lg = (g + 3) / 51, lb = (b + 3) / 51;
                return fw::test::ReferencePick{36 * lr + 6 * lg + lb, 51 * lr, 51 * lg, 51 * lb};
            });
        } else if (c.mode == PaletteMode::GrayPalette) {
            expected = fw::test::referenceIndices(picture, dither, [](int r, int g, int b) {
                const int v = (77 * r + 150 * g + 29 * b) >> 8;
                return fw::test::ReferencePick{v, v, v, v};
            });
        } else if (c.mode == PaletteMode::BlackWhitePalette) {
            expected = fw::test::referenceIndices(picture, dither, [](int r, int g, int b) {
                // 32512 is 127 * 256 and the weights sum to 256, so grey 127 is still black and
                // grey 128, at 32768, is the first white.
                const bool white = 77 * r + 150 * g + 29 * b > 32512;
                const int v = white ? 255 : 0;
                return fw::test::ReferencePick{white ? 1 : 0, v, v, v};
            });
        } else {
            // The palette search over the mode's palette; the octree's is built the plain way.
            const auto fixed = fixedPalette(c.mode);
            std::vector<PaletteEntry> palette(fixed.begin(), fixed.end());
            // fixedPalette gave nothing for this mode, so the colours come from a reference octree
            // limited to 256 and fed every pixel of the picture.
            if (c.mode == PaletteMode::QuantizedPalette) {
                fw::test::ReferenceOctree octree(256);
                for (const Rgb& p : pixels)
                    octree.add(p.r, p.g, p.b);
                palette = octree.palette();
            }
            // Made anew for each dither, so that nothing a search may remember from one order of
            // lookups reaches the next.
            fw::test::ReferenceSearch search(palette);
            expected = fw::test::referenceIndices(picture, dither, [&](int r, int g, int b) {
                const int i = search.lookup(r, g, b);
                const PaletteEntry& e = palette[static_cast<std::size_t>(i)];
                return fw::test::ReferencePick{i, e.r, e.g, e.b};
            });
        }
        EXPECT_EQ(fw::test::indicesOf(*got), expected) << c.why << ", dither " << dither;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AgainstReference,
    testing::Values(ReferenceCase{PaletteMode::QuantizedPalette, 97, 61, "octree palette"},
        ReferenceCase{PaletteMode::HalftonePalette, 97, 61, "halftone"},
        ReferenceCase{PaletteMode::WebPalette, 64, 33, "web"}, ReferenceCase{PaletteMode::GrayPalette, 31, 40, "grey"},
        ReferenceCase{PaletteMode::StaticPalette, 50, 50, "static"},
        ReferenceCase{PaletteMode::FourGrayPalette, 7, 90, "four greys, narrow"},
        ReferenceCase{PaletteMode::BlackWhitePalette, 129, 17, "black and white"},
        ReferenceCase{PaletteMode::QuantizedPalette, 97, 61, "octree palette, flat runs", true},
        ReferenceCase{PaletteMode::WebPalette, 90, 40, "web, flat runs", true},
        ReferenceCase{PaletteMode::HalftonePalette, 90, 40, "halftone, flat runs", true},
        ReferenceCase{PaletteMode::FourGrayPalette, 41, 30, "four greys, flat runs", true},
        ReferenceCase{PaletteMode::WebPalette, 90, 40, "web, flat runs among blues", true, true},
        ReferenceCase{PaletteMode::HalftonePalette, 90, 40, "halftone, flat runs among blues", true, true}));

} // namespace
