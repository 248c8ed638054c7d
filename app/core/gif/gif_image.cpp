/*
 * Turns bitmaps into GIF frames of one byte per pixel, and the first frame back into a bitmap.
 * AppendFrame unpacks 1- and 4-bit rows, copies 8-bit ones and reduces deeper pictures to a
 * palette, then grows the logical screen to hold the result. A frame reads its buffer through an
 * offset and a stride: Crop moves that window, while Park empties the buffer and Unpark has to
 * refill it before rows are read again. Delay and transparency are looked up in the frame's
 * extension list on demand.
 */
#include "core/gif/gif_image.h"

#include <algorithm>
#include <cstring>

namespace fw::gif {

namespace {

// Colour index of pixel x in a row of an indexed bitmap; pixels pack from the high bits.
std::uint8_t indexAt(const std::uint8_t* row, int x, int bitsPerPixel)
{
    // At 1 bit, pixel 10 is bit 5 of byte 1; at 4 bits, pixel 5 is the low half of byte 2.
    switch (bitsPerPixel) {
    case 1:
        return static_cast<std::uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
    case 4:
        return static_cast<std::uint8_t>((x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4);
    default:
        return row[x];
    }
}

// ConvertToPalette takes 24-bit pictures; 16- and 32-bit ones are widened or narrowed first.
Dib toTrueColor(const Dib& bitmap)
{
    Dib out(bitmap.width(), bitmap.height(), 24);
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* src = bitmap.scanLine(y);
        std::uint8_t* dst = out.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x, dst += 3) {
            if (bitmap.bitsPerPixel() == 32) {
                std::memcpy(dst, src + 4 * x, 3);
            } else { // 16 bits: x5-5-5, blue in the low bits
                const unsigned v = static_cast<unsigned>(src[2 * x]) | (static_cast<unsigned>(src[2 * x + 1]) << 8);
                const unsigned b = v & 31, g = (v >> 5) & 31, r = (v >> 10) & 31;
                // The top bits are repeated in the three low ones so that 5 bits span the full
                // 8-bit range: 16 becomes 132 and 31 becomes 255, where a plain shift would stop
                // at 248.
                dst[0] = static_cast<std::uint8_t>((b << 3) | (b >> 2));
                dst[1] = static_cast<std::uint8_t>((g << 3) | (g >> 2));
                dst[2] = static_cast<std::uint8_t>((r << 3) | (r >> 2));
            }
        }
    }
    return out;
}

} // namespace

Result<int> TGIFColorMap::Add(PaletteEntry color)
{
    if (Count() >= kMaxColors)
        return Result<int>::failure("Color table overflow");
    m_colors.push_back(color);
    return Count() - 1;
}

void TGIFColorMap::Assign(std::vector<PaletteEntry> colors)
{
    if (colors.size() > kMaxColors)
        colors.resize(kMaxColors);
    m_colors = std::move(colors);
}

void TGIFColorMap::Clear()
{
    m_colors.clear();
    m_sorted = false;
}

int TGIFColorMap::BitsFor(int count)
{
    if (count <= 0)
        return 0;
    // Starting at 1 gives a one-colour table a full bit; 5 colours need 3 bits, 256 need 8.
    int bits = 1;
    while ((1 << bits) < count)
        ++bits;
    return bits;
}

void TGIFSubImage::SetSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    m_offset = 0;
    m_stride = width;
    m_parked = false;
}

void TGIFSubImage::SetPixels(int width, int height, std::vector<std::uint8_t> pixels)
{
    // Resets the offset and the parked state, and leaves an empty frame behind when the size is
    // refused below.
    SetSize(0, 0);
    if (width <= 0 || height <= 0)
        return;
    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
    // A short buffer is filled up with index 0 and a long one cut, so every row lies inside it.
    m_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    m_stride = width;
}

