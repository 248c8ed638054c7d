#pragma once

namespace fw::pixel {

// A rectangle as the windows use it: right and bottom are one past the last pixel.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The largest rectangle with the source's aspect ratio, centred in the target; the source may
// be enlarged as well as reduced. A source or target without area gives an empty rectangle at
// the target's top-left corner, since there is nothing to fit.
Rect FitRect(const Rect& source, const Rect& target);

} // namespace fw::pixel
