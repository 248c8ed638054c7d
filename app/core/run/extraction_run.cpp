#include "core/run/extraction_run.h"

#include "core/base/arith.h"
#include "core/video/frame_source.h"

#include <algorithm>

namespace fw::run {

ExtractionRun::ExtractionRun(video::FrameSource& source, FrameStore& store, ExtractionUi& ui)
    : m_source(source), m_store(store), m_ui(ui)
{
}

ExtractionOutcome ExtractionRun::Run(const ExtractionSettings& settings)
{
    ExtractionOutcome outcome;
    if (m_running)
        return outcome; // an activation during a run must not start a second one
    m_running = true;
    ExtractCancel = false;
    m_store.ClearFrames();

    const Pacing pacing = ComputePacing(settings.SegmentStart, settings.SegmentEnd, settings.VideoFps,
                                        settings.ImagesPerSecond);
    outcome.pacing = pacing;
    video::AlignedReader reader(m_source);
    reader.SeekTo(pacing.SeekStart);
    outcome.seekCost = reader.lastCost();
    m_ui.pumpEvents();
    m_ui.setProgressMaximum(pacing.SegmentFrames + pacing.PreRollFrames + 150);

    std::int64_t progressCount = 0;
    float decodedCount = pacing.FrameStep;
    std::int64_t takenCount = 1;
    for (;;) {
        if (ExtractCancel)
            break;
        if (ShouldSkip(takenCount, pacing.FrameStep, decodedCount)) {
            reader.DecodeNext();
            decodedCount += 1.0f;
            ++progressCount;
            m_ui.setProgressPosition(progressCount);
        } else {
            if (reader.EndOfStream())
                break;
            FrameRecord record = m_store.NewFrameRecord();
            if (!m_store.GrabFrame(reader, record))
                break;
            record.Kept = true;
            if (progressCount > pacing.FrameLimit)
                break;
            m_store.FrameList.push_back(std::move(record));
            decodedCount += 1.0f;
            ++takenCount;
            m_ui.setProgressPosition(progressCount);
            ++progressCount;
        }
        m_ui.pumpEvents();
    }

    outcome.cancelled = ExtractCancel;
    outcome.ProgressCount = progressCount;
    setKeptRange(pacing, outcome);
    m_running = false;
    return outcome;
}

void ExtractionRun::setKeptRange(const Pacing& pacing, ExtractionOutcome& outcome)
{
    FrameStore& s = m_store;
    const std::int64_t count = static_cast<std::int64_t>(s.FrameList.size());
    const std::int64_t inSegment = pacing.SegmentFrames + pacing.PreRollFrames;
    const std::int64_t overrun = outcome.ProgressCount > inSegment ? outcome.ProgressCount - inSegment : 0;
    outcome.Overrun = overrun;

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
    if (pacing.PreRoll == 0)
        s.FirstKeptIndex = 0;
    else
        s.FirstKeptIndex = roundHalfEven(static_cast<long double>(pacing.PreRollFrames)
                                         / static_cast<long double>(pacing.FrameStep));
    for (std::int64_t i = 0; i < std::min(s.FirstKeptIndex, count); ++i)
        s.FrameList[static_cast<std::size_t>(i)].Kept = false;

    s.KeptCount = s.CountKept();
    outcome.keptCount = s.KeptCount;
}

} // namespace fw::run
