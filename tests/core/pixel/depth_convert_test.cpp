// 32 to 24 bits: every width, so that the pixels packed four at a time and the ones left over
// both land where they belong, and the fourth byte never leaks into a colour.
#include "core/pixel/depth_convert.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace fw::pixel {
namespace {

TEST(To24Bits, KeepsBlueGreenRedOfEveryPixelAtEveryWidth)
{
    for (int width = 1; width <= 13; ++width)
        for (int height : {1, 3}) {
            Dib source(width, height, 32);
            for (int y = 0; y < height; ++y) {
                std::uint8_t* p = source.scanLine(y);
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 4; ++c)
                        p[x * 4 + c] = static_cast<std::uint8_t>(c == 3 ? 0xEE : 17 * x + 5 * y + 60 * c + 1);
            }
            Dib target;
            ASSERT_TRUE(To24Bits(source, target).ok());
            ASSERT_EQ(target.bitsPerPixel(), 24);
            ASSERT_EQ(target.width(), width);
            ASSERT_EQ(target.height(), height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(target.scanLine(y)[x * 3 + c], source.scanLine(y)[x * 4 + c])
                            << width << " x " << height << " at " << x << "," << y << " channel " << c;
        }
}

TEST(To24Bits, CopiesA24BitPictureAndRefusesOtherDepths)
{
    Dib rgb(5, 2, 24);
    rgb.scanLine(1)[14] = 200;
    Dib copy;
    ASSERT_TRUE(To24Bits(rgb, copy).ok());
    EXPECT_TRUE(copy == rgb);
    Dib indexed(4, 4, 8);
    EXPECT_FALSE(To24Bits(indexed, copy).ok());
}

} // namespace
} // namespace fw::pixel
