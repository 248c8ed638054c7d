#include "core/gif/color_reduction.h"

#include "core/base/parallel.h"
#include "core/base/repeats.h"
#include "core/gif/color_lookup.h"
#include "core/gif/dither_engine.h"
#include "core/gif/floyd_steinberg_ditherer.h"
#include "core/gif/octree_quantizer.h"
#include "core/gif/palettes.h"
#include "core/gif/smooth_area_ditherer.h"
#include "core/gif/strip_palette.h"
#include "core/gif/stucki_ditherer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>
#include <optional>

namespace fw::gif {

namespace {

constexpr const char* kInvalidDimensions = kInvalidImageDimensionsText;
constexpr const char* kNoMemory = kGifDibAllocationText;

// False when the check stopped the mapping.
template <typename Engine, TColorLookup Lookup>
bool mapPicture(const Dib& picture, Dib& result, Lookup& lookup, const ProgressCheck& check)
{
    Engine engine(picture.width(), picture.bitsPerPixel() / 8);
    for (int y = 0; y < picture.height(); ++y) {
        engine.mapRow(picture.scanLine(y), result.scanLine(y), lookup);
        // mapRow leaves the column just past the row's end, so this must follow each row. With
        // width 5 the first row ends at column 5, and the next starts at column 4 going left.
        engine.nextLine();
        // Asked only after full bands; rows left over at the bottom are mapped without another
        // question.
        if ((y + 1) % kRowsPerCheck == 0 && StopAsked(check, y + 1, picture.height()))
            return false;
    }
    return true;
}

// Chooses the engine once per picture, so the row loop is compiled for each pair of engine and
// lookup and does not branch on the dither for each pixel.
template <TColorLookup Lookup>
bool mapPicture(const Dib& picture, Dib& result, Lookup& lookup, DitherChoice dither, const ProgressCheck& check)
{
    switch (dither) {
    case DitherChoice::FloydSteinbergDither:
        return mapPicture<TFloydSteinbergDitherer>(picture, result, lookup, check);
    case DitherChoice::StuckiDither:
        return mapPicture<TStuckiDitherer>(picture, result, lookup, check);
    case DitherChoice::NoDither:
    default:
        return mapPicture<TDitherEngine>(picture, result, lookup, check);
    }
}

// One frame of a strip mapped a band of rows at a time into its indexed picture. Its engine
// keeps the error rows from one band to the next, so the frame comes out as if it were mapped
// in one go. With dither the smooth areas of each row steer it. Given the frame before it
// (mapped, with the rows that were quiet there), a row with the same pixels that was quiet
// there and has no error come to it here is copied: it maps the same way again (the lookup's
// answers do not depend on what was asked before). Still screens repeat most of their rows.
class StripFrameMapper {
public:
    struct Before {
        const Dib* frame = nullptr;
        const Dib* indexed = nullptr;
        const std::vector<std::uint8_t>* quiet = nullptr;
    };

    StripFrameMapper(const Dib& frame, Dib& indexed, const std::vector<PaletteEntry>& table, bool dither,
                     std::vector<std::uint8_t>& quiet, Before before)
        : m_frame(frame), m_indexed(indexed), m_quiet(quiet), m_before(before)
    {
        // Every row is written over; only the padding of each is cleared.
        m_allocated = m_indexed.reshape(frame.width(), frame.height(), 8);
        if (!m_allocated)
            return;
        m_indexed.palette() = table;
        m_quiet.assign(static_cast<std::size_t>(std::max(frame.height(), 0)), 0);
        if (m_before.frame
            && (m_before.frame->width() != frame.width() || m_before.frame->height() != frame.height()
                || m_before.frame->bitsPerPixel() != frame.bitsPerPixel()))
            m_before = {};
        const int pixelBytes = frame.bitsPerPixel() / 8;
        m_rowBytes = static_cast<std::size_t>(std::max(frame.width(), 0)) * static_cast<std::size_t>(pixelBytes);
        // Finding out which rows are quiet costs every pixel a little: grain's rows never repeat.
        m_track = PixelsOftenRepeat(frame.width(), frame.height(), static_cast<std::size_t>(pixelBytes), 3,
                                    [&](int y) { return frame.scanLine(y); });
        if (dither) {
            m_dither.emplace(frame.width(), pixelBytes);
            m_smooth.emplace(frame.width());
        } else {
            m_plain.emplace(frame.width(), pixelBytes);
        }
    }

