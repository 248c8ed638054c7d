#include "core/run/pacing.h"

#include "core/base/arith.h"
#include "core/video/frame_source.h"
#include "core/video/video_decoder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace fw::run {

namespace {
// Five seconds in microseconds. ComputePacing writes the same span as a literal 5 in whole
// seconds, so the two must change together.
constexpr std::int64_t kPreRollUs = 5000000;
}

float FrameStepFor(video::FrameRate videoFps, double imagesPerSecond)
{
    // One rounding, from the extended quotient to single precision.
    float step = static_cast<float>(videoFps.perSecond() / static_cast<long double>(imagesPerSecond));
    // 25 fps at 50 images per second gives 0.5, raised to 1: no frame is taken twice.
    if (step < 1.0f)
        step = 1.0f;
    return step;
}

std::int64_t SeekStartFor(std::int64_t segmentStart)
{
    const std::int64_t s = segmentStart - kPreRollUs;
    return s < 0 ? 0 : s;
}

std::int64_t FirstKeptIndexFor(const Pacing& pacing)
{
    if (pacing.PreRoll == 0)
        return 0;
    // At 25 fps with 5 s of pre-roll and a step of 2.5, 125 / 2.5 makes record 50 the first kept.
    return roundHalfEven(static_cast<long double>(pacing.PreRollFrames) / static_cast<long double>(pacing.FrameStep));
}

std::int64_t LastPassAfter(std::int64_t passedSlots, float frameStep)
{
    return passedSlots + static_cast<std::int64_t>(std::ceil(frameStep)) + 1;
}

std::int64_t LastPassFor(const Pacing& pacing)
{
    return LastPassAfter(pacing.FrameLimit, pacing.FrameStep);
}

Pacing ComputePacing(std::int64_t segmentStart, std::int64_t segmentEnd, video::FrameRate videoFps,
                     double imagesPerSecond)
{
    Pacing p;
    p.Rate = videoFps;
    p.SegmentSeconds = static_cast<double>(segmentEnd) / 1000000.0 - static_cast<double>(segmentStart) / 1000000.0;
    p.SegmentFrames = roundHalfEven(videoFps.perSecond() * static_cast<long double>(p.SegmentSeconds));
    p.FrameStep = FrameStepFor(videoFps, imagesPerSecond);
    // A start at 7 s seeks to 2 s with a pre-roll of 5; a start at 3.2 s seeks to 0 with 3.2
    // rounded to 3.
    if (segmentStart - kPreRollUs > 0)
        p.PreRoll = 5;
    else
        p.PreRoll = static_cast<int>(roundHalfEven(static_cast<long double>(segmentStart) / 1000000.0L));
    p.SeekStart = SeekStartFor(segmentStart);
    p.PreRollFrames = roundHalfEven(videoFps.perSecond() * p.PreRoll);
    // The extra 150 frames are the lead-out that may be decoded past the segment end.
    p.FrameLimit = p.PreRollFrames + p.SegmentFrames + 150;
    return p;
}

namespace {
// The slot a picture time falls in, counted from the time of slot 0, as the passes count them.
std::int64_t SlotAt(std::int64_t time, std::int64_t origin, long double perSecond)
{
    return roundHalfEven(static_cast<long double>(time - origin) * perSecond / 1000000.0L);
}

// One pass of PacedReader::Next over a slot that has its picture: whether it skips it.
bool SkipsNext(std::int64_t& taken, float& decoded, float frameStep)
{
    const bool skip = ShouldSkip(taken, frameStep, decoded);
    decoded += 1.0f;
    if (!skip)
        ++taken;
    return skip;
}
} // namespace

std::int64_t SlotOfTake(std::int64_t take, float frameStep)
{
    float decoded = frameStep;
    std::int64_t taken = 1;
    // `taken` counts from 1 and has just counted this take.
    for (std::int64_t pass = 0; pass < (std::int64_t{1} << 24); ++pass)
        if (!SkipsNext(taken, decoded, frameStep) && taken - 2 == take)
            return pass;
    return -1;
}

namespace {
// Packets read past the first take looked at: enough for any reordering of pictures around it.
constexpr std::int64_t kScanPastUs = 1000000;
} // namespace

