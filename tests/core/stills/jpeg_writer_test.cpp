/*
 * Encodes small generated pictures as JPEG and reads them back with libjpeg, so the checks rest on
 * an independent decoder. decode owns the decompressor and calls decodeInto, which collects
 * pixels, component count and the JFIF and Exif markers. exifTexts then parses the Exif block by
 * hand. The tests compare markers, dimensions, colour error and file size, and the last one
 * expects an empty picture to be refused.
 */
#include "core/stills/jpeg_writer.h"

#include "still_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <map>
#include <string>

namespace {

using namespace stills_test;
using fw::stills::StillFormat;
using fw::stills::WriterParams;

struct Decoded {
    Rgb picture;
    bool jfif = false;
    int components = 0;
    Bytes exif; // APP1 payload starting with "Exif\0\0", empty when absent
    bool exifBeforeJfif = false;
};

// pub must stay the first member: libjpeg holds a pointer to it alone, and testErrorExit casts
// that pointer back to TestErrors to reach jump.
struct TestErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, so a fatal error jumps to the setjmp in
// decodeInto, which then returns false.
[[noreturn]] void testErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<TestErrors*>(cinfo->err)->jump, 1);
}

// cinfo and errors belong to the caller, so decode can still destroy the decompressor after a
// jump. On false, out may be partly filled.
bool decodeInto(jpeg_decompress_struct& cinfo, TestErrors& errors, const Bytes& bytes, Decoded& out)
{
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    // Markers are kept only if requested before jpeg_read_header. The limit 0xFFFF exceeds the
    // longest possible payload, so the Exif block arrives whole.
    jpeg_save_markers(&cinfo, JPEG_APP0, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header sets the default output colour space, so the override must come after it
    // and before jpeg_start_decompress.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // This counts the channels stored in the file, not those of the RGB output: a greyscale file
    // would give 1.
    out.components = cinfo.num_components;
    out.picture.width = static_cast<int>(cinfo.output_width);
    out.picture.height = static_cast<int>(cinfo.output_height);
    bool seenJfif = false;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        const std::string head(reinterpret_cast<const char*>(m->data), std::min<unsigned>(m->data_length, 5));
        if (m->marker == JPEG_APP0 && head == std::string("JFIF\0", 5)) {
            out.jfif = true;
            seenJfif = true;
        }
        if (m->marker == JPEG_APP0 + 1 && head == std::string("Exif\0", 5)) {
            out.exif.assign(m->data, m->data + m->data_length);
            // The marker list is in file order, so this is true when no JFIF marker came earlier,
            // including when there is none.
            out.exifBeforeJfif = !seenJfif;
        }
    }
    Bytes row(cinfo.output_width * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (std::size_t x = 0; x < cinfo.output_width; ++x)
            out.picture.pixels.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

Decoded decode(const Bytes& bytes)
{
    Decoded out;
    jpeg_decompress_struct cinfo{};
    TestErrors errors{};
    // jpeg_std_error fills the whole handler table, so testErrorExit has to be installed after it.
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = testErrorExit;
    EXPECT_TRUE(decodeInto(cinfo, errors, bytes, out)) << "libjpeg refused the file";
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// An independent reading of the EXIF block: the ASCII tags of the first directory.
std::map<int, std::string> exifTexts(const Bytes& app1)
{
    std::map<int, std::string> texts;
    if (app1.size() < 14)
        return texts;
    // Offsets inside the block count from the TIFF header behind the 6-byte Exif prefix. u16 and
    // u32 add base themselves.
    const std::size_t base = 6;
    const bool little = app1[base] == 'I';
    const auto u16 = [&](std::size_t at) -> std::uint32_t {
        at += base;
        return little ? app1[at] | app1[at + 1] << 8 : app1[at] << 8 | app1[at + 1];
    };
    const auto u32 = [&](std::size_t at) { return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2); };
    if (u16(2) != 42)
        return texts;
    const std::size_t ifd = u32(4);
    const std::size_t count = u16(ifd);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        const int tag = static_cast<int>(u16(entry));
        const std::size_t n = u32(entry + 4);
        if (u16(entry + 2) != 2 || n == 0)
            continue;
        // Texts of up to 4 bytes sit in the entry's value field, longer ones at the offset stored
        // there. "ZNQ" with its zero has n = 4 and is read at entry + 8; "Framewick" has n = 10
        // and is read through the offset.
        const std::size_t at = base + (n <= 4 ? entry + 8 : u32(entry + 8));
        if (at + n > app1.size())
            continue;
        texts[tag] = std::string(reinterpret_cast<const char*>(&app1[at]), n - 1); // without the final zero
    }
    return texts;
}

WriterParams withExif()
{
    WriterParams p;
    p.exifPresent = true;
    p.cameraMake = "ZNQ";
    p.cameraModel = "Ovra Digital Studio";
    p.software = "Framewick";
    return p;
}

TEST(JpegWriter, CarriesMakeModelAndSoftwareInExifAfterJfif)
{
    const Decoded d = decode(encode(gradient(40, 30), StillFormat::Jpeg, withExif()));
    EXPECT_TRUE(d.jfif);
    ASSERT_FALSE(d.exif.empty()) << "no EXIF APP1 block";
    EXPECT_FALSE(d.exifBeforeJfif) << "JFIF readers expect APP0 first";
    const auto texts = exifTexts(d.exif);
    // at throws on a missing tag, so the count check turns absence into an empty text and an
    // ordinary failed expectation.
    EXPECT_EQ(texts.count(0x010F) ? texts.at(0x010F) : "", "ZNQ");
    EXPECT_EQ(texts.count(0x0110) ? texts.at(0x0110) : "", "Ovra Digital Studio");
    EXPECT_EQ(texts.count(0x0131) ? texts.at(0x0131) : "", "Framewick");
}

TEST(JpegWriter, WritesNoExifBlockUntilItIsSwitchedOn)
{
    WriterParams p = withExif();
    p.exifPresent = false;
    const Decoded d = decode(encode(gradient(16, 16), StillFormat::Jpeg, p));
    EXPECT_TRUE(d.jfif);
    EXPECT_TRUE(d.exif.empty());
}

struct QualityCase {
    int width, height, quality;
    bool flat; // tiny pictures are one colour: a steep ramp over 5 pixels is all chroma edges
    double maxMeanError;
    const char* why;
};

class JpegQuality : public testing::TestWithParam<QualityCase> {};

TEST_P(JpegQuality, DecodesToTheSamePictureInColour)
{
    const QualityCase& c = GetParam();
    WriterParams p;
    p.jpegQuality = c.quality;
    const fw::Dib source = c.flat ? cells(c.width, c.height, {{200, 40, 90}}) : gradient(c.width, c.height);
    const Decoded d = decode(encode(source, StillFormat::Jpeg, p));
    EXPECT_EQ(d.components, 3) << c.why;
    ASSERT_EQ(d.picture.width, c.width) << c.why;
    ASSERT_EQ(d.picture.height, c.height) << c.why;
    EXPECT_LE(meanDifference(d.picture, toRgb(source)), c.maxMeanError) << c.why;
}

// In 24-bit rows, 5 pixels take 15 bytes and are padded to 16. 257x17 is one pixel more than a
// multiple of 8 both ways, which leaves partial blocks.
INSTANTIATE_TEST_SUITE_P(Sizes, JpegQuality,
    testing::Values(QualityCase{1, 1, 80, true, 3.0, "one pixel"},
                    QualityCase{5, 3, 95, true, 3.0, "odd sizes below one block; rows padded in the bitmap"},
                    QualityCase{257, 17, 80, false, 3.0, "partial blocks at the right and bottom edges"},
                    QualityCase{64, 48, 100, false, 1.5, "top quality stays close"}));

TEST(JpegWriter, LowerQualityGivesSmallerFilesAndLargerErrors)
{
    const fw::Dib source = gradient(96, 64);
    WriterParams low, high;
    low.jpegQuality = 5;
    high.jpegQuality = 95;
    const Bytes small = encode(source, StillFormat::Jpeg, low);
    const Bytes large = encode(source, StillFormat::Jpeg, high);
    EXPECT_LT(small.size(), large.size());
    EXPECT_GT(meanDifference(decode(small).picture, toRgb(source)),
              meanDifference(decode(large).picture, toRgb(source)));
}

TEST(JpegWriter, ChannelsAreNotSwapped)
{
    // Pure red must stay red: the picture is B, G, R in memory.
    const fw::Dib red = cells(16, 16, {{255, 0, 0}});
    const Decoded d = decode(encode(red, StillFormat::Jpeg, WriterParams{}));
    // Sampled in the middle of the picture, with some slack because JPEG is lossy. Swapped
    // channels would give blue and fail the checks on r and b.
    const fw::PaletteEntry c = d.picture.at(8, 8);
    EXPECT_GT(c.r, 240);
    EXPECT_LT(c.g, 15);
    EXPECT_LT(c.b, 15);
}

TEST(JpegWriter, RefusesAnEmptyPicture)
{
    fw::MemorySink sink;
    EXPECT_FALSE(fw::stills::writeJpeg(fw::Dib(), WriterParams{}, sink).ok());
}

} // namespace
