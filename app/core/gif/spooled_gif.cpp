#include "core/gif/spooled_gif.h"

#include "core/base/byte_sink.h"
#include "core/base/parallel.h"
#include "core/gif/frame_optimizer.h"
#include "core/gif/shared_color_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace fw::gif {

namespace {

// What the plain merge compares the next frame with: this frame's rectangle, table,
// transparency and pixels before its own merge. `copy` keeps its buffer from frame to frame.
void keepUnmarked(const TGIFSubImage& frame, TGIFSubImage& copy)
{
    copy.SetSize(frame.Width(), frame.Height());
    copy.Left = frame.Left;
    copy.Top = frame.Top;
    for (int y = 0; y < frame.Height(); ++y)
        std::memcpy(copy.Row(y), frame.Row(y), static_cast<std::size_t>(frame.Width()));
    copy.ColorMap().Assign(frame.ColorMap().Colors());
    copy.Extensions().clear();
    if (const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension())
        copy.AddExtension(std::make_unique<TGIFGraphicControlExtension>(*gce));
}

Status stopped()
{
    return Status::failure(kStoppedText);
}

// The end of the batch of frames from `first` that a step takes out of the spool together, to
// work on them on every core: one per core, and no more pixels than a few large frames. A frame
// set aside keeps its size.
int batchEnd(const TGIFImage& image, int first)
{
    constexpr std::uint64_t kBatchPixels = std::uint64_t{1} << 24;
    const int most = std::max(WorkerThreads(), 1);
    int last = first;
    for (std::uint64_t pixels = 0; last < image.FrameCount() && last - first < most && pixels < kBatchPixels; ++last)
        pixels += static_cast<std::uint64_t>(image.Frame(last).Width()) * static_cast<std::uint64_t>(image.Frame(last).Height());
    return last;
}

} // namespace

SpooledGif::SpooledGif(PaletteMode paletteMode, DitherChoice ditherChoice) : m_image(paletteMode, ditherChoice)
{
}

Result<int> SpooledGif::AppendFrame(const Dib& bitmap, const ProgressCheck& check)
{
    Result<int> index = m_image.AppendFrame(bitmap, check);
    if (!index)
        return index;
    if (Status parked = park(m_image.Frame(*index)); !parked)
        return Result<int>::failure(parked.error());
    return index;
}

Status SpooledGif::park(TGIFSubImage& frame)
{
    const std::size_t slot = m_pixels.Count();
    return m_pixels.Put(slot, frame.Park(slot));
}

Status SpooledGif::unpark(TGIFSubImage& frame)
{
    if (!frame.Parked())
        return {};
    std::vector<std::uint8_t> pixels;
    if (Status taken = m_pixels.Take(frame.ParkedAt(), pixels); !taken)
        return taken;
    frame.Unpark(std::move(pixels));
    return {};
}

// CompactFrames' steps, frame after frame in one pass: the merge compares each frame with the
// one before as it was before its own merge (plain) or with the screen so far (tolerance), and
// the frames a crop leaves empty wait for the next one kept, then hand their delays back from
// the last as the whole image's crop does.
Status SpooledGif::CompactFrames(const CompactOptions& options, const ProgressCheck& check)
{
    std::optional<ScreenMerge> screen;
    if (options.merge && options.tolerance > 0)
        screen.emplace(options.tolerance, options.followPicture);
    std::unique_ptr<TGIFSubImage> previous, reference; // trade places, keeping their buffers
    const int frames = m_image.FrameCount();
    int lastKept = -1; // the last frame its crop did not empty; the emptied ones after it wait
    int at = 0;        // where the next frame is, frames dropped before it
    // A frame's table is sorted with nothing of the frames before it: the frames due next are
    // taken out and sorted together, while the merge goes from frame to frame.
    std::vector<TGIFSubImage*> ready;
    std::size_t next = 0;
    for (int k = 0; k < frames; ++k, ++at) {
        if (StopAsked(check, k, frames))
            return stopped();
        TGIFSubImage& frame = m_image.Frame(at);
        if (next == ready.size()) {
            ready.clear();
            next = 0;
            for (int j = at, end = batchEnd(m_image, at); j < end; ++j) {
                TGIFSubImage& due = m_image.Frame(j);
                if (Status back = unpark(due); !back)
                    return back;
                ready.push_back(&due);
            }
            if (options.colorMap)
                ParallelFor(ready.size(), [&](std::size_t i) { SortTableByUse(m_image, ready[i]); });
        }
        ++next;
        if (options.cleanup)
            DropUnusedTransparency(frame);
        if (screen) {
            if (!screen->Merge(m_image, frame, check, k, frames))
                return stopped();
        } else if (options.merge) {
            std::swap(previous, reference);
            if (!previous)
                previous = std::make_unique<TGIFSubImage>();
            keepUnmarked(frame, *previous);
            if (reference)
                MarkUnchangedPixels(m_image, frame, *reference);
        }
        if (options.crop && !frame.Empty() && frame.Transparent()) {
            TrimTransparentBorder(frame);
            if (frame.Empty()) {
                if (Status parked = park(frame); !parked)
                    return parked;
                continue;
            }
        }
        if (Status dropped = dropEmptiedBefore(at, lastKept, options.tolerance > 0); !dropped)
            return dropped;
        at = lastKept;
        if (Status parked = park(m_image.Frame(at)); !parked)
            return parked;
    }
    // Frames emptied at the end hand their delays to the frames before them.
    if (Status dropped = dropEmptiedBefore(m_image.FrameCount(), lastKept, options.tolerance > 0); !dropped)
        return dropped;
    if (options.cleanup)
        CleanUpExtensions(m_image);
    return {};
}

