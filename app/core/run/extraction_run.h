#pragma once

#include "core/run/frame_store.h"
#include "core/run/pacing.h"
#include "core/video/frame_source.h"

#include <cstdint>
#include <string>

namespace fw::video {
class FrameSource;
}

namespace fw::run {

class PreparedPictures;

// What the extraction run needs of a user interface.
class ExtractionUi {
public:
    virtual ~ExtractionUi() = default;
    virtual void setProgressMaximum(std::int64_t maximum) = 0;
    virtual void setProgressPosition(std::int64_t position) = 0;
    // Processes pending events; the window's Cancel button sets the run's ExtractCancel here.
    virtual void pumpEvents() = 0;
};

struct ExtractionSettings {
    std::int64_t SegmentStart = 0;
    std::int64_t SegmentEnd = 0;
    video::FrameRate VideoFps;
    double ImagesPerSecond = 1; // the main window's IPS
    // How the thumbnails show their frames (by default stretched, without effect).
    ThumbnailLook look{};
};

// Frames decoded ahead on the worker while the one before is drawn and prepared (the convert
// command and the extraction window alike).
inline constexpr int kReadAheadFrames = 3;

// The start of the message of a run that stopped on a failure.
inline constexpr const char* kExtractionFailedText = "The frames could not be extracted: ";

// What the user is told when the run kept no frame of the segment.
std::string EmptySegmentMessage(std::int64_t segmentStart, std::int64_t segmentEnd);

struct ExtractionOutcome {
    bool cancelled = false;
    // Why the run stopped short (empty when it did not); the frame store is then empty.
    std::string error;
    bool failed() const { return !error.empty(); }
    std::int64_t ProgressCount = 0;
    std::int64_t Overrun = 0;
    Pacing pacing;
    video::SeekCost seekCost; // what the seek to SeekStart cost
    std::int64_t tailUndecoded = 0; // packets of the lead-out read for their times only
    // The pictures did not come one per frame of the rate (a variable rate, or pictures the
    // decoder refused): the kept range was set by picture times, not by counting.
    bool keptByTimes = false;
    // Nothing to hand over: the run kept no frame (the video ended or failed before the
    // segment, or a cancel came first).
    bool empty() const { return keptCount == 0; }
    std::int32_t keptCount = 0;
};

// Decodes the chosen segment into the frame store, with lead-in and lead-out frames flagged
// as not kept.
class ExtractionRun {
public:
    ExtractionRun(video::FrameSource& source, FrameStore& store, ExtractionUi& ui);

    // Never throws: whatever stops the run, on this thread or on the decoding worker, comes back
    // as a failed outcome with the run ended and the store emptied.
    ExtractionOutcome Run(const ExtractionSettings& settings);

    // One pass (the convert command, the extraction window): each taken frame the kept range
    // can reach is also made ready for output in `pictures`, for the generation run to take
    // instead of decoding again.
    void HoldPictures(PreparedPictures* pictures) { m_pictures = pictures; }
    // Records without thumbnails, where nothing shows them (the convert command): then only the
    // pictures held for the output are converted from the decoder's at all.
    void SkipThumbnails() { m_thumbnails = false; }
    // Frames decoded ahead on a worker thread while the run draws and prepares the frame before
    // (0: none). The decoder then belongs to that thread until Run returns, so nothing else may
    // use it meanwhile (the windows pump events that could).
    void SetReadAhead(int frames) { m_readAhead = frames; }

    bool ExtractCancel = false;
    bool running() const { return m_running; }

private:
    ExtractionOutcome extract(const ExtractionSettings& settings);
    void setKeptRange(const Pacing& pacing, ExtractionOutcome& outcome);
    bool setKeptRangeByTimes(const ExtractionSettings& settings);
    void failed(ExtractionOutcome& outcome, const std::string& reason);

    video::FrameSource& m_source;
    FrameStore& m_store;
    ExtractionUi& m_ui;
    PreparedPictures* m_pictures = nullptr;
    // The thumbnails' Noise, seeded once per run of the program as the preview's is.
    pixel::NoiseSource m_noise = pixel::NoiseSource::fromClock();
    int m_readAhead = 0;
    bool m_thumbnails = true;
    bool m_running = false;
};

} // namespace fw::run
