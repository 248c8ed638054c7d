#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/pixel/noise_source.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The colour effects of the preview (32 bits per pixel) and of the output (24 bits per pixel).
// Every effect works on the picture's own storage in memory order (bottom row first, left to
// right) and leaves the fourth byte of a 32-bit pixel and the row padding alone unless it says
// otherwise. Pictures of another depth, and empty ones, are left unchanged.
namespace fw::pixel {

enum class Effect {
    None,
    BlackWhite,
    GrayScale,
    Emboss,
    Invert,
    Blur,
    Sharpen,
    Noise,
    Brighten,
    Red,
    Green,
    Blue,
};

// Effect names by number: the caption the main window shows and the order of the chooser's buttons.
inline constexpr std::array<std::string_view, 12> kEffectNames{"None", "Black/White", "GrayScale", "Emboss", "Invert",
    "Blur", "Sharpen", "Noise", "Brighten", "Red", "Green", "Blue"};

// The effect whose name equals the caption exactly (case matters); none for any other text.
std::optional<Effect> EffectFromName(std::string_view caption);

// The name an effect is shown by.
std::string_view EffectName(Effect effect);

// The effect in its preview form, on the 32-bit preview picture. Fails only when Black/White's
// palette conversion fails, with a message that names the effect; the picture is then unchanged.
Status ApplyPreviewEffect(Dib& picture, Effect effect, NoiseSource& noise);
// The same for the effect named by caption; a caption that names none changes nothing.
Status ApplyPreviewEffect(Dib& picture, std::string_view caption, NoiseSource& noise);

// The effect in its output form, on the 24-bit working picture; fails as ApplyPreviewEffect does.
Status ApplyEffect(Dib& picture, Effect effect, NoiseSource& noise);
Status ApplyEffect(Dib& picture, std::string_view caption, NoiseSource& noise);

// The single effects, for the two entry points above and for tests.

// White where 77·R + 150·G + 29·B > 32512, else black, through the black-and-white palette
// conversion of the GIF colour reduction.
Status applyBlackWhite(Dib& picture);
// Preview: T(B) + T(G) + T(R) with T(v) = v × 22102 >> 16, shown through the gray ramp palette.
void applyGrayScalePreview(Dib& picture);
// Output: (21·R + 71·G + 8·B) / 100.
void applyGrayScaleOutput(Dib& picture);
void applyEmboss(Dib& picture);
// Preview: every byte of each row's pixels, the fourth byte included. Output: B, G and R only.
void applyInvertPreview(Dib& picture);
void applyInvertOutput(Dib& picture);
// Three in-place corner-average passes, radius 1, 2, 3.
void applyBlur(Dib& picture);
void applyBlurPass(Dib& picture, int radius);
void applySharpen(Dib& picture);
void applyNoise(Dib& picture, NoiseSource& noise);
void applyBrighten(Dib& picture);
// Red, Green or Blue through the ramp tables; any other effect is ignored.
void applyChannelFilter(Dib& picture, Effect effect);

// The ramp of the channel tables: amount a in −255 … 255, 16.16 fixed-point stepping from a (or
// 0) at entry 0 to 255 (or 255 + a) at entry 255.
std::array<std::uint8_t, 256> makeRamp(int amount);
// Entry k of the preview's gray ramp palette: 0, then k − 1, and 255 at the top.
std::uint8_t grayRampEntry(int k);

} // namespace fw::pixel
