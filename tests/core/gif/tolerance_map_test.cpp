#include "core/gif/tolerance_map.h"

#include "gif_test_util.h"
#include "support/ffmpeg_gif_reader.h"

#include <gtest/gtest.h>

namespace fw::gif {
namespace {

using testing::IndexedDib;

PaletteEntry grey(int level)
{
    const auto v = static_cast<std::uint8_t>(level);
    return {v, v, v};
}

// Four bands of 4 columns: flat; a checker 8 levels deep; a checker 40 levels deep; flat
// again, one pixel of it an index past the table.
TEST(PictureTolerance, FlatStaysAtTheBaseAndBusyGrowsUpToTheCap)
{
    const std::vector<PaletteEntry> palette{grey(100), grey(108), grey(140)};
    TGIFImage image;
    ASSERT_TRUE(image.AppendFrame(IndexedDib(16, 4, palette, [](int x, int y) {
        const bool odd = (x + y) % 2 != 0;
        if (x >= 4 && x < 8)
            return odd ? 1 : 0;
        if (x >= 8 && x < 12)
            return odd ? 2 : 0;
        return 0;
    })).ok());
    TGIFSubImage& frame = image.Frame(0);
    frame.Row(2)[14] = 200; // no colour: takes no part
    std::vector<std::uint8_t> allowed;
    PictureTolerance(frame, frame.ColorMap(), 3, allowed);
    ASSERT_EQ(allowed.size(), 16u * 4u);
    auto at = [&](int x, int y) { return static_cast<int>(allowed[static_cast<std::size_t>(y * 16 + x)]); };
    struct Case {
        int x, y, want;
        const char* what;
    };
    const Case cases[] = {
        {1, 1, 3, "flat"},
        {2, 3, 3, "flat, bottom row"},
        {3, 1, 3 + 8 / kSpreadPerLevel, "flat beside the shallow checker sees it"},
        {5, 2, 3 + 8 / kSpreadPerLevel, "shallow checker"},
        {9, 1, 3 * kBusyToleranceFactor, "deep checker: capped"},
        {12, 0, 3 * kBusyToleranceFactor, "flat beside the deep checker"},
        {14, 2, 3, "the index past the table"},
        {15, 3, 3, "flat around it"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(at(c.x, c.y), c.want) << c.what;

    PictureTolerance(frame, frame.ColorMap(), 0, allowed);
    EXPECT_TRUE(std::all_of(allowed.begin(), allowed.end(), [](std::uint8_t v) { return v == 0; })) << "no tolerance";
}

// Two frames of 16 × 8: a flat left half and a checker 40 levels deep on the right; the second
// frame is 6 levels brighter everywhere. 6 is past the base of 3 but within the busy cap of 9.
TGIFImage brighterTwice()
{
    const std::vector<PaletteEntry> palette{grey(100), grey(140), grey(106), grey(146)};
    TGIFImage image;
    for (int frame = 0; frame < 2; ++frame) {
        const int at = *image.AppendFrame(IndexedDib(16, 8, palette, [frame](int x, int y) {
            const int shift = 2 * frame;
            return x < 8 || (x + y) % 2 == 0 ? shift : 1 + shift;
        }));
        testing::AddTiming(image.Frame(at), at == 0 ? 0 : -1, 10);
    }
    return image;
}

TEST(PictureTolerance, MergeLeavesTheBusyHalfToTheScreen)
{
    TGIFImage image = brighterTwice();
    CompactOptions following = CompactOptions::SmallerFile();
    following.followPicture = true;
    image.CompactFrames(following);
    ASSERT_TRUE(image.BuildSharedColorTable().ok());
    ASSERT_EQ(image.FrameCount(), 2);
    const TGIFSubImage& second = image.Frame(1);
    // The flat half is redrawn; the checker, and the flat column that sees it, stay on screen.
    EXPECT_EQ(second.Left, 0);
    EXPECT_EQ(second.Top, 0);
    EXPECT_EQ(second.Width(), 7);
    EXPECT_EQ(second.Height(), 8);

    const auto decoded = testsupport::DecodeGifWithFfmpeg(testing::SaveToMemory(image));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.frames.size(), 2u);
    EXPECT_EQ(decoded.frames[0].duration, 10);
    EXPECT_EQ(decoded.frames[1].duration, 10);
    const auto& rgb = decoded.frames[1].rgb;
    auto level = [&](int x, int y) { return static_cast<int>(rgb[static_cast<std::size_t>((y * 16 + x) * 3)]); };
    EXPECT_EQ(level(3, 4), 106) << "flat: strict";
    EXPECT_EQ(level(7, 4), 100) << "the flat column beside the checker: within its looser tolerance";
    EXPECT_EQ(level(10, 4), 100) << "checker: loose, the first frame's kept";
    EXPECT_EQ(level(11, 4), 140);

    // With one tolerance for every pixel, the whole second frame is redrawn.
    TGIFImage even = brighterTwice();
    even.CompactFrames(CompactOptions::SmallerFile());
    ASSERT_EQ(even.FrameCount(), 2);
    EXPECT_EQ(even.Frame(1).Width(), 16);
}

} // namespace
} // namespace fw::gif
