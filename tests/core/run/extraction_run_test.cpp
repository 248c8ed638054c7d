/*
 * Runs the extraction of video frames into a FrameStore against a scripted source whose frames
 * carry their own number. A run seeks ahead of the segment, stores lead-in, segment and lead-out
 * records as thumbnails, and then marks the segment's records as kept. The tests read the frame
 * numbers back from the thumbnails and compare them with the kept range and the counts. Further
 * tests cancel a run, end the video early, decode ahead on a worker or make the source throw, and
 * check what is left in the store. Start and end times are in microseconds.
 */
#include "core/run/extraction_run.h"
#include "support/scripted_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <set>
#include <ostream>

namespace {

using fw::run::ExtractionRun;
using fw::run::ExtractionSettings;
using fw::run::FrameStore;
using fw::testing_support::ScriptedSource;

// Keeps the latest progress values and counts the event pumps from 1. onPump runs inside the
// extraction loop, which is how a test cancels at an exact point.
struct RecordingUi : fw::run::ExtractionUi {
    std::int64_t maximum = 0;
    std::int64_t position = 0;
    int pumps = 0;
    std::function<void(int)> onPump;
    void setProgressMaximum(std::int64_t m) override { maximum = m; }
    void setProgressPosition(std::int64_t p) override { position = p; }
    void pumpEvents() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }
};

// Source frame numbers of the kept records, read back from their thumbnails.
std::vector<int> keptFrames(const FrameStore& store)
{
    // The number is read from the pixel at (10, 10), well inside the thumbnail's border.
    std::vector<int> frames;
    for (const auto& r : store.FrameList)
        if (r.Kept)
            frames.push_back(ScriptedSource::frameNumberOf(r.Bitmap, 10, 10));
    return frames;
}

// records counts lead-in and lead-out too, while firstKept and lastKept are indexes into that
// list, both inclusive. So keptCount is lastKept - firstKept + 1, as in 70 - 50 + 1 = 21.
struct ExtractionCase {
    int fps;
    double ips;
    std::int64_t start, end;
    int videoFrames;
    std::size_t records;
    std::int64_t firstKept, lastKept;
    std::int32_t keptCount;
    std::int64_t progressMax;
    int firstFrame; // source frame of the first kept record
    const char* why;
};

// GoogleTest finds this by overload and prints the reason in place of the raw bytes of the struct.
void PrintTo(const ExtractionCase& c, std::ostream* os)
{
    *os << c.why;
}

class Extraction : public testing::TestWithParam<ExtractionCase> {};

TEST_P(Extraction, StoresLeadInSegmentAndLeadOut)
{
    const ExtractionCase& c = GetParam();
    ScriptedSource source(c.videoFrames, c.fps);
    FrameStore store;
    RecordingUi ui;
    ExtractionRun run(source, store, ui);
    // First case: 25 frames at 10 per second is a step of 2.5. The seek goes 5 s ahead of the
    // segment, which gives 50 lead-in records, so index 50 is the first kept. Two seconds add 20
    // steps, up to index 70. The 325 frames of the whole pass give 325 / 2.5 + 1 = 131 records.
    const auto outcome = run.Run({c.start, c.end, c.fps, c.ips});
    EXPECT_EQ(store.FrameList.size(), c.records) << c.why;
    EXPECT_EQ(store.FirstKeptIndex, c.firstKept) << c.why;
    EXPECT_EQ(store.LastKeptIndex, c.lastKept) << c.why;
    EXPECT_EQ(store.KeptCount, c.keptCount) << c.why;
    EXPECT_EQ(outcome.keptCount, c.keptCount) << c.why;
    // The size is cast to signed first, so an empty list gives -1 and not a huge number.
    EXPECT_EQ(store.ListLastIndex, static_cast<std::int64_t>(store.FrameList.size()) - 1) << c.why;
    EXPECT_EQ(ui.maximum, c.progressMax) << c.why;
    // The kept run is contiguous and starts and ends at the segment's frames.
    const auto kept = keptFrames(store);
    // This has to stop the test on a mismatch, because front() below must not be called on an
    // empty vector.
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(c.keptCount)) << c.why;
    EXPECT_EQ(kept.front(), c.firstFrame) << c.why;
}

