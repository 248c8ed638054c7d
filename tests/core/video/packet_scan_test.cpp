// Packets read without decoding stand for the pictures: where the scan says so, their times are
// the decoded pictures' times, and decoding from an entry point gives the pictures of decoding
// from the start. Pictures left undecoded come in their place in time, and the others are as
// when decoding all of them.
#include "support/engine_support.h"
#include "support/test_names.h"
#include "fixture_video.h"

#include "core/video/frame_source.h"
#include "core/video/video_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fw::video {
namespace {

constexpr int kPackets = 260;

std::uint64_t HashOf(const Dib& picture)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* row = picture.scanLine(y);
        for (int x = 0; x < picture.width() * 4; ++x)
            h = (h ^ row[x]) * 1099511628211ull;
    }
    return h;
}

struct Scan {
    bool scannable = false;
    bool allPlain = true;
    std::vector<std::int64_t> times; // in reading order
    std::vector<std::int64_t> entries;
    bool ended = false; // the stream's end came before the limit
};

Scan ScanFromStart(VideoDecoder& decoder)
{
    Scan scan;
    scan.scannable = decoder.ScanPackets(0, [&](const PacketTime& p) {
        if (p.end) {
            scan.ended = true;
            return false;
        }
        scan.allPlain = scan.allPlain && p.plain;
        scan.times.push_back(p.time);
        if (p.entry)
            scan.entries.push_back(p.time);
        return scan.times.size() < kPackets;
    });
    return scan;
}

// Pictures from `position` on, by time: their hashes.
std::map<std::int64_t, std::uint64_t> DecodeFrom(VideoDecoder& decoder, std::int64_t position, int count)
{
    DecoderFrameSource source(decoder);
    AlignedReader reader(source);
    reader.SetOutputBits(32);
    std::map<std::int64_t, std::uint64_t> pictures;
    if (!reader.SeekTo(position))
        return pictures;
    Dib picture;
    for (int i = 0; i < count && reader.DecodeNext(); ++i)
        if (reader.PictureToBitmap(picture))
            pictures[reader.PictureTime()] = HashOf(picture);
    return pictures;
}

// What every scannable file must show. `expectEntries`: the entry times after the first one
// a file is known to have (-1: whatever it has).
void CheckFile(const std::filesystem::path& file, bool expectScannable, int expectEntries)
{
    VideoDecoder decoder;
    if (!decoder.OpenVideo(file.string())) {
        // Some real files hold no video (told when they are opened elsewhere).
        ASSERT_FALSE(expectScannable) << file << ": " << decoder.LastError();
        return;
    }
    const Scan scan = ScanFromStart(decoder);
    if (expectScannable) {
        ASSERT_TRUE(scan.scannable) << file;
    }
    if (!scan.scannable)
        return;
    const std::map<std::int64_t, std::uint64_t> full = DecodeFrom(decoder, 0, kPackets + 20);
    if (scan.allPlain && !scan.times.empty()) {
        // All but the last few packets: their pictures may come after later ones.
        std::vector<std::int64_t> packetTimes = scan.times;
        std::sort(packetTimes.begin(), packetTimes.end());
        packetTimes.resize(packetTimes.size() - std::min<std::size_t>(packetTimes.size(), 16));
        std::vector<std::int64_t> pictureTimes;
        for (const auto& [time, hash] : full)
            if (!packetTimes.empty() && time <= packetTimes.back())
                pictureTimes.push_back(time);
        EXPECT_EQ(packetTimes, pictureTimes) << file;
    }
    if (scan.ended && scan.allPlain) {
        // To the stream's end every packet gives its picture, the last ones too: counting the
        // end of a lead-out from its packets rests on that.
        std::vector<std::int64_t> packetTimes = scan.times;
        std::sort(packetTimes.begin(), packetTimes.end());
        std::vector<std::int64_t> pictureTimes;
        for (const auto& [time, hash] : full)
            pictureTimes.push_back(time);
        EXPECT_EQ(packetTimes, pictureTimes) << file << ": to the end";
    }
    if (expectEntries >= 0) {
        EXPECT_EQ(static_cast<int>(scan.entries.size()) - 1, expectEntries) << file;
    }
    // The first entry points after the start: the same pictures from there as from the start.
    int checked = 0;
    for (std::size_t i = 1; i < scan.entries.size() && checked < 3; ++i) {
        const std::int64_t entry = scan.entries[i];
        if (full.empty() || entry > std::prev(full.end())->first || entry <= full.begin()->first)
            continue;
        ++checked;
        const std::map<std::int64_t, std::uint64_t> from = DecodeFrom(decoder, entry, 12);
        ASSERT_FALSE(from.empty()) << file << " from " << entry;
        EXPECT_EQ(from.begin()->first, entry) << file;
        for (const auto& [time, hash] : from)
            if (full.count(time)) {
                EXPECT_EQ(hash, full.at(time)) << file << ": the picture at " << time << " decoded from " << entry;
            }
    }
}

