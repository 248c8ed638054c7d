/*
 * Encodes one picture as a still GIF and examines the bytes in two ways: ParseGif checks the block
 * structure, then FFmpeg decodes the pixels for comparison with the source. Pictures of few
 * colours have to match exactly, a gradient only on average.
 */
#include "core/stills/gif_still_writer.h"

#include "still_test_support.h"
#include "support/ffmpeg_gif_reader.h"
#include "support/gif_blocks.h"

#include <gtest/gtest.h>

namespace {

using namespace stills_test;
using fw::stills::StillFormat;
using fw::stills::WriterParams;

// Hides the stills_test function of the same name inside this namespace, which is why the calls
// for the source picture are written with their namespace. Frames arrive as packed red, green,
// blue triples.
Rgb toRgb(const fw::testsupport::DecodedFrame& frame)
{
    Rgb out{frame.width, frame.height, {}};
    for (std::size_t i = 0; i + 2 < frame.rgb.size(); i += 3)
        out.pixels.push_back({frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2]});
    return out;
}

struct GifCase {
    int width, height;
    bool gradientPicture;
    const char* why;
};

class StillGif : public testing::TestWithParam<GifCase> {};

TEST_P(StillGif, OneImageWithA256ColourTable)
{
    const GifCase& c = GetParam();
    const fw::Dib source = c.gradientPicture
        ? gradient(c.width, c.height)
        : cells(c.width, c.height, {{255, 0, 0}, {0, 160, 0}, {0, 0, 255}, {240, 240, 240}});
    const Bytes bytes = encode(source, StillFormat::Gif, WriterParams{});

    std::string error;
    const auto file = fw::testsupport::ParseGif(bytes, &error);
    ASSERT_TRUE(file) << error << "; " << c.why;
    ASSERT_EQ(file->images.size(), 1u) << c.why;
    EXPECT_EQ(file->screenWidth, c.width);
    EXPECT_EQ(file->screenHeight, c.height);
    EXPECT_EQ(file->images[0].width, c.width);
    EXPECT_EQ(file->images[0].height, c.height);
    EXPECT_FALSE(file->loopCount().has_value()) << "a still picture has no looping block";
    // The table may be the global or the local one. The sum of 768 bytes demands one full table
    // and rules out both at once.
    const std::size_t tableBytes = file->globalTable.size() + file->images[0].localTable.size();
    EXPECT_EQ(tableBytes, 256u * 3) << "one table of 256 colours; " << c.why;

    const fw::testsupport::DecodedGif decoded = fw::testsupport::DecodeGifWithFfmpeg(bytes);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_EQ(decoded.frames.size(), 1u);
    // A gradient has more colours than the table holds, so some error is allowed.
    if (c.gradientPicture) {
        EXPECT_LT(meanDifference(toRgb(decoded.frames[0]), stills_test::toRgb(source)), 10.0) << c.why;
    } else {
        EXPECT_EQ(maxDifference(toRgb(decoded.frames[0]), stills_test::toRgb(source)), 0) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, StillGif,
    testing::Values(GifCase{1, 1, false, "one pixel"}, GifCase{37, 5, false, "few colours survive exactly"},
                    GifCase{160, 120, true, "thousands of colours reduced to an optimised palette"}));

} // namespace
