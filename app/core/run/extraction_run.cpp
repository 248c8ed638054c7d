/*
 * Runs one extraction: it seeks the source, pulls paced frames from a feed, appends a record to
 * the store for each picture it accepts, then decides which records count as kept. Run wraps
 * extract, so that an exception becomes a failed outcome with an emptied store. The range is first
 * worked out by counting slots against the pacing; when the feed reports irregular timing, the
 * pictures' own times replace that result if each record has one. Both range steps need the
 * finished frame list, so they come after the loop, and a cancelled run goes through them too.
 */
#include "core/run/extraction_run.h"

#include "core/run/paced_feed.h"
#include "core/run/prepared_pictures.h"

#include "core/base/arith.h"
#include "core/video/clip_values.h"
#include "core/video/frame_source.h"
#include "core/video/video_decoder.h"

#include <algorithm>
#include <exception>
#include <new>

namespace fw::run {

std::string EmptySegmentMessage(std::int64_t segmentStart, std::int64_t segmentEnd)
{
    return "The segment " + video::FormatClock(segmentStart, true) + " - " + video::FormatClock(segmentEnd, true)
        + " keeps no frame: the video gave no picture there.";
}

ExtractionRun::ExtractionRun(video::FrameSource& source, FrameStore& store, ExtractionUi& ui)
    : m_source(source), m_store(store), m_ui(ui)
{
}

ExtractionOutcome ExtractionRun::Run(const ExtractionSettings& settings)
{
    if (m_running)
        return {}; // an activation during a run must not start a second one
    m_running = true;
    ExtractionOutcome outcome;
    // The feed rethrows here what its worker threw, after the worker has stopped.
    try {
        outcome = extract(settings);
    } catch (const std::bad_alloc&) {
        // The assignment from extract never happened, so this outcome is still a default one:
        // unlike a failure reported inside extract, it carries no pacing or seek cost.
        failed(outcome, "out of memory.");
    } catch (const std::exception& e) {
        failed(outcome, e.what());
    } catch (...) {
        failed(outcome, "an unknown error.");
    }
    m_running = false;
    return outcome;
}

void ExtractionRun::failed(ExtractionOutcome& outcome, const std::string& reason)
{
    outcome.error = kExtractionFailedText + reason;
    // Nothing half-built is handed over: the store is as before any run.
    m_store.ClearFrames();
    m_store.ListFirstIndex = 0;
    // First 0 with last −1 is the empty range: a loop from first to last runs zero times.
    m_store.FirstKeptIndex = 0;
    m_store.LastKeptIndex = -1;
    m_store.ListLastIndex = -1;
    m_store.KeptCount = 0;
    m_store.PassedSlots.reset();
    outcome.keptCount = 0;
}

ExtractionOutcome ExtractionRun::extract(const ExtractionSettings& settings)
{
    ExtractionOutcome outcome;
    // Cleared past Run's re-entry check, so a refused second activation cannot wipe out a cancel
    // request meant for the run in progress.
    ExtractCancel = false;
    m_store.ClearFrames();
    m_store.PassedSlots.reset();

    const Pacing pacing = ComputePacing(settings.SegmentStart, settings.SegmentEnd, settings.VideoFps,
                                        settings.ImagesPerSecond);
    outcome.pacing = pacing;
    if (m_pictures)
        m_pictures->Begin(pacing);
    // Only the held pictures are looked at: what comes before the first held one and what the
    // passes skip need not be decoded.
    const bool onlyHeldSeen = m_pictures && !m_thumbnails;
    video::AlignedReader reader(m_source);
    // Past the last picture held, the lead-out is only counted.
    UndecodedTail tail;
    if (onlyHeldSeen) {
        tail.lastLooked = m_pictures->LastWantedSlot();
        tail.cuts = TailCuts(reader, pacing, tail.lastLooked);
        SeekPastUnlookedTakes(reader, pacing, m_pictures->FirstWanted());
    } else {
        reader.SeekTo(pacing.SeekStart);
    }
    // Taken after the seek, so that what TailCuts and the seek read as times only stays out of
    // tailUndecoded.
    const std::int64_t timesOnlyBefore = reader.TimesOnlyRead();
    outcome.seekCost = reader.lastCost();
    m_ui.pumpEvents();
    m_ui.setProgressMaximum(pacing.SegmentFrames + pacing.PreRollFrames + 150);

    std::int64_t progressCount = 0;
    bool irregular = false;
    {
        PacedFeed::Wanted wanted;
        // With thumbnails on, the predicate stays empty because each picture has to be drawn.
        // Otherwise only what m_pictures wants is asked for, and nothing when it is null.
        if (!m_thumbnails)
            wanted = [pictures = m_pictures](std::int64_t take, std::int64_t slot) {
                return pictures && pictures->Wants(take, slot);
            };
        PacedFeed feed(reader, pacing, m_readAhead, std::move(wanted), onlyHeldSeen, std::move(tail));
        for (;;) {
            if (ExtractCancel)
                break;
            PacedFrame frame = feed.Next();
            if (frame.kind == PacedFrame::Kind::End)
                break;
            if (frame.kind == PacedFrame::Kind::Skip) {
                // progressCount is the number of slots passed, hence slot + 1. The picture branch
                // starts from the slot itself and adds the one only after the record is stored, so
                // a picture beyond FrameLimit is neither stored nor counted.
                progressCount = frame.slot + 1;
                m_ui.setProgressPosition(progressCount);
            } else {
                progressCount = frame.slot;
                FrameRecord record = m_thumbnails ? m_store.NewFrameRecord() : FrameRecord{};
                record.PictureTime = frame.time;
                if (m_thumbnails)
                    if (const Status drawn = m_store.DrawThumbnail(record.Bitmap, frame.picture, settings.look, &m_noise); !drawn) {
                        failed(outcome, drawn.error());
                        return outcome;
                    }
                record.Kept = true;
                if (progressCount > pacing.FrameLimit)
                    break;
                // The position this record gets from the push_back below; Hold files the picture
                // under it, so nothing may be appended in between.
                const std::size_t index = m_store.FrameList.size();
                if (m_pictures && m_pictures->Wants(static_cast<std::int64_t>(index), progressCount))
                    if (const Status held = m_pictures->Hold(index, frame.picture, frame.pictureRead); !held) {
                        failed(outcome, held.error());
                        return outcome;
                    }
                m_store.FrameList.push_back(std::move(record));
                // Gives the picture back to the feed, so this must stay after the thumbnail and
                // Hold, which still read it.
                feed.Recycle(std::move(frame.picture));
                m_ui.setProgressPosition(progressCount);
                ++progressCount;
            }
            m_ui.pumpEvents();
        }
        irregular = feed.Stop();
    }
    // Read once the feed has stopped, since the feed is what advances the reader.
    outcome.tailUndecoded = reader.TimesOnlyRead() - timesOnlyBefore;

    outcome.cancelled = ExtractCancel;
    outcome.ProgressCount = progressCount;
    m_store.PassedSlots = progressCount;
    setKeptRange(pacing, outcome);
    if (irregular && setKeptRangeByTimes(settings)) {
        outcome.keptByTimes = true;
        outcome.keptCount = m_store.KeptCount;
    }
    return outcome;
}

void ExtractionRun::setKeptRange(const Pacing& pacing, ExtractionOutcome& outcome)
{
    FrameStore& s = m_store;
    const std::int64_t count = static_cast<std::int64_t>(s.FrameList.size());
    const std::int64_t inSegment = pacing.SegmentFrames + pacing.PreRollFrames;
    const std::int64_t overrun = outcome.ProgressCount > inSegment ? outcome.ProgressCount - inSegment : 0;
    outcome.Overrun = overrun;

    // Overrun slots are turned into records by dividing by FrameStep. With 40 records, an overrun
    // of 12 and a step of 4, LastKeptIndex is 40 − 3 = 37, and records 38 and 39 lose their flag.
    if (overrun == 0)
        s.LastKeptIndex = count - 1;
    else
        s.LastKeptIndex = count
            - roundHalfEven(static_cast<long double>(overrun) / static_cast<long double>(pacing.FrameStep));
    s.ListLastIndex = count - 1;
    // Never past either end of the list: a video that ended early leaves fewer records than
    // the computed borders.
    for (std::int64_t i = s.ListLastIndex; i >= std::max<std::int64_t>(s.LastKeptIndex + 1, 0); --i)
        s.FrameList[static_cast<std::size_t>(i)].Kept = false;

    s.ListFirstIndex = 0;
    s.FirstKeptIndex = FirstKeptIndexFor(pacing);
    for (std::int64_t i = 0; i < std::min(s.FirstKeptIndex, count); ++i)
        s.FrameList[static_cast<std::size_t>(i)].Kept = false;

    // Counted from the flags, not from the borders: FirstKeptIndex is not cut to the list, so
    // after a short video it can lie past the last record.
    s.KeptCount = s.CountKept();
    outcome.keptCount = s.KeptCount;
}

bool ExtractionRun::setKeptRangeByTimes(const ExtractionSettings& settings)
{
    // The frames shown from the segment start to its end, within half a frame.
    FrameStore& s = m_store;
    // One record without a time rules the method out. This is checked before anything is written,
    // so the range from setKeptRange then stands.
    for (const FrameRecord& record : s.FrameList)
        if (record.PictureTime == video::kNoPictureTime)
            return false;
    const long double perSecond = settings.VideoFps.perSecond();
    // Half a frame in microseconds: 25 frames per second gives 20000, so a picture 20000 before
    // SegmentStart is still kept and one 20001 before is not. A rate of zero leaves no tolerance.
    const std::int64_t half = perSecond > 0 ? roundHalfEven(500000.0L / perSecond) : 0;
    const std::int64_t count = static_cast<std::int64_t>(s.FrameList.size());
    std::int64_t first = 0;
    // The scans stop at the first fitting record from each end, which relies on times ascending
    // through the list. If all pictures lie before the segment, first ends at count and last at
    // count − 1, an empty range.
    while (first < count && s.FrameList[static_cast<std::size_t>(first)].PictureTime < settings.SegmentStart - half)
        ++first;
    std::int64_t last = count - 1;
    while (last >= 0 && s.FrameList[static_cast<std::size_t>(last)].PictureTime > settings.SegmentEnd + half)
        --last;
    s.FirstKeptIndex = first;
    s.LastKeptIndex = last;
    // Sets flags as well as clearing them, because setKeptRange may have dropped records that
    // belong by time.
    for (std::int64_t i = 0; i < count; ++i)
        s.FrameList[static_cast<std::size_t>(i)].Kept = i >= first && i <= last;
    s.KeptCount = s.CountKept();
    return true;
}

} // namespace fw::run
