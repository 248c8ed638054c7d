/*
 * Encodes pictures as PNG and reads them back through libpng from memory. readPng sets up the
 * libpng structures and the read callback, and readInto does the decoding, expanding palette
 * indices to RGB so that both kinds of file can be compared with the source. The tests show that
 * pngTrueColor alone decides between a palette image and 24-bit colour, whatever the sample counts
 * in the parameters say. Palette output must be exact up to 256 colours and close to the source
 * beyond that.
 */
#include "core/stills/png_writer.h"

#include "still_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <png.h>

namespace {

using namespace stills_test;
using fw::stills::StillFormat;
using fw::stills::WriterParams;

struct PngFile {
    bool valid = false;
    int colorType = -1, bitDepth = 0;
    std::vector<fw::PaletteEntry> palette;
    // Filled for palette images only; the RGB path writes straight to picture.
    std::vector<std::uint8_t> indices; // top row first
    Rgb picture;
};

// Read position in a byte buffer that it does not own. It has to outlive the libpng calls that use
// it.
struct Reader {
    const Bytes* bytes;
    std::size_t at;
};

// libpng expects exactly n bytes. When fewer are left, png_error does not return but jumps to the
// setjmp in readInto.
void readData(png_structp png, png_bytep out, png_size_t n)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (r->at + n > r->bytes->size())
        png_error(png, "truncated");
    std::memcpy(out, r->bytes->data() + r->at, n);
    r->at += n;
}

bool readInto(png_structp png, png_infop info, PngFile& f)
{
    // Must be set before the first libpng read, since errors land here. readPng keeps ownership of
    // png and info and frees them after either result.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    f.colorType = png_get_color_type(png, info);
    f.bitDepth = png_get_bit_depth(png, info);
    png_colorp plte = nullptr;
    int count = 0;
    // Without a PLTE chunk the call returns 0 and the palette stays empty, which the true-colour
    // test relies on. The entries are copied because plte points to memory owned by libpng.
    if (png_get_PLTE(png, info, &plte, &count))
        for (int i = 0; i < count; ++i)
            f.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    f.picture = {w, h, {}};
    if (f.colorType == PNG_COLOR_TYPE_RGB) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            png_read_row(png, row.data(), nullptr);
            for (int x = 0; x < w; ++x)
                f.picture.pixels.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
        }
        png_read_end(png, nullptr);
        return true;
    }
    // From here a row is taken as w one-byte indices, which fits palette images with 8 bits per
    // sample.
    f.indices.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        png_read_row(png, &f.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)], nullptr);
    // Reads on to the end chunk, so a file cut off after its pixels is also reported as invalid.
    png_read_end(png, nullptr);
    for (std::uint8_t i : f.indices) {
        // An index beyond the stored palette has no colour, so the file counts as broken.
        if (i >= f.palette.size())
            return false;
        f.picture.pixels.push_back(f.palette[i]);
    }
    return true;
}

PngFile readPng(const Bytes& bytes)
{
    PngFile f;
    // With null handlers libpng uses its default error function, which jumps through png_jmpbuf.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Reader reader{&bytes, 0};
    png_set_read_fn(png, &reader, readData);
    f.valid = readInto(png, info, f);
    png_destroy_read_struct(&png, &info, nullptr);
    return f;
}

struct PngCase {
    int width, height, colours;
    const char* why;
};

class PngPalette : public testing::TestWithParam<PngCase> {};

