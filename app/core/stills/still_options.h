#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/stills/working_image.h"
#include "core/stills/writer_params.h"

namespace fw::stills {

// The format boxes of the output window as plain values; the window fills them from its controls.
enum class BmpColors { BlackWhite, BlackWhiteDithering, Colors16, Colors256, TrueColor }; // bmp_bw ... bmp_24
enum class ColorChoice { Monochrome, Colors256, TrueColor };                             // tga_*, TIF_*
enum class IconColors { Colors16, Colors256, TrueColor };                                // ico_16, ico_256, ico_32
enum class PngColors { Colors256, TrueColor };                                           // 256 colours or 24-bit

struct StillOptions {
    int jpegQuality = 80; // jpeg_quality
    BmpColors bmp = BmpColors::TrueColor;
    ColorChoice tga = ColorChoice::TrueColor;
    bool tgaCompression = false; // tga_comession
    ColorChoice tiff = ColorChoice::TrueColor;
    TiffCompression tiffCompression = TiffCompression::None; // TIF_COMBOBOX1
    int iconSize = 32;                                       // ico_size_16 / 32 / 64
    IconColors icon = IconColors::Colors256;
    bool iconTransparent = false;                        // ico_tc
    PaletteEntry iconTransparentColor{255, 255, 255};    // ico_c
    PngColors png = PngColors::Colors256;
};

// Camera texts every JPEG carries from the first one an output run writes.
inline constexpr const char* kCameraMake = "ZNQ";
inline constexpr const char* kCameraModel = "Ovra Digital Studio";
inline constexpr const char* kSoftware = "Framewick";

// Sets the writer parameters of format from the window's options and prepares the picture as
// they ask (black-and-white BMP conversion, icon transparency), right before the output run
// saves it. Parameters the format does not use keep their values, so a later capture writes
// with what the last run left in force.
Status ApplyStillOptions(WorkingImage& image, StillFormat format, const StillOptions& options);

} // namespace fw::stills
