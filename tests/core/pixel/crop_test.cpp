/*
 * Checks the crop rectangle from text to pixels: parsing and printing the WxH+X+Y form, testing it
 * against a picture size, clamping it, and cutting pictures with it. For the cuts, placed() writes
 * each pixel's own coordinates into its colour and origin() reads them back, so an expected result
 * is a position rather than a colour. Both go through scanLine, which counts rows from the top as
 * shown.
 */
#include "core/pixel/crop.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using fw::Dib;
using fw::pixel::CropRect;

// Each pixel names its place as the top-down viewer sees it: blue = x, green = y, red = 200.
Dib placed(int width, int height, int bpp)
{
    Dib d(width, height, bpp);
    d.fill(0x5A);
    const int bytes = bpp / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = d.scanLine(y) + bytes * x;
            // Coordinates are cut to a byte, so positions stay distinct only up to 256 columns or
            // rows; the 9 × 7 pictures used here are well within that.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 200;
        }
    return d;
}

// The place a pixel of a picture made by placed() came from.
std::pair<int, int> origin(const Dib& d, int x, int y)
{
    const std::uint8_t* p = d.scanLine(y) + d.bitsPerPixel() / 8 * x;
    return {p[0], p[1]};
}

TEST(CropText, ReadsTheFormAndTellsWhatIsWrong)
{
    struct Good {
        const char* text;
        CropRect crop;
    };
    // The text has the size first, the rectangle the position first. A capital X is accepted, and
    // leading zeros are plain decimal: 010 is ten, not eight.
    for (const Good& c : {Good{"320x240+16+8", {16, 8, 320, 240}}, Good{"1x1+0+0", {0, 0, 1, 1}},
                          Good{"64X48+0+100", {0, 100, 64, 48}}, Good{"007x08+09+010", {9, 10, 7, 8}}}) {
        const auto parsed = fw::pixel::ParseCropText(c.text);
        ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
        EXPECT_EQ(*parsed, c.crop) << c.text;
    }
    EXPECT_EQ(fw::pixel::CropText({16, 8, 320, 240}), "320x240+16+8");

    struct Bad {
        const char* text;
        const char* says;
    };
    // Two kinds of failure: text that does not match the form, which includes signs, spaces and
    // numbers too large to hold, and well-formed text with a zero side, which gets its own
    // message.
    for (const Bad& c :
         {Bad{"", "is no crop"}, Bad{"320x240", "is no crop"}, Bad{"320x240+16", "is no crop"},
          Bad{"320*240+1+1", "is no crop"}, Bad{"-1x2+0+0", "is no crop"}, Bad{"1x-2+0+0", "is no crop"},
          Bad{"1x2+-3+0", "is no crop"}, Bad{"1x2+3-4", "is no crop"}, Bad{"+1x2+0+0", "is no crop"},
          Bad{" 1x2+0+0", "is no crop"}, Bad{"1x2+0+0 ", "is no crop"}, Bad{"1.5x2+0+0", "is no crop"},
          Bad{"1x2+0+0+0", "is no crop"}, Bad{"x2+0+0", "is no crop"}, Bad{"99999999999x1+0+0", "is no crop"},
          Bad{"0x10+0+0", "at least 1 x 1"}, Bad{"10x0+5+5", "at least 1 x 1"}}) {
        const auto parsed = fw::pixel::ParseCropText(c.text);
        ASSERT_FALSE(parsed) << '"' << c.text << '"';
        EXPECT_NE(parsed.error().find(c.says), std::string::npos) << c.text << ": " << parsed.error();
        if (std::string(c.says) == "is no crop") {
            EXPECT_NE(parsed.error().find("WxH+X+Y"), std::string::npos) << "the form is told: " << parsed.error();
        }
    }
}