    bool allocated() const { return m_allocated; }
    bool done() const { return m_row >= m_frame.height(); }

    // Maps up to `rows` more rows.
    void mapRows(int rows, TSharedColorLookup& lookup)
    {
        for (const int end = std::min(m_frame.height(), m_row + rows); m_row < end; ++m_row) {
            const std::uint8_t* src = m_frame.scanLine(m_row);
            std::uint8_t* dst = m_indexed.scanLine(m_row);
            const auto row = static_cast<std::size_t>(m_row);
            const bool errorsIn = m_dither && m_dither->errorsComeIn();
            if (m_before.frame && !errorsIn && (*m_before.quiet)[row] != 0
                && std::memcmp(src, m_before.frame->scanLine(m_row), m_rowBytes) == 0) {
                std::memcpy(dst, m_before.indexed->scanLine(m_row), static_cast<std::size_t>(m_frame.width()));
                m_quiet[row] = 1;
            } else if (m_dither) {
                if (m_track)
                    m_dither->mapRow<TSharedColorLookup, TSmoothAreas::Gate, true>(src, dst, lookup,
                                                                                  m_smooth->row(m_frame, m_row));
                else
                    m_dither->mapRow(src, dst, lookup, m_smooth->row(m_frame, m_row));
                m_quiet[row] = m_dither->quiet() ? 1 : 0;
            } else {
                m_plain->mapRow(src, dst, lookup);
                m_quiet[row] = 1;
            }
            if (m_dither)
                m_dither->nextLine();
            else
                m_plain->nextLine();
            std::fill(dst + m_frame.width(), dst + m_indexed.stride(), std::uint8_t{0});
        }
    }

private:
    const Dib& m_frame;
    Dib& m_indexed;
    std::vector<std::uint8_t>& m_quiet;
    bool m_track = false;
    Before m_before;
    std::size_t m_rowBytes = 0;
    bool m_allocated = false;
    int m_row = 0;
    // Either m_dither and m_smooth are set or m_plain is, and mapRows tells the two cases apart by
    // m_dither alone.
    std::optional<TSmoothAreaDitherer> m_dither;
    std::optional<TSmoothAreas> m_smooth;
    std::optional<TDitherEngine> m_plain;
};

// Frames a core maps one after another, so that each can copy rows from the one before: few
// cores take runs of frames, many take one each (the frames in memory at once stay few).
std::size_t framesPerCore(std::size_t cores)
{
    return cores <= 2 ? 4 : cores <= 4 ? 2 : 1;
}

Result<Dib> copyTo24Bits(const Dib& picture)
{
    if (picture.bitsPerPixel() == 24)
        return picture;
    Dib copy;
    if (!copy.resize(picture.width(), picture.height(), 24))
        return Result<Dib>::failure(kNoMemory);
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* s = picture.scanLine(y);
        std::uint8_t* d = copy.scanLine(y);
        // Copies B, G, R and skips the fourth source byte.
        for (int x = 0; x < picture.width(); ++x, s += 4, d += 3)
            std::memcpy(d, s, 3);
    }
    return copy;
}

Result<Dib> mapOnto(const Dib& picture, std::span<const PaletteEntry> palette, PaletteMode mode, DitherChoice dither,
                    const ProgressCheck& check);

Result<Dib> convert(const Dib& picture, PaletteMode mode, DitherChoice dither, int quantizeBits,
                    const ProgressCheck& check)
{
    if (mode == PaletteMode::NoReduction)
        return copyTo24Bits(picture);

    // Owns the colours that the palette span views in the quantized case, so it must live until
    // mapOnto returns.
    std::vector<PaletteEntry> quantized;
    std::span<const PaletteEntry> palette;
    switch (mode) {
    case PaletteMode::QuantizedPalette: {
        bool stopped = false;
        ProgressCheck counted;
        // paletteOf hands back only a palette, so the wrapper notes the check's answer to tell a
        // stopped count from a finished one. Without a check it stays empty.
        if (check)
            counted = [&](int done, int total) { return stopped = check(done, total); };
        quantized = TColorQuantizer::paletteOf(picture, quantizeBits, counted);
        if (stopped)
            return Result<Dib>::failure(kStoppedText);
        palette = quantized;
        break;
    }
    case PaletteMode::HalftonePalette:
        palette = HalftonePalette();
        break;
    case PaletteMode::WebPalette:
        palette = WebPalette();
        break;
    case PaletteMode::GrayPalette:
        palette = GrayPalette();
        break;
    case PaletteMode::StaticPalette:
        palette = StaticPalette();
        break;
    case PaletteMode::FourGrayPalette:
        palette = FourGrayPalette();
        break;
    case PaletteMode::BlackWhitePalette:
    default:
        palette = BlackWhitePalette();
        break;
    }
    return mapOnto(picture, palette, mode, dither, check);
}

// The indexed result over palette, with the mode's lookup (the palette search for every mode
// without a formula).
Result<Dib> mapOnto(const Dib& picture, std::span<const PaletteEntry> palette, PaletteMode mode, DitherChoice dither,
                    const ProgressCheck& check)
{
    // An index is one byte, so entries from 256 on could not be addressed.
    if (palette.size() > 256)
        palette = palette.first(256);
    if (palette.empty())
        return Dib();

    Dib result;
    if (!result.resize(picture.width(), picture.height(), 8))
        return Result<Dib>::failure(kNoMemory);
    std::copy(palette.begin(), palette.end(), result.palette().begin()); // the rest stays black

    bool mapped = false;
    // The three formula lookups never see the palette, so the mode must be the one the palette was
    // chosen for. The default branch works with any palette.
    switch (mode) {
    case PaletteMode::WebPalette: {
        TNetscapeColorLookup lookup;
        mapped = mapPicture(picture, result, lookup, dither, check);
        break;
    }
    case PaletteMode::GrayPalette: {
        TGrayScaleLookup lookup;
        mapped = mapPicture(picture, result, lookup, dither, check);
        break;
    }
    case PaletteMode::BlackWhitePalette: {
        TMonochromeLookup lookup;
        mapped = mapPicture(picture, result, lookup, dither, check);
        break;
    }
    default: {
        TFastColorLookup lookup(palette);
        mapped = mapPicture(picture, result, lookup, dither, check);
        break;
    }
    }
    if (!mapped)
        return Result<Dib>::failure(kStoppedText);
    return result;
}

// Gives nothing when the picture can be mapped. The engines rely on this: they need a width of at
// least 1 and pixels of 3 or 4 bytes.
std::optional<Result<Dib>> refused(const Dib& picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return Result<Dib>::failure(kInvalidDimensions);
    if (picture.bitsPerPixel() != 24 && picture.bitsPerPixel() != 32)
        return Result<Dib>::failure(kUnsupportedPictureDepthText);
    return std::nullopt;
}

} // namespace

