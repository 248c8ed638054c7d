#include "platform/window_region.h"

#include <QWindow>

#include <algorithm>
#include <cmath>

namespace fw::platform {

QRegion roundRectRegion(int x1, int y1, int x2, int y2, int w, int h)
{
    const int width = x2 - x1;
    const int height = y2 - y1;
    if (width <= 0 || height <= 0)
        return {};
    const double rx = std::min(w, width) / 2.0;
    const double ry = std::min(h, height) / 2.0;
    if (rx <= 0 || ry <= 0)
        return QRegion(x1, y1, width, height);
    // One span per row inside the corner bands: the ellipse's horizontal inset at the row's
    // middle, so the corners are symmetric top to bottom and left to right.
    QRegion region(x1, y1 + static_cast<int>(std::ceil(ry)), width,
                   std::max(0, height - 2 * static_cast<int>(std::ceil(ry))));
    const int band = static_cast<int>(std::ceil(ry));
    for (int row = 0; row < band; ++row) {
        const double dy = ry - (row + 0.5);
        const double t = std::max(0.0, 1.0 - (dy * dy) / (ry * ry));
        const int inset = static_cast<int>(std::lround(rx - rx * std::sqrt(t)));
        const int spanWidth = width - 2 * inset;
        if (spanWidth <= 0)
            continue;
        region += QRect(x1 + inset, y1 + row, spanWidth, 1);
        region += QRect(x1 + inset, y2 - 1 - row, spanWidth, 1);
    }
    return region;
}

void startCaptionDrag(QWindow* window)
{
    if (window)
        window->startSystemMove();
}

} // namespace fw::platform
