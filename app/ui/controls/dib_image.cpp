#include "ui/controls/dib_image.h"

#include <cstring>

namespace fw::ui::controls {

QImage ToQImage(const Dib& dib)
{
    if (dib.isEmpty() || dib.bitsPerPixel() != 32)
        return {};
    QImage image(dib.width(), dib.height(), QImage::Format_RGB32);
    const auto rowBytes = static_cast<std::size_t>(dib.width()) * 4;
    for (int y = 0; y < dib.height(); ++y)
        std::memcpy(image.scanLine(y), dib.scanLine(y), rowBytes);
    return image;
}

} // namespace fw::ui::controls
