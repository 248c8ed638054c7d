// The animations beside GIF and the 24-bit PNG through the convert command: every frame read
// back by FFmpeg or libwebp's demuxer and compared with the BMP files of the same frames.
#include "support/engine_support.h"
#include "fixture_video.h"
#include "cli/convert_options.h"
#include "cli/headless_convert.h"
#include "core/run/frame_order.h"
#include "support/convert_cli.h"
#include "support/ffmpeg_anim_reader.h"
#include "support/ffmpeg_gif_reader.h"
#include "support/gif_blocks.h"
#include "support/png_header.h"
#include "support/webp_anim_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace fw::enginetest {
namespace {

using Cli = testsupport::ConvertResult;

Cli convert(std::vector<std::string> args)
{
    return testsupport::RunConvert(std::move(args));
}

using Rgb = std::vector<std::uint8_t>;

// Flattens a picture to red, green, blue triples, row after row, the layout the animation readers
// give. A Dib pixel starts with blue, so the three bytes are taken backwards, and stepping by
// bitsPerPixel() / 8 passes over the fourth byte of a 32-bit pixel. The picture must have 24 or 32
// bits.
Rgb rgbOf(const Dib& picture)
{
    Rgb rgb;
    const int bytes = picture.bitsPerPixel() / 8;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const std::uint8_t* p = picture.scanLine(y) + x * bytes;
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    return rgb;
}

// The reverse of rgbOf, so that readFrameNumber, which takes a Dib, can look at a decoded frame.
// rgb has to hold 3 * width * height bytes. At width 96 the pixel x = 2, y = 1 starts at 3 * (96 +
// 2) = 294.
Dib dibOf(const Rgb& rgb, int width, int height)
{
    Dib picture(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* s = &rgb[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))];
            std::uint8_t* p = picture.scanLine(y) + 3 * x;
            p[0] = s[2];
            p[1] = s[1];
            p[2] = s[0];
        }
    return picture;
}

double meanDifference(const Rgb& a, const Rgb& b)
{
    // Sizes that differ, or nothing to compare, give a value far above the limits of the cases, so
    // the test fails instead of dividing by zero or reading past b.
    if (a.size() != b.size() || a.empty())
        return 1e9;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int{a[i]} - int{b[i]});
    // The mean is per colour byte, on the scale 0 to 255: differences of 2, 0 and 4 give 2.
    return sum / static_cast<double>(a.size());
}

// The frames of an animation as its independent reader composes them, with delays in
// hundredths and the plays in all (0 for ever).
struct Frames {
    bool ok = false;
    std::vector<Rgb> pictures;
    std::vector<int> delays;
    std::uint32_t plays = 0;
};

// Picks the reader by kind and brings its answer to one form; a kind other than webp and gif is
// read as APNG. The caller has to check ok before it looks at the pictures.
Frames readAnimation(const std::string& kind, const std::vector<std::uint8_t>& bytes)
{
    Frames f;
    if (kind == "webp") {
        const testsupport::DemuxedWebp d = testsupport::DemuxWebp(bytes);
        f.ok = d.ok;
        f.plays = d.loopCount;
        for (const auto& frame : d.frames) {
            f.pictures.push_back(frame.rgb);
            // Durations come in milliseconds here: 250 / 10 gives 25 hundredths.
            f.delays.push_back(frame.duration / 10);
        }
    } else if (kind == "gif") {
        const testsupport::DecodedGif d = testsupport::DecodeGifWithFfmpeg(bytes);
        const auto blocks = testsupport::ParseGif(bytes);
        f.ok = d.ok && blocks;
        if (blocks) {
            const std::optional<int> loop = blocks->loopCount();
            // A GIF stores the repeats after the first play. No loop block means one play, 0 stays
            // 0 for endless, and a stored 1 becomes 2 plays.
            f.plays = !loop ? 1 : *loop == 0 ? 0 : static_cast<std::uint32_t>(*loop + 1);
        }
        for (const auto& frame : d.frames) {
            f.pictures.push_back(frame.rgb);
            f.delays.push_back(static_cast<int>(frame.duration));
        }
    } else {
        const testsupport::DecodedAnimation d = testsupport::DecodeAnimationWithFfmpeg(bytes, "apng");
        // The offsets used next follow from the PNG layout: 8 signature bytes and a header chunk
        // of 25 put the second chunk at 33, its type at 37 and its data at 41. The frame count
        // fills 41 to 44, the plays 45 to 48, high byte first.
        f.ok = d.ok;
        // The animation control chunk follows the header chunk: its second number is the plays.
        if (bytes.size() > 49 && std::string(bytes.begin() + 37, bytes.begin() + 41) == "acTL")
            f.plays = std::uint32_t{bytes[45]} << 24 | std::uint32_t{bytes[46]} << 16 | std::uint32_t{bytes[47]} << 8
                | bytes[48];
        for (const auto& frame : d.frames) {
            f.pictures.push_back(frame.rgb);
            f.delays.push_back(static_cast<int>(frame.duration));
        }
    }
    return f;
}

