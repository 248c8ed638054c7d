#pragma once

#include "core/base/dib.h"

#include <QImage>

// Pictures cross between the core's bitmaps and the windows' images only where a window paints.
namespace fw::ui::controls {

// A 24- or 32-bit bitmap as an image to draw; a null image for other depths or an empty one.
QImage ImageFromDib(const Dib& dib);
// An image as a 32-bit bitmap (the fourth byte 0).
Dib DibFromImage(const QImage& image);

} // namespace fw::ui::controls