Result<Dib> ConvertToPalette(const Dib& picture, PaletteMode mode, DitherChoice dither, int quantizeBits,
                             const ProgressCheck& check)
{
    if (auto failure = refused(picture))
        return *failure;
    // Vectors allocated along the way, such as the dither's error rows, throw instead of returning
    // false; both kinds of failure get the same text.
    try {
        return convert(picture, mode, dither, quantizeBits, check);
    } catch (const std::bad_alloc&) {
        return Result<Dib>::failure(kNoMemory);
    }
}

Result<Dib> MapToPalette(const Dib& picture, std::span<const PaletteEntry> palette, DitherChoice dither)
{
    if (auto failure = refused(picture))
        return *failure;
    try {
        // QuantizedPalette only selects the palette search here; nothing is quantized. The empty
        // check means the mapping is not stopped.
        return mapOnto(picture, palette, PaletteMode::QuantizedPalette, dither, {});
    } catch (const std::bad_alloc&) {
        return Result<Dib>::failure(kNoMemory);
    }
}

StripMapping::StripMapping(std::vector<PaletteEntry> palette, bool dither, int maxColors)
    : m_palette(std::move(palette)), m_dither(dither)
{
    maxColors = std::clamp(maxColors, 1, 256);
    // The lookup needs at least one colour to answer with.
    if (m_palette.empty())
        m_palette.push_back({0, 0, 0});
    if (m_palette.size() > static_cast<std::size_t>(maxColors))
        m_palette.resize(static_cast<std::size_t>(maxColors));
    m_table = m_palette;
    m_table.resize(static_cast<std::size_t>(maxColors), PaletteEntry{0, 0, 0});
    // Built over the palette and not the padded table, so the filler is never matched. With 100
    // colours and maxColors 255, the table has 255 entries but pixels only get indexes 0 to 99.
    m_lookup = std::make_unique<TSharedColorLookup>(m_palette);
}