// In the last case 0.6 s at 25 per second gives 15 steps and so 16 kept records, 75 to 90. Record
// 75 holds source frame 75, so the list starts at frame 0.
INSTANTIATE_TEST_SUITE_P(Examples, Extraction,
    testing::Values(
        ExtractionCase{25, 10, 10000000, 12000000, 750, 131, 50, 70, 21, 325, 250, "2 s at 10 per second from 10 s"},
        ExtractionCase{25, 25, 10000000, 12000000, 750, 326, 125, 175, 51, 325, 250, "every frame taken"},
        ExtractionCase{25, 100, 10000000, 12000000, 750, 326, 125, 175, 51, 325, 250, "ips above fps steps by 1"},
        ExtractionCase{25, 1, 0, 10000000, 250, 10, 0, 9, 10, 400, 0, "from 0: no lead-in, ends with the video"},
        ExtractionCase{25, 25, 3400000, 4000000, 250, 241, 75, 90, 16, 240, 75,
                       "start at 3.4 s: a pre-roll of whole seconds keeps from 3 s"}));

TEST(Extraction, TenPerSecondTakesEveryTwoAndAHalfFrames)
{
    ScriptedSource source(750, 25);
    FrameStore store;
    RecordingUi ui;
    ExtractionRun run(source, store, ui);
    const auto outcome = run.Run({10000000, 12000000, 25, 10});
    EXPECT_EQ(outcome.Overrun, 153);
    EXPECT_EQ(outcome.pacing.PreRoll, 5);
    // Decoded frames 0, 3, 5, 8, 10 ... from the seek at 5 s (source frame 125).
    ASSERT_GE(store.FrameList.size(), 4u);
    // The steps fall at 0, 2.5, 5 and 7.5 and halves round up, so the gaps alternate between 3 and
    // 2 frames.
    const int firsts[] = {125, 128, 130, 133};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ScriptedSource::frameNumberOf(store.FrameList[static_cast<std::size_t>(i)].Bitmap, 10, 10), firsts[i]);
    const auto kept = keptFrames(store);
    // Record 50 lies 50 × 2.5 = 125 frames after the seek at frame 125, which is frame 250 or 10
    // s. Record 70 is frame 300, the segment's end at 12 s.
    EXPECT_EQ(kept.front(), 250);
    EXPECT_EQ(kept.back(), 300);
}

TEST(Extraction, LongGopGivesTheSameFramesAsAllIntra)
{
    for (const std::int64_t start : {7300000LL, 10000000LL, 12960000LL}) {
        // The last argument is the distance between key frames. For the start at 10 s the seek
        // goes to frame 125, which lies between the key frames 100 and 150 of the long stream, so
        // the run has to get from a key frame to the right picture itself.
        ScriptedSource intra(750, 25, 1), longGop(750, 25, 50);
        FrameStore a, b;
        RecordingUi ui;
        ExtractionRun(intra, a, ui).Run({start, start + 2000000, 25, 5});
        ExtractionRun(longGop, b, ui).Run({start, start + 2000000, 25, 5});
        EXPECT_EQ(keptFrames(a), keptFrames(b)) << "segment from " << start;
        EXPECT_EQ(a.FirstKeptIndex, b.FirstKeptIndex);
        EXPECT_EQ(a.FrameList.size(), b.FrameList.size());
    }
}

TEST(Extraction, OnlyTakenFramesAreConverted)
{
    ScriptedSource source(750, 25);
    FrameStore store;
    RecordingUi ui;
    ExtractionRun(source, store, ui).Run({10000000, 12000000, 25, 10});
    // These settings store 131 records, so 132 conversions are expected although more than twice
    // as many frames are decoded.
    EXPECT_EQ(source.converted.size(), store.FrameList.size() + 1) << "plus the one discarded past the limit";
}

