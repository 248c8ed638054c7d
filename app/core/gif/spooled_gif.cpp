#include "core/gif/spooled_gif.h"

#include "core/base/byte_sink.h"
#include "core/gif/frame_optimizer.h"
#include "core/gif/shared_color_table.h"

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
    for (int k = 0; k < frames; ++k, ++at) {
        if (StopAsked(check, k, frames))
            return stopped();
        TGIFSubImage& frame = m_image.Frame(at);
        if (Status back = unpark(frame); !back)
            return back;
        if (options.colorMap)
            SortTableByUse(m_image, &frame);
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

// Counted, then renumbered, frame by frame: twice the frames of steps, as the whole image's.
Status SpooledGif::BuildSharedColorTable(const ProgressCheck& check)
{
    const int frames = m_image.FrameCount();
    std::vector<FrameUses> uses;
    uses.reserve(static_cast<std::size_t>(frames));
    std::vector<std::uint8_t> buffer;
    for (int i = 0; i < frames; ++i) {
        TGIFSubImage& frame = m_image.Frame(i);
        // Looked at, not taken: the pixels stay set aside as they are.
        const std::vector<std::uint8_t>* pixels = nullptr;
        if (Status looked = m_pixels.Look(frame.ParkedAt(), buffer, pixels); !looked)
            return looked;
        frame.Unpark(pixels == &buffer ? std::move(buffer) : *pixels);
        std::optional<FrameUses> counted = CountUses(m_image, frame, check, i, 2 * frames);
        buffer = frame.Park(frame.ParkedAt());
        if (!counted || StopAsked(check, i + 1, 2 * frames))
            return stopped();
        uses.push_back(*counted);
    }
    Result<std::vector<std::optional<IndexMap>>> plan = PlanSharedColorTable(m_image, uses);
    if (!plan)
        return Status::failure(plan.error());
    for (int i = 0; i < frames; ++i) {
        const int done = frames + i;
        if (const auto& map = (*plan)[static_cast<std::size_t>(i)]) {
            TGIFSubImage& frame = m_image.Frame(i);
            if (Status back = unpark(frame); !back)
                return back;
            if (!RenumberPixels(frame, *map, check, done, 2 * frames))
                return stopped();
            if (Status parked = park(frame); !parked)
                return parked;
        }
        if (StopAsked(check, done + 1, 2 * frames))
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
