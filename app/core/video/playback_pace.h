#pragma once

#include <cstdint>

namespace fw::video {

// Plays pictures at the video's own pace: each is due at its picture time, counted on a wall
// clock from the first one played. A picture that comes too late to be shown in its time is
// dropped, so playback keeps pace when decoding falls behind; still, one is shown at least
// every kMaxDropUs so that the preview moves.
class PlaybackPace {
public:
    static constexpr std::int64_t kMaxDropUs = 250000;

    explicit PlaybackPace(std::int64_t frameDurationUs);

    struct Decision {
        bool show = true;
        std::int64_t waitUs = 0; // before the picture is shown
    };
    // A decoded picture with its time (kNoPictureTime: one frame after the last) at wall-clock
    // time `nowUs`.
    Decision Place(std::int64_t pictureTime, std::int64_t nowUs);

private:
    std::int64_t m_frame;
    bool m_started = false;
    std::int64_t m_originPicture = 0;
    std::int64_t m_originWall = 0;
    std::int64_t m_last = 0;      // picture time of the last picture placed
    std::int64_t m_lastShown = 0; // wall time the last shown picture was due
};

} // namespace fw::video
