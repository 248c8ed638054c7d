/*
 * Converts pictures in both directions between the core's Dib and QImage. Each direction allocates
 * its result and copies the pixels, so neither side depends on the other's memory afterwards. Rows
 * are fetched one by one from both sides, which keeps any padding at the row ends out of the copy.
 */
#include "ui/controls/dib_image.h"

#include <cstring>

namespace fw::ui::controls {

QImage ImageFromDib(const Dib& dib)
{
    if (dib.isEmpty())
        return {};
    if (dib.bitsPerPixel() == 32) {
        QImage image(dib.width(), dib.height(), QImage::Format_RGB32);
        const auto rowBytes = static_cast<std::size_t>(dib.width()) * 4;
        for (int y = 0; y < dib.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::memcpy(row, dib.scanLine(y), rowBytes);
            // The fourth byte is no colour (an effect may have inverted it): drawn opaque.
            for (int x = 0; x < dib.width(); ++x)
                row[x] |= 0xff000000u;
        }
        return image;
    }
    if (dib.bitsPerPixel() == 24) {
        QImage image(dib.width(), dib.height(), QImage::Format_RGB32);
        for (int y = 0; y < dib.height(); ++y) {
            const std::uint8_t* s = dib.scanLine(y);
            auto* t = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The bytes lie blue, green, red, hence the reversed indexes.
            for (int x = 0; x < dib.width(); ++x, s += 3)
                t[x] = qRgb(s[2], s[1], s[0]);
        }
        return image;
    }
    return {};
}

Dib DibFromImage(const QImage& image)
{
    // Bringing every source format to 32 bits first leaves one pixel layout for the loop below.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Dib dib;
    if (rgb.isNull() || !dib.resize(rgb.width(), rgb.height(), 32))
        return dib;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        std::uint8_t* t = dib.scanLine(y);
        // The fourth byte isn't written here; it keeps the value resize gave it.
        for (int x = 0; x < rgb.width(); ++x, t += 4) {
            t[0] = static_cast<std::uint8_t>(qBlue(s[x]));
            t[1] = static_cast<std::uint8_t>(qGreen(s[x]));
            t[2] = static_cast<std::uint8_t>(qRed(s[x]));
        }
    }
    return dib;
}

} // namespace fw::ui::controls
