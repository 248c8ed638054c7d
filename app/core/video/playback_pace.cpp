#include "core/video/playback_pace.h"

#include "core/video/video_decoder.h"

#include <algorithm>

namespace fw::video {

namespace {
// A jump in picture times larger than this (a cut, a damaged time) starts the count afresh.
constexpr std::int64_t kJumpUs = 1000000;
} // namespace

PlaybackPace::PlaybackPace(std::int64_t frameDurationUs) : m_frame(std::max<std::int64_t>(frameDurationUs, 1)) {}

PlaybackPace::Decision PlaybackPace::Place(std::int64_t pictureTime, std::int64_t nowUs)
{
    const std::int64_t t = pictureTime == kNoPictureTime ? m_last + m_frame : pictureTime;
    if (!m_started || t < m_last || t - m_last > kJumpUs) {
        m_started = true;
        m_originPicture = t;
        m_originWall = nowUs;
        m_last = t;
        m_lastShown = nowUs;
        return {};
    }
    m_last = t;
    const std::int64_t due = m_originWall + (t - m_originPicture);
    if (nowUs > due + m_frame && nowUs - m_lastShown < kMaxDropUs)
        return {false, 0};
    m_lastShown = std::max(due, nowUs);
    return {true, std::max<std::int64_t>(due - nowUs, 0)};
}

} // namespace fw::video
