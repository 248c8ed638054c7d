/*
 * Builds small animations with ApngWriter and checks them from two sides. One side takes the
 * finished bytes apart: chunksOf splits them into chunks with a CRC verdict, and frameControls
 * reads the rectangle, delay and sequence number of each frame out of those. The other hands
 * finished bytes to FFmpeg and compares the composed screens with the pictures that were added. A
 * broken layout yields no chunks at all, so the tests assert a chunk or frame count before they
 * index.
 */
#include "core/anim/apng_writer.h"

#include "anim_fixtures.h"
#include "support/ffmpeg_anim_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <zlib.h>

namespace {

using anim_test::movingBox;
using anim_test::rgbOf;
using fw::anim::ApngWriter;
using Bytes = std::vector<std::uint8_t>;

// Reads four bytes as a big-endian number, the order PNG uses: 00 00 01 2C gives 300. The shifted
// bytes are widened to unsigned first, to keep the top one clear of an int's sign bit. The caller
// must make sure that four bytes exist at this position.
std::uint32_t be32(const Bytes& b, std::size_t at)
{
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

struct Chunk {
    std::string type;
    Bytes data;
    bool crcOk = false;
};

// The chunks after the signature, each with its CRC checked; empty when the layout is broken.
std::vector<Chunk> chunksOf(const Bytes& file)
{
    static const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    if (file.size() < 8 || !std::equal(kSignature.begin(), kSignature.end(), file.begin()))
        return {};
    std::size_t at = 8;
    // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC, so the smallest one, without
    // data, takes 12 bytes.
    while (at + 12 <= file.size()) {
        const std::uint32_t length = be32(file, at);
        if (at + 12 + length > file.size())
            return {};
        Chunk c;
        c.type.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8));
        c.data.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        // The CRC covers the type and the data but not the length field, hence the start at at + 4
        // and the count of length + 4.
        const uLong crc = crc32(0L, file.data() + at + 4, length + 4);
        c.crcOk = crc == be32(file, at + 8 + length);
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    return at == file.size() ? chunks : std::vector<Chunk>{};
}

// The fields stand in the order of the fcTL chunk, and frameControls relies on that when it fills
// them by position.
struct FrameControl {
    std::uint32_t sequence, width, height, x, y;
    std::uint32_t delayNum, delayDen;
    int dispose, blend;
};

std::vector<FrameControl> frameControls(const std::vector<Chunk>& chunks)
{
    std::vector<FrameControl> out;
    for (const Chunk& c : chunks)
        if (c.type == "fcTL" && c.data.size() == 26)
            out.push_back({be32(c.data, 0), be32(c.data, 4), be32(c.data, 8), be32(c.data, 12), be32(c.data, 16),
                           std::uint32_t{c.data[20]} << 8 | c.data[21], std::uint32_t{c.data[22]} << 8 | c.data[23],
                           c.data[24], c.data[25]});
    return out;
}

Bytes finished(ApngWriter& writer)
{
    fw::MemorySink sink;
    const fw::Status status = writer.finish(sink);
    EXPECT_TRUE(status.ok()) << status.error();
    return sink.take();
}

struct ApngCase {
    int width, height, bitsPerPixel, frames;
    const char* why;
};

class ApngReadBack : public testing::TestWithParam<ApngCase> {};

// FFmpeg composes each frame from the changed rectangles; every composed screen must be the
// picture that was added, pixel for pixel, with its delay.
TEST_P(ApngReadBack, FfmpegComposesEveryPictureExactly)
{
    const ApngCase& c = GetParam();
    ApngWriter writer(0);
    std::vector<fw::Dib> pictures;
    for (int i = 0; i < c.frames; ++i) {
        pictures.push_back(movingBox(c.width, c.height, c.bitsPerPixel, i));
        // Delays are 5, 12, 19 and so on, in hundredths of a second. No two are alike, so one that
        // lands on the wrong frame is noticed.
        ASSERT_TRUE(writer.addFrame(pictures.back(), static_cast<std::uint16_t>(5 + 7 * i)).ok()) << c.why;
    }
    const Bytes file = finished(writer);
    const auto decoded = fw::testsupport::DecodeAnimationWithFfmpeg(file, "apng");
    ASSERT_TRUE(decoded.ok) << c.why << ": " << decoded.error;
    ASSERT_EQ(decoded.frames.size(), pictures.size()) << c.why;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(decoded.frames[i].width, c.width) << c.why;
        EXPECT_EQ(decoded.frames[i].rgb, rgbOf(pictures[i])) << c.why << ", frame " << i;
        EXPECT_EQ(decoded.frames[i].duration, static_cast<std::int64_t>(5 + 7 * i)) << c.why << ", frame " << i;
    }
    // Only the first frame covers the whole screen; the box moves a few pixels at a time.
    const auto controls = frameControls(chunksOf(file));
    ASSERT_EQ(controls.size(), pictures.size()) << c.why;
    // Very small pictures are left out, since there the box itself fills much of the screen. At 37
    // × 23 the old and new box together span at most 5 × 4 pixels, 20 against a limit of 425. In
    // the 32-bit case the fourth byte changes everywhere from step to step, so a comparison that
    // counted it would break the limit.
    for (std::size_t i = 1; i < controls.size() && c.width > 8 && c.height > 8; ++i)
        EXPECT_LT(controls[i].width * controls[i].height, static_cast<std::uint32_t>(c.width * c.height / 2))
            << c.why << ", frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, ApngReadBack,
                         testing::Values(ApngCase{1, 1, 24, 1, "one pixel, one frame"},
                                         ApngCase{5, 3, 24, 4, "rows padded to 4 bytes, box larger than the picture"},
                                         ApngCase{37, 23, 24, 6, "odd sizes"},
                                         ApngCase{33, 17, 32, 5, "32-bit pictures: the fourth byte is not colour"},
                                         ApngCase{257, 9, 24, 3, "wide rows"}));

