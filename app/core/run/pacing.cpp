#include "core/run/pacing.h"

#include "core/base/arith.h"

namespace fw::run {

namespace {
constexpr std::int64_t kPreRollUs = 5000000;
}

float FrameStepFor(std::int64_t videoFps, double imagesPerSecond)
{
    // One rounding, from the extended quotient to single precision.
    float step = static_cast<float>(static_cast<long double>(videoFps) / static_cast<long double>(imagesPerSecond));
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
    return roundHalfEven(static_cast<long double>(pacing.PreRollFrames) / static_cast<long double>(pacing.FrameStep));
}

Pacing ComputePacing(std::int64_t segmentStart, std::int64_t segmentEnd, std::int64_t videoFps,
                     double imagesPerSecond)
{
    Pacing p;
    p.SegmentSeconds = static_cast<double>(segmentEnd) / 1000000.0 - static_cast<double>(segmentStart) / 1000000.0;
    p.SegmentFrames = roundHalfEven(static_cast<long double>(videoFps) * static_cast<long double>(p.SegmentSeconds));
    p.FrameStep = FrameStepFor(videoFps, imagesPerSecond);
    if (segmentStart - kPreRollUs > 0)
        p.PreRoll = 5;
    else
        p.PreRoll = static_cast<int>(roundHalfEven(static_cast<long double>(segmentStart) / 1000000.0L));
    p.SeekStart = SeekStartFor(segmentStart);
    p.PreRollFrames = videoFps * p.PreRoll;
    p.FrameLimit = p.PreRollFrames + p.SegmentFrames + 150;
    return p;
}

} // namespace fw::run
