#include "core/pixel/image_effects.h"

#include <string>

namespace fw::pixel {
namespace {

// The effects whose two forms are the same arithmetic.
Status applyShared(Dib& picture, Effect effect, NoiseSource& noise)
{
    switch (effect) {
    case Effect::None:
        break;
    case Effect::BlackWhite:
        return applyBlackWhite(picture);
    case Effect::Emboss:
        applyEmboss(picture);
        break;
    case Effect::Blur:
        applyBlur(picture);
        break;
    case Effect::Sharpen:
        applySharpen(picture);
        break;
    case Effect::Noise:
        applyNoise(picture, noise);
        break;
    case Effect::Brighten:
        applyBrighten(picture);
        break;
    case Effect::Red:
    case Effect::Green:
    case Effect::Blue:
        applyChannelFilter(picture, effect);
        break;
    case Effect::GrayScale:
    case Effect::Invert:
        break; // differ between the forms; handled by the callers
    }
    return {};
}

// A failed effect says which one it was, wherever it is reported.
Status named(Status status, std::string_view caption)
{
    if (status)
        return status;
    return Status::failure("The " + std::string(caption) + " effect could not be applied: " + status.error());
}

} // namespace

Status ApplyPreviewEffect(Dib& picture, std::string_view caption, NoiseSource& noise)
{
    const std::optional<Effect> effect = EffectFromName(caption);
    if (!effect)
        return {};
    if (*effect == Effect::GrayScale)
        applyGrayScalePreview(picture);
    else if (*effect == Effect::Invert)
        applyInvertPreview(picture);
    else
        return named(applyShared(picture, *effect, noise), caption);
    return {};
}

Status ApplyEffect(Dib& picture, std::string_view caption, NoiseSource& noise)
{
    const std::optional<Effect> effect = EffectFromName(caption);
    if (!effect)
        return {};
    if (*effect == Effect::GrayScale)
        applyGrayScaleOutput(picture);
    else if (*effect == Effect::Invert)
        applyInvertOutput(picture);
    else
        return named(applyShared(picture, *effect, noise), caption);
    return {};
}

} // namespace fw::pixel