void SeekPastUnlookedTakes(video::AlignedReader& reader, const Pacing& pacing, std::int64_t take)
{
    const long double perSecond = pacing.Rate.perSecond();
    const std::int64_t lookSlot = take > 0 && perSecond > 0 ? SlotOfTake(take, pacing.FrameStep) : -1;
    if (lookSlot <= 0) {
        reader.SeekTo(pacing.SeekStart);
        return;
    }
    const std::int64_t start = pacing.SeekStart;
    const std::int64_t lookOffset = roundHalfEven(static_cast<long double>(lookSlot) * 1000000.0L / perSecond);
    const std::int64_t tolerance = reader.FrameDuration() / 2;
    // The packets a decode from the seek hands out as pictures: from the seek start on.
    struct Packet {
        std::int64_t time;
        bool entry;
        bool plain;
    };
    std::vector<Packet> packets;
    const std::size_t scanLimit =
        static_cast<std::size_t>(lookSlot) + static_cast<std::size_t>(std::ceil(perSecond * 2)) + 64;
    std::size_t readSince = 0; // packets read since the first one from the start on
    bool usable = true;
    bool first = true;
    std::int64_t firstTime = std::numeric_limits<std::int64_t>::max();
    const bool scanned = reader.ScanPackets(start, [&](const video::PacketTime& p) {
        if (p.end)
            return false;
        // A packet without a time cannot be placed among the others, and a seek that landed
        // late would not hand out the first picture from the start.
        if (p.time == video::kNoPictureTime || (first && p.time > start + tolerance)) {
            usable = false;
            return false;
        }
        first = false;
        // Times that never pass the mark (damaged ones) must not read the whole file.
        if (!packets.empty() && ++readSince >= scanLimit)
            return false;
        if (p.time < start)
            return true;
        firstTime = std::min(firstTime, p.time);
        packets.push_back({p.time, p.entry, p.plain});
        return p.time <= firstTime + lookOffset + kScanPastUs;
    });
    if (!scanned || !usable || packets.empty()) {
        reader.SeekTo(start);
        return;
    }
    std::sort(packets.begin(), packets.end(), [](const Packet& a, const Packet& b) { return a.time < b.time; });
    // One picture per slot, counted from the first as the passes count them, up to the last
    // entry point at or before the first take looked at.
    const std::int64_t origin = packets.front().time;
    std::size_t entry = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const std::int64_t slot = SlotAt(packets[i].time, origin, perSecond);
        if (slot != static_cast<std::int64_t>(i) || slot > lookSlot || !packets[i].plain)
            break;
        if (packets[i].entry)
            entry = i;
    }
    if (entry == 0) {
        reader.SeekTo(start);
        return;
    }
    const std::int64_t entryTime = packets[entry].time;
    reader.SeekTo(entryTime);
    if (reader.EndOfStream() || reader.PictureTime() != entryTime) {
        reader.SeekTo(start); // the decoder does not agree with the packets
        return;
    }
    std::vector<std::int64_t> lead(entry);
    for (std::size_t i = 0; i < entry; ++i)
        lead[i] = packets[i].time;
    reader.LeadWithTimes(std::move(lead));
}

namespace {
// Slots between the last one looked at and a cut: pictures shown before the cut but decoded
// after it stay clear of those looked at.
constexpr std::int64_t kTailMarginSlots = 16;
// Cut points weighed: the first ones past the margin.
constexpr std::size_t kMostCuts = 64;
} // namespace