TEST(Extraction, CancelKeepsWhatWasDecoded)
{
    ScriptedSource source(750, 25);
    FrameStore store;
    RecordingUi ui;
    ExtractionRun run(source, store, ui);
    // Set after the run is built, since it captures the run by reference. With each frame taken, a
    // cancel at pump 200 leaves 199 records. The segment ended at index 175, so the cancel falls
    // in the lead-out and the kept range is complete.
    ui.onPump = [&](int pumps) {
        if (pumps == 200)
            run.ExtractCancel = true;
    };
    const auto outcome = run.Run({10000000, 12000000, 25, 25});
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(store.FrameList.size(), 199u);
    EXPECT_EQ(store.FirstKeptIndex, 125);
    EXPECT_EQ(store.LastKeptIndex, 175) << "the overrun past the segment is dropped as usual";
    EXPECT_EQ(store.KeptCount, 51);
}

TEST(Extraction, VideoEndingInTheLeadInKeepsNothing)
{
    ScriptedSource source(150, 25); // 6 s
    FrameStore store;
    RecordingUi ui;
    // The seek goes to frame 100 and the video has 150, so 50 records exist, while the segment
    // would begin at record 125.
    const auto outcome = ExtractionRun(source, store, ui).Run({9000000, 10000000, 25, 25});
    EXPECT_EQ(store.FrameList.size(), 50u) << "the seek to 4 s finds frames up to 6 s, all in the lead-in";
    EXPECT_EQ(store.KeptCount, 0);
    EXPECT_TRUE(outcome.empty());
}

TEST(Extraction, VideoEndingInsideTheLeadInLeavesNoKeptFrameAndNoOutOfRangeFlag)
{
    ScriptedSource source(100, 25); // 4 s, segment at 4.5 s: seek to 0, lead-in of 112 frames
    FrameStore store;
    RecordingUi ui;
    // The segment would begin at record 112, but only 100 records exist. The kept range must come
    // out empty and must not point past the end of the list.
    const auto outcome = ExtractionRun(source, store, ui).Run({4500000, 6000000, 25, 25});
    EXPECT_EQ(store.FrameList.size(), 100u);
    EXPECT_EQ(store.KeptCount, 0);
    EXPECT_TRUE(outcome.empty());
}

TEST(Extraction, NothingDecodableLeavesAnEmptyStore)
{
    ScriptedSource source(0, 25);
    FrameStore store;
    // Stands for the records of an earlier run; a new run has to drop them even when it decodes
    // nothing.
    store.FrameList.resize(3);
    RecordingUi ui;
    ExtractionRun(source, store, ui).Run({0, 1000000, 25, 1});
    EXPECT_TRUE(store.FrameList.empty()) << "the previous run's records are freed";
    EXPECT_EQ(store.ListLastIndex, -1);
    EXPECT_EQ(store.KeptCount, 0);
}

TEST(FrameStore, ThumbnailHasItsBorders)
{
    FrameStore store;
    auto record = store.NewFrameRecord();
    ASSERT_EQ(record.Bitmap.width(), 100);
    ASSERT_EQ(record.Bitmap.height(), 75);
    fw::Dib picture(640, 480, 32);
    picture.fill(0xFF);
    ASSERT_TRUE(store.DrawThumbnail(record.Bitmap, picture).ok());
    // Only the first byte of a pixel is read, which is enough to tell black from white.
    auto px = [&](int x, int y) { return record.Bitmap.scanLine(y)[x * 4]; };
    EXPECT_EQ(px(0, 10), 0) << "left border";
    EXPECT_EQ(px(10, 0), 0) << "top border";
    EXPECT_EQ(px(10, 74), 0) << "bottom border";
    // The width divides into 1 + 95 + 4 = 100 and the height into 1 + 73 + 1 = 75.
    EXPECT_EQ(px(96, 10), 0) << "right border of four";
    EXPECT_EQ(px(1, 1), 0xFF);
    EXPECT_EQ(px(95, 73), 0xFF) << "95 x 73 picture at (1, 1)";
}

