/*
 * Turns list positions into typed output choices and a format into its file extension. Both index
 * conversions check the range before the cast, so a position outside the list gives an empty
 * optional and not an enum value without a name.
 */
#include "core/run/generation_settings.h"

namespace fw::run {

std::optional<OutputFormat> OutputFormatFromIndex(int itemIndex)
{
    // With 11 formats, position 10 is AnimatedPng and 11 gives none; a format added to the enum
    // needs the count raised too.
    if (itemIndex < 0 || itemIndex >= kFormatCount)
        return std::nullopt;
    return static_cast<OutputFormat>(itemIndex);
}

const char* OutputExtensionFor(OutputFormat format)
{
    switch (format) {
    case OutputFormat::AnimatedGif:
    case OutputFormat::StillGif: return "gif";
    case OutputFormat::Jpeg: return "jpg";
    case OutputFormat::Bmp: return "bmp";
    case OutputFormat::Tga: return "tga";
    case OutputFormat::Tiff: return "tif";
    case OutputFormat::Pcx: return "pcx";
    case OutputFormat::Png: return "png";
    case OutputFormat::Ico: return "ico";
    case OutputFormat::AnimatedWebp: return "webp";
    case OutputFormat::AnimatedPng: return "png";
    }
    // Reached only by a value outside the enum, as every format has its case.
    return "gif";
}

bool IsAnimated(OutputFormat format)
{
    return format == OutputFormat::AnimatedGif || format == OutputFormat::AnimatedWebp
        || format == OutputFormat::AnimatedPng;
}

std::optional<GifQuality> GifQualityFromIndex(int itemIndex)
{
    if (itemIndex < static_cast<int>(GifQuality::BestQuality) || itemIndex > static_cast<int>(GifQuality::Monochrome))
        return std::nullopt;
    return static_cast<GifQuality>(itemIndex);
}

} // namespace fw::run
