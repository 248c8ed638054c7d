/*
 * Builds animations with WebpWriter and reads them back through a demuxer that yields each
 * composed screen, its duration and the play count. Lossless output must match the source pixel
 * for pixel, while lossy output only has to keep its mean difference per channel below a limit.
 * Delays go in as hundredths of a second and come back as milliseconds, so the expected values are
 * ten times those added. A single picture is also decoded by FFmpeg as a second opinion.
 */
#include "core/anim/webp_writer.h"

#include "anim_fixtures.h"
#include "support/ffmpeg_anim_reader.h"
#include "support/webp_anim_reader.h"

#include <gtest/gtest.h>

namespace {

using anim_test::differenceOf;
using anim_test::movingBox;
using anim_test::rgbOf;
using fw::anim::WebpOptions;
using fw::anim::WebpWriter;
using Bytes = std::vector<std::uint8_t>;

using Demuxed = fw::testsupport::DemuxedWebp;

Demuxed demux(const Bytes& file)
{
    return fw::testsupport::DemuxWebp(file);
}

// A failed finish is recorded but does not stop the test, since a fatal check cannot stand in a
// function that returns a value.
Bytes finished(WebpWriter& writer)
{
    fw::MemorySink sink;
    const fw::Status status = writer.finish(sink);
    EXPECT_TRUE(status.ok()) << status.error();
    return sink.take();
}

struct WebpCase {
    int width, height, bitsPerPixel, frames;
    bool lossless;
    int quality;
    double meanLimit; // per channel, 0 for exact
    const char* why;
};

class WebpReadBack : public testing::TestWithParam<WebpCase> {};

TEST_P(WebpReadBack, DemuxerComposesEveryPictureWithItsDelay)
{
    const WebpCase& c = GetParam();
    WebpWriter writer(WebpOptions{c.lossless, c.quality}, 4);
    std::vector<fw::Dib> pictures;
    for (int i = 0; i < c.frames; ++i) {
        pictures.push_back(movingBox(c.width, c.height, c.bitsPerPixel, i));
        const fw::Status added = writer.addFrame(pictures.back(), static_cast<std::uint16_t>(5 + 7 * i));
        ASSERT_TRUE(added.ok()) << c.why << ": " << added.error();
    }
    const Demuxed d = demux(finished(writer));
    ASSERT_TRUE(d.ok) << c.why;
    EXPECT_EQ(d.width, c.width);
    EXPECT_EQ(d.height, c.height);
    EXPECT_EQ(d.loopCount, 5u) << c.why << ": four repeats play five times";
    EXPECT_EQ(d.frameCount, static_cast<std::uint32_t>(c.frames)) << c.why;
    ASSERT_EQ(d.frames.size(), pictures.size()) << c.why;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        // Delays of 5, 12 and 19 hundredths come back as 50, 120 and 190 ms.
        EXPECT_EQ(d.frames[i].duration, static_cast<int>(10 * (5 + 7 * i))) << c.why << ", frame " << i;
        // A limit of 0 asks for equality. Otherwise the mean is checked, and pictures of unequal
        // size fail too, because differenceOf then reports a mean of 1e9.
        if (c.meanLimit == 0) {
            EXPECT_EQ(d.frames[i].rgb, rgbOf(pictures[i])) << c.why << ", frame " << i;
        } else {
            const auto diff = differenceOf(d.frames[i].rgb, rgbOf(pictures[i]));
            EXPECT_LT(diff.mean, c.meanLimit) << c.why << ", frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WebpReadBack,
                         testing::Values(WebpCase{4, 4, 24, 3, true, 80, 0, "tiny, lossless"},
                                         WebpCase{5, 3, 24, 4, true, 80, 0, "rows padded to 4 bytes, lossless"},
                                         WebpCase{37, 23, 24, 6, true, 80, 0, "odd sizes, lossless"},
                                         WebpCase{33, 17, 32, 5, true, 80, 0, "32-bit pictures, lossless"},
                                         WebpCase{37, 23, 24, 6, false, 90, 4, "lossy at 90"},
                                         WebpCase{64, 48, 32, 4, false, 50, 6, "lossy at 50"}));

TEST(WebpWriter, LoopCountBecomesTheNumberOfPlays)
{
    struct LoopCase {
        std::optional<std::uint16_t> loopCount;
        std::uint32_t plays;
    };
    // Plays are repeats plus one, but WebP's loop field has 16 bits: 65534 becomes 65535, and
    // 65535 stays there because 65536 would not fit. No loop count means a single play, and 0
    // stays 0, endless.
    for (const LoopCase& l :
         {LoopCase{std::nullopt, 1}, LoopCase{0, 0}, LoopCase{1, 2}, LoopCase{65534, 65535}, LoopCase{65535, 65535}}) {
        WebpWriter writer(WebpOptions{true, 80}, l.loopCount);
        ASSERT_TRUE(writer.addFrame(movingBox(8, 8, 24, 0), 10).ok());
        // A second, different picture is needed, since one alone gives a still file without a loop
        // count.
        ASSERT_TRUE(writer.addFrame(movingBox(8, 8, 24, 1), 10).ok());
        const Demuxed d = demux(finished(writer));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.loopCount, l.plays);
    }
}

TEST(WebpWriter, LowerQualityGivesASmallerFile)
{
    // Both sizes come from the same three pictures and differ only in quality. Each call uses a
    // writer of its own, as a finished one takes no more frames.
    auto sizeAt = [](WebpOptions options) {
        WebpWriter writer(options, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(writer.addFrame(movingBox(96, 64, 24, i), 10).ok());
        return finished(writer).size();
    };
    EXPECT_LT(sizeAt({false, 10}), sizeAt({false, 95}));
}

TEST(WebpWriter, ARepeatedPictureLengthensTheFrameBefore)
{
    WebpWriter writer(WebpOptions{true, 80}, 0);
    const fw::Dib a = movingBox(16, 16, 24, 0), b = movingBox(16, 16, 24, 1);
    ASSERT_TRUE(writer.addFrame(a, 10).ok());
    ASSERT_TRUE(writer.addFrame(a, 20).ok());
    ASSERT_TRUE(writer.addFrame(b, 30).ok());
    const Demuxed d = demux(finished(writer));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.frames.size(), 2u);
    // 10 + 20 hundredths make 300 ms for the merged frame. The second frame has 300 ms from its
    // own delay of 30, so the frame count and the pixels are what tell the two apart.
    EXPECT_EQ(d.frames[0].duration, 300);
    EXPECT_EQ(d.frames[1].duration, 300);
    EXPECT_EQ(d.frames[1].rgb, rgbOf(b));
}

TEST(WebpWriter, AZeroDelayStaysZeroAsInAGif)
{
    WebpWriter writer(WebpOptions{true, 80}, 0);
    // Only the middle frame has no delay, so the 100 ms on both sides show that its zero is
    // neither raised nor shifted to a neighbour.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(writer.addFrame(movingBox(16, 16, 24, i), i == 1 ? 0 : 10).ok());
    const Demuxed d = demux(finished(writer));
    ASSERT_EQ(d.frames.size(), 3u);
    EXPECT_EQ(d.frames[0].duration, 100);
    EXPECT_EQ(d.frames[1].duration, 0);
    EXPECT_EQ(d.frames[2].duration, 100);
}

TEST(WebpWriter, RefusalsAreReportedAndStay)
{
    WebpWriter indexed(WebpOptions{}, 0);
    EXPECT_FALSE(indexed.addFrame(fw::Dib(4, 4, 8), 10).ok());

    WebpWriter tooWide(WebpOptions{}, 0);
    // One pixel past 16383, the largest side a WebP picture can have; the message must name that
    // limit.
    const fw::Status wide = tooWide.addFrame(fw::Dib(16384, 1, 24), 10);
    ASSERT_FALSE(wide.ok());
    EXPECT_NE(wide.error().find("16383"), std::string::npos);

    WebpWriter sized(WebpOptions{}, 0);
    ASSERT_TRUE(sized.addFrame(movingBox(8, 8, 24, 0), 10).ok());
    // One column too many is refused, and the failure sticks: a picture of the right size is then
    // refused as well, and finish leaves the sink empty.
    EXPECT_FALSE(sized.addFrame(movingBox(9, 8, 24, 0), 10).ok());
    EXPECT_FALSE(sized.addFrame(movingBox(8, 8, 24, 1), 10).ok()) << "a failed animation stays failed";
    fw::MemorySink sink;
    EXPECT_FALSE(sized.finish(sink).ok());
    EXPECT_TRUE(sink.bytes().empty());

    WebpWriter empty(WebpOptions{}, 0);
    fw::MemorySink emptySink;
    EXPECT_FALSE(empty.finish(emptySink).ok());
    EXPECT_TRUE(emptySink.bytes().empty());

    WebpWriter done(WebpOptions{}, 0);
    ASSERT_TRUE(done.addFrame(movingBox(8, 8, 24, 0), 10).ok());
    const Bytes file = finished(done);
    EXPECT_FALSE(done.addFrame(movingBox(8, 8, 24, 1), 10).ok()) << "nothing after the end";
}

// FFmpeg 5.1 does not take WebP's animation chunks; a single picture is a plain WebP, which
// it reads, so the picture data is checked by a second decoder all the same.
TEST(WebpWriter, OnePictureIsAStillFileFfmpegReads)
{
    for (const bool lossless : {true, false}) {
        WebpWriter writer(WebpOptions{lossless, 90}, 0);
        const fw::Dib picture = movingBox(21, 13, 24, 2);
        ASSERT_TRUE(writer.addFrame(picture, 10).ok());
        const Bytes file = finished(writer);
        const auto decoded = fw::testsupport::DecodeAnimationWithFfmpeg(file, "webp_pipe");
        ASSERT_TRUE(decoded.ok) << decoded.error;
        ASSERT_EQ(decoded.frames.size(), 1u);
        const Demuxed d = demux(file);
        ASSERT_EQ(d.frames.size(), 1u);
        // FFmpeg's picture is measured twice, against the source and against what the demuxer made
        // of the same file.
        const auto diff = differenceOf(decoded.frames[0].rgb, rgbOf(picture));
        const auto between = differenceOf(decoded.frames[0].rgb, d.frames[0].rgb);
        if (lossless) {
            // The largest difference is 0 only when every channel agrees. For empty or unequal
            // data it is 255, so a decode without pixels cannot pass.
            EXPECT_EQ(diff.largest, 0);
            EXPECT_EQ(between.largest, 0);
        } else {
            EXPECT_LT(diff.mean, 8.0);
            // Both decoders turn the same bitstream into RGB, each with its own colour conversion.
            EXPECT_LT(between.mean, 6.0);
        }
    }
}

} // namespace