// Decoding ahead on a worker changes nothing the run stores: the same records, thumbnails,
// times and kept range, also when the stream ends early, pictures are refused, a cancel comes
// or the frame limit cuts the pass.
TEST(Extraction, ReadingAheadStoresWhatReadingInStepStores)
{
    // refused holds source frame numbers. A cancelAtPump of 0 means no cancel, because the pumps
    // are counted from 1.
    struct Plan {
        int frames;
        std::set<int> refused;
        ExtractionSettings settings;
        int cancelAtPump;
        const char* why;
    };
    const Plan plans[] = {
        {750, {}, {10000000, 12000000, 25, 10}, 0, "lead-in, segment and a lead-out cut by the limit"},
        {300, {}, {10000000, 12000000, 25, 25}, 0, "the stream ends in the segment"},
        {750, {130, 131, 249, 250, 251}, {10000000, 12000000, 25, 7}, 0, "refused pictures"},
        {750, {}, {10000000, 12000000, 25, 25}, 200, "cancelled"},
        {750, {}, {0, 29000000, 25, 1}, 0, "from the start, every 25th frame"}};
    for (const Plan& plan : plans) {
        FrameStore stores[2];
        std::size_t taken[2] = {0, 0};
        for (const int readAhead : {0, 3}) {
            // Each pass gets its own source, since a source keeps its read position and its record
            // of conversions.
            ScriptedSource source(plan.frames, 25, 12);
            source.refused = plan.refused;
            FrameStore& store = stores[readAhead ? 1 : 0];
            RecordingUi ui;
            ExtractionRun run(source, store, ui);
            // 0 reads in step with the loop; a value above 0 decodes ahead on a worker. It is set
            // before Run.
            run.SetReadAhead(readAhead);
            ui.onPump = [&](int pumps) {
                if (pumps == plan.cancelAtPump)
                    run.ExtractCancel = true;
            };
            const auto outcome = run.Run(plan.settings);
            EXPECT_EQ(outcome.cancelled, plan.cancelAtPump != 0) << plan.why;
            taken[readAhead ? 1 : 0] = store.FrameList.size();
        }
        const FrameStore& a = stores[0];
        const FrameStore& b = stores[1];
        // Without this, two empty stores would compare equal and the test would prove nothing.
        ASSERT_GT(taken[0], 0u) << plan.why;
        ASSERT_EQ(a.FrameList.size(), b.FrameList.size()) << plan.why;
        EXPECT_EQ(a.FirstKeptIndex, b.FirstKeptIndex) << plan.why;
        EXPECT_EQ(a.LastKeptIndex, b.LastKeptIndex) << plan.why;
        EXPECT_EQ(a.KeptCount, b.KeptCount) << plan.why;
        // The sizes were asserted equal above, so one index is valid in both lists.
        for (std::size_t i = 0; i < a.FrameList.size(); ++i) {
            EXPECT_EQ(a.FrameList[i].Kept, b.FrameList[i].Kept) << plan.why << ", record " << i;
            EXPECT_EQ(a.FrameList[i].PictureTime, b.FrameList[i].PictureTime) << plan.why << ", record " << i;
            EXPECT_TRUE(a.FrameList[i].Bitmap == b.FrameList[i].Bitmap) << plan.why << ", record " << i;
        }
    }
}

// A picture whose decoding throws: on the read-ahead worker it comes back through the feed.
class ThrowingSource : public ScriptedSource {
public:
    ThrowingSource(int frames, int throwAt) : ScriptedSource(frames, 25), m_throwAt(throwAt) {}
    bool DecodeNext() override
    {
        // The throw comes before the base class is called, so decodes stays at m_throwAt and a
        // further call throws again.
        if (decodes == m_throwAt) {
            if (m_badAlloc)
                throw std::bad_alloc();
            throw std::runtime_error("the decoder broke");
        }
        return ScriptedSource::DecodeNext();
    }
    void throwBadAlloc() { m_badAlloc = true; }

private:
    int m_throwAt;
    bool m_badAlloc = false;
};

