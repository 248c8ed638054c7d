#pragma once

#include <cstdint>

namespace fw::run {

// How the extraction and generation runs step through a segment. Both compute the same
// values, so that the n-th frame taken by one is the n-th frame taken by the other.
struct Pacing {
    double SegmentSeconds = 0;
    std::int64_t SegmentFrames = 0;
    float FrameStep = 1.0f; // a frame is taken every FrameStep decoded frames
    int PreRoll = 0;        // whole seconds decoded before the segment start
    std::int64_t SeekStart = 0;
    std::int64_t PreRollFrames = 0;
    std::int64_t FrameLimit = 0;
};

Pacing ComputePacing(std::int64_t segmentStart, std::int64_t segmentEnd, std::int64_t videoFps,
                     double imagesPerSecond);

// The first record of the segment proper, after the lead-in of the pre-roll.
std::int64_t FirstKeptIndexFor(const Pacing& pacing);

// FrameStep alone: fps / ips in single precision, at least 1.
float FrameStepFor(std::int64_t videoFps, double imagesPerSecond);
std::int64_t SeekStartFor(std::int64_t segmentStart);

// The take/skip rule shared by both runs: with `taken` frames taken so far and `decoded`
// counting from FrameStep, a pass skips while taken x step (extended precision) exceeds it.
inline bool ShouldSkip(std::int64_t taken, float frameStep, float decoded)
{
    return static_cast<long double>(taken) * static_cast<long double>(frameStep) > static_cast<long double>(decoded);
}

} // namespace fw::run