// Every non-reference picture after the first fifth of a second left undecoded: the same times in
// the same order, the same pixels for the others, and one of them decoded after all matches too.
// `expectLeftOut`: whether any is left out (-1: either).
void CheckLeftOut(const std::filesystem::path& file, int expectLeftOut)
{
    VideoDecoder decoder;
    if (!decoder.OpenVideo(file.string()))
        return;
    const std::map<std::int64_t, std::uint64_t> full = DecodeFrom(decoder, 0, kPackets);
    if (full.count(kNoPictureTime))
        return; // pictures without times cannot be told apart here, and are never left out
    DecoderFrameSource source(decoder);
    AlignedReader reader(source);
    reader.SetOutputBits(32);
    std::int64_t keepUpTo = 200000;
    reader.DropPictures([&keepUpTo](std::int64_t time) { return time > keepUpTo; });
    ASSERT_TRUE(reader.SeekTo(0));
    std::vector<std::int64_t> times;
    int leftOut = 0;
    bool redecoded = false;
    Dib picture;
    for (int i = 0; i < kPackets && reader.DecodeNext(); ++i) {
        const std::int64_t time = reader.PictureTime();
        times.push_back(time);
        if (reader.PictureTimeOnly()) {
            ++leftOut;
            EXPECT_FALSE(reader.PictureToBitmap(picture));
            if (redecoded || time < 500000)
                continue;
            // As a take that the stream's turn made of a skip.
            redecoded = true;
            keepUpTo = time;
            ASSERT_TRUE(reader.Redecode()) << file << " at " << time;
            EXPECT_EQ(reader.PictureTime(), time);
        }
        ASSERT_TRUE(reader.PictureToBitmap(picture)) << file << " at " << time;
        if (full.count(time)) {
            EXPECT_EQ(HashOf(picture), full.at(time)) << file << ": the picture at " << time;
        }
    }
    reader.DropPictures({});
    std::vector<std::int64_t> fullTimes;
    for (const auto& [time, hash] : full)
        fullTimes.push_back(time);
    fullTimes.resize(std::min(fullTimes.size(), times.size()));
    EXPECT_EQ(times, fullTimes) << file;
    if (expectLeftOut >= 0) {
        EXPECT_EQ(leftOut > 0, expectLeftOut == 1) << file;
        EXPECT_EQ(redecoded, expectLeftOut == 1) << file;
    }
}

struct PlanCase {
    const char* name;
    fixtures::VideoPlan plan;
    bool scannable;
    int entries; // after the first; -1: any
};

void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

fixtures::VideoPlan Plan(fixtures::Codec codec, fixtures::Container container, int rateNum, int rateDen, int gop,
                         int bFrames)
{
    return fixtures::smallCodedPlan(codec, container, rateNum, rateDen, 200, gop, bFrames);
}

