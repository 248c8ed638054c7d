#include "core/gif/color_reduction.h"
#include "core/gif/gif_image.h"

#include "gif_test_util.h"
#include "support/ffmpeg_gif_reader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fw::gif {
namespace {

using testing::AddTiming;
using testing::SaveToMemory;

// A 24-bit scene of a few dozen colours with a block moving by two pixels per frame, so the
// shared table holds every colour of every frame and nothing is mapped to a neighbour.
Dib trueColorFrame(int width, int height, int i)
{
    Dib dib(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = dib.scanLine(y) + 3 * x;
            const bool block = x >= 2 * i && x < 2 * i + 6 && y >= 3 && y < 9;
            p[0] = block ? 20 : static_cast<std::uint8_t>((x / 3) * 20);
            p[1] = block ? 220 : static_cast<std::uint8_t>((y / 3) * 40);
            p[2] = block ? 250 : 100;
        }
    return dib;
}

TEST(GifTrueColor, AppendFrameReducesWithTheImageSettings)
{
    // The frame must carry exactly what ConvertToPalette gives: its 256-entry table and indexes.
    const Dib picture = trueColorFrame(23, 14, 1);
    for (const auto& [mode, dither] : {std::pair{PaletteMode::QuantizedPalette, DitherChoice::NoDither},
             std::pair{PaletteMode::WebPalette, DitherChoice::FloydSteinbergDither}}) {
        TGIFImage image(mode, dither);
        ASSERT_TRUE(image.AppendFrame(picture).ok());
        const Result<Dib> expected = ConvertToPalette(picture, mode, dither, 8);
        ASSERT_TRUE(expected.ok());
        const TGIFSubImage& frame = image.Frame(0);
        EXPECT_EQ(frame.ColorMap().Count(), 256);
        EXPECT_EQ(frame.ColorMap().Colors(), expected->palette());
        for (int y = 0; y < 14; ++y)
            EXPECT_EQ(std::memcmp(frame.Row(y), expected->scanLine(y), 23), 0) << "row " << y;
    }
}

TEST(GifTrueColor, ThirtyTwoBitFramesMatchTwentyFour)
{
    const Dib picture = trueColorFrame(9, 5, 0);
    Dib wide(9, 5, 32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x) {
            std::memcpy(wide.scanLine(y) + 4 * x, picture.scanLine(y) + 3 * x, 3);
            wide.scanLine(y)[4 * x + 3] = 0x5A;
        }
    TGIFImage a;
    TGIFImage b;
    EXPECT_TRUE(a.AppendFrame(picture).ok());
    EXPECT_TRUE(b.AppendFrame(wide).ok());
    EXPECT_EQ(SaveToMemory(a), SaveToMemory(b));
}

TEST(GifTrueColor, StandardFinishingShowsTheReducedFrames)
{
    // The whole road of the generation run: 24-bit frames, looping and delays, compaction and
    // shared table; FFmpeg must show the same pictures as the reduced frames written plainly.
    constexpr int kFrames = 6;
    TGIFImage plain;
    TGIFImage finished;
    for (int i = 0; i < kFrames; ++i) {
        const Dib picture = trueColorFrame(30, 12, i % 4 == 3 ? i - 1 : i); // one repeat
        for (TGIFImage* image : {&plain, &finished}) {
            const int index = *image->AppendFrame(picture);
            AddTiming(image->Frame(index), index == 0 ? 0 : -1, 10);
        }
    }
    finished.CompactFrames(CompactOptions::Standard());
    ASSERT_TRUE(finished.BuildSharedColorTable().ok());
    EXPECT_LT(finished.FrameCount(), kFrames); // the repeat is gone
    const auto want = testsupport::DecodeGifWithFfmpeg(SaveToMemory(plain));
    const auto got = testsupport::DecodeGifWithFfmpeg(SaveToMemory(finished));
    ASSERT_TRUE(want.ok && got.ok) << want.error << got.error;
    ASSERT_EQ(want.frames.size(), static_cast<std::size_t>(kFrames));
    const auto wantShown = testing::FoldRepeats(want.frames);
    const auto gotShown = testing::FoldRepeats(got.frames);
    ASSERT_EQ(gotShown.size(), wantShown.size());
    for (std::size_t i = 0; i < wantShown.size(); ++i)
        EXPECT_TRUE(gotShown[i].rgb == wantShown[i].rgb) << "picture " << i;
}

} // namespace
} // namespace fw::gif
