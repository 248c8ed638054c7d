/*
 * Checks how ApplyStillOptions turns the options of an output run into writer parameters and, for
 * some formats, into changes of the picture or its alpha. A WorkingImage holds picture, alpha and
 * parameters, and it keeps them between runs. Several tests therefore apply options more than once
 * to the same image, and the order of those calls is what they test. Others encode the image
 * afterwards and look at bytes of the file to see that the parameters took effect.
 */
#include "core/stills/still_options.h"

#include "core/base/byte_sink.h"
#include "still_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace stills_test;
using fw::stills::ApplyStillOptions;
using fw::stills::BmpColors;
using fw::stills::ColorChoice;
using fw::stills::IconColors;
using fw::stills::PngColors;
using fw::stills::StillFormat;
using fw::stills::StillOptions;
using fw::stills::TiffCompression;
using fw::stills::WorkingImage;

// Bits times samples gives the pixel depth: 8 x 3 is 24-bit colour, 4 x 1 is 16 colours and 1 x 1
// is black and white.
struct ParamCase {
    StillFormat format;
    StillOptions options;
    int bitsPerSample, samplesPerPixel;
    const char* why;
};

// Starts from the defaults and lets change alter them, so a table row states only what differs.
// The parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
StillOptions with(void (*change)(StillOptions&))
{
    StillOptions o;
    change(o);
    return o;
}

class OptionParams : public testing::TestWithParam<ParamCase> {};

TEST_P(OptionParams, SetBitsAndSamplesOfTheFormat)
{
    const ParamCase& c = GetParam();
    // A new image for each case, because parameters left by an earlier run would blur what this
    // one set.
    WorkingImage image;
    image.assign(gradient(8, 8));
    ASSERT_TRUE(ApplyStillOptions(image, c.format, c.options).ok()) << c.why;
    EXPECT_EQ(image.params().bitsPerSample, c.bitsPerSample) << c.why;
    EXPECT_EQ(image.params().samplesPerPixel, c.samplesPerPixel) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Boxes, OptionParams,
    testing::Values(
        ParamCase{StillFormat::Bmp, {}, 8, 3, "BMP default 24-Bit True Color"},
        ParamCase{StillFormat::Bmp, with([](StillOptions& o) { o.bmp = BmpColors::BlackWhite; }), 1, 1, "B/W"},
        ParamCase{StillFormat::Bmp, with([](StillOptions& o) { o.bmp = BmpColors::BlackWhiteDithering; }), 1, 1,
                  "B/W_Dithering"},
        ParamCase{StillFormat::Bmp, with([](StillOptions& o) { o.bmp = BmpColors::Colors16; }), 4, 1, "16 Color"},
        ParamCase{StillFormat::Bmp, with([](StillOptions& o) { o.bmp = BmpColors::Colors256; }), 8, 1, "256 Color"},
        ParamCase{StillFormat::Tga, with([](StillOptions& o) { o.tga = ColorChoice::Monochrome; }), 1, 1,
                  "TGA Monochrome"},
        ParamCase{StillFormat::Tga, with([](StillOptions& o) { o.tga = ColorChoice::Colors256; }), 8, 1, "TGA 256"},
        ParamCase{StillFormat::Tiff, with([](StillOptions& o) { o.tiff = ColorChoice::Monochrome; }), 1, 1,
                  "TIFF Monochrome"},
        ParamCase{StillFormat::Tiff, {}, 8, 3, "TIFF default true colour"},
        ParamCase{StillFormat::Pcx, {}, 8, 1, "PCX always a palette"},
        ParamCase{StillFormat::Png, {}, 8, 1, "PNG a palette by default"},
        ParamCase{StillFormat::Png, with([](StillOptions& o) { o.png = PngColors::TrueColor; }), 8, 3, "24-bit PNG"},
        ParamCase{StillFormat::Gif, {}, 8, 1, "still GIF always a palette"},
        ParamCase{StillFormat::Ico, with([](StillOptions& o) { o.icon = IconColors::Colors16; }), 4, 1, "16 Color icon"},
        ParamCase{StillFormat::Ico, with([](StillOptions& o) { o.icon = IconColors::TrueColor; }), 8, 3,
                  "16M Color icon"}));