std::vector<std::uint8_t> TGIFSubImage::Park(std::size_t where)
{
    std::vector<std::uint8_t> pixels;
    if (!m_parked && !Empty()) {
        // An uncropped buffer is handed over without copying. A cropped one is packed: a 40 × 30
        // view with stride 100 leaves as 1200 bytes, without the pixels around it.
        if (m_offset == 0 && m_stride == m_width && m_pixels.size() == static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height)) {
            pixels = std::move(m_pixels);
        } else {
            pixels.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
            for (int y = 0; y < m_height; ++y)
                std::memcpy(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width), Row(y),
                            static_cast<std::size_t>(m_width));
        }
    }
    // Width and height stay, so a parked frame is not Empty() although it has no rows; ask
    // Parked() before reading any.
    m_pixels = {};
    m_offset = 0;
    m_stride = m_width;
    m_parked = true;
    m_parkedAt = where;
    return pixels;
}

void TGIFSubImage::Unpark(std::vector<std::uint8_t> pixels)
{
    // Expects the packed Width × Height bytes that Park returned, since the stride becomes the
    // width.
    m_pixels = std::move(pixels);
    m_offset = 0;
    m_stride = m_width;
    m_parked = false;
}

void TGIFSubImage::Crop(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0) {
        ClearPixels();
        return;
    }
    // The rectangle must lie inside the current view; it is not clamped. Crops add up, and the
    // stride remains that of the buffer: with stride 100, a crop at (10, 5) adds 510 and a further
    // one at (2, 1) adds 102.
    m_offset += static_cast<std::size_t>(static_cast<std::ptrdiff_t>(y) * m_stride + x);
    m_width = width;
    m_height = height;
    Left += x;
    Top += y;
}

IndexView TGIFSubImage::Pixels() const
{
    return IndexView{Empty() ? nullptr : Row(0), m_width, m_height, m_stride};
}

void TGIFSubImage::AddExtension(std::unique_ptr<TGIFExtension> extension)
{
    m_extensions.push_back(std::move(extension));
}

TGIFGraphicControlExtension* TGIFSubImage::GraphicControlExtension()
{
    for (auto& extension : m_extensions)
        if (auto* gce = dynamic_cast<TGIFGraphicControlExtension*>(extension.get()))
            return gce;
    return nullptr;
}

const TGIFGraphicControlExtension* TGIFSubImage::GraphicControlExtension() const
{
    return const_cast<TGIFSubImage*>(this)->GraphicControlExtension();
}

TGIFGraphicControlExtension& TGIFSubImage::EnsureGraphicControlExtension()
{
    if (auto* gce = GraphicControlExtension())
        return *gce;
    auto gce = std::make_unique<TGIFGraphicControlExtension>();
    // Taken before the move empties gce; the block itself stays put even when the list
    // reallocates.
    auto* raw = gce.get();
    m_extensions.push_back(std::move(gce));
    return *raw;
}

bool TGIFSubImage::Transparent() const
{
    const auto* gce = GraphicControlExtension();
    return gce && gce->Transparent;
}

int TGIFSubImage::TransparentIndex() const
{
    // Given even when Transparent() is false, and 0 is also a real index, so ask Transparent()
    // first.
    const auto* gce = GraphicControlExtension();
    return gce ? gce->TransparentIndex : 0;
}

CompactOptions CompactOptions::Standard()
{
    CompactOptions o;
    o.crop = o.merge = o.cleanup = o.colorMap = o.reduceColors = true;
    return o;
}

CompactOptions CompactOptions::BestQuality()
{
    CompactOptions o = Standard();
    o.colorMap = false;
    return o;
}

CompactOptions CompactOptions::SmallerFile()
{
    CompactOptions o = Standard();
    o.tolerance = kSmallerFileTolerance;
    return o;
}

TGIFImage::TGIFImage(PaletteMode paletteMode, DitherChoice ditherChoice)
    : m_paletteMode(paletteMode), m_ditherChoice(ditherChoice)
{
}