class ConvertAnimationFixture : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // video() builds its path from s_dir, so the folder comes first. The clip holds 20 frames
        // at 10 per second, 2 s in all, and with a GOP of 1 each frame is a key frame.
        s_dir = new fixtures::TempDir;
        fixtures::VideoPlan plan;
        plan.width = 96;
        plan.height = 64;
        plan.rateNum = 10;
        plan.frames = 20;
        plan.gop = 1;
        ASSERT_TRUE(fixtures::writeVideo(video(), plan));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::filesystem::path video() { return *s_dir / "clip.mkv"; }

    // The segment every case writes: 0 to 1.5 s at 4 images per second.
    static std::vector<std::string> segment(const fixtures::TempDir& out)
    {
        // The delay of 0.25 s is the 25 hundredths, and the loop of 2 the two plays, that the
        // animation test expects to read back.
        return {video().string(), "--end", "1.5", "--ips", "4", "--delay", "0.25", "--loop", "2",
                "--out-dir", out.path().string(), "--quiet"};
    }

    // The frames of the segment as BMP files write them, exactly.
    static std::vector<Dib> referenceFrames()
    {
        fixtures::TempDir out;
        std::vector<std::string> args = segment(out);
        args.insert(args.end(), {"--format", "bmp"});
        const Cli cli = convert(args);
        std::vector<Dib> frames;
        // An unreadable file is left out, which shortens the result; the callers check its length.
        // The pictures are loaded here because the folder does not outlive this function.
        for (const std::string& file : cli.files)
            if (std::optional<Dib> picture = ReadBmp24(file))
                frames.push_back(std::move(*picture));
        return frames;
    }

private:
    static inline fixtures::TempDir* s_dir = nullptr;
};

struct AnimationCase {
    std::vector<std::string> options;
    const char* reader; // "apng", "webp", "gif"
    const char* name;   // the file written
    bool bounce;
    double meanLimit;   // 0 exact, negative: only the frame numbers are compared
    const char* why;
    friend void PrintTo(const AnimationCase& c, std::ostream* os) { *os << c.why; }
};

class ConvertAnimation : public ConvertAnimationFixture, public testing::WithParamInterface<AnimationCase> {};

TEST_P(ConvertAnimation, ReadersSeeTheFramesOfTheBmpsInOrder)
{
    const AnimationCase& c = GetParam();
    const std::vector<Dib> reference = referenceFrames();
    ASSERT_GE(reference.size(), 5u);
    fixtures::TempDir out;
    std::vector<std::string> args = segment(out);
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Cli cli = convert(args);
    ASSERT_EQ(cli.code, 0) << c.why << "\n" << cli.err;
    // One file is listed, named after the video: clip.mkv gives clip plus the format's extension.
    ASSERT_EQ(cli.files, std::vector<std::string>{(out.path() / c.name).string()}) << c.why;

    const Frames read = readAnimation(c.reader, ReadBytes(cli.files[0]));
    ASSERT_TRUE(read.ok) << c.why;
    EXPECT_EQ(read.plays, 2u) << c.why << ": \"--loop 2\" plays twice";
    std::vector<int> order;
    // order holds, for each frame of the animation, the index of the BMP it has to show. The
    // bounce order comes from the program's own BounceOrder, so this checks that the writer
    // follows it, not the order itself.
    if (c.bounce)
        order = run::BounceOrder(static_cast<int>(reference.size()));
    else
        for (int i = 0; i < static_cast<int>(reference.size()); ++i)
            order.push_back(i);
    ASSERT_EQ(read.pictures.size(), order.size()) << c.why;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Dib& expected = reference[static_cast<std::size_t>(order[i])];
        EXPECT_EQ(read.delays[i], 25) << c.why << ", frame " << i;
        // The number is read from the picture on both sides, so it can be compared even after
        // palette reduction or lossy coding. The segment sets no size, so the frames keep the
        // video's 96 x 64.
        EXPECT_EQ(fixtures::readFrameNumber(dibOf(read.pictures[i], 96, 64)), fixtures::readFrameNumber(expected))
            << c.why << ", frame " << i;
        if (c.meanLimit == 0) {
            EXPECT_TRUE(read.pictures[i] == rgbOf(expected)) << c.why << ", frame " << i << " differs";
        } else if (c.meanLimit > 0) {
            EXPECT_LT(meanDifference(read.pictures[i], rgbOf(expected)), c.meanLimit) << c.why << ", frame " << i;
        }
    }
}

