/*
 * Encodes pictures as TIFF and reads them back through libtiff, so an independent decoder judges
 * the writer. readTiff gathers the tags and a top-down RGB copy of the pixels into a TiffFile, and
 * the tests compare these with the options given and with the source. Further tests cover the
 * black-and-white threshold, which quality setting drives JPEG compression, and the camera texts.
 * Tests that look at the decoded content assert valid first.
 */
#include "core/stills/tiff_writer.h"

#include "still_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tiffio.h>

namespace {

using namespace stills_test;
using fw::stills::StillFormat;
using fw::stills::TiffCompression;
using fw::stills::WriterParams;

// What libtiff reads back from a written file.
struct TiffFile {
    // Stays false when libtiff cannot open the file or cannot produce the pixels. Tags may already
    // be filled in the second case.
    bool valid = false;
    int compression = 0, bits = 0, samples = 0, photometric = 0;
    std::vector<fw::PaletteEntry> colorMap;
    std::string make, model, software;
    Rgb picture;
};

// Gives an empty string for an absent tag. The text belongs to the open TIFF handle, so it is
// copied here, before readTiff closes the file.
std::string tag(TIFF* t, ttag_t which)
{
    char* text = nullptr;
    return TIFFGetField(t, which, &text) && text ? text : "";
}

TiffFile readTiff(const Bytes& bytes)
{
    TiffFile f;
    // TIFFOpen takes a path, so the bytes go through a real file. The folder lives until the
    // function returns, after TIFFClose.
    TempFolder folder;
    const std::string path = folder.file("read.tif");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // libtiff opens the file.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t)
        return f;
    // TIFFGetField is variadic and the compiler cannot check its pointers: these tags need a
    // 16-bit variable, width and height below a 32-bit one.
    std::uint16_t v = 0;
    // A missing tag becomes -1, because 0 is a real value for some tags, such as the photometric
    // one.
    f.compression = TIFFGetField(t, TIFFTAG_COMPRESSION, &v) ? v : -1;
    f.bits = TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &v) ? v : -1;
    f.samples = TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &v) ? v : -1;
    f.photometric = TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &v) ? v : -1;
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    // libtiff hands out three separate arrays of 2^bits entries with 16 bits per channel. The high
    // byte is the 8-bit colour, so 0xFFFF becomes 255.
    if (f.photometric == PHOTOMETRIC_PALETTE && TIFFGetField(t, TIFFTAG_COLORMAP, &r, &g, &b))
        for (int i = 0; i < (1 << f.bits); ++i)
            f.colorMap.push_back({static_cast<std::uint8_t>(r[i] >> 8), static_cast<std::uint8_t>(g[i] >> 8),
                                  static_cast<std::uint8_t>(b[i] >> 8)});
    f.make = tag(t, TIFFTAG_MAKE);
    f.model = tag(t, TIFFTAG_MODEL);
    f.software = tag(t, TIFFTAG_SOFTWARE);
    std::uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(w) * h);
    // libtiff turns palette, bilevel and YCbCr data alike into packed RGBA, so one pixel
    // comparison serves all cases. The top-left orientation gives the row order that Rgb expects.
    if (TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0)) {
        f.picture = {static_cast<int>(w), static_cast<int>(h), {}};
        for (std::uint32_t p : rgba)
            f.picture.pixels.push_back({static_cast<std::uint8_t>(TIFFGetR(p)), static_cast<std::uint8_t>(TIFFGetG(p)),
                                        static_cast<std::uint8_t>(TIFFGetB(p))});
        f.valid = true;
    }
    TIFFClose(t);
    return f;
}

WriterParams tiff(int bitsPerSample, int samples, TiffCompression compression)
{
    WriterParams p;
    p.bitsPerSample = bitsPerSample;
    p.samplesPerPixel = samples;
    p.tiffCompression = compression;
    // A fixed high quality keeps the JPEG case within the mean difference that the layout test
    // allows.
    p.tiffJpegQuality = 90;
    return p;
}

// The fields starting with tag are what the file must say, which can differ from what was asked:
// JPEG asked for a palette or bilevel picture is expected as compression 1.
struct TiffCase {
    int bitsPerSample, samples;
    TiffCompression compression;
    int tagCompression, tagBits, tagSamples, tagPhotometric;
    const char* why;
};

class TiffLayout : public testing::TestWithParam<TiffCase> {};

TEST_P(TiffLayout, TagsFollowTheOptionsAndPixelsReadBack)
{
    const TiffCase& c = GetParam();
    const bool mono = c.tagBits == 1;
    // The source is picked to fit the expected depth: two colours for bilevel, four for a palette,
    // a full ramp for true colour. The reduction therefore loses nothing. At 41 pixels a bilevel
    // row takes 6 bytes with 7 bits unused, so rows that are not whole bytes are covered too.
    const fw::Dib source = mono ? cells(41, 19, {{0, 0, 0}, {255, 255, 255}})
        : c.tagSamples == 1   ? cells(41, 19, {{255, 0, 0}, {0, 160, 0}, {0, 0, 255}, {200, 200, 50}})
                              : gradient(41, 19);
    const TiffFile f = readTiff(encode(source, StillFormat::Tiff, tiff(c.bitsPerSample, c.samples, c.compression)));
    ASSERT_TRUE(f.valid) << c.why;
    EXPECT_EQ(f.compression, c.tagCompression) << c.why;
    EXPECT_EQ(f.bits, c.tagBits) << c.why;
    EXPECT_EQ(f.samples, c.tagSamples) << c.why;
    EXPECT_EQ(f.photometric, c.tagPhotometric) << c.why;
    if (c.tagPhotometric == PHOTOMETRIC_PALETTE) {
        // The reader sizes the map from the bit depth, 16 entries for 4 bits and 256 for 8, so
        // this fails when the colour map tag is missing.
        EXPECT_EQ(f.colorMap.size(), std::size_t{1} << c.tagBits) << c.why;
    }
    ASSERT_EQ(f.picture.width, 41);
    // JPEG is lossy, so the average error per channel is limited instead of asking for equal
    // pixels.
    if (c.tagCompression == COMPRESSION_JPEG) {
        EXPECT_LT(meanDifference(f.picture, toRgb(source)), 3.0) << c.why;
    } else {
        EXPECT_EQ(maxDifference(f.picture, toRgb(source)), 0) << c.why;
    }
}