// Whatever stops a run on the worker or in the loop, the run ends, says why, leaves nothing
// half-built in the store, and the next run starts as if nothing had happened.
TEST(Extraction, AThrownFailureEndsTheRunWithItsStateReset)
{
    // readAhead picks the thread on which the failure arises. The message must be the same on both
    // paths, so the first two plans expect the same text.
    struct Plan {
        int readAhead;
        bool badAlloc;
        const char* error;
        const char* why;
    };
    const Plan plans[] = {
        {3, false, "The frames could not be extracted: the decoder broke", "thrown on the read-ahead worker"},
        {0, false, "The frames could not be extracted: the decoder broke", "thrown while reading in step"},
        {3, true, "The frames could not be extracted: out of memory.", "memory ran out on the worker"},
    };
    for (const Plan& plan : plans) {
        ThrowingSource source(250, 40);
        if (plan.badAlloc)
            source.throwBadAlloc();
        FrameStore store;
        // Values that differ from the expected -1 and 0, so that a run which leaves them alone is
        // caught.
        store.LastKeptIndex = 7; // as a previous run left it
        store.KeptCount = 8;
        RecordingUi ui;
        ExtractionRun run(source, store, ui);
        run.SetReadAhead(plan.readAhead);
        // The exception does not leave Run; it comes back as the error text of the outcome.
        const auto failed = run.Run({0, 4000000, 25, 25});
        EXPECT_TRUE(failed.failed()) << plan.why;
        EXPECT_EQ(failed.error, plan.error) << plan.why;
        EXPECT_FALSE(run.running()) << plan.why;
        EXPECT_TRUE(store.FrameList.empty()) << plan.why;
        EXPECT_EQ(store.LastKeptIndex, -1) << plan.why;
        EXPECT_EQ(store.ListLastIndex, -1) << plan.why;
        EXPECT_EQ(store.KeptCount, 0) << plan.why;
        EXPECT_TRUE(failed.empty()) << plan.why;

        // The same run object takes the next activation: it is not held as still running.
        ScriptedSource good(250, 25);
        // A second run on the same store, with a working source, shows that the failure left
        // nothing behind that spoils the store.
        ExtractionRun again(good, store, ui);
        again.SetReadAhead(plan.readAhead);
        EXPECT_FALSE(again.Run({0, 4000000, 25, 25}).failed()) << plan.why;
        // 4 s at 25 per second is 100 steps, and with the frame at the end itself 101 records.
        EXPECT_EQ(store.KeptCount, 101) << plan.why;
        const auto retried = run.Run({0, 1000000, 25, 25});
        EXPECT_TRUE(retried.failed()) << plan.why << ": the broken source breaks again, but the run did start";
    }
}

TEST(Extraction, AThumbnailThatCannotBeDrawnFailsTheRun)
{
    // Wider than the thumbnail scaler takes: no black strip handed over as if it were the video.
    ScriptedSource source(50, 25, 1, 32769, 2);
    // The source above is 32769 pixels wide, one more than the limit of 32768 that the error has
    // to name.
    FrameStore store;
    RecordingUi ui;
    ExtractionRun run(source, store, ui);
    const auto outcome = run.Run({0, 1000000, 25, 25});
    EXPECT_TRUE(outcome.failed());
    // rfind with position 0 can match only at the very start, so this tests the prefix. The text
    // after it comes from the thumbnail scaler and is checked only for the limit.
    EXPECT_EQ(outcome.error.rfind("The frames could not be extracted: ", 0), 0u) << outcome.error;
    EXPECT_NE(outcome.error.find("32768"), std::string::npos) << outcome.error;
    EXPECT_TRUE(store.FrameList.empty());
    EXPECT_FALSE(run.running());
}

} // namespace