// The last two cases give no --format, as animated GIF is the default. Their limit is -1 because a
// palette may change the pixels. Lossy WebP gets a mean limit instead: 6 at quality 85, 8 at the
// default quality.
INSTANTIATE_TEST_SUITE_P(
    Formats, ConvertAnimation,
    testing::Values(AnimationCase{{"--format", "apng"}, "apng", "clip.png", false, 0, "APNG"},
                    AnimationCase{{"--format", "apng", "--bounce"}, "apng", "clip.png", true, 0, "APNG, forward and back"},
                    AnimationCase{{"--format", "webp", "--webp-lossless"}, "webp", "clip.webp", false, 0, "lossless WebP"},
                    AnimationCase{{"--format", "webp", "--webp-lossless", "--bounce"}, "webp", "clip.webp", true, 0,
                                  "lossless WebP, forward and back"},
                    AnimationCase{{"--format", "webp", "--jpeg-quality", "85"}, "webp", "clip.webp", false, 6,
                                  "lossy WebP at the JPEG quality"},
                    AnimationCase{{"--format", "webp", "--bounce"}, "webp", "clip.webp", true, 8,
                                  "lossy WebP, forward and back"},
                    AnimationCase{{"--bounce"}, "gif", "clip.gif", true, -1, "animated GIF, forward and back"},
                    AnimationCase{{"--gif-quality", "best", "--bounce"}, "gif", "clip.gif", true, -1,
                                  "Best Quality GIF, forward and back"}));

TEST_F(ConvertAnimationFixture, TrueColourPngIsRgbWithThePixelsOfTheBmps)
{
    const std::vector<Dib> reference = referenceFrames();
    for (const bool trueColour : {false, true}) {
        fixtures::TempDir out;
        std::vector<std::string> args = segment(out);
        args.insert(args.end(), {"--format", "png"});
        if (trueColour)
            args.insert(args.end(), {"--png-color", "24"});
        const Cli cli = convert(args);
        ASSERT_EQ(cli.code, 0) << cli.err;
        ASSERT_EQ(cli.files.size(), reference.size());
        for (std::size_t i = 0; i < cli.files.size(); ++i) {
            const testsupport::PngHeader header = testsupport::ReadPngHeader(std::filesystem::path(cli.files[i]));
            ASSERT_TRUE(header.ok) << cli.files[i];
            // PNG colour type 2 is RGB and 3 is indexed by a palette.
            EXPECT_EQ(header.colorType, trueColour ? 2 : 3) << cli.files[i] << ": RGB, or the palette by default";
            EXPECT_EQ(header.bitDepth, 8);
            // Palette files stop here: reducing to 256 colours may change pixels, so only the RGB
            // ones are held to the BMP.
            if (!trueColour)
                continue;
            const std::optional<Dib> read = ReadWithFfmpeg(cli.files[i]);
            ASSERT_TRUE(read);
            EXPECT_TRUE(rgbOf(*read) == rgbOf(reference[i])) << cli.files[i] << " differs from its BMP";
        }
    }
}

TEST(ConvertAnimationOptions, BecomeTheRunsSettings)
{
    std::string error;
    const auto defaults = cli::ParseConvertOptions({"a.mp4"}, error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_FALSE(defaults->generation.bounce);
    EXPECT_FALSE(defaults->generation.webpLossless);
    EXPECT_EQ(defaults->generation.still.png, stills::PngColors::Colors256);

    const auto webp = cli::ParseConvertOptions({"a.mp4", "--format", "webp", "--webp-lossless", "--bounce"}, error);
    ASSERT_TRUE(webp) << error;
    EXPECT_EQ(webp->generation.format, run::OutputFormat::AnimatedWebp);
    EXPECT_STREQ(run::OutputExtensionFor(webp->generation.format), "webp");
    EXPECT_TRUE(webp->generation.webpLossless);
    EXPECT_TRUE(webp->generation.bounce);

    const auto apng = cli::ParseConvertOptions({"a.mp4", "--format", "apng"}, error);
    ASSERT_TRUE(apng) << error;
    EXPECT_EQ(apng->generation.format, run::OutputFormat::AnimatedPng);
    // An animated PNG shares the extension of a still one, so the name of a file does not tell the
    // two formats apart.
    EXPECT_STREQ(run::OutputExtensionFor(apng->generation.format), "png");

    for (const auto& [value, colours] : {std::pair{"24", stills::PngColors::TrueColor},
                                         std::pair{"256", stills::PngColors::Colors256}}) {
        const auto png = cli::ParseConvertOptions({"a.mp4", "--png-color", value}, error);
        ASSERT_TRUE(png) << error;
        EXPECT_EQ(png->generation.still.png, colours) << value;
    }
    // A depth that is not offered, a missing value and an unknown format name are each refused
    // with a text in error. Each list has at least two entries, so bad[1] exists for the message.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"a.mp4", "--png-color", "16"}, std::vector<std::string>{"a.mp4", "--png-color"},
          std::vector<std::string>{"a.mp4", "--format", "animated-webp"}}) {
        EXPECT_FALSE(cli::ParseConvertOptions(bad, error)) << bad[1];
        EXPECT_FALSE(error.empty());
    }

    const std::string help = cli::ConvertHelpText();
    for (const char* text : {"--bounce", "[Forward and back check box]", "--webp-lossless", "--png-color",
                             "webp (animated)", "apng (animated PNG)"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

} // namespace
} // namespace fw::enginetest
