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

// The effect in one form: GrayScale and Invert by that form's own functions, the rest shared.
Status applyInForm(Dib& picture, Effect effect, NoiseSource& noise, void (*grayScale)(Dib&), void (*invert)(Dib&))
{
    if (effect == Effect::GrayScale)
        grayScale(picture);
    else if (effect == Effect::Invert)
        invert(picture);
    else
        return named(applyShared(picture, effect, noise), EffectName(effect));
    return {};
}

} // namespace

std::string_view EffectName(Effect effect)
{
    return kEffectNames[static_cast<std::size_t>(effect)];
}

Status ApplyPreviewEffect(Dib& picture, Effect effect, NoiseSource& noise)
{
    return applyInForm(picture, effect, noise, applyGrayScalePreview, applyInvertPreview);
}

Status ApplyPreviewEffect(Dib& picture, std::string_view caption, NoiseSource& noise)
{
    return ApplyPreviewEffect(picture, EffectFromName(caption).value_or(Effect::None), noise);
}

Status ApplyEffect(Dib& picture, Effect effect, NoiseSource& noise)
{
    return applyInForm(picture, effect, noise, applyGrayScaleOutput, applyInvertOutput);
}

Status ApplyEffect(Dib& picture, std::string_view caption, NoiseSource& noise)
{
    return ApplyEffect(picture, EffectFromName(caption).value_or(Effect::None), noise);
}

} // namespace fw::pixel
