// Kept apart from the other effects: only this file needs the GIF colour reduction.
#include "core/gif/color_reduction.h"
#include "core/pixel/effect_pixels.h"
#include "core/pixel/image_effects.h"

#include <cstring>
#include <new>

namespace fw::pixel {

// Converts the picture to palette indexes, then writes each index's colour back into the same
// pixels, so size and depth stay as they were. The picture is written here only once the
// conversion has succeeded.
Status applyBlackWhite(Dib& picture)
{
    const int pixelBytes = detail::colourPixelBytes(picture);
    // No colour bytes counts as success with nothing to do, not as an error.
    if (pixelBytes == 0)
        return {};
    const auto pb = static_cast<std::size_t>(pixelBytes);
    const auto width = static_cast<std::size_t>(picture.width());
    try {
        // The conversion takes 24-bit pictures; the preview's 32-bit picture goes through a copy.
        Dib copy;
        if (pixelBytes == 4) {
            if (!copy.resize(picture.width(), picture.height(), 24))
                return Status::failure("Failed to allocate memory for GIF DIB");
            for (int y = 0; y < picture.height(); ++y) {
                const std::uint8_t* s = picture.memoryRow(y);
                std::uint8_t* d = copy.memoryRow(y);
                for (std::size_t x = 0; x < width; ++x)
                    std::memcpy(d + x * 3, s + x * 4, 3);
            }
        }
        // Both choices are existing Dib objects, so selecting one makes no further copy of the
        // pixels.
        const Result<Dib> indexed = gif::ConvertToPalette(pixelBytes == 4 ? copy : picture,
            gif::PaletteMode::BlackWhitePalette, gif::DitherChoice::NoDither, 8);
        if (!indexed)
            return Status::failure(indexed.error());
        const Dib& bw = *indexed;
        const std::vector<PaletteEntry>& palette = bw.palette();
        for (int y = 0; y < picture.height(); ++y) {
            const std::uint8_t* s = bw.scanLine(y);
            std::uint8_t* d = picture.scanLine(y);
            for (std::size_t x = 0; x < width; ++x) {
                // An index past the palette's end takes a default entry instead of reading outside
                // the vector.
                const PaletteEntry c = s[x] < palette.size() ? palette[s[x]] : PaletteEntry{};
                // Three bytes are written per pixel, so the fourth byte of a 32-bit picture keeps
                // its value.
                d[x * pb] = c.b;
                d[x * pb + 1] = c.g;
                d[x * pb + 2] = c.r;
            }
        }
    } catch (const std::bad_alloc&) {
        return Status::failure("Failed to allocate memory for GIF DIB");
    }
    return {};
}

} // namespace fw::pixel
