#include "ui/main/effect_icons.h"

#include "core/pixel/image_effects.h"
#include "ui/controls/artwork.h"
#include "ui/controls/dib_image.h"

namespace fw::ui::main {

std::vector<QImage> MakeEffectIcons()
{
    const Dib sample = controls::DibFromImage(controls::art::EffectSamplePicture());
    // A fixed seed: the Noise icon looks the same on every start.
    pixel::NoiseSource noise(20261215u);
    std::vector<QImage> icons;
    icons.reserve(pixel::kEffectNames.size());
    for (const std::string_view name : pixel::kEffectNames) {
        Dib picture = sample;
        pixel::ApplyPreviewEffect(picture, name, noise);
        icons.push_back(controls::ImageFromDib(picture));
    }
    return icons;
}

} // namespace fw::ui::main
