#include "core/fade/splash_fade.h"

namespace fw::fade {

void SplashFade::FormShow()
{
    timer1On = true;
    SplashAlpha = 0;
    SplashClosing = false;
}

SplashFade::Tick SplashFade::Timer1Timer()
{
    Tick t;
    if (SplashAlpha > 255) {
        SplashAlpha = 255;
        timer1On = false;
        timer2On = true;
    }
    t.opacity = SplashAlpha & 0xFF;
    // The step runs after the clamp, so the hold that the clamp starts sees 270 and the tick
    // after it clamps again: an untouched splash holds twice.
    if (SplashClosing)
        SplashAlpha -= 10;
    else
        SplashAlpha += 15;
    if (SplashAlpha < 0)
        t.close = true;
    return t;
}

void SplashFade::Timer2Timer()
{
    SplashClosing = true;
    timer2On = false;
    timer1On = true;
}

std::optional<int> SplashFade::Image1Mouse()
{
    if (timer1On && !SplashClosing) {
        SplashAlpha = 255;
        timer1On = false;
        timer2On = true;
        return 255;
    }
    if (timer2On) {
        SplashClosing = true;
        timer2On = false;
        timer1On = true;
    }
    return std::nullopt;
}

} // namespace fw::fade
