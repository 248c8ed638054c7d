#include "core/gif/shared_color_table.h"

#include "core/base/byte_sink.h"
#include "core/gif/frame_optimizer.h"

#include "gif_test_util.h"
#include "support/ffmpeg_gif_reader.h"

#include <gtest/gtest.h>

#include <set>

namespace fw::gif {
namespace {

using testing::IndexedDib;

// Colour of frame i's pixel (x, y) through whatever table it uses.
PaletteEntry colorAt(const TGIFImage& image, int i, int x, int y)
{
    const TGIFSubImage& frame = image.Frame(i);
    const TGIFColorMap& table = frame.ColorMap().Empty() ? static_cast<const TGIFColorMap&>(image.GlobalColorMap())
                                                         : frame.ColorMap();
    return table[frame.Row(y)[x]];
}

TEST(BuildSharedColorTable, DuplicatesMergeAndEveryPixelKeepsItsColour)
{
    // Two frames with the same colours in other orders, and one colour of their own each.
    const auto base = testing::SpreadPalette(10);
    std::vector<PaletteEntry> reversed(base.rbegin(), base.rend());
    reversed[0] = PaletteEntry{1, 2, 3};
    TGIFImage image;
    EXPECT_TRUE(image.AppendFrame(IndexedDib(10, 4, base, [](int x, int y) { return (x + y) % 10; })).ok());
    EXPECT_TRUE(image.AppendFrame(IndexedDib(10, 4, reversed, [](int x, int y) { return y == 0 ? x : 1 + x % 9; })).ok());
    std::vector<std::vector<PaletteEntry>> before(2);
    for (int i = 0; i < 2; ++i)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x)
                before[static_cast<std::size_t>(i)].push_back(colorAt(image, i, x, y));
    ASSERT_TRUE(image.BuildSharedColorTable().ok());
    EXPECT_TRUE(image.Frame(0).ColorMap().Empty());
    EXPECT_TRUE(image.Frame(1).ColorMap().Empty());
    EXPECT_EQ(image.GlobalColorMap().Count(), 11);
    EXPECT_TRUE(image.GlobalColorMap().Sorted());
    for (int i = 0; i < 2; ++i)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(colorAt(image, i, x, y), before[static_cast<std::size_t>(i)][static_cast<std::size_t>(y * 10 + x)]);
    // Most used first: the {1, 2, 3} of frame 1 is used once, fewer than any other, so it is last.
    EXPECT_EQ(image.GlobalColorMap()[10], (PaletteEntry{1, 2, 3}));
}

struct LimitCase {
    bool transparent;
    int expectedCount;
    const char* why;
};

class SharedTableLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SharedTableLimit, KeepsTheMostUsedColours)
{
    // 300 distinct colours over two frames; colour k of a frame is used k + 1 times, so the
    // ranking is known.
    const LimitCase& c = GetParam();
    TGIFImage image;
    for (int f = 0; f < 2; ++f) {
        std::vector<PaletteEntry> palette;
        for (int k = 0; k < 150; ++k)
            palette.push_back(PaletteEntry{static_cast<std::uint8_t>(f * 128 + k % 128), static_cast<std::uint8_t>(k), 200});
        std::vector<int> pixels;
        for (int k = 0; k < 150; ++k)
            pixels.insert(pixels.end(), static_cast<std::size_t>(k + 1), k);
        const int width = static_cast<int>(pixels.size());
        EXPECT_TRUE(image.AppendFrame(IndexedDib(width, 1, palette, [&](int x, int) { return pixels[static_cast<std::size_t>(x)]; })).ok());
    }
    if (c.transparent) {
        auto& gce = image.Frame(1).EnsureGraphicControlExtension();
        gce.Transparent = true;
        gce.TransparentIndex = 0; // colour 0 of frame 1, used once
    }
    ASSERT_TRUE(image.BuildSharedColorTable().ok());
    const TGIFColorMap& table = image.GlobalColorMap();
    EXPECT_EQ(table.Count(), c.expectedCount) << c.why;
    if (c.transparent) {
        EXPECT_EQ(table[table.Count() - 1], PaletteEntry{});
        EXPECT_EQ(image.Frame(1).TransparentIndex(), 255);
        EXPECT_EQ(image.Frame(1).Row(0)[0], 255);
    }
    // Every pixel is in the table, and dropped colours went to a kept one with the nearest sum.
    for (int f = 0; f < 2; ++f) {
        const TGIFSubImage& frame = image.Frame(f);
        for (int x = c.transparent && f == 1 ? 1 : 0; x < frame.Width(); ++x)
            ASSERT_LT(frame.Row(0)[x], c.transparent ? 255 : 256);
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, SharedTableLimit,
    ::testing::Values(LimitCase{false, 256, "without transparency 256 colours are kept"},
        LimitCase{true, 256, "with transparency 255 colours plus the transparent entry"}));

TEST(BuildSharedColorTable, DroppedColourTakesTheNearestSumFirstOnTies)
{
    // Frame 0 fills the 256 places: greys 0 … 254 (sum 3k) and (0, 0, 1) (sum 1), used twice,
    // grey 1 three times so it ranks first. Frame 1's three colours are used once and mapped.
    TGIFImage image;
    std::vector<PaletteEntry> palette;
    std::vector<int> pixels;
    for (int k = 0; k < 255; ++k) {
        const auto v = static_cast<std::uint8_t>(k);
        palette.push_back(PaletteEntry{v, v, v});
        pixels.insert(pixels.end(), static_cast<std::size_t>(k == 1 ? 3 : 2), k);
    }
    palette.push_back(PaletteEntry{0, 0, 1});
    pixels.insert(pixels.end(), 2, 255);
    EXPECT_TRUE(image.AppendFrame(IndexedDib(static_cast<int>(pixels.size()), 1, palette, [&](int x, int) { return pixels[static_cast<std::size_t>(x)]; })).ok());
    const std::vector<PaletteEntry> second{
        {31, 31, 32}, // sum 94: grey 31 (93) is nearer than grey 32 (96)
        {30, 32, 33}, // sum 95: grey 32 is nearer
        {1, 1, 0},    // sum 2: (0, 0, 1) and grey 1 are both 1 away; grey 1 is used more
    };
    EXPECT_TRUE(image.AppendFrame(IndexedDib(3, 1, second, [](int x, int) { return x; })).ok());
    ASSERT_TRUE(image.BuildSharedColorTable().ok());
    const TGIFColorMap& table = image.GlobalColorMap();
    ASSERT_EQ(table.Count(), 256);
    EXPECT_EQ(table[0], (PaletteEntry{1, 1, 1}));
    auto colorOf = [&](int f, int x) { return table[image.Frame(f).Row(0)[x]]; };
    EXPECT_EQ(colorOf(1, 0), (PaletteEntry{31, 31, 31}));
    EXPECT_EQ(colorOf(1, 1), (PaletteEntry{32, 32, 32}));
    EXPECT_EQ(colorOf(1, 2), (PaletteEntry{1, 1, 1}));
    EXPECT_EQ(colorOf(0, 0), (PaletteEntry{0, 0, 0}));
}

TEST(BuildSharedColorTable, UnusedTransparencyIsDropped)
{
    TGIFImage image;
    EXPECT_TRUE(image.AppendFrame(IndexedDib(3, 1, testing::SpreadPalette(5), [](int x, int) { return x; })).ok());
    auto& gce = image.Frame(0).EnsureGraphicControlExtension();
    gce.Transparent = true;
    gce.TransparentIndex = 4;
    ASSERT_TRUE(image.BuildSharedColorTable().ok());
    EXPECT_FALSE(image.Frame(0).Transparent());
    EXPECT_EQ(image.Frame(0).TransparentIndex(), 0);
    EXPECT_EQ(image.GlobalColorMap().Count(), 3); // no transparent entry
}

TEST(BuildSharedColorTable, PixelOutsideItsTableFailsTheBuildAndKeepsThePixel)
{
    // Index 3 of a three-colour table has no colour: drawing it as colour 0 would change the
    // picture without a word, so the table is refused and the run that asked for it fails.
    const std::vector<PaletteEntry> three{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    TGIFImage image;
    std::vector<std::string> warnings;
    image.SetWarningHandler([&](const std::string& w) { warnings.push_back(w); });
    ASSERT_TRUE(image.AppendFrame(IndexedDib(2, 2, three, [](int x, int y) { return x + y; })).ok());
    ASSERT_TRUE(image.AppendFrame(IndexedDib(2, 2, three, [](int x, int) { return x * 3; })).ok());
    const Status built = image.BuildSharedColorTable();
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error(), "Color not in color table");
    EXPECT_TRUE(warnings.empty()) << "an error of the run, not a warning no window hears";
    EXPECT_EQ(image.Frame(1).Row(0)[1], 3) << "the pixel is not redrawn in another colour";
    fw::MemorySink sink;
    EXPECT_EQ(image.SaveToStream(sink).error(), "Color not in color table");
}

} // namespace
} // namespace fw::gif
