#pragma once

#include "core/base/dib.h"
#include "core/base/progress_check.h"
#include "core/base/result.h"
#include "core/gif/steady_screen.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// Turning a 24-bit picture into an indexed one with a 256-entry colour table, and the frames of a
// Best Quality strip into indexed ones over one shared palette.
namespace fw::gif {

enum class PaletteMode {
    NoReduction,
    QuantizedPalette,
    HalftonePalette,
    WebPalette,
    GrayPalette,
    StaticPalette,
    FourGrayPalette,
    BlackWhitePalette,
};

enum class DitherChoice { NoDither, FloydSteinbergDither, StuckiDither };

inline constexpr const char* kInvalidImageDimensionsText = "Invalid image dimensions";
inline constexpr const char* kGifDibAllocationText = "Failed to allocate memory for GIF DIB";
// Only for callers that hand over an indexed or 16-bit picture; the program never does.
inline constexpr const char* kUnsupportedPictureDepthText = "Unsupported picture depth";

// picture: 24 bits per pixel (32-bit pictures are read as B, G, R and one ignored byte). The
// result is 8 bits per pixel with a 256-entry palette (the mode's entries first, then black),
// or a 24-bit copy for NoReduction. quantizeBits (1 … 8, clamped) only matters for
// QuantizedPalette. Fails with "Invalid image dimensions" or "Failed to allocate memory for
// GIF DIB". `check` is asked after every band of kRowsPerCheck rows counted for the octree
// palette and mapped, with the rows done out of the picture's height; stopped there, it fails
// with kStoppedText.
Result<Dib> ConvertToPalette(const Dib& picture, PaletteMode mode, DitherChoice dither, int quantizeBits,
                             const ProgressCheck& check = {});

// The same conversion onto a palette of the caller's (at most 256 entries read), mapped with the
// palette search and the dither: for the still-image writers' 16- and 256-colour pictures over
// TColorQuantizer::paletteOf. Same result shape and failures; an empty palette gives an empty
// picture.
Result<Dib> MapToPalette(const Dib& picture, std::span<const PaletteEntry> palette, DitherChoice dither);

// Reduces every frame (24 bits per pixel) in place to 8 bits per pixel over one StripPalette of
// at most maxColors colours (1 … 256, clamped); each frame's table is that palette, then black up
// to maxColors entries (fewer than 256 leave room in the frames' tables for a transparent
// entry). With dither, TSmoothAreaDitherer runs across the smooth parts of each frame, where
// bands would show; without, every pixel takes its nearest colour by squared distance. Frames
// are mapped on every core; the result does not depend on how many. Returns the palette, or
// fails with "Failed to allocate memory for GIF DIB".
//
// `paletteCheck` follows StripPalette; `mapCheck` is asked after every band of kRowsPerCheck
// rows mapped in the frames being mapped, with the frames done out of all. Stopped by either,
// it fails with kStoppedText and the frames are only fit to be dropped.
//
// With `settling` ("Smaller file") each frame is then settled on the screen of the frames before
// it (SteadyScreen), in the order given.
Result<std::vector<PaletteEntry>> ReduceStrip(std::vector<Dib>& frames, bool dither, int maxColors = 256,
                                              const ProgressCheck& paletteCheck = {},
                                              const ProgressCheck& mapCheck = {},
                                              const std::optional<Settling>& settling = std::nullopt);

class TSharedColorLookup;

// ReduceStrip's mapping, for frames that come a few at a time once the palette is known.
class StripMapping {
public:
    // palette: at most maxColors entries (an empty one becomes black).
    StripMapping(std::vector<PaletteEntry> palette, bool dither, int maxColors = 256);
    ~StripMapping();
    StripMapping(const StripMapping&) = delete;
    StripMapping& operator=(const StripMapping&) = delete;

    // Maps the frames as ReduceStrip does into `indexed` (one per frame), Batch() at a time on
    // every core; its buffers are used when large enough, so a long strip mapped a batch at a
    // time needs no fresh memory for each frame. `check` is asked after every band of
    // kRowsPerCheck rows with `done` plus the frames finished, out of `total`. Fails with
    // "Failed to allocate memory for GIF DIB" or kStoppedText; the frames are then only fit to
    // be dropped.
    Status MapInto(std::span<const Dib> frames, std::span<Dib> indexed, const ProgressCheck& check = {},
                   int done = 0, int total = 0) const;
    const std::vector<PaletteEntry>& Palette() const { return m_palette; }
    // Each mapped frame's own table: the palette, then black up to maxColors entries.
    const std::vector<PaletteEntry>& Table() const { return m_table; }
    // The frames mapped side by side: one per core.
    static std::size_t Batch();

private:
    std::vector<PaletteEntry> m_palette;
    std::vector<PaletteEntry> m_table; // the palette, then black up to maxColors entries
    bool m_dither;
    std::unique_ptr<TSharedColorLookup> m_lookup; // its cache is shared by the threads
};

} // namespace fw::gif
