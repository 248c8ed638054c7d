#pragma once

#include <string>

namespace fw::stills {

enum class TiffCompression { None, Lzw, Jpeg, Zip };

// The encoding parameters that stay on the working picture from one file to the next. Each
// format reads only its own; the defaults are those in force before any output run set them.
struct WriterParams {
    // 1 x 1 black and white, 4 x 1 sixteen colours, 8 x 1 256 colours, 8 x 3 true colour.
    int bitsPerSample = 8;
    int samplesPerPixel = 3;

    int jpegQuality = 80; // 1 ... 100

    // PNG is a 256-colour palette image unless this asks for 8-bit RGB; the bits-per-sample
    // pair does not decide it, since other formats leave theirs behind.
    bool pngTrueColor = false;

    // The EXIF block is written into JPEG files only while exifPresent is on.
    bool exifPresent = false;
    std::string cameraMake;
    std::string cameraModel;
    std::string software;

    bool tgaCompressed = false; // run-length encoding

    TiffCompression tiffCompression = TiffCompression::None;
    int tiffJpegQuality = 80;

    // Icons hold one square image of this size and depth (4, 8 or 32 bits).
    int iconSize = 32;
    int iconBitCount = 8;
};

} // namespace fw::stills

namespace fw::stills {

// What a bits-per-sample x samples-per-pixel pair asks of a writer. Pairs outside the four
// documented ones (left behind by another format) fall to the nearest of them.
enum class PixelDepth { BlackWhite, Colors16, Colors256, TrueColor };

inline PixelDepth depthOf(const WriterParams& params)
{
    if (params.samplesPerPixel >= 3)
        return PixelDepth::TrueColor;
    if (params.bitsPerSample <= 1)
        return PixelDepth::BlackWhite;
    return params.bitsPerSample <= 4 ? PixelDepth::Colors16 : PixelDepth::Colors256;
}

inline int bitsOf(PixelDepth depth)
{
    switch (depth) {
    case PixelDepth::BlackWhite: return 1;
    case PixelDepth::Colors16: return 4;
    case PixelDepth::Colors256: return 8;
    case PixelDepth::TrueColor: break;
    }
    return 24;
}

} // namespace fw::stills
