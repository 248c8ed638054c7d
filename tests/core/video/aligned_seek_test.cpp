// The one seek of the program: after SeekTo(T) the first picture at or after T comes next,
// cleanly decoded, on files that seek well and on files that do not.
#include "support/engine_support.h"
#include "support/test_names.h"
#include "support/scripted_source.h"
#include "fixture_video.h"

#include "core/video/frame_source.h"
#include "core/video/video_decoder.h"

#include <gtest/gtest.h>

namespace fw::video {
namespace {

using testing_support::ScriptedSource;

struct ScriptedCase {
    const char* why;
    std::function<void(ScriptedSource&)> script;
    std::int64_t target;
    int expected; // frame handed out; -1: none (the end)
    bool severalSeeks;
};

void PrintTo(const ScriptedCase& c, std::ostream* os)
{
    *os << c.why;
}

class AlignedSeekScripted : public testing::TestWithParam<ScriptedCase> {};

// 20 s at 25 fps, a key frame every 2 s.
TEST_P(AlignedSeekScripted, HandsOutTheFirstCleanPictureAtOrAfterTheTarget)
{
    const ScriptedCase& c = GetParam();
    ScriptedSource source(500, 25, 50);
    c.script(source);
    AlignedReader reader(source);
    ASSERT_TRUE(reader.SeekTo(c.target));
    if (c.expected < 0) {
        EXPECT_FALSE(reader.DecodeNext()) << c.why;
        EXPECT_TRUE(reader.EndOfStream()) << c.why;
    } else {
        ASSERT_TRUE(reader.DecodeNext()) << c.why;
        EXPECT_EQ(reader.PictureTime(), source.timeOf(c.expected)) << c.why;
        EXPECT_FALSE(source.PictureDamaged()) << c.why;
        ASSERT_TRUE(reader.DecodeNext()) << c.why;
        EXPECT_EQ(reader.PictureTime(), source.timeOf(c.expected + 1)) << c.why << ": counting goes on from there";
    }
    EXPECT_EQ(reader.lastCost().seeks, source.seeks) << c.why;
    if (c.severalSeeks)
        EXPECT_GT(source.seeks, 1) << c.why;
    else
        EXPECT_EQ(source.seeks, 1) << c.why << ": a file that seeks well costs one seek";
}

INSTANTIATE_TEST_SUITE_P(Cases, AlignedSeekScripted, testing::Values(
    ScriptedCase{"a clean long-GOP file", [](ScriptedSource&) {}, 9'200'000, 230, false},
    ScriptedCase{"a target on a key frame", [](ScriptedSource&) {}, 10'000'000, 250, false},
    ScriptedCase{"a seek that lands after the target", [](ScriptedSource& s) { s.landAfter = true; }, 9'200'000, 230,
                 true},
    ScriptedCase{"key frames that are no clean entry points",
                 [](ScriptedSource& s) { s.recovery = 10; }, 9'200'000, 230, true},
    ScriptedCase{"damage in the data is decoded through once an earlier start shows it stays",
                 [](ScriptedSource& s) { s.damaged = {245}; }, 9'920'000, 248, true},
    ScriptedCase{"a refused picture at the target: the next one", [](ScriptedSource& s) { s.refused = {250}; },
                 10'000'000, 251, true},
    ScriptedCase{"a seek that lands at the end with no picture (Matroska without cues)",
                 [](ScriptedSource& s) { s.landAtEnd = true; }, 9'200'000, 230, true},
    ScriptedCase{"a seek past the end holds nothing", [](ScriptedSource&) {}, 30'000'000, -1, false}));

// A real Matroska file whose demuxer goes to the end on any seek past its first picture: each
// picture is still reached, decoded from the start.
TEST(AlignedSeek, AMatroskaFileWithoutCuesReachesEveryPicture)
{
    const std::string clip = std::string(FW_REAL_CLIPS_DIR) + "/exoplayer_sample.mkv";
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.OpenVideo(clip)) << decoder.LastError();
    DecoderFrameSource source(decoder);
    AlignedReader reader(source);
    for (const std::int64_t target : {100000, 500000, 33000}) {
        ASSERT_TRUE(reader.SeekTo(target));
        ASSERT_TRUE(reader.DecodeNext()) << target;
        EXPECT_EQ(reader.PictureTime(), target);
    }
}

TEST(AlignedSeek, WithoutCleanEntryPointsItEndsAtTheStartOfTheFile)
{
    ScriptedSource source(500, 25, 50);
    source.landAfter = true;
    source.recovery = 1000; // no key frame but the first is clean
    AlignedReader reader(source);
    ASSERT_TRUE(reader.SeekTo(9'200'000));
    ASSERT_TRUE(reader.DecodeNext());
    EXPECT_EQ(reader.PictureTime(), source.timeOf(230));
    EXPECT_TRUE(reader.lastCost().rewound);
    EXPECT_EQ(source.rewinds, 1);
    EXPECT_LE(source.seeks, 6) << "9.2 s, then 1, 2, 4 and 8 s back, then the start";
}

TEST(AlignedSeek, TheProgressCallbackAbandonsTheSeek)
{
    ScriptedSource source(500, 25, 50);
    AlignedReader reader(source);
    int calls = 0;
    EXPECT_FALSE(reader.SeekTo(9'600'000, [&] { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(source.decodes, 3) << "nothing more is decoded once abandoned";
}

// Real files made by the fixture maker: each hands out frame 125 at 5 s and frame 250 at 10 s,
// as the all-intra copy does.
class AlignedSeekFixtures : public testing::TestWithParam<fixtures::NamedPlan> {};

TEST_P(AlignedSeekFixtures, ReachesTheFrameOfTheAllIntraCopy)
{
    const auto& folder = enginetest::HardSeekClips();
    ASSERT_FALSE(folder.empty()) << "the fixtures could not be written";
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.OpenVideo((folder / GetParam().name).string())) << decoder.LastError();
    DecoderFrameSource source(decoder);
    AlignedReader reader(source);
    reader.SetOutputBits(32);
    // Out of order on purpose: the second seek starts where the first left the file.
    for (const auto& [target, frame] : {std::pair{10'000'000, 250}, std::pair{5'000'000, 125},
                                        std::pair{9'960'000, 249}, std::pair{0, 0}}) {
        ASSERT_TRUE(reader.SeekTo(target));
        ASSERT_TRUE(reader.DecodeNext()) << GetParam().name << " at " << target;
        EXPECT_FALSE(decoder.PictureDamaged()) << GetParam().name << " at " << target;
        Dib picture;
        ASSERT_TRUE(reader.PictureToBitmap(picture));
        EXPECT_EQ(fixtures::readFrameNumber(picture), frame)
            << GetParam().name << " at " << target << " after " << reader.lastCost().seeks << " seeks";
    }
}

INSTANTIATE_TEST_SUITE_P(Containers, AlignedSeekFixtures, testing::ValuesIn(fixtures::hardSeekPlans()),
                         [](const auto& plan) { return enginetest::TestNameOf(plan.param.name); });

TEST(VideoDecoderEnd, ASeekAfterReadingToTheEndOfAnMp4Reads)
{
    // MP4 moves its read position only on the next read: the end flag of the last read must
    // not make every later seek end the stream.
    fixtures::TempDir dir;
    fixtures::VideoPlan plan;
    plan.container = fixtures::Container::Mp4;
    plan.codec = fixtures::Codec::H264;
    plan.frames = 50;
    ASSERT_TRUE(fixtures::writeVideo(dir / "clip.mp4", plan));
    VideoDecoder decoder;
    ASSERT_TRUE(decoder.OpenVideo((dir / "clip.mp4").string()));
    while (decoder.DecodeNext()) {
    }
    ASSERT_TRUE(decoder.EndOfStream());
    for (const std::int64_t target : {std::int64_t{0}, std::int64_t{1'000'000}}) {
        EXPECT_TRUE(decoder.Seek(target)) << target << ": " << decoder.LastError();
        EXPECT_TRUE(decoder.DecodeNext()) << target << ": " << decoder.LastError();
    }
}

} // namespace
} // namespace fw::video
