#include "core/run/quality_strip.h"

#include "core/gif/color_reduction.h"

namespace fw::run {

Status QualityStrip::CheckBudget(int width, int height, std::int64_t frames)
{
    if (width <= 0 || height <= 0 || frames <= 0)
        return {};
    const std::uint64_t perFrame = static_cast<std::uint64_t>(Dib::strideFor(width, 24)) * static_cast<std::uint64_t>(height);
    const std::uint64_t limitFrames = kMaxBytes / perFrame;
    if (static_cast<std::uint64_t>(frames) <= limitFrames)
        return {};
    return Status::failure("Best Quality holds every frame at full size: " + std::to_string(frames) + " frames of "
                           + std::to_string(width) + " x " + std::to_string(height) + " need "
                           + std::to_string(perFrame * static_cast<std::uint64_t>(frames) >> 20)
                           + " MB, more than the 2048 MB limit. Keep at most " + std::to_string(limitFrames)
                           + " frames, choose a smaller size or another quality.");
}

void QualityStrip::Add(Dib frame)
{
    m_frames.push_back(std::move(frame));
}

Status QualityStrip::Reduce(bool dither, int maxColors, const ProgressCheck& paletteCheck,
                            const ProgressCheck& mapCheck)
{
    Result<std::vector<PaletteEntry>> palette = gif::ReduceStrip(m_frames, dither, maxColors, paletteCheck, mapCheck);
    if (!palette)
        return Status::failure(palette.error());
    m_palette = std::move(*palette);
    return {};
}

} // namespace fw::run
