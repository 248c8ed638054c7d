#pragma once

#include "core/base/dib.h"
#include "core/base/progress_check.h"
#include "core/base/result.h"
#include "core/gif/color_reduction.h"
#include "core/gif/gif_extensions.h"
#include "core/gif/lzw_encoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The in-memory GIF: header with the logical screen and global colour table, the ordered
// frames with their own tables and extensions, and the settings used to reduce true-colour
// frames.
namespace fw {
class ByteSink;
}

namespace fw::gif {

// Up to 256 (red, green, blue) entries and a sorted flag.
class TGIFColorMap {
public:
    static constexpr int kMaxColors = 256;

    int Count() const { return static_cast<int>(m_colors.size()); }
    bool Empty() const { return m_colors.empty(); }
    const PaletteEntry& operator[](int index) const { return m_colors[static_cast<std::size_t>(index)]; }
    const std::vector<PaletteEntry>& Colors() const { return m_colors; }

    // Fails with "Color table overflow" once the table holds 256 entries.
    Result<int> Add(PaletteEntry color);
    // Keeps at most 256 entries.
    void Assign(std::vector<PaletteEntry> colors);
    void Clear();

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted) { m_sorted = sorted; }

    // Bits needed to index the table: the smallest b ≥ 1 with 2^b ≥ Count(), 0 when empty.
    int Bits() const { return BitsFor(Count()); }
    static int BitsFor(int count);

private:
    std::vector<PaletteEntry> m_colors;
    bool m_sorted = false;
};

class TGIFGlobalColorMap final : public TGIFColorMap {};
class TGIFLocalColorMap final : public TGIFColorMap {};

struct TGIFHeader {
    std::uint16_t ScreenWidth = 0;
    std::uint16_t ScreenHeight = 0;
    TGIFGlobalColorMap ColorMap;
};

// One frame. Its pixels are a view (offset and stride) into a buffer, so cropping to a
// rectangle moves the view instead of copying rows.
class TGIFSubImage {
public:
    static constexpr int kMaxSide = 65535;

    int Left = 0;
    int Top = 0;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_width <= 0 || m_height <= 0; }

    // Fresh zero-filled pixels of the given size (0 × 0 empties the frame).
    void SetSize(int width, int height);
    // The same with the given pixels, `width` per row from the top (a copy skips the clearing).
    void SetPixels(int width, int height, std::vector<std::uint8_t> pixels);
    // The pixels can wait outside the frame (an animation built frame by frame keeps them on the
    // disk until its file is written): Park hands them over, row after row, with a number to
    // find them by, and the frame keeps its rectangle, table and extensions, but no rows until
    // Unpark gives them back.
    std::vector<std::uint8_t> Park(std::size_t where);
    void Unpark(std::vector<std::uint8_t> pixels);
    bool Parked() const { return m_parked; }
    std::size_t ParkedAt() const { return m_parkedAt; }
    // Narrows the view to a rectangle given relative to the current one; Left and Top follow.
    void Crop(int x, int y, int width, int height);
    void ClearPixels() { SetSize(0, 0); }

    std::uint8_t* Row(int y) { return m_pixels.data() + m_offset + static_cast<std::ptrdiff_t>(y) * m_stride; }
    const std::uint8_t* Row(int y) const
    {
        return m_pixels.data() + m_offset + static_cast<std::ptrdiff_t>(y) * m_stride;
    }
    IndexView Pixels() const;

    TGIFLocalColorMap& ColorMap() { return m_colorMap; }
    const TGIFLocalColorMap& ColorMap() const { return m_colorMap; }

    std::vector<std::unique_ptr<TGIFExtension>>& Extensions() { return m_extensions; }
    const std::vector<std::unique_ptr<TGIFExtension>>& Extensions() const { return m_extensions; }
    void AddExtension(std::unique_ptr<TGIFExtension> extension);

    // The frame's delay and transparency block: the first one in its extension list.
    TGIFGraphicControlExtension* GraphicControlExtension();
    const TGIFGraphicControlExtension* GraphicControlExtension() const;
    // Creates one at the end of the list when the frame has none.
    TGIFGraphicControlExtension& EnsureGraphicControlExtension();

    bool Transparent() const;
    int TransparentIndex() const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
    std::size_t m_offset = 0;
    std::ptrdiff_t m_stride = 0;
    bool m_parked = false;
    std::size_t m_parkedAt = 0;
    TGIFLocalColorMap m_colorMap;
    std::vector<std::unique_ptr<TGIFExtension>> m_extensions;
};

enum class ProgressStage { Starting, Running, Ending };

// Told about the save: Starting with 0, Running with the percentage after each frame,
// Ending with 100.
class ProgressHandler {
public:
    virtual ~ProgressHandler() = default;
    virtual void Progress(ProgressStage stage, int percentDone) = 0;
};

// Told about what the writer mended on its way (a screen enlarged to hold the frames, a
// transparent index past the table written as 0); nothing of the pictures is lost there.
using WarningHandler = std::function<void(const std::string& message)>;

// A pixel refers to no colour of its table: the shared table and the writer refuse the image
// rather than draw the pixel in another colour.
inline constexpr const char* kColorNotInTableText = "Color not in color table";

