/*
 * Gathers full-colour frames, then replaces them in place with indexed slices over one shared
 * palette. Add fills the spool; Reduce reads every frame once for the palette and again, in
 * batches, to map it; Frame shows the results. The order matters: the palette depends on all the
 * frames, so Reduce comes after the last Add and before the first Frame.
 */
#include "core/run/quality_strip.h"

#include "core/gif/color_reduction.h"
#include "core/gif/strip_palette.h"

#include <algorithm>

namespace fw::run {

Status QualityStrip::Add(Dib& frame)
{
    return m_frames.Put(frame);
}

void QualityStrip::Clear()
{
    m_frames.Clear();
    m_palette.clear();
    m_table.clear();
}

Status QualityStrip::Reduce(bool dither, int maxColors, const ProgressCheck& paletteCheck,
                            const ProgressCheck& mapCheck, const std::optional<gif::Settling>& settling)
{
    const std::size_t count = m_frames.Count();
    std::uint64_t pixels = 0;
    Dib buffer;
    // Look leaves the frames in the strip, where the mapping below still needs them.
    const gif::StripFrameAt frameAt = [&](std::size_t i, Dib& into, const Dib*& frame) { return m_frames.Look(i, into, frame); };
    // The frames share one size: the first tells the pixels of all.
    const Dib* first = nullptr;
    if (count > 0) {
        if (Status looked = m_frames.Look(0, buffer, first); !looked)
            return looked;
        // Widened before multiplying: 100 frames of 640x480 make 30,720,000 pixels, and a long
        // strip could pass the range of int.
        pixels = static_cast<std::uint64_t>(first->width()) * static_cast<std::uint64_t>(first->height()) * count;
    }
    Result<std::vector<PaletteEntry>> palette =
        gif::StripPalette(count, pixels, frameAt, maxColors, paletteCheck);
    if (!palette)
        return Status::failure(palette.error());

    const gif::StripMapping mapping(std::move(*palette), dither, maxColors);
    // The palette was moved into the mapping, so it is read back from there.
    m_palette = mapping.Palette();
    m_table = mapping.Table();
    std::optional<gif::SteadyScreen> steady;
    if (settling)
        steady.emplace(m_palette, *settling);
    // Both sides keep their buffers from one batch to the next, unless a spool took them over.
    std::vector<Dib> batch;
    std::vector<Dib> indexed;
    for (std::size_t done = 0; done < count;) {
        const std::size_t size = std::min(gif::StripMapping::Batch(), count - done);
        batch.resize(size);
        indexed.resize(size);
        for (std::size_t k = 0; k < size; ++k)
            if (Status taken = m_frames.Take(done + k, batch[k]); !taken)
                return taken;
        if (Status mapped = mapping.MapInto(batch, indexed, mapCheck, static_cast<int>(done), static_cast<int>(count));
            !mapped)
            return mapped;
        // Settling runs in frame order, with one screen carried across the batches, and before the
        // Put below, which may take over the indexed buffers.
        if (steady)
            for (std::size_t k = 0; k < size; ++k)
                steady->Settle(batch[k], indexed[k]);
        for (std::size_t k = 0; k < size; ++k)
            if (Status put = m_frames.Put(done + k, indexed[k]); !put)
                return put;
        done += size;
    }
    return {};
}

Status QualityStrip::Frame(int index, Dib& buffer, const Dib*& frame) const
{
    if (Status looked = m_frames.Look(static_cast<std::size_t>(index), buffer, frame); !looked)
        return looked;
    // The slice came from the file exactly when the pointer is the caller's buffer, which must
    // then outlive the use of the frame.
    if (frame == &buffer)
        buffer.palette() = m_table; // the file keeps the pixels only
    return {};
}

} // namespace fw::run
