/*
 * Applies each effect to a fresh copy of one sample picture. A failing effect does not stop the
 * loop, so an icon's index stays equal to its effect number.
 */
#include "ui/main/effect_icons.h"

#include "core/pixel/image_effects.h"
#include "ui/controls/artwork.h"
#include "ui/controls/dib_image.h"

namespace fw::ui::main {

EffectIcons MakeEffectIcons()
{
    const Dib sample = controls::DibFromImage(controls::art::EffectSamplePicture());
    // A fixed seed: the Noise icon looks the same on every start.
    pixel::NoiseSource noise(20261215u);
    EffectIcons icons;
    icons.images.reserve(pixel::kEffectNames.size());
    for (const std::string_view name : pixel::kEffectNames) {
        Dib picture = sample;
        // Only the first failure is kept; later ones do not overwrite it.
        if (const Status effected = pixel::ApplyPreviewEffect(picture, name, noise); !effected && icons.failure.isEmpty())
            icons.failure = QString::fromStdString(effected.error());
        icons.images.push_back(controls::ImageFromDib(picture));
    }
    return icons;
}

} // namespace fw::ui::main
