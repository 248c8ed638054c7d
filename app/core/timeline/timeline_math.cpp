/*
 * Converts between frame numbers, offsets on the 207-pixel track and microseconds, limits dragged
 * markers and reads typed times. The four conversions work in long double and round once, in
 * roundFinite. No state is kept: a drag gets the other marker's position from its caller.
 */
#include "core/timeline/timeline_math.h"

#include "core/base/arith.h"

#include <charconv>
#include <cmath>

namespace fw::timeline {

namespace {
// Frame numbers and times far beyond any video would overflow the rounding; keep them finite.
std::int64_t roundFinite(long double v)
{
    if (!std::isfinite(v))
        return 0;
    // Just under the 64-bit maximum of about 9.22e18, so a clamped value still fits the result.
    constexpr long double kLimit = 9.0e18L;
    if (v > kLimit)
        v = kLimit;
    if (v < -kLimit)
        v = -kLimit;
    return roundHalfEven(v);
}
} // namespace

std::int64_t FrameToPixel(std::int64_t frame, std::int64_t totalFrames)
{
    if (totalFrames == 0)
        return 0;
    return roundFinite(static_cast<long double>(frame)
                       * (static_cast<long double>(kTrackPixels) / static_cast<long double>(totalFrames)));
}

// A pixel may stand for several frames, so a round trip can lose some: of 2070 frames, frame 1004
// goes to pixel 100, which comes back as frame 1000.
std::int64_t PixelToFrame(std::int64_t offset, std::int64_t totalFrames)
{
    if (totalFrames == 0)
        return 0;
    return roundFinite(static_cast<long double>(offset)
                       / (static_cast<long double>(kTrackPixels) / static_cast<long double>(totalFrames)));
}

std::int64_t FrameToTime(std::int64_t frame, video::FrameRate fps)
{
    if (fps.perSecond() == 0)
        return 0;
    return roundFinite(static_cast<long double>(frame) / fps.perSecond() * 1000000.0L);
}

std::int64_t TimeToFrame(std::int64_t us, video::FrameRate fps)
{
    return roundFinite(static_cast<long double>(us) / 1000000.0L * fps.perSecond());
}

int DragStartMarker(int left, int dx, int endLeft)
{
    int l = left + dx;
    if (l < kMarkerLeftMin)
        l = kMarkerLeftMin;
    // Runs after the lower limit, so the end marker wins: left 300 moved by 50 with endLeft 320
    // gives 350, then 319.
    if (l >= endLeft)
        l = endLeft - 1;
    return l;
}

int DragEndMarker(int left, int dx, int startLeft)
{
    int l = left + dx;
    if (l > kMarkerLeftMax)
        l = kMarkerLeftMax;
    if (startLeft >= l)
        l = startLeft + 1;
    return l;
}

std::int64_t DropTime(std::int64_t frameTime, std::int64_t duration)
{
    std::int64_t t = frameTime;
    if (t >= duration)
        t = duration - 1;
    // Comes last, so that a frameTime and duration of 0, which make t -1 above, still give 1.
    if (t <= 0)
        t = 1;
    return t;
}

int TimeFieldValue(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();
    // from_chars accepts a minus sign but no plus.
    if (first != last && *first == '+')
        ++first;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, 10);
    if (ec != std::errc() || end != last || end == first)
        return 0;
    return value;
}

std::int64_t TimeFromFields(const std::string& hours, const std::string& minutes, const std::string& seconds)
{
    // The sum is 32-bit as the edits hold at most two characters each.
    const std::int32_t sum = TimeFieldValue(hours) * 3600 + TimeFieldValue(minutes) * 60 + TimeFieldValue(seconds);
    // Widened before multiplying: 99:99:99 sums to 362439 seconds, whose microseconds exceed 32
    // bits.
    return static_cast<std::int64_t>(sum) * 1000000;
}

} // namespace fw::timeline