TEST(ApngWriter, ChunksAreSoundAndCountFramesAndPlays)
{
    struct LoopCase {
        std::optional<std::uint16_t> loopCount;
        std::uint32_t plays;
    };
    // The file holds the number of plays, one more than the number of repeats: 4 becomes 5, and
    // 65535 becomes 65536, which the 32-bit field still holds. No loop count means one play, while
    // 0 stays 0 and stands for endless play.
    for (const LoopCase& l :
         {LoopCase{std::nullopt, 1}, LoopCase{0, 0}, LoopCase{1, 2}, LoopCase{4, 5}, LoopCase{65535, 65536}}) {
        ApngWriter writer(l.loopCount);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(writer.addFrame(movingBox(20, 10, 24, i), 10).ok());
        const auto chunks = chunksOf(finished(writer));
        ASSERT_GE(chunks.size(), 4u);
        EXPECT_EQ(chunks.front().type, "IHDR");
        EXPECT_EQ(chunks[1].type, "acTL") << "before the first image data";
        EXPECT_EQ(be32(chunks[1].data, 0), 3u) << "frames";
        EXPECT_EQ(be32(chunks[1].data, 4), l.plays) << "plays for the loop count";
        EXPECT_EQ(chunks.back().type, "IEND");
        std::uint32_t sequence = 0;
        for (const Chunk& c : chunks) {
            EXPECT_TRUE(c.crcOk) << c.type;
            if (c.type == "fcTL" || c.type == "fdAT") {
                // fcTL and fdAT share one counter that starts at 0. The first frame's pixels
                // travel in IDAT, which carries no number.
                EXPECT_EQ(be32(c.data, 0), sequence++) << "sequence numbers run without a gap";
            }
        }
        for (const FrameControl& f : frameControls(chunks)) {
            // Dispose 0 leaves the screen as it is and blend 0 overwrites the rectangle, so each
            // frame builds on the one before.
            EXPECT_EQ(f.dispose, 0);
            EXPECT_EQ(f.blend, 0);
            EXPECT_EQ(f.delayNum, 10u);
            EXPECT_EQ(f.delayDen, 100u);
        }
    }
}

TEST(ApngWriter, OneChangedPixelIsSentAlone)
{
    struct Spot {
        int x, y;
    };
    for (Spot s : {Spot{0, 0}, Spot{30, 0}, Spot{0, 14}, Spot{30, 14}, Spot{17, 6}}) {
        ApngWriter writer(0);
        fw::Dib picture = movingBox(31, 15, 24, 0);
        ASSERT_TRUE(writer.addFrame(picture, 10).ok());
        // Changes the green byte of one pixel; XOR with a nonzero value is sure to alter it. The
        // spots are the four corners and one pixel inside, so the changed rectangle is tried at
        // each edge of the picture.
        picture.scanLine(s.y)[3 * s.x + 1] ^= 0x55;
        ASSERT_TRUE(writer.addFrame(picture, 10).ok());
        const Bytes file = finished(writer);
        const auto controls = frameControls(chunksOf(file));
        ASSERT_EQ(controls.size(), 2u);
        EXPECT_EQ(controls[1].width, 1u) << s.x << "," << s.y;
        EXPECT_EQ(controls[1].height, 1u);
        EXPECT_EQ(controls[1].x, static_cast<std::uint32_t>(s.x));
        EXPECT_EQ(controls[1].y, static_cast<std::uint32_t>(s.y));
        const auto decoded = fw::testsupport::DecodeAnimationWithFfmpeg(file, "apng");
        ASSERT_EQ(decoded.frames.size(), 2u) << decoded.error;
        EXPECT_EQ(decoded.frames[1].rgb, rgbOf(picture));
    }
}

