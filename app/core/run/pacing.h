#pragma once

#include "core/video/frame_rate.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace fw::video {
class AlignedReader;
}

namespace fw::run {

// How the extraction and generation runs step through a segment. Both compute the same
// values, so that the n-th frame taken by one is the n-th frame taken by the other. Frames are
// counted at the video's own rate, a fraction: a slot of the count lasts 1 / rate seconds.
struct Pacing {
    video::FrameRate Rate;
    double SegmentSeconds = 0;
    std::int64_t SegmentFrames = 0;
    float FrameStep = 1.0f; // a frame is taken every FrameStep decoded frames
    int PreRoll = 0;        // whole seconds decoded before the segment start
    std::int64_t SeekStart = 0;
    std::int64_t PreRollFrames = 0;
    std::int64_t FrameLimit = 0;
};

Pacing ComputePacing(std::int64_t segmentStart, std::int64_t segmentEnd, video::FrameRate videoFps,
                     double imagesPerSecond);

// The first record of the segment proper, after the lead-in of the pre-roll.
std::int64_t FirstKeptIndexFor(const Pacing& pacing);
// The last slot a pass of the extraction may reach: the take that ends it past the frame limit
// comes within a step of it, on any stream whose pictures come one per slot.
std::int64_t LastPassFor(const Pacing& pacing);
// The same for a later pass over the pictures of an extraction that counted `passedSlots`.
std::int64_t LastPassAfter(std::int64_t passedSlots, float frameStep);

// The pass that the take-th take (from 0) comes in when every slot has its picture; -1 past
// what single precision can count.
std::int64_t SlotOfTake(std::int64_t take, float frameStep);

// The seek of a pass whose takes before the take-th (from 0) are never looked at. It is
// reader.SeekTo(pacing.SeekStart), except where the packets from there on can stand for the
// pictures: one per slot of the rate, each with its time. Then decoding starts at the last clean
// entry point before the first take looked at, and the pictures before it come first with their
// times only (AlignedReader::LeadWithTimes), so every pass takes and skips as when decoding
// them all, at the cost of reading their packets.
void SeekPastUnlookedTakes(video::AlignedReader& reader, const Pacing& pacing, std::int64_t take);

// Where a pass whose slots after `lastLooked` are never looked at may stop decoding
// (PacedReader::LeaveTailUndecoded): the times of the packets at which the decoder may be cut,
// such that every picture from there to past the pass's end (LastPassFor), or to the stream's
// end, comes from a packet of its own, one per slot, in time order within
// VideoDecoder::kTimesAhead packets, and after every picture decoded before the cut. Read from
// the packets (which loses the position: seek after it); none where the packets cannot vouch
// for that.
std::vector<std::int64_t> TailCuts(video::AlignedReader& reader, const Pacing& pacing, std::int64_t lastLooked);

// FrameStep alone: fps / ips in single precision, at least 1.
float FrameStepFor(video::FrameRate videoFps, double imagesPerSecond);
std::int64_t SeekStartFor(std::int64_t segmentStart);

// The take/skip rule shared by both runs: with `taken` frames taken so far and `decoded`
// counting from FrameStep, a pass skips while taken x step (extended precision) exceeds it.
inline bool ShouldSkip(std::int64_t taken, float frameStep, float decoded)
{
    return static_cast<long double>(taken) * static_cast<long double>(frameStep) > static_cast<long double>(decoded);
}

// Steps through the pictures after an aligned seek by their times. Each pass is one slot of the
// frame rate, counted from the first picture: a picture belongs to the slot its time falls in,
// and the take/skip rule counts slots, not pictures. A constant-rate stream has one picture per
// slot, so slots count pictures exactly; a variable-rate stream leaves slots empty where
// pictures come slower and crowds them where they come faster, and its pictures are still
// taken at the times the rule means. A picture without a time takes the slot after the last.
class PacedReader {
public:
    enum class Step { Skip, Take, End };

    PacedReader(video::AlignedReader& reader, video::FrameRate rate, float frameStep);
    ~PacedReader();
    PacedReader(const PacedReader&) = delete;
    PacedReader& operator=(const PacedReader&) = delete;

    // From now on the decoder leaves undecoded the non-reference pictures of slots the rule
    // will skip, as far as the pictures keep coming one per slot (video::VideoDecoder::
    // DropPictures). Such a picture taken after all (the stream turned irregular after it was
    // read) comes as a time only; Redecode decodes it then.
    void LeaveSkippedUndecoded();
    bool Redecode();
    // From now on the decoder stops at the first of `cuts` (sorted times, from TailCuts) that
    // lies past slot `lastLooked` by a margin: the later pictures come as times only. One looked
    // at after all comes decoded by Redecode.
    void LeaveTailUndecoded(std::vector<std::int64_t> cuts, std::int64_t lastLooked);

    // One pass. Skip: the slot passes without its picture being taken (there may be none).
    // Take: the reader's current picture is taken. End: the stream ended (or failed) where a
    // picture was to be taken; passes before that keep skipping, as decoding stays counted.
    Step Next();
    // Slots passed before the last pass: the number of frames counted before it.
    std::int64_t slot() const { return m_pass - 1; }
    // From now on every picture is taken, slot or not (pairing by time).
    void TakeEvery() { m_takeEvery = true; }
    // No pass goes past `slot`, and no picture of a later slot is taken: the stream counts as
    // ended there. A damaged time stamp can put a picture days ahead, and the passes would
    // otherwise wait for it slot by slot.
    void EndAfter(std::int64_t slot) { m_lastPass = slot; }
    // The pass met an empty slot or a picture in a slot already passed: the pictures do not
    // come one per slot, so record positions are no measure of time.
    bool irregular() const { return m_irregular; }
    bool EndOfStream() const;

private:
    bool fetch();
    std::int64_t slotOf(std::int64_t time);
    // Whether the pass of the picture at `time` skips it, when every slot from now to it has
    // its picture.
    bool willSkip(std::int64_t time) const;

    video::AlignedReader& m_reader;
    const video::FrameRate m_rate;
    const float m_step;
    float m_decoded;
    std::int64_t m_taken = 1;
    std::int64_t m_pass = 0;
    bool m_holding = false; // a picture decoded for a later slot
    std::int64_t m_heldSlot = 0;
    std::int64_t m_lastSlot = -1;
    bool m_haveOrigin = false;
    std::int64_t m_origin = 0; // time of slot 0
    bool m_takeEvery = false;
    bool m_irregular = false;
    std::int64_t m_lastPass = std::numeric_limits<std::int64_t>::max();
    bool m_dropping = false;
    bool m_cutting = false;
    std::vector<std::int64_t> m_cuts;
    std::int64_t m_lastLooked = 0;
    std::int64_t m_dropAfter = std::numeric_limits<std::int64_t>::min(); // no picture at or before is left out
};

} // namespace fw::run