// Tolerance of the "Smaller file" choice: about the noise the Best Quality dither leaves
// between frames of a still picture, so that it is not sent again frame after frame. Higher
// values shrink screen recordings further but freeze the grain of camera pictures, which costs
// more of their likeness (8 lost 0.05 of SSIM on a street camera clip, 4 lost 0.012); at 4 a
// screen recording also came out half a decibel from the source, at 3 less.
inline constexpr int kSmallerFileTolerance = 3;

// Options of CompactFrames (the frame optimiser).
struct CompactOptions {
    bool crop = false;
    bool merge = false;
    bool cleanup = false;
    bool colorMap = false;
    bool reduceColors = false;
    // Reduction arguments; they only matter for reduce-colours without clean-up, which does
    // nothing either.
    PaletteMode reductionMode = PaletteMode::NoReduction;
    DitherChoice reductionDither = DitherChoice::NoDither;
    int reductionBits = 8;
    // Largest difference, in levels of any one channel, at which merge still counts a pixel
    // as unchanged. 0 asks for the same colour. Above 0, merge compares each frame with the
    // picture a viewer shows at that moment, so that small differences cannot add up from frame
    // to frame, and crop hands the delay of a frame left with nothing to the frame before.
    int tolerance = 0;
    // With a tolerance: each pixel's own, from the picture around it (tolerance_map.h), the
    // tolerance above being the one of flat areas. Not part of "Smaller file" yet: the size
    // estimate measures short runs, in which the looser tolerance saves more than over the
    // whole file, and would fall short of the file by more than it may.
    bool followPicture = false;

    static CompactOptions Standard();     // crop, merge, clean-up, colour-map, reduce-colours
    static CompactOptions BestQuality();  // the same without colour-map
    // The standard set with the tolerance of the "Smaller file" choice.
    static CompactOptions SmallerFile();
};

class TGIFImage {
public:
    TGIFImage(PaletteMode paletteMode = PaletteMode::QuantizedPalette,
        DitherChoice ditherChoice = DitherChoice::NoDither);
    TGIFImage(const TGIFImage&) = delete;
    TGIFImage& operator=(const TGIFImage&) = delete;
    TGIFImage(TGIFImage&&) = default;
    TGIFImage& operator=(TGIFImage&&) = default;

    PaletteMode paletteMode() const { return m_paletteMode; }
    DitherChoice ditherChoice() const { return m_ditherChoice; }
    int quantizeBits() const { return m_quantizeBits; }

    // Adds the bitmap as a new frame at (0, 0) and returns its index. 1-, 4- and 8-bit
    // bitmaps keep their own table; any other depth goes through ConvertToPalette, which asks
    // `check` between bands of rows (stopped there, nothing is added).
    Result<int> AppendFrame(const Dib& bitmap, const ProgressCheck& check = {});
    // Clears the image and makes the bitmap its only frame (AppendFrame, with its check).
    Status Assign(const Dib& bitmap, const ProgressCheck& check = {});
    // The first frame as an 8-bit picture with its 256-entry colour table (empty without frames).
    Result<Dib> ToBitmap() const;
    void Clear();

    TGIFHeader& Header() { return m_header; }
    const TGIFHeader& Header() const { return m_header; }
    TGIFGlobalColorMap& GlobalColorMap() { return m_header.ColorMap; }
    const TGIFGlobalColorMap& GlobalColorMap() const { return m_header.ColorMap; }

    int FrameCount() const { return static_cast<int>(m_frames.size()); }
    TGIFSubImage& Frame(int index) { return *m_frames[static_cast<std::size_t>(index)]; }
    const TGIFSubImage& Frame(int index) const { return *m_frames[static_cast<std::size_t>(index)]; }
    void DeleteFrame(int index);

    // The frame optimiser (frame_optimizer.cpp, shared_color_table.cpp). `check` is asked
    // between frames of each step with the steps' frames done out of all; stopped there, the
    // frames are left part-way, only fit to be dropped.
    void CompactFrames(const CompactOptions& options, const ProgressCheck& check = {});
    Status BuildSharedColorTable(const ProgressCheck& check = {});

    // Writes the whole file (gif_file_writer.cpp). The file is replaced only once everything
    // has been written. `check` is asked after each batch of frames compressed, with the frames
    // written out of all; stopped there, the save fails with kStoppedText and leaves no file.
    // For an image whose frames are parked, `unpark` gives each one its pixels back just before
    // it is written, and they are let go again once it is.
    using Unparker = std::function<Status(TGIFSubImage& frame)>;
    Status SaveToStream(ByteSink& sink, const ProgressCheck& check = {}, const Unparker& unpark = {});
    Status SaveToFile(const std::string& path, const ProgressCheck& check = {}, const Unparker& unpark = {});

    void SetProgressHandler(ProgressHandler* handler) { m_progress = handler; }
    ProgressHandler* progressHandler() const { return m_progress; }
    void SetWarningHandler(WarningHandler handler) { m_warning = std::move(handler); }
    void Warning(const std::string& message) const;

private:
    PaletteMode m_paletteMode;
    DitherChoice m_ditherChoice;
    int m_quantizeBits = 8;
    TGIFHeader m_header;
    std::vector<std::unique_ptr<TGIFSubImage>> m_frames;
    ProgressHandler* m_progress = nullptr;
    WarningHandler m_warning;
};

} // namespace fw::gif
