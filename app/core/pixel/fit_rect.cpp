/*
 * Works out a centred fit by comparing the two size ratios: the larger one is the limiting side,
 * which fills the target while the other side gets equal margins.
 */
#include "core/pixel/fit_rect.h"

#include "core/base/arith.h"

namespace fw::pixel {

Rect FitRect(const Rect& source, const Rect& target)
{
    const int sw = source.width();
    const int sh = source.height();
    const int tw = target.width();
    const int th = target.height();
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0)
        return Rect{target.left, target.top, target.left, target.top};

    // The ratios are compared in double precision; only the margin is rounded (halves to even).
    const double a = static_cast<double>(sw) / tw;
    const double b = static_cast<double>(sh) / th;
    Rect fitted = target;
    // A 200 x 100 source in a 100 x 100 target gives a = 2, b = 1 and margin (100 - 50) / 2 = 25,
    // so rows 25 to 75 are used.
    if (a >= b) {
        const double margin = (th - sh / a) / 2;
        const auto c = static_cast<int>(roundHalfEven(margin));
        fitted.top = target.top + c;
        fitted.bottom = target.bottom - c;
    } else {
        const double margin = (tw - sw / b) / 2;
        const auto c = static_cast<int>(roundHalfEven(margin));
        fitted.left = target.left + c;
        fitted.right = target.right - c;
    }
    return fitted;
}

} // namespace fw::pixel
