#pragma once

#include "core/video/frame_rate.h"

#include <cstdint>
#include <string>

// The main window's timeline: pixels, frame numbers and times, the marker limits, and the time
// edits' reading. Pure rules, so that the window's handlers stay thin.
namespace fw::timeline {

inline constexpr int kStripLeft = 282;  // client x of the strip and of a marker at offset 0
inline constexpr int kTrackColumn = 6;  // strip column of track offset 0
inline constexpr int kTrackPixels = 207;
inline constexpr int kMarkerLeftMin = 282;
inline constexpr int kMarkerLeftMax = 489;

// round(frame x (207 / totalFrames)); 0 when there are no frames.
std::int64_t FrameToPixel(std::int64_t frame, std::int64_t totalFrames);
// round(offset / (207 / totalFrames)); 0 when there are no frames.
std::int64_t PixelToFrame(std::int64_t offset, std::int64_t totalFrames);
// round(frame / fps x 1000000) µs, at the video's true rate; 0 without a frame rate.
std::int64_t FrameToTime(std::int64_t frame, video::FrameRate fps);
// round(us / 1000000 x fps).
std::int64_t TimeToFrame(std::int64_t us, video::FrameRate fps);

// A marker's new left after the mouse moved by dx screen pixels, held within its limits: the
// start marker between 282 and the end marker's left - 1, the end marker between the start
// marker's left + 1 and 489.
int DragStartMarker(int left, int dx, int endLeft);
int DragEndMarker(int left, int dx, int startLeft);

// The time a dropped marker sets: below the duration and above 0.
std::int64_t DropTime(std::int64_t frameTime, std::int64_t duration);

// A time edit's text as a decimal whole number, 0 when it is not one.
int TimeFieldValue(const std::string& text);
// (h x 3600 + m x 60 + s) x 1000000; fields above 59 count as they are.
std::int64_t TimeFromFields(const std::string& hours, const std::string& minutes, const std::string& seconds);

} // namespace fw::timeline