std::vector<std::int64_t> TailCuts(video::AlignedReader& reader, const Pacing& pacing, std::int64_t lastLooked)
{
    const long double perSecond = pacing.Rate.perSecond();
    const std::int64_t lastPass = LastPassFor(pacing);
    if (perSecond <= 0 || lastLooked < 0 || lastLooked + kTailMarginSlots >= lastPass)
        return {};
    // Slot 0 lies within a frame of the seek start, where the first picture is handed out.
    const auto timeOfSlot = [&](std::int64_t slot) {
        return pacing.SeekStart + roundHalfEven(static_cast<long double>(slot) * 1000000.0L / perSecond);
    };
    const std::int64_t from = timeOfSlot(lastLooked + kTailMarginSlots);
    const std::int64_t until = timeOfSlot(lastPass + 2); // the passes' end and the picture that shows it
    const std::int64_t frame = std::max<std::int64_t>(reader.FrameDuration(), 1);
    constexpr auto ahead = static_cast<std::int64_t>(video::VideoDecoder::kTimesAhead);
    const std::int64_t readUntil = until + (ahead + 8) * frame;
    // Damaged times that never pass the mark must not read the whole file.
    const auto limit = static_cast<std::size_t>(lastPass - lastLooked) + static_cast<std::size_t>(std::ceil(perSecond * 4))
        + 4 * video::VideoDecoder::kTimesAhead;
    struct Packet {
        std::int64_t time;
        bool plain;
    };
    std::vector<Packet> packets;
    std::size_t past = 0;
    bool reached = false; // read far enough past the passes' end, or to the stream's end
    bool ended = false;
    const bool scanned = reader.ScanPackets(from, [&](const video::PacketTime& p) {
        if (p.end) {
            reached = ended = true;
            return false;
        }
        packets.push_back({p.time, p.plain});
        if (p.time != video::kNoPictureTime && p.time > readUntil && ++past > video::VideoDecoder::kTimesAhead) {
            reached = true;
            return false;
        }
        return packets.size() < limit;
    });
    if (!scanned || !reached)
        return {}; // damage the decoding would read past, or packets that cannot vouch
    const std::size_t n = packets.size();
    for (const Packet& p : packets)
        if (p.time == video::kNoPictureTime)
            return {};
    // Every picture decoded before a cut must show before every one after it.
    std::vector<std::int64_t> laterMin(n + 1, std::numeric_limits<std::int64_t>::max());
    for (std::size_t i = n; i-- > 0;)
        laterMin[i] = std::min(laterMin[i + 1], packets[i].time);
    std::size_t plainFrom = n; // every packet from here on gives its picture
    while (plainFrom > 0 && packets[plainFrom - 1].plain)
        --plainFrom;
    // The decoder's hand-out from a cut at `at`: each time once kTimesAhead more are in (all
    // that are left at the stream's end), and they must come in order, one per slot, to past
    // the passes' end or to the stream's.
    const auto handsOutInOrder = [&](std::size_t at) {
        std::vector<std::int64_t> heap;
        std::int64_t first = 0;
        std::int64_t count = 0;
        const auto next = [&] {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>());
            const std::int64_t time = heap.back();
            heap.pop_back();
            if (count == 0)
                first = time;
            return SlotAt(time, first, perSecond) == count++ ? time : std::numeric_limits<std::int64_t>::min();
        };
        for (std::size_t i = at; i < n; ++i) {
            heap.push_back(packets[i].time);
            std::push_heap(heap.begin(), heap.end(), std::greater<>());
            if (heap.size() <= video::VideoDecoder::kTimesAhead)
                continue;
            const std::int64_t time = next();
            if (time == std::numeric_limits<std::int64_t>::min())
                return false;
            if (time > until)
                return true;
        }
        if (!ended)
            return false;
        while (!heap.empty())
            if (next() == std::numeric_limits<std::int64_t>::min())
                return false;
        return true;
    };
    std::vector<std::int64_t> cuts;
    std::int64_t earlierMax = std::numeric_limits<std::int64_t>::min();
    std::size_t weighed = 0;
    for (std::size_t i = 0; i < n && weighed < kMostCuts; earlierMax = std::max(earlierMax, packets[i].time), ++i) {
        if (packets[i].time < from || packets[i].time > until)
            continue;
        ++weighed;
        if (i >= plainFrom && earlierMax < laterMin[i] && handsOutInOrder(i))
            cuts.push_back(packets[i].time);
    }
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

PacedReader::PacedReader(video::AlignedReader& reader, video::FrameRate rate, float frameStep)
    : m_reader(reader), m_rate(rate), m_step(frameStep), m_decoded(frameStep)
{
}

PacedReader::~PacedReader()
{
    if (m_dropping)
        m_reader.DropPictures({});
    if (m_cutting)
        m_reader.TimesOnlyFrom({});
}

