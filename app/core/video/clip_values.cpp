#include "core/video/clip_values.h"

#include "core/base/arith.h"

#include <cmath>
#include <cstdio>
#include <numeric>

namespace fw::video {

std::optional<FrameRate> VideoFpsFrom(int frameRateNum, int frameRateDen)
{
    if (frameRateDen == 0)
        return std::nullopt;
    std::int64_t num = frameRateNum, den = frameRateDen;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    if (num <= 0)
        return FrameRate(1);
    const std::int64_t g = std::gcd(num, den);
    return FrameRate(num / g, den / g);
}

std::optional<ClipValues> DeriveClipValues(const video::FileStreamInfo& file,
                                           const video::VideoStreamInfo& stream, ClipValues* partial)
{
    ClipValues v;
    auto fail = [&]() -> std::optional<ClipValues> {
        if (partial)
            *partial = v;
        return std::nullopt;
    };
    v.SegmentStart = 0;
    v.SegmentEnd = file.Duration;
    v.VideoWidth = stream.Width;
    v.VideoHeight = stream.Height;
    // Floating-point division: a zero height gives an infinity or NaN, not an error.
    v.VideoAspect = static_cast<double>(v.VideoWidth) / static_cast<double>(v.VideoHeight);
    v.VideoDuration = v.SegmentEnd;
    const auto fps = VideoFpsFrom(stream.FrameRateNum, stream.FrameRateDen);
    if (!fps)
        return fail();
    v.VideoFps = *fps;
    v.TotalFrames = roundHalfEven(v.VideoFps.perSecond() * (static_cast<long double>(v.VideoDuration) / 1000000.0L));
    const auto span = divTrunc(v.VideoDuration, v.TotalFrames);
    if (!span)
        return fail();
    v.FrameSpan = *span;
    if (partial)
        *partial = v;
    return v;
}

std::string FormatClock(std::int64_t us, bool withMilliseconds)
{
    // The time becomes a fraction of a day and is split back into its fields, as a date-time
    // value would be: whole milliseconds, rounded, with the day count dropped.
    const long double days = static_cast<long double>(us) / 1000.0L / 86400000.0L;
    std::int64_t ms = roundHalfEven(days * 86400000.0L);
    if (ms < 0)
        ms = -ms; // a date-time keeps the time of day of a negative value as its magnitude
    ms %= 86400000;
    const int h = static_cast<int>(ms / 3600000);
    const int m = static_cast<int>(ms / 60000 % 60);
    const int s = static_cast<int>(ms / 1000 % 60);
    const int z = static_cast<int>(ms % 1000);
    char buf[32];
    if (withMilliseconds)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d:%03d", h, m, s, z);
    else
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    return buf;
}

std::string FormatHashDotHash(double value)
{
    if (std::isnan(value) || std::isinf(value))
        return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    // A format pattern rounds its last decimal half away from zero (1.125 gives 1.13), unlike
    // the program's round. value x 100 is exact in extended precision, so halves are true halves.
    const auto hundredths = static_cast<std::int64_t>(std::roundl(static_cast<long double>(value) * 100.0L));
    if (hundredths == 0)
        return ""; // "#" placeholders write no digit for a zero
    const std::int64_t a = hundredths < 0 ? -hundredths : hundredths;
    const std::int64_t whole = a / 100;
    const int frac = static_cast<int>(a % 100);
    char buf[40];
    int n = std::snprintf(buf, sizeof buf, "%s", hundredths < 0 ? "-" : "");
    if (whole != 0)
        n += std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), "%lld", static_cast<long long>(whole));
    if (frac % 10 != 0)
        std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%02d", frac);
    else if (frac != 0)
        std::snprintf(buf + n, sizeof buf - static_cast<std::size_t>(n), ".%d", frac / 10);
    return buf;
}

std::string AspectText(int width, int height)
{
    return FormatHashDotHash(static_cast<double>(width) / static_cast<double>(height)) + " : 1";
}

std::string TotalInfoText(std::int64_t segmentStart, std::int64_t segmentEnd, double imagesPerSecond,
                          double* segmentSeconds, int* imageEstimate)
{
    // Computed in extended precision and stored as a double.
    const auto seconds = static_cast<double>(static_cast<long double>(segmentEnd) / 1000000.0L
                                             - static_cast<long double>(segmentStart) / 1000000.0L);
    const int estimate = static_cast<int>(
        roundHalfEven(static_cast<long double>(seconds) * static_cast<long double>(imagesPerSecond)));
    if (segmentSeconds)
        *segmentSeconds = seconds;
    if (imageEstimate)
        *imageEstimate = estimate;
    return "Total about:" + std::to_string(static_cast<std::int64_t>(estimate) + 1) + " frames.";
}

SegmentSummary SummariseSegment(std::int64_t segmentStart, std::int64_t segmentEnd, double imagesPerSecond)
{
    SegmentSummary s;
    s.workInfo = FormatClock(segmentEnd - segmentStart, true);
    s.totalInfo = TotalInfoText(segmentStart, segmentEnd, imagesPerSecond, &s.SegmentSeconds, &s.ImageEstimate);
    return s;
}

} // namespace fw::video