TEST(StillOptions, FirstJpegSetsTheCameraTextsForGood)
{
    WorkingImage image;
    image.assign(gradient(8, 8));
    EXPECT_FALSE(image.params().exifPresent) << "no EXIF before any output run";
    StillOptions o;
    o.jpegQuality = 55;
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Jpeg, o).ok());
    EXPECT_EQ(image.params().jpegQuality, 55);
    EXPECT_TRUE(image.params().exifPresent);
    EXPECT_EQ(image.params().cameraMake, "ZNQ");
    EXPECT_EQ(image.params().cameraModel, "Ovra Digital Studio");
    EXPECT_EQ(image.params().software, "Framewick");
    // Other formats leave them alone; the next JPEG finds them set and keeps them.
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Png, o).ok());
    // Only the model is altered. The make is still "ZNQ", so the next JPEG run finds it filled and
    // must leave the texts alone.
    image.params().cameraModel = "changed elsewhere";
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Jpeg, o).ok());
    EXPECT_EQ(image.params().cameraModel, "changed elsewhere") << "texts are set only while the make is empty";
}

TEST(StillOptions, TiffJpegUsesQualityNinetyAndKeepsIt)
{
    WorkingImage image;
    image.assign(gradient(8, 8));
    StillOptions o;
    // A value far from 90, so a quality copied from the JPEG option would be noticed.
    o.jpegQuality = 12;
    o.tiffCompression = TiffCompression::Jpeg;
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Tiff, o).ok());
    EXPECT_EQ(image.params().tiffCompression, TiffCompression::Jpeg);
    EXPECT_EQ(image.params().tiffJpegQuality, 90) << "whatever jpeg_quality says";
    // The Zip run changes the compression but must not reset the quality stored by the run before
    // it.
    o.tiffCompression = TiffCompression::Zip;
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Tiff, o).ok());
    EXPECT_EQ(image.params().tiffCompression, TiffCompression::Zip);
    EXPECT_EQ(image.params().tiffJpegQuality, 90);
}

TEST(StillOptions, ParametersCarryOverToACaptureInAnotherFormat)
{
    // A "16 Color" BMP run followed by a capture to .tga writes a colour-mapped TGA: the
    // capture uses what the last run left in force.
    WorkingImage image;
    image.assign(gradient(8, 8));
    StillOptions o;
    o.bmp = BmpColors::Colors16;
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Bmp, o).ok());
    fw::MemorySink sink;
    // encode is called for another format without applying options again, so it works with the 4
    // bits and 1 sample set by the BMP run.
    ASSERT_TRUE(image.encode(StillFormat::Tga, sink).ok());
    // Byte 2 of a TGA header is the image type.
    EXPECT_EQ(sink.bytes()[2], 1) << "colour-mapped image type";
}

TEST(StillOptions, PngColoursAreTheChoiceOfThePngRunAlone)
{
    WorkingImage image;
    image.assign(gradient(8, 8));
    StillOptions o;
    o.png = PngColors::TrueColor;
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Png, o).ok());
    EXPECT_TRUE(image.params().pngTrueColor);
    // Another format's run keeps it, so a capture to .png after it is still 24-bit.
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Tga, StillOptions{}).ok());
    EXPECT_TRUE(image.params().pngTrueColor);
    // Default options ask for the palette, and a PNG run writes its choice either way, so the flag
    // is cleared again.
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Png, StillOptions{}).ok());
    EXPECT_FALSE(image.params().pngTrueColor) << "the 256-colour default is back";
}

// Counts columns x0 up to but not including x1 over the full height, so the ranges 0 to 320 and
// 320 to 640 share no pixel.
int countWhite(const fw::Dib& picture, int x0, int x1)
{
    int white = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = x0; x < x1; ++x)
            white += pixelAt(picture, x, y) == fw::PaletteEntry{255, 255, 255};
    return white;
}

struct BlackWhiteCase {
    BmpColors option;
    bool dithered;
    const char* why;
};

class BlackWhiteBmp : public testing::TestWithParam<BlackWhiteCase> {};

