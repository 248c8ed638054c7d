#pragma once

#include "core/base/dib.h"
#include "core/base/result.h"
#include "core/pixel/crop.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace fw::pixel {

// The interpolations in the order the size settings list them.
enum class ResizeFilter {
    Smooth = 0,   // cubic B-spline, support 2
    Sharpen = 1,  // Lanczos, three lobes, support 3
    Sawtooth = 2, // nearest by truncation, no filtering
};

inline constexpr std::array<std::string_view, 3> kResizeFilterNames{"Smooth", "Sharpen", "Sawtooth"};
inline constexpr ResizeFilter kInitialResizeFilter = ResizeFilter::Sharpen;

std::optional<ResizeFilter> ResizeFilterFromIndex(int itemIndex);

// The output scaler of the capture and the generation run. Smooth and Sharpen are a separable
// filtered resample (vertical pass, then horizontal): centre-aligned sampling, the kernel widened
// by the reduction factor when reducing, taps outside the picture dropped and the rest
// renormalised, 14-bit fixed-point weights, a 16-bit intermediate with 6 fraction bits, and the
// result rounded and clamped to 0 … 255. The weights of the last size pair are kept, so a run of
// equal frames computes them once.
class OutputResampler {
public:
    // Replaces picture (24 bits per pixel) by a new picture of width × height; the sizes are the
    // spin edits' values already rounded. An empty source gives a black picture of the output
    // size; a zero output side gives an empty picture. Fails, leaving the picture alone, for
    // another depth, a negative size or an output too large to hold.
    Status ResampleToOutput(Dib& picture, int width, int height, ResizeFilter filter);
    // The same from `source` into `out`, leaving the source alone (a caller that converts every
    // frame into one buffer keeps it).
    Status ResampleInto(const Dib& source, Dib& out, int width, int height, ResizeFilter filter);
    // The same from a region of a 24- or 32-bit source (a crop, cut to the picture as
    // ClampCrop cuts it): the bytes of ResampleInto over that region copied to 24 bits, without
    // the copy (the decoder's pictures have 32 bits).
    Status ResampleRegionInto(const Dib& source, const CropRect& region, Dib& out, int width, int height,
                              ResizeFilter filter);

    // Fixed-point weights of one axis: output pixel i reads count[i] source pixels from first[i],
    // with weights[i × taps …].
    struct Axis {
        ResizeFilter filter = ResizeFilter::Sawtooth;
        int sourceSize = -1;
        int outputSize = -1;
        int taps = 0;
        std::vector<int> first;
        std::vector<int> count;
        std::vector<std::int16_t> weights;
    };
    static constexpr int kWeightBits = 14;
    static Axis makeAxis(ResizeFilter filter, int sourceSize, int outputSize);

private:
    Status resample(const Dib& source, const CropRect& region, Dib& out, int width, int height, ResizeFilter filter);
    const Axis& axis(Axis& cached, ResizeFilter filter, int sourceSize, int outputSize);

    Axis m_vertical;
    Axis m_horizontal;
};

// One-off form for callers without a run: the weights are computed for this call only.
Status ResampleToOutput(Dib& picture, int width, int height, ResizeFilter filter);

} // namespace fw::pixel
