// Saving a TGIFImage: header, logical screen, global table, each frame's extensions,
// descriptor, own table and LZW data, then the trailer.
#include "core/base/arith.h"
#include "core/base/byte_sink.h"
#include "core/base/parallel.h"
#include "core/gif/gif_block_writer.h"
#include "core/gif/gif_image.h"

#include <algorithm>

namespace fw::gif {

namespace {

// The writer's state for one save.
class GifFileWriter {
public:
    GifFileWriter(TGIFImage& image, ByteSink& sink, const ProgressCheck& check, const TGIFImage::Unparker& unpark)
        : m_image(image), m_sink(sink), m_check(check), m_unpark(unpark)
    {
    }

    Status Write();

private:
    void writeHeader();
    void writeLogicalScreenDescriptor();
    void writeColorTable(const TGIFColorMap& table);
    bool writeFrame(const TGIFSubImage& frame, const std::vector<std::uint8_t>& data);
    void writeImageDescriptor(const TGIFSubImage& frame);
    int codeSizeOf(const TGIFSubImage& frame) const;
    bool pixelsFitTable(const TGIFSubImage& frame) const;
    std::vector<std::uint8_t> compress(const TGIFSubImage& frame) const;
    void fitScreen(const TGIFSubImage& frame);
    void progress(ProgressStage stage, int percent)
    {
        if (auto* handler = m_image.progressHandler())
            handler->Progress(stage, percent);
    }

    TGIFImage& m_image;
    ByteSink& m_sink;
    const ProgressCheck& m_check;
    const TGIFImage::Unparker& m_unpark;
    int m_largestBits = 0;
};

Status GifFileWriter::Write()
{
    m_largestBits = m_image.GlobalColorMap().Bits();
    for (int i = 0; i < m_image.FrameCount(); ++i)
        m_largestBits = std::max(m_largestBits, m_image.Frame(i).ColorMap().Bits());
    for (int i = 0; i < m_image.FrameCount(); ++i)
        fitScreen(m_image.Frame(i));

    progress(ProgressStage::Starting, 0);
    writeHeader();
    writeLogicalScreenDescriptor();
    if (!m_image.GlobalColorMap().Empty())
        writeColorTable(m_image.GlobalColorMap());
    const int count = m_image.FrameCount();
    // Frames are compressed a batch at a time on every core, then written in order, so the
    // progress keeps moving and the bytes are those of one encoder running frame after frame.
    // Followed by a check, a batch is a frame per core, so the check comes after about one
    // frame's time.
    const int batch = std::max(1, (m_check ? 1 : 2) * WorkerThreads());
    std::vector<std::vector<std::uint8_t>> data;
    bool stopped = false;
    for (int first = 0; first < count && !stopped && m_sink.ok(); first += batch) {
        const int last = std::min(count, first + batch);
        for (int i = first; i < last && m_unpark; ++i) {
            TGIFSubImage& frame = m_image.Frame(i);
            if (!frame.Parked())
                continue;
            if (const Status back = m_unpark(frame); !back) {
                m_sink.fail(back.error());
                break;
            }
        }
        if (!m_sink.ok())
            break;
        data.assign(static_cast<std::size_t>(last - first), {});
        ParallelFor(data.size(), [&](std::size_t k) {
            data[k] = compress(m_image.Frame(first + static_cast<int>(k)));
        });
        for (int i = first; i < last; ++i) {
            TGIFSubImage& frame = m_image.Frame(i);
            const bool written = m_sink.ok() && writeFrame(frame, data[static_cast<std::size_t>(i - first)]);
            if (m_unpark)
                (void)frame.Park(frame.ParkedAt()); // written: its pixels are not needed again
            if (!written) {
                stopped = true;
                break;
            }
            progress(ProgressStage::Running,
                static_cast<int>(roundHalfEven(static_cast<long double>(i + 1) * 100 / count)));
        }
        if (!stopped && StopAsked(m_check, last, count)) {
            m_sink.fail(kStoppedText);
            stopped = true;
        }
    }
    m_sink.put8(0x3B); // trailer
    if (m_sink.ok())
        progress(ProgressStage::Ending, 100);
    return m_sink.status();
}

// A frame reaching past the logical screen enlarges it.
void GifFileWriter::fitScreen(const TGIFSubImage& frame)
{
    TGIFHeader& header = m_image.Header();
    const int right = frame.Left + frame.Width();
    const int bottom = frame.Top + frame.Height();
    const bool wide = right > header.ScreenWidth;
    const bool tall = bottom > header.ScreenHeight;
    if (wide) {
        m_image.Warning("Image width too small for contained frames");
        header.ScreenWidth = static_cast<std::uint16_t>(std::min(right, TGIFSubImage::kMaxSide));
    }
    if (tall) {
        m_image.Warning("Image height too small for contained frames");
        header.ScreenHeight = static_cast<std::uint16_t>(std::min(bottom, TGIFSubImage::kMaxSide));
    }
    if (wide || tall)
        m_image.Warning("Image exceeds Logical Screen size");
}

void GifFileWriter::writeHeader()
{
    // 89a only when something needs it: an extension or a sorted own table.
    bool needs89a = false;
    for (int i = 0; i < m_image.FrameCount(); ++i) {
        const TGIFSubImage& frame = m_image.Frame(i);
        needs89a = needs89a || !frame.Extensions().empty() || (!frame.ColorMap().Empty() && frame.ColorMap().Sorted());
    }
    m_sink.putText(needs89a ? "GIF89a" : "GIF87a");
}

void GifFileWriter::writeLogicalScreenDescriptor()
{
    const TGIFHeader& header = m_image.Header();
    const int resolution = std::max(m_largestBits, 1) - 1;
    std::uint8_t packed = static_cast<std::uint8_t>((resolution << 4) | resolution);
    if (!header.ColorMap.Empty())
        packed |= 0x80;
    if (header.ColorMap.Sorted())
        packed |= 0x08;
    m_sink.putLe16(header.ScreenWidth);
    m_sink.putLe16(header.ScreenHeight);
    m_sink.put8(packed);
    m_sink.put8(0); // background colour index
    m_sink.put8(0); // pixel aspect ratio
}

// The entries, then black up to the power of two the packed fields announce.
void GifFileWriter::writeColorTable(const TGIFColorMap& table)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(3) << table.Bits(), 0);
    for (int i = 0; i < table.Count(); ++i) {
        bytes[3 * static_cast<std::size_t>(i)] = table[i].r;
        bytes[3 * static_cast<std::size_t>(i) + 1] = table[i].g;
        bytes[3 * static_cast<std::size_t>(i) + 2] = table[i].b;
    }
    m_sink.write(bytes.data(), bytes.size());
}