TEST(CropInside, TheWholePictureFitsAndOnePixelMoreDoesNot)
{
    struct Case {
        CropRect crop;
        bool inside;
    };
    // A sum x + width in plain int would overflow for the INT_MAX cases, and a wrapped negative
    // edge would look as if it were inside; they must be refused.
    for (const Case& c :
         {Case{{0, 0, 320, 240}, true}, Case{{319, 239, 1, 1}, true}, Case{{16, 8, 304, 232}, true},
          Case{{1, 0, 320, 240}, false}, Case{{0, 1, 320, 240}, false}, Case{{0, 0, 321, 1}, false},
          Case{{320, 0, 1, 1}, false}, Case{{INT_MAX, 0, INT_MAX, 1}, false}, Case{{1, 1, INT_MAX, INT_MAX}, false}}) {
        const fw::Status inside = fw::pixel::CheckCropInside(c.crop, 320, 240);
        EXPECT_EQ(inside.ok(), c.inside) << fw::pixel::CropText(c.crop);
        if (!inside) {
            EXPECT_NE(inside.error().find("320 x 240"), std::string::npos) << inside.error();
        }
    }
    EXPECT_FALSE(fw::pixel::CheckCropInside({0, 0, 1, 1}, 0, 0)) << "no video loaded";
}

TEST(CropClamp, StaysInsideAndKeepsAtLeastOnePixel)
{
    using fw::pixel::ClampCrop;
    // Clamping cuts and does not shift: the right edge −5 + 20 = 15 stays where it is, so 5
    // columns and 5 rows are lost.
    EXPECT_EQ(ClampCrop({-5, -5, 20, 20}, 100, 50), (CropRect{0, 0, 15, 15}));
    EXPECT_EQ(ClampCrop({90, 40, 50, 50}, 100, 50), (CropRect{90, 40, 10, 10}));
    EXPECT_EQ(ClampCrop({30, 20, 0, 0}, 100, 50), (CropRect{30, 20, 1, 1}));
    // Nothing overlaps here, so the result is the picture's last pixel, at 99, 49.
    EXPECT_EQ(ClampCrop({500, 500, 10, 10}, 100, 50), (CropRect{99, 49, 1, 1}));
    EXPECT_EQ(ClampCrop({10, 10, INT_MAX, INT_MAX}, 100, 50), (CropRect{10, 10, 90, 40}));
}

// Every kept pixel is the one at its place in the picture, top-down as shown, from either depth;
// a crop reaching past a smaller picture keeps what lies inside.
TEST(CropPictures, KeepThePixelsOfTheRectangle)
{
    for (const int bpp : {24, 32}) {
        const Dib source = placed(9, 7, bpp);
        Dib cut;
        ASSERT_TRUE(fw::pixel::CropTo24Bits(source, CropRect{2, 1, 5, 4}, cut));
        ASSERT_EQ(cut.width(), 5);
        ASSERT_EQ(cut.height(), 4);
        ASSERT_EQ(cut.bitsPerPixel(), 24);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(origin(cut, x, y), std::make_pair(x + 2, y + 1)) << bpp << " bits, at " << x << "," << y;

        Dib same;
        // CropPicture keeps the source's depth, while CropTo24Bits delivers 24 bits from either.
        ASSERT_TRUE(fw::pixel::CropPicture(source, CropRect{8, 6, 1, 1}, same));
        ASSERT_EQ(same.bitsPerPixel(), bpp);
        ASSERT_EQ(same.width(), 1);
        EXPECT_EQ(origin(same, 0, 0), std::make_pair(8, 6)) << "the bottom right pixel";

        Dib past;
        // From column 6 of 9 and row 4 of 7, three of each remain of the ten asked for.
        ASSERT_TRUE(fw::pixel::CropTo24Bits(source, CropRect{6, 4, 10, 10}, past));
        EXPECT_EQ(past.width(), 3);
        EXPECT_EQ(past.height(), 3);
        EXPECT_EQ(origin(past, 2, 2), std::make_pair(8, 6));
    }
    Dib whole;
    ASSERT_TRUE(fw::pixel::CropTo24Bits(placed(9, 7, 32), std::nullopt, whole));
    EXPECT_EQ(whole.width(), 9);
    EXPECT_EQ(whole.height(), 7);
    EXPECT_EQ(origin(whole, 8, 0), std::make_pair(8, 0));
    // The rectangle lies inside the picture, so the refusal is due to the depth alone.
    EXPECT_FALSE(fw::pixel::CropTo24Bits(Dib(4, 4, 16), CropRect{0, 0, 2, 2}, whole)) << "a depth it cannot take";
}

} // namespace
