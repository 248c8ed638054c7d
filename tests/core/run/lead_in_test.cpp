// A pass may leave undecoded what nobody looks at: the lead-in before the first take looked at,
// the non-reference pictures of skipped slots, and the lead-out after the last slot looked at. It must take and skip exactly as the pass
// that decodes every picture, and fall back to that pass wherever it cannot be sure.
#include "support/scripted_source.h"

#include "core/run/paced_feed.h"
#include "core/run/pacing.h"
#include "core/video/frame_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace fw::run {
namespace {

using testing_support::ScriptedSource;

// What one run of the paced reader did, kept as plain values so that a run that skims can be
// compared with one that decodes everything. Steps and looked pictures must match exactly, while
// the two counters are expected to differ.
struct Pass {
    // One entry a pass: -1 for a skip, else the time of the picture taken.
    std::vector<std::int64_t> steps;
    // The frame numbers of the takes from the first looked at on.
    std::vector<int> looked;
    // Set from the paced reader at the end. It is compared as well, because skimming must not
    // change the verdict on the stream's timing.
    bool irregular = false;
    // Decodes from the first seek to the end of the pass, counted by the scripted source.
    int decodes = 0;
    // Pictures the positioning passed over without decoding. Zero means the run began as the plain
    // seek does.
    int undecoded = 0;
};

// Positions the reader either by skimming or by a plain seek, then drives the same paced loop to
// its end. Since only the positioning differs, a difference in steps or pictures must come from
// the skim. firstLooked counts takes from zero, skips not included.
Pass RunPass(ScriptedSource& source, const Pacing& pacing, std::int64_t firstLooked, bool skimming)
{
    Pass pass;
    video::AlignedReader reader(source);
    // Reset after the reader is built and before it is positioned, so the count covers the seek
    // and the pass and nothing done earlier.
    source.decodes = 0;
    if (skimming)
        SeekPastUnlookedTakes(reader, pacing, firstLooked);
    else
        reader.SeekTo(pacing.SeekStart);
    // Read before the first paced step, so that the figure belongs to the positioning alone.
    pass.undecoded = reader.lastCost().undecoded;
    PacedReader paced(reader, pacing.Rate, pacing.FrameStep);
    // Both runs get the same last pass, so their step lists can be compared whole.
    paced.EndAfter(LastPassFor(pacing));
    std::int64_t takes = 0;
    for (;;) {
        const PacedReader::Step step = paced.Next();
        if (step == PacedReader::Step::End)
            break;
        if (step == PacedReader::Step::Skip) {
            pass.steps.push_back(-1);
            continue;
        }
        pass.steps.push_back(reader.PictureTime());
        // The counter moves on for every take, looked at or not. With firstLooked at 50, takes 0
        // to 49 add only their time to the steps, and take 50 is the first whose picture is
        // converted and must be there.
        if (takes++ >= firstLooked) {
            Dib picture;
            EXPECT_TRUE(reader.PictureToBitmap(picture)) << "take " << takes - 1 << " has no picture";
            // An empty picture is entered as -1 rather than dropped, so later entries keep their
            // place in the list.
            pass.looked.push_back(picture.isEmpty() ? -1 : ScriptedSource::frameNumberOf(picture));
        }
    }
    pass.irregular = paced.irregular();
    pass.decodes = source.decodes;
    return pass;
}

// One stream and segment for the lead-in test, with the outcome expected of the skimming run.
struct LeadInCase {
    const char* why;
    int fps;
    int gop;
    double ips;
    std::int64_t start; // segment start, microseconds
    int front;          // takes before the first kept one that are looked at too
    // Alters the source before the run. An empty function leaves it regular, so the test checks
    // before calling.
    std::function<void(ScriptedSource&)> script;
    // True if some of the lead-in must go undecoded, false if the run must fall back to decoding
    // all of it.
    bool skims;
    // The case with 60 more has (30 + 6 + 60) * 25 = 2400 frames, so a scan that ran on to the end
    // of the file would break the limit of 600 packets.
    int moreSeconds = 0; // of video after the segment
};

// GoogleTest finds this overload by the argument's type and prints the reason with a failing case
// instead of the struct's bytes.
void PrintTo(const LeadInCase& c, std::ostream* os)
{
    *os << c.why;
}

class LeadIn : public testing::TestWithParam<LeadInCase> {};

// Runs the same stream twice, through two sources with the same script, and holds the skimming run
// to the plain one. Separate sources keep the counters of one run out of the other.
TEST_P(LeadIn, TakesAndSkipsAsTheFullDecode)
{
    const LeadInCase& c = GetParam();
    const Pacing pacing = ComputePacing(c.start, c.start + 3000000, video::FrameRate(c.fps), c.ips);
    // The clamp keeps a front wider than the lead-in from giving a negative take index.
    const std::int64_t firstLooked = std::max<std::int64_t>(FirstKeptIndexFor(pacing) - c.front, 0);
    // The start is cut to whole seconds. From 10 s at 25 fps this gives 16 * 25 = 400 frames, 3 s
    // more than the segment needs; from 8.5 s at 30 fps it gives 420 frames, 2.5 s more.
    const int frames = static_cast<int>((c.start / 1000000 + 6 + c.moreSeconds) * c.fps);

    ScriptedSource plain(frames, c.fps, c.gop);
    if (c.script)
        c.script(plain);
    const Pass full = RunPass(plain, pacing, firstLooked, false);

    ScriptedSource skimmed(frames, c.fps, c.gop);
    skimmed.scans = true;
    if (c.script)
        c.script(skimmed);
    const Pass quick = RunPass(skimmed, pacing, firstLooked, true);

    EXPECT_EQ(quick.steps, full.steps);
    EXPECT_EQ(quick.looked, full.looked);
    EXPECT_EQ(quick.irregular, full.irregular);
    if (c.skims) {
        // Two empty lists would compare equal, so without this a case that looked at no picture
        // would pass unnoticed.
        ASSERT_FALSE(full.looked.empty());
        EXPECT_GT(quick.undecoded, 0);
        // Unclean key frames send both passes back to the start of the file.
        if (skimmed.recovery == 0) {
            EXPECT_LT(quick.decodes, full.decodes);
        }
    } else {
        EXPECT_EQ(quick.undecoded, 0);
    }
    // However the times run, the scan reads about the lead-in, not the file.
    EXPECT_LT(skimmed.scannedPackets, 600);
}

// At 25 fps with a key frame every 25, frame 130 lies before the key frame at 150, frame 170 lies
// after it, and frame 260 is past the segment's start at frame 250. Tests are named by index, as
// the reasons hold characters GoogleTest does not allow in names.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeadIn,
    testing::Values(
        LeadInCase{"a key frame a second, 25 fps at 10 img/s", 25, 25, 10, 10000000, 0, {}, true},
        LeadInCase{"30 fps at 7 img/s, a key frame every 12", 30, 12, 7, 8500000, 0, {}, true},
        LeadInCase{"60 fps at 12 img/s, widened at the front by 4", 60, 60, 12, 9000000, 4, {}, true},
        LeadInCase{"every picture taken", 24, 48, 24, 7000000, 0, {}, true},
        LeadInCase{"every picture a key frame, at 2.5 img/s", 25, 1, 2.5, 6000000, 0, {}, true},
        LeadInCase{"a pre-roll shorter than five seconds", 25, 10, 10, 3000000, 0, {}, true},
        LeadInCase{"no pre-roll: nothing to leave out", 25, 10, 10, 0, 0, {}, false},
        LeadInCase{"no key frame between the seek and the segment", 25, 1000, 10, 10000000, 0, {}, false},
        LeadInCase{"a key frame after which pictures need an earlier start", 25, 25, 10, 10000000, 0,
                   [](ScriptedSource& s) { s.recovery = 3; }, true},
        LeadInCase{"a packet that cannot vouch for its picture early in the lead-in", 25, 25, 10, 10000000, 0,
                   [](ScriptedSource& s) { s.unplain = {130}; }, false},
        LeadInCase{"such a packet later: the lead-in up to the entry before it", 25, 25, 10, 10000000, 0,
                   [](ScriptedSource& s) { s.unplain = {170}; }, true},
        LeadInCase{"such a packet past the first take looked at", 25, 25, 10, 10000000, 0,
                   [](ScriptedSource& s) { s.unplain = {260}; }, true},
        LeadInCase{"times that jump in the lead-in", 25, 25, 10, 10000000, 0,
                   [](ScriptedSource& s) { s.jumpFrom = 150, s.jump = 2000000; }, false},
        LeadInCase{"times that fall back before the seek start and stay there", 25, 25, 10, 30000000, 0,
                   [](ScriptedSource& s) { s.jumpFrom = 640, s.jump = -24000000; }, false, 60},
        LeadInCase{"a seek that lands after its target", 25, 25, 10, 10200000, 0,
                   [](ScriptedSource& s) { s.landAfter = true; }, false}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// The non-reference pictures of skipped slots.
struct LeftOutCase {
    const char* why;
    int fps;
    double ips;
    std::function<void(ScriptedSource&)> script;
    bool leavesOut; // some picture is left undecoded
    bool redecodes; // some picture left out is taken after all
};

void PrintTo(const LeftOutCase& c, std::ostream* os)
{
    *os << c.why;
}

// The counterpart of Pass for a feed, which hands out the pictures itself.
struct Fed {
    std::vector<std::int64_t> steps; // -1 for a skip, else the time taken
    std::vector<int> pictures;       // frame numbers of the takes looked at (-1: unread)
    bool irregular = false;
};

// The whole pass of a feed: looked(take, slot) tells the takes whose pictures are looked at.
Fed Drain(PacedFeed& feed, const std::function<bool(std::int64_t take, std::int64_t slot)>& looked)
{
    Fed fed;
    for (std::int64_t take = 0;;) {
        PacedFrame frame = feed.Next();
        if (frame.kind == PacedFrame::Kind::End)
            break;
        if (frame.kind == PacedFrame::Kind::Skip) {
            fed.steps.push_back(-1);
            continue;
        }
        fed.steps.push_back(frame.time);
        // Take numbers advance on takes only, while the slot comes from the frame. A picture that
        // was looked at but not read becomes -1, so it shows up as a difference from the full run.
        if (looked(take++, frame.slot))
            fed.pictures.push_back(frame.pictureRead ? ScriptedSource::frameNumberOf(frame.picture) : -1);
    }
    // Asked only after the end was reached, so the verdict covers the whole pass.
    fed.irregular = feed.Stop();
    return fed;
}

// Runs a feed over the segment with or without leaving out the pictures of skipped slots. With
// everyTake false, only takes 1, 4, 7 and so on are looked at.
Fed Feed(ScriptedSource& source, const Pacing& pacing, bool leaveSkipped, bool everyTake)
{
    video::AlignedReader reader(source);
    reader.SeekTo(pacing.SeekStart);
    const auto looked = [everyTake](std::int64_t take, std::int64_t) { return everyTake || take % 3 == 1; };
    PacedFeed::Wanted wanted;
    // The feed's filter and the check in Drain are the same predicate, so a picture counted as
    // looked at is one the feed was told to read. For every take the filter stays empty.
    if (!everyTake)
        wanted = looked;
    PacedFeed feed(reader, pacing, 2, wanted, leaveSkipped);
    return Drain(feed, looked);
}

class LeftOut : public testing::TestWithParam<LeftOutCase> {};

TEST_P(LeftOut, TakesAndSkipsAsTheFullDecode)
{
    const LeftOutCase& c = GetParam();
    const Pacing pacing = ComputePacing(7000000, 12000000, video::FrameRate(c.fps), c.ips);
    for (const bool everyTake : {true, false}) {
        const int frames = 15 * c.fps;
        // Builds the source anew for each run. The case's script comes last, so it can override
        // what was set up here.
        auto make = [&] {
            ScriptedSource s(frames, c.fps, c.fps);
            // Two B-pictures between references, as encoders make them.
            for (int f = 0; f < frames; ++f)
                if (f % 3 != 0)
                    s.nonReference.insert(f);
            if (c.script)
                c.script(s);
            return s;
        };
        ScriptedSource plain = make();
        const Fed full = Feed(plain, pacing, false, everyTake);
        ScriptedSource dropping = make();
        const Fed quick = Feed(dropping, pacing, true, everyTake);
        EXPECT_EQ(quick.steps, full.steps) << (everyTake ? "every take" : "some takes");
        EXPECT_EQ(quick.pictures, full.pictures) << (everyTake ? "every take" : "some takes");
        EXPECT_EQ(quick.irregular, full.irregular);
        EXPECT_EQ(plain.leftOut, 0);
        // Checked in both directions: a case that expects nothing left out fails if anything is.
        EXPECT_EQ(dropping.leftOut > 0, c.leavesOut);
        // With only some takes looked at, the picture left out may be one nobody needs, so the
        // seeks are compared only when every take is.
        if (everyTake) {
            // A taken picture left out costs a seek back to decode it.
            EXPECT_EQ(dropping.seeks > plain.seeks, c.redecodes) << dropping.seeks << " seeks against " << plain.seeks;
        }
    }
}

// The segment runs from frame 175 to 300 at 25 fps, so the refused frames 250 to 252 and the jump
// at 230 fall inside it. That jump of 380000 microseconds is nine and a half frames, so the times
// leave the regular grid.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeftOut,
    testing::Values(
        LeftOutCase{"25 fps at 10 img/s", 25, 10, {}, true, false},
        LeftOutCase{"30 fps at 7 img/s", 30, 7, {}, true, false},
        LeftOutCase{"60 fps at 12 img/s", 60, 12, {}, true, false},
        LeftOutCase{"every picture taken", 25, 25, {}, false, false},
        LeftOutCase{"a refused picture where a take was due: the next one is taken", 25, 10,
                    [](ScriptedSource& s) { s.refused = {250, 251, 252}; }, true, true},
        LeftOutCase{"times that jump after pictures were left out", 25, 10,
                    [](ScriptedSource& s) { s.jumpFrom = 230, s.jump = 380000; }, true, true},
        LeftOutCase{"a decoder that decides as it hands out", 25, 10,
                    [](ScriptedSource& s) { s.readAhead = 0, s.refused = {250, 251, 252}; }, true, false}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// The lead-out past the last slot looked at: only its pictures' times count.
struct LeadOutCase {
    const char* why;
    int fps;
    double ips;
    int seconds; // of video; the segment is 7 to 12 s and its lead-out ends 150 frames later
    std::function<void(ScriptedSource&)> script;
    // True if part of the lead-out must be read for its times only.
    bool cuts;
    int back = 0; // slots looked at past the segment's own
};

void PrintTo(const LeadOutCase& c, std::ostream* os)
{
    *os << c.why;
}

// Runs a feed that looks at slots up to lastLooked. TailCuts does a seek of its own on the same
// reader, so it must come before the seek to the start of the pass. Leaving out skipped slots is
// off, so any saving comes from the tail.
Fed FeedTail(ScriptedSource& source, const Pacing& pacing, std::int64_t lastLooked, bool cut)
{
    video::AlignedReader reader(source);
    UndecodedTail tail;
    if (cut) {
        tail.cuts = TailCuts(reader, pacing, lastLooked);
        tail.lastLooked = lastLooked;
    }
    reader.SeekTo(pacing.SeekStart);
    const auto looked = [lastLooked](std::int64_t, std::int64_t slot) { return slot <= lastLooked; };
    PacedFeed feed(reader, pacing, 2, looked, false, std::move(tail));
    return Drain(feed, looked);
}

class LeadOut : public testing::TestWithParam<LeadOutCase> {};

TEST_P(LeadOut, CountsAsTheFullDecode)
{
    const LeadOutCase& c = GetParam();
    const Pacing pacing = ComputePacing(7000000, 12000000, video::FrameRate(c.fps), c.ips);
    // Slots count passes, skips included, from the start of the lead-in. Five slots past the
    // segment are looked at, so of the 150 in the lead-out 145 are left; a back of 60 leaves 85
    // and one of 140 only 5.
    const std::int64_t lastLooked = pacing.PreRollFrames + pacing.SegmentFrames + 5 + c.back;
    auto make = [&] {
        ScriptedSource s(c.seconds * c.fps, c.fps, c.fps);
        s.scans = true;
        if (c.script)
            c.script(s);
        return s;
    };
    ScriptedSource plain = make();
    const Fed full = FeedTail(plain, pacing, lastLooked, false);
    ScriptedSource cut = make();
    const Fed quick = FeedTail(cut, pacing, lastLooked, true);
    EXPECT_EQ(quick.steps, full.steps);
    EXPECT_EQ(quick.pictures, full.pictures);
    EXPECT_EQ(quick.irregular, full.irregular);
    ASSERT_FALSE(full.pictures.empty());
    EXPECT_EQ(cut.timesOnlyRead > 0, c.cuts) << cut.timesOnlyRead;
    if (c.cuts) {
        // The margin asks for a real saving but stays below the 85 slots left in the narrowest
        // case that cuts.
        EXPECT_LT(cut.decodes + 50, plain.decodes);
        // Nothing looked at was left undecoded: no seek back was needed.
        EXPECT_EQ(cut.seeks, plain.seeks + 1); // the packets' own seek
    }
}

// At 25 fps the segment ends at frame 300 and the lead-out at 450. Frame 300 is thus still among
// the slots looked at, while 400 and 420 are past them. Sixteen seconds make 400 frames, so 399 is
// the last one there.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeadOut,
    testing::Values(
        LeadOutCase{"25 fps at 10 img/s", 25, 10, 30, {}, true},
        LeadOutCase{"30 fps at 7 img/s", 30, 7, 30, {}, true},
        LeadOutCase{"60 fps at 12 img/s", 60, 12, 30, {}, true},
        LeadOutCase{"every picture taken", 25, 25, 30, {}, true},
        LeadOutCase{"the back widened to near the end of the lead-out", 25, 10, 30, {}, false, 140},
        LeadOutCase{"the back widened into it", 25, 10, 30, {}, true, 60},
        LeadOutCase{"the stream ends in the lead-out", 25, 10, 16, {}, true},
        LeadOutCase{"the stream ends just after the passes", 25, 10, 19, {}, true},
        LeadOutCase{"the stream ends in the lead-out with a packet that cannot vouch", 25, 10, 16,
                    [](ScriptedSource& s) { s.unplain = {399}; }, false},
        LeadOutCase{"a packet of the lead-out that cannot vouch for its picture", 25, 10, 30,
                    [](ScriptedSource& s) { s.unplain = {400}; }, false},
        LeadOutCase{"an unclear packet before the lead-out", 25, 10, 30,
                    [](ScriptedSource& s) { s.unplain = {300}; }, true},
        LeadOutCase{"times that jump in the lead-out", 25, 10, 30,
                    [](ScriptedSource& s) { s.jumpFrom = 420, s.jump = 380000; }, false},
        LeadOutCase{"times that jump before it", 25, 10, 30,
                    [](ScriptedSource& s) { s.jumpFrom = 250, s.jump = 380000; }, true},
        LeadOutCase{"refused pictures in the segment", 25, 10, 30,
                    [](ScriptedSource& s) { s.refused = {250, 251, 252}; }, true}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// SlotOfTake computes a take's slot directly, whereas the paced reader arrives at it pass by pass.
// The two must agree for whole and fractional steps alike, or pictures would be left out at the
// wrong slots.
TEST(LeadIn, SlotOfTakeIsWhereThePassesTakeIt)
{
    for (const float step : {1.0f, 2.5f, 3.0f, FrameStepFor(video::FrameRate(30000, 1001), 10),
                             FrameStepFor(video::FrameRate(60000, 1001), 7), FrameStepFor(25, 24)}) {
        // 400 pictures at the reader's own rate outlast the 300 passes, so the stream does not end
        // within the loop.
        ScriptedSource source(400, 25, 1);
        video::AlignedReader reader(source);
        reader.SeekTo(0);
        PacedReader paced(reader, video::FrameRate(25), step);
        std::int64_t take = 0;
        for (int pass = 0; pass < 300; ++pass) {
            if (paced.Next() == PacedReader::Step::Take) {
                // The slot is read straight after the step that took it, before the next pass
                // moves on. The first mismatch ends the test, since later takes would only repeat
                // it.
                ASSERT_EQ(SlotOfTake(take, step), paced.slot()) << "step " << step << " take " << take;
                ++take;
            }
        }
    }
}

} // namespace
} // namespace fw::run