// The compression numbers are the values of the TIFF tag. 32946 is libtiff's COMPRESSION_DEFLATE,
// as distinct from COMPRESSION_ADOBE_DEFLATE, which is 8.
INSTANTIATE_TEST_SUITE_P(Options, TiffLayout,
    testing::Values(
        TiffCase{8, 3, TiffCompression::None, 1, 8, 3, PHOTOMETRIC_RGB, "true colour, uncompressed"},
        TiffCase{8, 3, TiffCompression::Lzw, 5, 8, 3, PHOTOMETRIC_RGB, "true colour, LZW"},
        TiffCase{8, 3, TiffCompression::Jpeg, 7, 8, 3, PHOTOMETRIC_YCBCR, "true colour, JPEG"},
        TiffCase{8, 3, TiffCompression::Zip, 32946, 8, 3, PHOTOMETRIC_RGB, "true colour, Deflate"},
        TiffCase{8, 1, TiffCompression::None, 1, 8, 1, PHOTOMETRIC_PALETTE, "256 colours, uncompressed"},
        TiffCase{8, 1, TiffCompression::Lzw, 5, 8, 1, PHOTOMETRIC_PALETTE, "256 colours, LZW"},
        TiffCase{8, 1, TiffCompression::Jpeg, 1, 8, 1, PHOTOMETRIC_PALETTE, "palette cannot be JPEG: plain"},
        TiffCase{8, 1, TiffCompression::Zip, 32946, 8, 1, PHOTOMETRIC_PALETTE, "256 colours, Deflate"},
        TiffCase{1, 1, TiffCompression::None, 1, 1, 1, PHOTOMETRIC_MINISBLACK, "monochrome, uncompressed"},
        TiffCase{1, 1, TiffCompression::Lzw, 5, 1, 1, PHOTOMETRIC_MINISBLACK, "monochrome, LZW"},
        TiffCase{1, 1, TiffCompression::Jpeg, 1, 1, 1, PHOTOMETRIC_MINISBLACK, "bilevel cannot be JPEG: plain"},
        TiffCase{1, 1, TiffCompression::Zip, 32946, 1, 1, PHOTOMETRIC_MINISBLACK, "monochrome, Deflate"},
        TiffCase{4, 1, TiffCompression::Lzw, 5, 4, 1, PHOTOMETRIC_PALETTE, "16 colours left from a BMP run"}));

TEST(TiffWriter, MonochromeTurnsGreysIntoBlackOrWhiteWithoutDither)
{
    // The two greys lie on either side of the threshold: 128 must turn white and 127 black.
    // Dithering would mix black and white inside a cell and break the match.
    const fw::Dib source = cells(12, 4, {{128, 128, 128}, {127, 127, 127}});
    const TiffFile f = readTiff(encode(source, StillFormat::Tiff, tiff(1, 1, TiffCompression::None)));
    ASSERT_TRUE(f.valid);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool bright = pixelAt(source, x, y).r == 128;
            const fw::PaletteEntry expected = bright ? fw::PaletteEntry{255, 255, 255} : fw::PaletteEntry{0, 0, 0};
            EXPECT_EQ(f.picture.at(x, y), expected) << x << "," << y;
        }
}

TEST(TiffWriter, JpegQualityIsTheTiffOneNotTheJpegOne)
{
    const fw::Dib source = gradient(64, 48);
    WriterParams a = tiff(8, 3, TiffCompression::Jpeg);
    WriterParams b = a;
    a.jpegQuality = 5;
    b.jpegQuality = 100;
    // Both use the same TIFF quality of 90, so the bytes must agree although the other quality is
    // 5 in one and 100 in the other. This also needs output without anything that varies between
    // runs, such as a time.
    EXPECT_EQ(encode(source, StillFormat::Tiff, a), encode(source, StillFormat::Tiff, b));
    WriterParams low = a;
    low.tiffJpegQuality = 10;
    // Shows that the TIFF setting does take effect: lowering it from 90 to 10 must shrink the
    // file.
    EXPECT_LT(encode(source, StillFormat::Tiff, low).size(), encode(source, StillFormat::Tiff, a).size());
}

TEST(TiffWriter, CarriesTheCameraTextsOnceTheyAreSet)
{
    WriterParams p = tiff(8, 3, TiffCompression::Lzw);
    const TiffFile before = readTiff(encode(gradient(8, 8), StillFormat::Tiff, p));
    EXPECT_EQ(before.make, "");
    // The flag is set together with the texts, so the test covers the two in combination and not
    // the texts alone.
    p.exifPresent = true;
    p.cameraMake = "ZNQ";
    p.cameraModel = "Ovra Digital Studio";
    p.software = "Framewick";
    const TiffFile after = readTiff(encode(gradient(8, 8), StillFormat::Tiff, p));
    EXPECT_EQ(after.make, "ZNQ");
    EXPECT_EQ(after.model, "Ovra Digital Studio");
    EXPECT_EQ(after.software, "Framewick");
}

} // namespace