bool GifFileWriter::writeFrame(const TGIFSubImage& frame, const std::vector<std::uint8_t>& data)
{
    const int tableCount = frame.ColorMap().Empty() ? m_image.GlobalColorMap().Count() : frame.ColorMap().Count();
    for (const auto& extension : frame.Extensions()) {
        auto* gce = dynamic_cast<const TGIFGraphicControlExtension*>(extension.get());
        if (gce && gce->Transparent && gce->TransparentIndex >= tableCount) {
            m_image.Warning("Invalid color index");
            TGIFGraphicControlExtension fixed = *gce;
            fixed.TransparentIndex = 0;
            fixed.SaveToStream(m_sink);
            continue;
        }
        extension->SaveToStream(m_sink);
    }
    if (frame.Empty())
        return true;
    writeImageDescriptor(frame);
    if (!frame.ColorMap().Empty())
        writeColorTable(frame.ColorMap());
    if (data.empty()) { // compress() refused the pixels
        m_sink.fail(kColorNotInTableText);
        return false;
    }
    m_sink.put8(static_cast<std::uint8_t>(codeSizeOf(frame)));
    m_sink.write(data.data(), data.size());
    return true;
}

void GifFileWriter::writeImageDescriptor(const TGIFSubImage& frame)
{
    const TGIFColorMap& table = frame.ColorMap();
    std::uint8_t packed = 0;
    if (!table.Empty()) {
        packed = static_cast<std::uint8_t>(0x80 | (table.Bits() - 1));
        if (table.Sorted())
            packed |= 0x20;
    }
    m_sink.put8(0x2C);
    m_sink.putLe16(static_cast<std::uint16_t>(frame.Left));
    m_sink.putLe16(static_cast<std::uint16_t>(frame.Top));
    m_sink.putLe16(static_cast<std::uint16_t>(frame.Width()));
    m_sink.putLe16(static_cast<std::uint16_t>(frame.Height()));
    m_sink.put8(packed); // never interlaced
}

int GifFileWriter::codeSizeOf(const TGIFSubImage& frame) const
{
    const bool ownTable = !frame.ColorMap().Empty();
    return std::max(ownTable ? frame.ColorMap().Bits() : m_largestBits, 2);
}

bool GifFileWriter::pixelsFitTable(const TGIFSubImage& frame) const
{
    const int limit = frame.ColorMap().Empty() ? (1 << codeSizeOf(frame)) : frame.ColorMap().Count();
    for (int y = 0; y < frame.Height(); ++y) {
        const std::uint8_t* row = frame.Row(y);
        if (*std::max_element(row, row + frame.Width()) >= limit)
            return false;
    }
    return true;
}

// The frame's data sub-blocks and terminator; nothing for a frame that is empty or that the
// writer will refuse.
std::vector<std::uint8_t> GifFileWriter::compress(const TGIFSubImage& frame) const
{
    if (frame.Empty() || !pixelsFitTable(frame))
        return {};
    MemorySink bytes;
    TGIFWriter blocks(bytes);
    TLZWEncoder encoder;
    encoder.Compress(frame.Pixels(), codeSizeOf(frame), blocks);
    blocks.Finish();
    return bytes.take();
}

} // namespace

Status TGIFImage::SaveToStream(ByteSink& sink, const ProgressCheck& check, const Unparker& unpark)
{
    if (FrameCount() == 0) {
        sink.fail("Unsupported GIF version");
        return sink.status();
    }
    return GifFileWriter(*this, sink, check, unpark).Write();
}

Status TGIFImage::SaveToFile(const std::string& path, const ProgressCheck& check, const Unparker& unpark)
{
    // Checked before the file is touched, so a refused save leaves any earlier file alone.
    if (FrameCount() == 0)
        return Status::failure("Unsupported GIF version");
    ReplacingFileSink sink(path);
    const Status written = SaveToStream(sink, check, unpark); // a stopped save drops its temporary
    if (!written)
        return written;
    return sink.commit();
}

} // namespace fw::gif