TEST_P(PngPalette, IsColourTypeThreeAndKeepsFewColoursExactly)
{
    const PngCase& c = GetParam();
    std::vector<fw::PaletteEntry> colours;
    // Red takes the low and green the high four bits of i: 17 gives (16, 16, 128) and 199 gives
    // (112, 192, 128). Up to 256 values stay distinct.
    for (int i = 0; i < c.colours; ++i)
        // 16 steps apart: each colour in a lookup cell of its own, so each keeps its own entry.
        colours.push_back({static_cast<std::uint8_t>(i % 16 * 16), static_cast<std::uint8_t>(i / 16 * 16), 128});
    const fw::Dib source = cells(c.width, c.height, colours);
    // Bits per sample say true colour: PNG output is a palette image all the same.
    const PngFile f = readPng(encode(source, StillFormat::Png, WriterParams{}));
    ASSERT_TRUE(f.valid) << c.why;
    EXPECT_EQ(f.colorType, PNG_COLOR_TYPE_PALETTE) << c.why;
    EXPECT_EQ(f.bitDepth, 8) << c.why;
    EXPECT_LE(f.palette.size(), 256u) << c.why;
    // A picture cannot show more colours than it has pixels. For 300x256 with 256 colours, this
    // and the upper limit together demand exactly 256 entries.
    EXPECT_GE(f.palette.size(), static_cast<std::size_t>(std::min(c.colours, c.width * c.height))) << c.why;
    EXPECT_EQ(maxDifference(f.picture, toRgb(source)), 0) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngPalette,
    testing::Values(PngCase{1, 1, 1, "one pixel, one entry"},
                    PngCase{5, 3, 2, "two colours keep two entries"},
                    PngCase{601, 9, 200, "200 distinct colours all survive"},
                    PngCase{300, 256, 256, "exactly 256 colours"}));

TEST(PngWriter, ManyColoursGetAFullOptimisedPalette)
{
    const fw::Dib source = gradient(200, 100);
    const PngFile f = readPng(encode(source, StillFormat::Png, WriterParams{}));
    ASSERT_TRUE(f.valid);
    EXPECT_GT(f.palette.size(), 128u);
    EXPECT_LE(f.palette.size(), 256u);
    // The gradient has to be reduced to the palette, so only the mean error is limited.
    EXPECT_LT(meanDifference(f.picture, toRgb(source)), 10.0);
}

class PngTrueColor : public testing::TestWithParam<PngCase> {};

TEST_P(PngTrueColor, IsColourTypeTwoWithEveryPixelAsItWas)
{
    const PngCase& c = GetParam();
    const fw::Dib source = gradient(c.width, c.height);
    WriterParams params;
    params.pngTrueColor = true;
    params.samplesPerPixel = 1; // left behind by a palette format: the choice alone decides
    const PngFile f = readPng(encode(source, StillFormat::Png, params));
    ASSERT_TRUE(f.valid) << c.why;
    EXPECT_EQ(f.colorType, PNG_COLOR_TYPE_RGB) << c.why;
    EXPECT_EQ(f.bitDepth, 8) << c.why;
    EXPECT_TRUE(f.palette.empty()) << c.why;
    EXPECT_EQ(maxDifference(f.picture, toRgb(source)), 0) << c.why;
}

// The colour count is 0 because this test draws a gradient and does not read it. Widths 2, 3 and 5
// give rows of 6, 9 and 15 bytes, padded to 8, 12 and 16.
INSTANTIATE_TEST_SUITE_P(Sizes, PngTrueColor,
    testing::Values(PngCase{1, 1, 0, "one pixel"}, PngCase{2, 3, 0, "rows padded by two bytes"},
                    PngCase{3, 5, 0, "rows padded by three bytes"}, PngCase{5, 2, 0, "rows padded by one byte"},
                    PngCase{257, 130, 0, "thousands of colours, more than a palette holds"}));

TEST(PngWriter, TrueColourFromAnotherFormatLeavesPngAPalette)
{
    WriterParams params;
    params.bitsPerSample = 8;
    params.samplesPerPixel = 3; // as a true-colour TIFF run leaves them
    // pngTrueColor keeps its default here, so three samples per pixel must not switch the palette
    // off.
    const PngFile f = readPng(encode(gradient(40, 30), StillFormat::Png, params));
    ASSERT_TRUE(f.valid);
    EXPECT_EQ(f.colorType, PNG_COLOR_TYPE_PALETTE);
}

} // namespace