Result<int> TGIFImage::AppendFrame(const Dib& bitmap, const ProgressCheck& check)
{
    // The screen fields are 16-bit; with new frames placed at (0, 0), this limit keeps the casts
    // below from wrapping.
    if (bitmap.width() > TGIFSubImage::kMaxSide || bitmap.height() > TGIFSubImage::kMaxSide)
        return Result<int>::failure("Invalid image dimensions");

    // Built apart and added last, so a failed or stopped conversion leaves the image as it was.
    auto frame = std::make_unique<TGIFSubImage>();
    if (!bitmap.isEmpty()) {
        const Dib* indexed = &bitmap;
        Dib converted;
        if (bitmap.bitsPerPixel() > 8) {
            Result<Dib> reduced = bitmap.bitsPerPixel() == 24
                ? ConvertToPalette(bitmap, m_paletteMode, m_ditherChoice, m_quantizeBits, check)
                : ConvertToPalette(toTrueColor(bitmap), m_paletteMode, m_ditherChoice, m_quantizeBits, check);
            if (!reduced)
                return Result<int>::failure(reduced.error());
            if (reduced->bitsPerPixel() != 8) // NoReduction hands back true colour
                return Result<int>::failure("Invalid image dimensions");
            converted = std::move(*reduced);
            indexed = &converted;
        }
        const int bpp = indexed->bitsPerPixel();
        if (bpp == 8) {
            // Copied row by row into a buffer that is never cleared: a frame of a long animation
            // is written over whole.
            const auto width = static_cast<std::size_t>(indexed->width());
            std::vector<std::uint8_t> pixels;
            pixels.reserve(width * static_cast<std::size_t>(indexed->height()));
            for (int y = 0; y < indexed->height(); ++y)
                pixels.insert(pixels.end(), indexed->scanLine(y), indexed->scanLine(y) + width);
            frame->SetPixels(indexed->width(), indexed->height(), std::move(pixels));
        } else {
            frame->SetSize(indexed->width(), indexed->height());
            for (int y = 0; y < frame->Height(); ++y) {
                const std::uint8_t* src = indexed->scanLine(y);
                std::uint8_t* dst = frame->Row(y);
                for (int x = 0; x < frame->Width(); ++x)
                    dst[x] = indexAt(src, x, bpp);
            }
        }
        frame->ColorMap().Assign(indexed->palette());
    }
    // The screen only grows here: a 320 × 200 frame followed by a 200 × 240 one gives 320 × 240.
    m_header.ScreenWidth = static_cast<std::uint16_t>(std::max<int>(m_header.ScreenWidth, frame->Left + frame->Width()));
    m_header.ScreenHeight = static_cast<std::uint16_t>(std::max<int>(m_header.ScreenHeight, frame->Top + frame->Height()));
    m_frames.push_back(std::move(frame));
    return FrameCount() - 1;
}

Status TGIFImage::Assign(const Dib& bitmap, const ProgressCheck& check)
{
    // Runs before the conversion, so a failure leaves the image without frames rather than with
    // the old ones.
    Clear();
    Result<int> index = AppendFrame(bitmap, check);
    return index ? Status() : Status::failure(index.error());
}

Result<Dib> TGIFImage::ToBitmap() const
{
    if (m_frames.empty() || Frame(0).Empty())
        return Dib();
    const TGIFSubImage& frame = Frame(0);
    Dib out(frame.Width(), frame.Height(), 8);
    if (out.isEmpty())
        return Result<Dib>::failure("Failed to allocate memory for GIF DIB");
    // The frame's own table wins over the global one. The cast gives both branches the common base
    // type, as the two derived tables do not convert to each other.
    const TGIFColorMap& table = frame.ColorMap().Empty() ? static_cast<const TGIFColorMap&>(GlobalColorMap())
                                                         : frame.ColorMap();
    std::vector<PaletteEntry> palette = table.Colors();
    // Pixels are whole bytes, so the table is padded until each possible index has an entry.
    palette.resize(256);
    out.palette() = std::move(palette);
    for (int y = 0; y < frame.Height(); ++y)
        std::memcpy(out.scanLine(y), frame.Row(y), static_cast<std::size_t>(frame.Width()));
    return out;
}

void TGIFImage::Clear()
{
    m_frames.clear();
    // Drops the screen size and the global table too; the reduction settings and handlers stay.
    m_header = TGIFHeader();
}

void TGIFImage::DeleteFrame(int index)
{
    // The index must be from 0 to FrameCount() - 1. Later frames move down by one, and the screen
    // keeps its size.
    m_frames.erase(m_frames.begin() + index);
}

void TGIFImage::Warning(const std::string& message) const
{
    if (m_warning)
        m_warning(message);
}

} // namespace fw::gif