// Defined here because the header only declares TSharedColorLookup, and unique_ptr needs the full
// type to delete it.
StripMapping::~StripMapping() = default;

std::size_t StripMapping::Batch()
{
    const auto cores = static_cast<std::size_t>(std::max(1, WorkerThreads()));
    return cores * framesPerCore(cores);
}

Status StripMapping::MapInto(std::span<const Dib> frames, std::span<Dib> indexed, const ProgressCheck& check,
                             int done, int total) const
{
    // Each core maps a run of frames in order, a band at a time, so that the check is asked on
    // this thread between bands. A frame's mapping depends on that frame alone; the rows copied
    // from the frame before come out as mapping them would.
    const auto cores = static_cast<std::size_t>(std::max(1, WorkerThreads()));
    const std::size_t run = framesPerCore(cores);
    std::vector<std::vector<std::uint8_t>> quiet(frames.size());
    for (std::size_t first = 0; first < frames.size(); first += cores * run) {
        const std::size_t last = std::min(frames.size(), first + cores * run);
        std::deque<StripFrameMapper> mappers;
        for (std::size_t i = first; i < last; ++i) {
            // The frame before is mapped by now unless another core maps it beside this one.
            StripFrameMapper::Before before;
            if (i > 0 && (i == first || (i - first) % run != 0))
                before = {&frames[i - 1], &indexed[i - 1], &quiet[i - 1]};
            mappers.emplace_back(frames[i], indexed[i], m_table, m_dither, quiet[i], before);
            if (!mappers.back().allocated())
                return Status::failure(kNoMemory);
        }
        const std::size_t lanes = (last - first + run - 1) / run;
        for (bool pending = true; pending;) {
            ParallelFor(lanes, [&](std::size_t k) {
                for (std::size_t j = k * run; j < std::min(mappers.size(), (k + 1) * run); ++j)
                    if (!mappers[j].done()) {
                        mappers[j].mapRows(kRowsPerCheck, *m_lookup);
                        return;
                    }
            });
            pending = std::any_of(mappers.begin(), mappers.end(), [](const StripFrameMapper& m) { return !m.done(); });
            const int at = done + static_cast<int>(first) + (pending ? 0 : static_cast<int>(mappers.size()));
            if (StopAsked(check, at, total))
                return Status::failure(kStoppedText);
        }
    }
    return {};
}

Result<std::vector<PaletteEntry>> ReduceStrip(std::vector<Dib>& frames, bool dither, int maxColors,
                                              const ProgressCheck& paletteCheck, const ProgressCheck& mapCheck,
                                              const std::optional<Settling>& settling)
{
    using Outcome = Result<std::vector<PaletteEntry>>;
    maxColors = std::clamp(maxColors, 1, 256);
    std::uint64_t pixels = 0;
    for (const Dib& f : frames)
        pixels += static_cast<std::uint64_t>(std::max(f.width(), 0)) * static_cast<std::uint64_t>(std::max(f.height(), 0));
    const StripFrameAt frameAt = [&frames](std::size_t i, Dib&, const Dib*& frame) {
        frame = &frames[i];
        return Status();
    };
    Outcome palette = StripPalette(frames.size(), pixels, frameAt, maxColors, paletteCheck);
    if (!palette)
        return palette;
    const StripMapping mapping(std::move(*palette), dither, maxColors);
    std::vector<Dib> indexed(frames.size());
    if (Status mapped = mapping.MapInto(frames, indexed, mapCheck, 0, static_cast<int>(frames.size())); !mapped)
        return Outcome::failure(mapped.error());
    if (settling) {
        SteadyScreen screen(mapping.Palette(), *settling);
        for (std::size_t i = 0; i < frames.size(); ++i)
            screen.Settle(frames[i], indexed[i]);
    }
    std::move(indexed.begin(), indexed.end(), frames.begin());
    return mapping.Palette();
}

} // namespace fw::gif