TEST(ApngWriter, ARepeatedPictureLengthensTheFrameBefore)
{
    ApngWriter writer(0);
    const fw::Dib a = movingBox(16, 16, 24, 0), b = movingBox(16, 16, 24, 1);
    ASSERT_TRUE(writer.addFrame(a, 10).ok());
    ASSERT_TRUE(writer.addFrame(a, 20).ok());
    ASSERT_TRUE(writer.addFrame(b, 30).ok());
    ASSERT_TRUE(writer.addFrame(b, 40).ok());
    // Equal neighbours are merged and their delays added: 10 + 20 gives 30 and 30 + 40 gives 70.
    EXPECT_EQ(writer.frameCount(), 2);
    const auto decoded = fw::testsupport::DecodeAnimationWithFfmpeg(finished(writer), "apng");
    ASSERT_EQ(decoded.frames.size(), 2u) << decoded.error;
    EXPECT_EQ(decoded.frames[0].duration, 30);
    EXPECT_EQ(decoded.frames[1].duration, 70);
    EXPECT_EQ(decoded.frames[1].rgb, rgbOf(b));
}

TEST(ApngWriter, ARepeatBeyondTheDelayFieldBecomesAOnePixelFrame)
{
    ApngWriter writer(0);
    const fw::Dib a = movingBox(9, 7, 24, 3);
    ASSERT_TRUE(writer.addFrame(a, 60000).ok());
    // 60000 + 6000 is 66000, more than the 65535 a 16-bit delay can hold, so the repeat needs a
    // frame of its own. As nothing changed, a single pixel is enough to carry the delay.
    ASSERT_TRUE(writer.addFrame(a, 6000).ok());
    const Bytes file = finished(writer);
    const auto controls = frameControls(chunksOf(file));
    ASSERT_EQ(controls.size(), 2u);
    EXPECT_EQ(controls[0].delayNum, 60000u);
    EXPECT_EQ(controls[1].delayNum, 6000u);
    EXPECT_EQ(controls[1].width * controls[1].height, 1u);
    const auto decoded = fw::testsupport::DecodeAnimationWithFfmpeg(file, "apng");
    ASSERT_EQ(decoded.frames.size(), 2u) << decoded.error;
    EXPECT_EQ(decoded.frames[1].rgb, rgbOf(a));
}

TEST(ApngWriter, RefusalsAreReportedAndStay)
{
    ApngWriter writer(0);
    EXPECT_FALSE(writer.addFrame(fw::Dib(4, 4, 8), 10).ok()) << "indexed pictures";
    ApngWriter sized(0);
    ASSERT_TRUE(sized.addFrame(movingBox(8, 8, 24, 0), 10).ok());
    // One row too many makes the writer refuse. From then on it also refuses a picture of the
    // right size, and finish writes nothing.
    const fw::Status wrong = sized.addFrame(movingBox(8, 9, 24, 0), 10);
    ASSERT_FALSE(wrong.ok());
    EXPECT_NE(wrong.error().find("APNG"), std::string::npos);
    EXPECT_FALSE(sized.addFrame(movingBox(8, 8, 24, 1), 10).ok()) << "a failed animation stays failed";
    fw::MemorySink sink;
    EXPECT_FALSE(sized.finish(sink).ok());
    EXPECT_TRUE(sink.bytes().empty());

    ApngWriter empty(0);
    fw::MemorySink emptySink;
    EXPECT_FALSE(empty.finish(emptySink).ok());
    EXPECT_TRUE(emptySink.bytes().empty());
}

TEST(ApngWriter, SavesThroughTheReplacingFileAndReportsAFolderThatIsNotThere)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("fw_apng_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "a.png").string();
    ApngWriter writer(0);
    // Saving without a frame fails before a file appears and, unlike a refused picture, leaves the
    // writer usable: the next addFrame succeeds.
    EXPECT_FALSE(writer.saveToFile(path).ok()) << "no frame";
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(writer.addFrame(movingBox(6, 5, 24, 0), 10).ok());
    ASSERT_TRUE(writer.saveToFile(path).ok());
    std::ifstream in(path, std::ios::binary);
    const Bytes onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The writer can be finished again after a save and gives the same bytes.
    EXPECT_EQ(onDisk, finished(writer));
    const fw::Status missing = writer.saveToFile((folder / "no such folder" / "a.png").string());
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().empty());
    std::filesystem::remove_all(folder);
}

} // namespace
