#pragma once

#include "core/video/frame_rate.h"
#include "core/video/video_decoder.h"

#include <cstdint>
#include <optional>
#include <string>

// Values the main window derives from a loaded video, and the helpers that turn them into text.
namespace fw::video {

// The stream's frame rate as a fraction in lowest terms with a positive denominator; a rate
// of 0 or below becomes 1. Empty when den is 0 (the division error).
std::optional<FrameRate> VideoFpsFrom(int frameRateNum, int frameRateDen);

struct ClipValues {
    std::int64_t VideoDuration = 0;
    std::int64_t SegmentStart = 0;
    std::int64_t SegmentEnd = 0;
    int VideoWidth = 0;
    int VideoHeight = 0;
    double VideoAspect = 0;
    FrameRate VideoFps;
    std::int64_t TotalFrames = 0;
    std::int64_t FrameSpan = 0;
};

// Derives the clip values in the order the loader does. Empty when a division fails (frame
// rate 0/0, or no duration so that TotalFrames is 0); `partial` then holds what was derived
// before the failure.
std::optional<ClipValues> DeriveClipValues(const video::FileStreamInfo& file,
                                           const video::VideoStreamInfo& stream,
                                           ClipValues* partial = nullptr);

// "hh:mm:ss" or "hh:mm:ss:zzz"; hours count modulo 24.
std::string FormatClock(std::int64_t us, bool withMilliseconds);

// The "#.##" pattern: at most two decimals, no trailing zeros, no leading zero.
std::string FormatHashDotHash(double value);
// "1.78 : 1"
std::string AspectText(int width, int height);

struct SegmentSummary {
    double SegmentSeconds = 0;
    int ImageEstimate = 0;
    std::string workInfo;  // FormatClock(end - start, with ms)
    std::string totalInfo; // "Total about:N frames."
};

SegmentSummary SummariseSegment(std::int64_t segmentStart, std::int64_t segmentEnd, double imagesPerSecond);
// Steps 2 and 3 only (what the images-per-second edit refreshes).
std::string TotalInfoText(std::int64_t segmentStart, std::int64_t segmentEnd, double imagesPerSecond,
                          double* segmentSeconds = nullptr, int* imageEstimate = nullptr);

} // namespace fw::video