void PacedReader::LeaveTailUndecoded(std::vector<std::int64_t> cuts, std::int64_t lastLooked)
{
    if (cuts.empty())
        return;
    m_cutting = true;
    m_cuts = std::move(cuts);
    m_lastLooked = lastLooked;
    m_reader.TimesOnlyFrom([this](std::int64_t time) {
        const long double perSecond = m_rate.perSecond();
        // Nothing at or before a picture decoded again is left out.
        return !m_takeEvery && m_haveOrigin && time > m_dropAfter && perSecond > 0
            && std::binary_search(m_cuts.begin(), m_cuts.end(), time)
            && SlotAt(time, m_origin, perSecond) > m_lastLooked + kTailMarginSlots;
    });
}

void PacedReader::LeaveSkippedUndecoded()
{
    m_dropping = true;
    m_reader.DropPictures([this](std::int64_t time) { return willSkip(time); });
}

bool PacedReader::willSkip(std::int64_t time) const
{
    constexpr std::int64_t kFurthest = 4096; // slots ahead: past that, the time is no guide
    const long double perSecond = m_rate.perSecond();
    if (m_takeEvery || m_irregular || m_holding || !m_haveOrigin || time <= m_dropAfter || perSecond <= 0)
        return false;
    const std::int64_t slot = SlotAt(time, m_origin, perSecond);
    if (slot < m_pass || slot > m_lastPass || slot - m_pass > kFurthest)
        return false;
    // Next's passes from here, each with its picture.
    std::int64_t taken = m_taken;
    float decoded = m_decoded;
    for (std::int64_t pass = m_pass; pass < slot; ++pass)
        SkipsNext(taken, decoded, m_step);
    return SkipsNext(taken, decoded, m_step);
}

bool PacedReader::Redecode()
{
    m_dropAfter = m_reader.PictureTime();
    return m_reader.Redecode();
}

std::int64_t PacedReader::slotOf(std::int64_t time)
{
    const long double perSecond = m_rate.perSecond();
    if (time == video::kNoPictureTime || perSecond <= 0)
        return m_lastSlot + 1;
    if (!m_haveOrigin) {
        // Slot 0 lies where the first timed picture would have been, counted back.
        m_haveOrigin = true;
        const std::int64_t slot = m_lastSlot + 1;
        m_origin = time - roundHalfEven(static_cast<long double>(slot) * 1000000.0L / perSecond);
        return slot;
    }
    return SlotAt(time, m_origin, perSecond);
}

bool PacedReader::fetch()
{
    for (;;) {
        if (!m_reader.DecodeNext())
            return false;
        const std::int64_t slot = slotOf(m_reader.PictureTime());
        // Next has not yet advanced m_pass here, so it is the slot of the current pass.
        if (m_takeEvery || slot >= m_pass) {
            m_holding = true;
            m_heldSlot = slot;
            m_lastSlot = slot;
            return true;
        }
        // Its slot has passed: a later picture is on show by the time its slot would come.
        m_irregular = true;
        m_lastSlot = std::max(m_lastSlot, slot);
    }
}

PacedReader::Step PacedReader::Next()
{
    if (m_takeEvery) {
        if (!m_holding && !fetch())
            return Step::End;
        if (m_heldSlot > m_lastPass)
            return Step::End;
        m_holding = false;
        ++m_pass;
        return Step::Take;
    }
    if (m_pass > m_lastPass)
        return Step::End;
    const bool have = m_holding || fetch();
    const bool skip = ShouldSkip(m_taken, m_step, m_decoded);
    if (!have && !skip)
        return Step::End;
    ++m_pass;
    m_decoded += 1.0f;
    if (!have)
        return Step::Skip; // decoding failed: counted, as a pass that decoded nothing
    if (m_heldSlot > m_pass - 1) {
        m_irregular = true; // an empty slot: the picture waits for its own
        return Step::Skip;
    }
    m_holding = false;
    if (skip)
        return Step::Skip;
    ++m_taken;
    return Step::Take;
}

bool PacedReader::EndOfStream() const { return !m_holding && m_reader.EndOfStream(); }

} // namespace fw::run