std::vector<PlanCase> PlanCases()
{
    using fixtures::Codec;
    using fixtures::Container;
    std::vector<PlanCase> cases = {
        {"h264_b_frames_29_97.mkv", Plan(Codec::H264, Container::Mkv, 30000, 1001, 30, 3), true, 6},
        {"h264_b_frames_23_976.mp4", Plan(Codec::H264, Container::Mp4, 24000, 1001, 48, 2), true, 4},
        {"mpeg4_59_94.avi", Plan(Codec::Mpeg4, Container::Avi, 60000, 1001, 50, 0), true, 3},
        {"mpeg4_b_frames.mp4", Plan(Codec::Mpeg4, Container::Mp4, 25, 1, 25, 2), false, -1},
        {"mpeg2_50.mkv", Plan(Codec::Mpeg2, Container::Mkv, 50, 1, 25, 2), true, -1},
        {"ffv1.mkv", Plan(Codec::Ffv1, Container::Mkv, 25, 1, 1, 0), false, -1},
        // CRA key frames, whose leading pictures are not decoded from them.
        {"hevc_b_frames_25.mp4", Plan(Codec::Hevc, Container::Mp4, 25, 1, 50, 3), true, 3},
        {"hevc_b_frames_29_97.mkv", Plan(Codec::Hevc, Container::Mkv, 30000, 1001, 30, 2), true, 6},
    };
    fixtures::VideoPlan turned = Plan(Codec::H264, Container::Mp4, 60, 1, 60, 2);
    turned.rotation = 90;
    turned.sarNum = 4;
    turned.sarDen = 3;
    cases.push_back({"h264_turned_wide_pixels_60.mp4", turned, true, 3});
    fixtures::VideoPlan variable = Plan(Codec::H264, Container::Mkv, 25, 1, 25, 2);
    variable.rateChanges = {{3.0, 50, 1}, {5.0, 15, 1}};
    cases.push_back({"h264_variable_rate.mkv", variable, true, -1});
    for (const fixtures::NamedPlan& hard : fixtures::hardSeekPlans()) {
        const std::string name = hard.name;
        const bool open = name.find("open-gop") == 0 || name.find("recovery") == 0;
        // Their flagged key frames after the first are no IDR pictures: no entry points.
        cases.push_back({hard.name, hard.plan, name != "intra.mkv", open ? 0 : -1});
    }
    return cases;
}

class PacketScanFixtures : public testing::TestWithParam<PlanCase> {};

TEST_P(PacketScanFixtures, PacketsStandForThePictures)
{
    const fixtures::TempDir dir;
    const std::filesystem::path file = dir / GetParam().name;
    ASSERT_TRUE(fixtures::writeVideo(file, GetParam().plan)) << file;
    CheckFile(file, GetParam().scannable, GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Plans, PacketScanFixtures, testing::ValuesIn(PlanCases()),
                         [](const auto& param) { return enginetest::TestNameOf(param.param.name); });

TEST_P(PacketScanFixtures, PicturesLeftUndecodedKeepTheirPlaces)
{
    const fixtures::TempDir dir;
    const std::filesystem::path file = dir / GetParam().name;
    ASSERT_TRUE(fixtures::writeVideo(file, GetParam().plan)) << file;
    const fixtures::VideoPlan& plan = GetParam().plan;
    const bool nonReference = plan.codec == fixtures::Codec::H264 || plan.codec == fixtures::Codec::Hevc;
    CheckLeftOut(file, nonReference && plan.bFrames > 0 ? 1 : 0);
}

class PacketScanReal : public testing::TestWithParam<std::string> {};

TEST_P(PacketScanReal, PicturesLeftUndecodedKeepTheirPlaces)
{
    CheckLeftOut(std::filesystem::path(FW_REAL_CLIPS_DIR) / GetParam(), -1);
}

TEST_P(PacketScanReal, PacketsStandForThePictures)
{
    CheckFile(std::filesystem::path(FW_REAL_CLIPS_DIR) / GetParam(), false, -1);
}

std::vector<std::string> RealVideos()
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FW_REAL_CLIPS_DIR, error)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".md" && ext != ".txt" && ext != "" && entry.path().filename() != "LICENSES")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Clips, PacketScanReal, testing::ValuesIn(RealVideos()),
                         [](const auto& param) { return enginetest::TestNameOf(param.param); });

} // namespace
} // namespace fw::video