// The frames emptied by their crop between lastKept and `index` hand their delays on, from the
// last one back; lastKept becomes the frame at `index`, frames dropped before it.
Status SpooledGif::dropEmptiedBefore(int index, int& lastKept, bool keepTiming)
{
    int at = index;
    for (int i = index - 1; i > lastKept; --i) {
        if (DropEmptiedFrame(m_image, i, keepTiming)) {
            --at;
            continue;
        }
        if (Status parked = park(m_image.Frame(i)); !parked) // it carries its delay as one pixel
            return parked;
    }
    lastKept = at;
    return {};
}

// Counted, then renumbered, a batch of frames at a time on every core: twice the frames of
// steps, as the whole image's, asked between the batches.
Status SpooledGif::BuildSharedColorTable(const ProgressCheck& check)
{
    const int frames = m_image.FrameCount();
    std::vector<FrameUses> uses(static_cast<std::size_t>(frames));
    std::vector<std::vector<std::uint8_t>> buffers;
    for (int first = 0; first < frames;) {
        const int last = batchEnd(m_image, first);
        buffers.resize(static_cast<std::size_t>(last - first));
        for (int i = first; i < last; ++i) {
            TGIFSubImage& frame = m_image.Frame(i);
            // Looked at, not taken: the pixels stay set aside as they are.
            std::vector<std::uint8_t>& buffer = buffers[static_cast<std::size_t>(i - first)];
            const std::vector<std::uint8_t>* pixels = nullptr;
            if (Status looked = m_pixels.Look(frame.ParkedAt(), buffer, pixels); !looked)
                return looked;
            frame.Unpark(pixels == &buffer ? std::move(buffer) : *pixels);
        }
        ParallelFor(static_cast<std::size_t>(last - first), [&](std::size_t k) {
            const int i = first + static_cast<int>(k);
            uses[static_cast<std::size_t>(i)] = *CountUses(m_image, m_image.Frame(i));
        });
        for (int i = first; i < last; ++i) {
            TGIFSubImage& frame = m_image.Frame(i);
            buffers[static_cast<std::size_t>(i - first)] = frame.Park(frame.ParkedAt());
        }
        first = last;
        if (StopAsked(check, first, 2 * frames))
            return stopped();
    }
    Result<std::vector<std::optional<IndexMap>>> plan = PlanSharedColorTable(m_image, uses);
    if (!plan)
        return Status::failure(plan.error());
    const auto mapOf = [&](int i) -> const std::optional<IndexMap>& { return (*plan)[static_cast<std::size_t>(i)]; };
    for (int first = 0; first < frames;) {
        const int last = batchEnd(m_image, first);
        for (int i = first; i < last; ++i)
            if (mapOf(i))
                if (Status back = unpark(m_image.Frame(i)); !back)
                    return back;
        ParallelFor(static_cast<std::size_t>(last - first), [&](std::size_t k) {
            const int i = first + static_cast<int>(k);
            if (mapOf(i))
                RenumberPixels(m_image.Frame(i), *mapOf(i));
        });
        for (int i = first; i < last; ++i)
            if (mapOf(i))
                if (Status parked = park(m_image.Frame(i)); !parked)
                    return parked;
        first = last;
        if (StopAsked(check, frames + first, 2 * frames))
            return stopped();
    }
    return {};
}

TGIFImage::Unparker SpooledGif::unparker()
{
    return [this](TGIFSubImage& frame) { return unpark(frame); };
}

Status SpooledGif::SaveToStream(ByteSink& sink, const ProgressCheck& check)
{
    return m_image.SaveToStream(sink, check, unparker());
}

Status SpooledGif::SaveToFile(const std::string& path, const ProgressCheck& check)
{
    return m_image.SaveToFile(path, check, unparker());
}

} // namespace fw::gif