TEST_P(BlackWhiteBmp, GreyAreasAreSolidOrDithered)
{
    const BlackWhiteCase& c = GetParam();
    // 640x480, left half mid grey (just below the threshold), right half light grey.
    fw::Dib source(640, 480, 24);
    // The three bytes of a pixel get the same value, so channel order does not matter.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            std::fill_n(source.scanLine(y) + 3 * x, 3, static_cast<std::uint8_t>(x < 320 ? 100 : 200));
    WorkingImage image;
    image.assign(source);
    StillOptions o;
    o.bmp = c.option;
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Bmp, o).ok());
    // The option changes the working picture itself, which stays 24-bit but may hold only pure
    // black and white. The reduction to 1 bit happens in encode.
    const fw::Dib& bw = image.picture();
    ASSERT_EQ(bw.bitsPerPixel(), 24);
    // Samples every 7th row and 5th column, 69 x 128 pixels, instead of asserting on all 307200.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5) {
            const fw::PaletteEntry p = pixelAt(bw, x, y);
            ASSERT_TRUE(p == (fw::PaletteEntry{0, 0, 0}) || p == (fw::PaletteEntry{255, 255, 255})) << c.why;
        }
    const int area = 320 * 480;
    const int whiteLeft = countWhite(bw, 0, 320);
    const int whiteRight = countWhite(bw, 320, 640);
    if (c.dithered) {
        // Error diffusion keeps the mean: 100/255 and 200/255 of the pixels white, roughly.
        EXPECT_NEAR(static_cast<double>(whiteLeft) / area, 100.0 / 255, 0.03) << c.why;
        EXPECT_NEAR(static_cast<double>(whiteRight) / area, 200.0 / 255, 0.03) << c.why;
    } else {
        // Without dithering each pixel is decided by the threshold alone: 100 falls below it and
        // turns black, 200 turns white, with no exceptions in either half.
        EXPECT_EQ(whiteLeft, 0) << c.why;
        EXPECT_EQ(whiteRight, area) << c.why;
    }
    // The file is a 1-bit bitmap of exactly these pixels.
    fw::MemorySink sink;
    ASSERT_TRUE(image.encode(StillFormat::Bmp, sink).ok());
    // Offset 28 is the bit count: 14 bytes of file header, then 14 bytes into the info header.
    EXPECT_EQ(le16(sink.bytes(), 28), 1u) << c.why;
    // Two palette entries of 4 bytes make the 8. A row of 640 bits is 80 bytes, already a multiple
    // of 4, so no padding is added and the file has 38462 bytes.
    EXPECT_EQ(sink.bytes().size(), 14u + 40u + 8u + 80u * 480u) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Options, BlackWhiteBmp,
    testing::Values(BlackWhiteCase{BmpColors::BlackWhite, false, "B/W: solid areas"},
                    BlackWhiteCase{BmpColors::BlackWhiteDithering, true, "B/W_Dithering: Stucki pattern"}));

TEST(StillOptions, IconTransparencyMarksTheSwatchColour)
{
    WorkingImage image;
    image.assign(cells(9, 3, {{255, 255, 255}, {0, 0, 255}, {250, 250, 250}}));
    StillOptions o;
    o.iconTransparent = false;
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Ico, o).ok());
    // The same image is used again below, so the alpha found there can only come from the second
    // run.
    EXPECT_TRUE(image.alpha().empty()) << "TranspColor not ticked";
    o.iconTransparent = true;
    o.iconSize = 64;
    ASSERT_TRUE(ApplyStillOptions(image, StillFormat::Ico, o).ok());
    // One alpha byte per pixel, 9 x 3 = 27. Pixels 0, 3 and 6 lie in the white, blue and
    // near-white cells of the top row. Only an exact match becomes 0, so 250 stays opaque.
    ASSERT_EQ(image.alpha().size(), 27u);
    EXPECT_EQ(image.alpha()[0], 0) << "white, the swatch's start colour";
    EXPECT_EQ(image.alpha()[3], 255) << "blue";
    EXPECT_EQ(image.alpha()[6], 255) << "near-white is not the swatch colour";
    EXPECT_EQ(image.params().iconSize, 64);
    EXPECT_EQ(image.params().iconBitCount, 8);
}

} // namespace
