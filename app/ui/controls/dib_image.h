#pragma once

#include "core/base/dib.h"

#include <QImage>

namespace fw::ui::controls {

// A copy of a 32-bit picture for painting; an empty image for any other depth.
QImage ToQImage(const Dib& dib);

} // namespace fw::ui::controls
