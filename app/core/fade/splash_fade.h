#pragma once

#include <optional>

// The splash window's fade as a state machine, so its tick sequence can be checked without a
// window. The window mirrors timer1On/timer2On onto its two timers and applies the actions.
namespace fw::fade {

struct SplashFade {
    int SplashAlpha = 0;
    bool SplashClosing = false;
    bool timer1On = false; // 30 ms fade
    bool timer2On = false; // 2000 ms hold

    struct Tick {
        std::optional<int> opacity; // 0..255 to apply to the window
        bool close = false;
    };

    void FormShow();
    Tick Timer1Timer();
    void Timer2Timer();
    // Mouse down and mouse up on the picture share this body. Returns an opacity to apply.
    std::optional<int> Image1Mouse();
};

} // namespace fw::fade
