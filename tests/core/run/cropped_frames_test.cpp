// The crop reaches every picture the runs make: the output pictures before they are scaled, and
// the strip's thumbnails.
#include "core/run/frame_store.h"
#include "core/run/generation_run.h"
#include "core/run/prepared_pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using fw::Dib;
using fw::pixel::CropRect;

// A 32-bit picture in four quadrants: red top left, green top right, blue bottom left, white
// bottom right.
Dib quadrants(int width, int height)
{
    Dib d(width, height, 32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bytes in a pixel run blue, green, red. The loop sets only these three and leaves the
            // fourth byte of the 32-bit pixel alone.
            std::uint8_t* p = d.scanLine(y) + 4 * x;
            // With an odd size the middle column or row falls to the right or bottom half: a width
            // of 5 splits at x = 2.
            const bool right = x >= width / 2, bottom = y >= height / 2;
            const std::uint32_t rgb = bottom ? (right ? 0xFFFFFFu : 0x0000FFu) : (right ? 0x00FF00u : 0xFF0000u);
            p[0] = static_cast<std::uint8_t>(rgb);
            p[1] = static_cast<std::uint8_t>(rgb >> 8);
            p[2] = static_cast<std::uint8_t>(rgb >> 16);
        }
    return d;
}

// Packs the pixel as 0xRRGGBB, so it compares directly with the constants below. The step comes
// from the picture's own depth, so the 32-bit source and the 24-bit output are both read
// correctly. x and y must lie inside the picture; nothing here checks them.
std::uint32_t colourAt(const Dib& d, int x, int y)
{
    const std::uint8_t* p = d.scanLine(y) + d.bitsPerPixel() / 8 * x;
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

// Within a filter's rounding of the colour, channel by channel.
bool near(std::uint32_t a, std::uint32_t b)
{
    // Each channel is made signed before subtracting, or a small negative difference would wrap to
    // a huge one. 0xFF and 0xFD pass, 0xFF and 0xFC do not.
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u)) > 2)
            return false;
    return true;
}

constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

TEST(CroppedOutput, TheCropIsTakenBeforeScaling)
{
    const Dib decoded = quadrants(64, 48);
    // The resampler and the picture serve every case in turn, so a size or setting kept from the
    // case before would show up here.
    fw::pixel::OutputResampler resampler;
    Dib picture;
    struct Case {
        CropRect crop;
        int picWidth, picHeight;
        std::uint32_t colour;
    };
    // Each crop lies within one quadrant, as the source splits at x = 32 and y = 24: the last
    // covers x 40 to 47 and y 30 to 35, all white. One flat colour is therefore right at any
    // output size.
    for (const Case& c : {Case{{0, 0, 32, 24}, 32, 24, kRed}, Case{{32, 0, 32, 24}, 32, 24, kGreen},
                          Case{{0, 24, 32, 24}, 100, 75, kBlue}, Case{{40, 30, 8, 6}, 80, 60, kWhite}}) {
        const fw::run::OutputShape shape{c.picWidth, c.picHeight, 64, 48, fw::pixel::ResizeFilter::Sharpen, c.crop};
        ASSERT_TRUE(fw::run::PrepareOutputPicture(decoded, picture, resampler, shape));
        ASSERT_EQ(picture.width(), c.picWidth);
        ASSERT_EQ(picture.height(), c.picHeight);
        ASSERT_EQ(picture.bitsPerPixel(), 24);
        // The corners matter most: scaling before cutting would blend in the neighbouring quadrant
        // there.
        for (const auto& [x, y] : {std::pair{0, 0},
                                   {c.picWidth - 1, 0},
                                   {0, c.picHeight - 1},
                                   {c.picWidth - 1, c.picHeight - 1},
                                   {c.picWidth / 2, c.picHeight / 2}})
            EXPECT_TRUE(near(colourAt(picture, x, y), c.colour))
                << std::hex << colourAt(picture, x, y) << std::dec << " for " << fw::pixel::CropText(c.crop) << " to "
                << c.picWidth << "x" << c.picHeight << " at " << x << "," << y;
    }

    // Unscaled exactly when the crop has the output size: the cut pixels as they are.
    const fw::run::OutputShape across{16, 8, 64, 48, fw::pixel::ResizeFilter::Smooth, CropRect{24, 20, 16, 8}};
    // The crop starts at (24, 20), so the quadrants meet at 32 - 24 = 8 across and 24 - 20 = 4
    // down. The four pixels read below touch that crossing.
    ASSERT_TRUE(fw::run::PrepareOutputPicture(decoded, picture, resampler, across));
    EXPECT_EQ(colourAt(picture, 7, 3), kRed);
    EXPECT_EQ(colourAt(picture, 8, 3), kGreen) << "a sharp edge: no filter ran";
    EXPECT_EQ(colourAt(picture, 7, 4), kBlue);
    EXPECT_EQ(colourAt(picture, 8, 4), kWhite);
}

TEST(CroppedOutput, TheRunsAreHandedTheCrop)
{
    fw::run::GenerationSettings settings;
    settings.picWidth = 10;
    settings.picHeight = 20;
    settings.VideoWidth = 64;
    settings.VideoHeight = 48;
    // Four different numbers, so that two swapped fields would fail the comparison.
    settings.crop = CropRect{1, 2, 3, 4};
    EXPECT_EQ(fw::run::OutputShapeOf(settings).crop, settings.crop);
}

TEST(CroppedThumbnail, ShowsOnlyTheKeptPart)
{
    fw::run::FrameStore store;
    const Dib decoded = quadrants(64, 48);
    for (const auto& [crop, colour] : {std::pair{CropRect{32, 24, 32, 24}, kWhite}, {CropRect{0, 24, 32, 24}, kBlue}}) {
        fw::run::FrameRecord record = store.NewFrameRecord();
        fw::run::ThumbnailLook look;
        look.crop = crop;
        ASSERT_TRUE(store.DrawThumbnail(record.Bitmap, decoded, look, nullptr));
        // Compared exactly, without the tolerance used above: scaling a flat colour has to give
        // that same colour.
        EXPECT_EQ(colourAt(record.Bitmap, 1, 1), colour);
        EXPECT_EQ(colourAt(record.Bitmap, 95, 73), colour);
        EXPECT_EQ(colourAt(record.Bitmap, 48, 37), colour);
        EXPECT_EQ(colourAt(record.Bitmap, 0, 0), 0u) << "the border stays black";
    }
}

} // namespace
