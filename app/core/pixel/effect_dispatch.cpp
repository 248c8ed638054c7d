#include "core/pixel/image_effects.h"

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
        return applyShared(picture, *effect, noise);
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
        return applyShared(picture, *effect, noise);
    return {};
}

} // namespace fw::pixel
