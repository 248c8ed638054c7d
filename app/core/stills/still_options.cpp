/*
 * Turns the choices of an output window into the writer parameters kept on a working image, one
 * switch branch per format. Bits per sample and samples per pixel are set as a pair, from which
 * the TGA and TIFF writers later derive their pixel depth. Two cases also touch the image itself:
 * black-and-white BMP replaces the picture, and a transparent icon marks pixels in the alpha
 * plane. The call has to come before the save, since encoding reads picture and parameters as it
 * finds them.
 */
#include "core/stills/still_options.h"

#include "core/gif/color_reduction.h"

#include <algorithm>

namespace fw::stills {

namespace {

void setDepth(WriterParams& p, int bitsPerSample, int samplesPerPixel)
{
    p.bitsPerSample = bitsPerSample;
    p.samplesPerPixel = samplesPerPixel;
}

void setColorChoice(WriterParams& p, ColorChoice choice)
{
    switch (choice) {
    case ColorChoice::Monochrome: setDepth(p, 1, 1); return;
    case ColorChoice::Colors256: setDepth(p, 8, 1); return;
    case ColorChoice::TrueColor: setDepth(p, 8, 3); return;
    }
}

// The black-and-white BMP options reduce the picture itself (so the dither shows in the file)
// and take it back as an ordinary 24-bit picture holding only black and white.
Status reduceToBlackAndWhite(WorkingImage& image, gif::DitherChoice dither)
{
    const Dib& picture = image.picture();
    // Works on a separate indexed copy, so a failure here or in the next test leaves the working
    // picture as it was.
    Result<Dib> indexed = gif::ConvertToPalette(picture, gif::PaletteMode::BlackWhitePalette, dither, 1);
    if (!indexed)
        return Status::failure(indexed.error());
    const Dib& bw = *indexed;
    Dib back(bw.width(), bw.height(), 24);
    // The loop reads one byte per pixel as a palette index, which only fits 8-bit rows.
    if (bw.bitsPerPixel() != 8 || back.isEmpty())
        return Status::failure("Black-and-white conversion gave no picture");
    for (int y = 0; y < bw.height(); ++y) {
        const std::uint8_t* src = bw.scanLine(y);
        std::uint8_t* dst = back.scanLine(y);
        for (int x = 0; x < bw.width(); ++x) {
            // Palette colours go out in blue, green, red order: pixel 5 fills bytes 15, 16 and 17.
            const PaletteEntry& c = bw.palette()[src[x]];
            dst[3 * x] = c.b;
            dst[3 * x + 1] = c.g;
            dst[3 * x + 2] = c.r;
        }
    }
    // picture refers to the Dib replaced here, so it must not be read as the source after this.
    image.assign(std::move(back));
    return {};
}

} // namespace

Status ApplyStillOptions(WorkingImage& image, StillFormat format, const StillOptions& options)
{
    WriterParams& p = image.params();
    switch (format) {
    case StillFormat::Jpeg:
        p.jpegQuality = std::clamp(options.jpegQuality, 1, 100);
        // Texts already present are kept. They also reach later TIFF files of the same image,
        // whose writer tests exifPresent too.
        if (p.cameraMake.empty()) {
            p.cameraMake = kCameraMake;
            p.cameraModel = kCameraModel;
            p.software = kSoftware;
            p.exifPresent = true;
        }
        return {};
    case StillFormat::Bmp:
        switch (options.bmp) {
        case BmpColors::BlackWhite:
            setDepth(p, 1, 1);
            return reduceToBlackAndWhite(image, gif::DitherChoice::NoDither);
        case BmpColors::BlackWhiteDithering:
            setDepth(p, 1, 1);
            return reduceToBlackAndWhite(image, gif::DitherChoice::StuckiDither);
        case BmpColors::Colors16: setDepth(p, 4, 1); return {};
        case BmpColors::Colors256: setDepth(p, 8, 1); return {};
        case BmpColors::TrueColor: setDepth(p, 8, 3); return {};
        }
        return {};
    case StillFormat::Tga:
        setColorChoice(p, options.tga);
        p.tgaCompressed = options.tgaCompression;
        return {};
    case StillFormat::Tiff:
        setColorChoice(p, options.tiff);
        p.tiffCompression = options.tiffCompression;
        // The options hold no TIFF quality, so choosing JPEG sets 90; other compressions leave the
        // old value.
        if (options.tiffCompression == TiffCompression::Jpeg)
            p.tiffJpegQuality = 90;
        return {};
    case StillFormat::Png:
        p.pngTrueColor = options.png == PngColors::TrueColor;
        if (p.pngTrueColor)
            setDepth(p, 8, 3);
        else
            setDepth(p, 8, 1);
        return {};
    case StillFormat::Pcx:
    case StillFormat::Gif:
        setDepth(p, 8, 1);
        return {};
    case StillFormat::Ico:
        p.iconSize = options.iconSize;
        switch (options.icon) {
        // Icons carry their own bit count because true colour means 32 bits there, while the pair
        // gives 8 x 3 = 24.
        case IconColors::Colors16: p.iconBitCount = 4; setDepth(p, 4, 1); break;
        case IconColors::Colors256: p.iconBitCount = 8; setDepth(p, 8, 1); break;
        case IconColors::TrueColor: p.iconBitCount = 32; setDepth(p, 8, 3); break;
        }
        // Equal low and high bounds make the range an exact match: 255, 255, 255 clears pure white
        // only.
        if (options.iconTransparent)
            image.setTransparentColors(options.iconTransparentColor, options.iconTransparentColor);
        return {};
    }
    return {};
}

} // namespace fw::stills
