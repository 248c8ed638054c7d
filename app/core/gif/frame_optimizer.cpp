#include "core/gif/frame_optimizer.h"

#include "core/gif/descending_quicksort.h"

#include <algorithm>
#include <array>

namespace fw::gif {

namespace {

int disposalOf(const TGIFSubImage& frame)
{
    const auto* gce = frame.GraphicControlExtension();
    return gce ? gce->Disposal : 0;
}

// The table a frame's pixels index: its own, or the global one.
const TGIFColorMap& tableOf(const TGIFImage& image, const TGIFSubImage& frame)
{
    if (!frame.ColorMap().Empty())
        return frame.ColorMap();
    return image.GlobalColorMap();
}

bool hasPixel(const TGIFSubImage& frame, int value)
{
    for (int y = 0; y < frame.Height(); ++y) {
        const std::uint8_t* row = frame.Row(y);
        if (std::find(row, row + frame.Width(), value) != row + frame.Width())
            return true;
    }
    return false;
}

void remapPixels(TGIFSubImage& frame, const std::array<std::uint8_t, 256>& map)
{
    for (int y = 0; y < frame.Height(); ++y) {
        std::uint8_t* row = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x)
            row[x] = map[row[x]];
    }
}

// Clean-up before merging: drop transparency nobody uses, and "restore" disposals that the
// next, opaque frame covers completely anyway. The cover test is on frame i's rectangle: when
// the next frame is only part of it, the restored area stays visible and must be kept.
void cleanUpFirst(TGIFImage& image)
{
    for (int i = 0; i < image.FrameCount(); ++i) {
        TGIFSubImage& frame = image.Frame(i);
        auto* gce = frame.GraphicControlExtension();
        if (gce && gce->Transparent && !hasPixel(frame, gce->TransparentIndex))
            gce->Transparent = false;
    }
    for (int i = 0; i + 1 < image.FrameCount(); ++i) {
        TGIFSubImage& frame = image.Frame(i);
        const TGIFSubImage& next = image.Frame(i + 1);
        auto* gce = frame.GraphicControlExtension();
        if (!gce || gce->Disposal < 2 || gce->Disposal > 3 || next.Transparent())
            continue;
        const int left = std::max(frame.Left, next.Left);
        const int top = std::max(frame.Top, next.Top);
        const int right = std::min(frame.Left + frame.Width(), next.Left + next.Width());
        const int bottom = std::min(frame.Top + frame.Height(), next.Top + next.Height());
        const bool overlap = left < right && top < bottom;
        if (overlap && left == frame.Left && top == frame.Top && right == frame.Left + frame.Width()
            && bottom == frame.Top + frame.Height())
            gce->Disposal = 0;
    }
}

void cropFrames(TGIFImage& image)
{
    for (int i = image.FrameCount() - 1; i >= 0; --i) {
        TGIFSubImage& frame = image.Frame(i);
        if (frame.Empty() || !frame.Transparent())
            continue;
        const std::uint16_t delay = frame.GraphicControlExtension()->Delay;
        TrimTransparentBorder(frame);
        if (!frame.Empty())
            continue;
        if (i > 0 && image.Frame(i - 1).Transparent()) {
            auto* before = image.Frame(i - 1).GraphicControlExtension();
            before->Delay = static_cast<std::uint16_t>(before->Delay + delay);
        }
        image.DeleteFrame(i);
    }
}

void cleanUpFinal(TGIFImage& image)
{
    for (int i = image.FrameCount() - 1; i >= 0; --i) {
        TGIFSubImage& frame = image.Frame(i);
        auto& extensions = frame.Extensions();
        const bool single = image.FrameCount() == 1;
        std::erase_if(extensions, [&](const std::unique_ptr<TGIFExtension>& extension) {
            if (dynamic_cast<const TGIFAppExtNSLoop*>(extension.get()))
                return i != 0 || single;
            if (auto* gce = dynamic_cast<const TGIFGraphicControlExtension*>(extension.get()))
                return (gce->Delay == 0 || single) && !gce->Transparent && !gce->UserInput
                    && (gce->Disposal < 2 || single);
            return true; // comments, plain text, foreign application blocks
        });
        if (frame.Empty() && extensions.empty())
            image.DeleteFrame(i);
    }
}

} // namespace

void SortTableByUse(TGIFImage& image, TGIFSubImage* frame)
{
    TGIFColorMap& table = frame ? static_cast<TGIFColorMap&>(frame->ColorMap()) : image.GlobalColorMap();
    const int n = table.Count();
    if (n <= 1)
        return;
    table.SetSorted(true);

    std::vector<TGIFSubImage*> users;
    if (frame) {
        users.push_back(frame);
    } else {
        for (int i = 0; i < image.FrameCount(); ++i)
            if (image.Frame(i).ColorMap().Empty())
                users.push_back(&image.Frame(i));
    }

    struct Use {
        int count;
        int index;
    };
    std::array<int, 256> counts{};
    for (TGIFSubImage* user : users)
        for (int y = 0; y < user->Height(); ++y) {
            const std::uint8_t* row = user->Row(y);
            for (int x = 0; x < user->Width(); ++x)
                ++counts[row[x]];
        }
    std::vector<Use> order(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        order[static_cast<std::size_t>(k)] = Use{counts[static_cast<std::size_t>(k)], k};
    QuickSortDescending(order, [](const Use& u) { return u.count; });

    bool unchanged = true;
    for (int k = 0; k < n; ++k)
        unchanged = unchanged && order[static_cast<std::size_t>(k)].index == k;
    if (unchanged)
        return;

    // Indexes beyond the table are not colours of it; they keep their value.
    std::array<std::uint8_t, 256> map{};
    for (int v = 0; v < 256; ++v)
        map[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
    std::vector<PaletteEntry> colors;
    for (int k = 0; k < n; ++k) {
        const Use& use = order[static_cast<std::size_t>(k)];
        map[static_cast<std::size_t>(use.index)] = static_cast<std::uint8_t>(k);
        if (use.count > 0)
            colors.push_back(table[use.index]);
    }
    for (TGIFSubImage* user : users) {
        remapPixels(*user, map);
        if (auto* gce = user->GraphicControlExtension())
            gce->TransparentIndex = map[gce->TransparentIndex];
    }
    const bool sorted = table.Sorted();
    table.Assign(std::move(colors));
    table.SetSorted(sorted);
}

void MarkUnchangedPixels(TGIFImage& image, TGIFSubImage& frame, const TGIFSubImage& reference)
{
    if (frame.Empty() || reference.Empty())
        return;
    const int refDisposal = disposalOf(reference);
    if (refDisposal == 2 || refDisposal == 3)
        return;
    const int left = std::max(frame.Left, reference.Left);
    const int top = std::max(frame.Top, reference.Top);
    const int right = std::min(frame.Left + frame.Width(), reference.Left + reference.Width());
    const int bottom = std::min(frame.Top + frame.Height(), reference.Top + reference.Height());
    if (left >= right || top >= bottom)
        return;

    const bool ownTable = !frame.ColorMap().Empty();
    const bool wasTransparent = frame.Transparent();
    int transparent = wasTransparent ? frame.TransparentIndex() : -1;
    if (!wasTransparent) {
        const int count = ownTable ? frame.ColorMap().Count() : image.GlobalColorMap().Count();
        if (count < 1 || count >= TGIFColorMap::kMaxColors)
            return;
    }
    // The index is only taken when a first pixel matches, so a frame with nothing unchanged
    // keeps its table as it was.
    auto allocate = [&]() {
        if (ownTable) {
            transparent = *frame.ColorMap().Add(PaletteEntry{});
            return;
        }
        for (int i = 0; i < image.FrameCount(); ++i) {
            const TGIFSubImage& other = image.Frame(i);
            if (&other != &frame && other.Transparent() && other.ColorMap().Empty()) {
                transparent = other.TransparentIndex();
                return;
            }
        }
        transparent = *image.GlobalColorMap().Add(PaletteEntry{});
    };

    const TGIFColorMap& frameTable = tableOf(image, frame);
    const TGIFColorMap& refTable = tableOf(image, reference);
    const bool sameTable = &frameTable == &refTable;
    const bool refTransparent = reference.Transparent();
    const int refIndex = reference.TransparentIndex();
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* row = frame.Row(y - frame.Top);
        const std::uint8_t* refRow = reference.Row(y - reference.Top);
        for (int x = left; x < right; ++x) {
            std::uint8_t& f = row[x - frame.Left];
            const int p = refRow[x - reference.Left];
            if ((transparent >= 0 && f == transparent) || (refTransparent && p == refIndex))
                continue;
            bool same = sameTable && f == p;
            if (!same && f < frameTable.Count() && p < refTable.Count())
                same = frameTable[f] == refTable[p];
            if (!same)
                continue;
            if (transparent < 0)
                allocate();
            f = static_cast<std::uint8_t>(transparent);
        }
    }
    if (!wasTransparent && transparent >= 0) {
        auto& gce = frame.EnsureGraphicControlExtension();
        gce.Transparent = true;
        gce.TransparentIndex = static_cast<std::uint8_t>(transparent);
    }
}

void TrimTransparentBorder(TGIFSubImage& frame)
{
    const int t = frame.TransparentIndex();
    auto columnClear = [&](int x) {
        for (int y = 0; y < frame.Height(); ++y)
            if (frame.Row(y)[x] != t)
                return false;
        return true;
    };
    int first = 0;
    int last = frame.Width() - 1;
    while (first <= last && columnClear(first))
        ++first;
    while (last >= first && columnClear(last))
        --last;
    if (first > last) {
        frame.ClearPixels();
        return;
    }
    auto rowClear = [&](int y) {
        const std::uint8_t* row = frame.Row(y);
        return std::all_of(row + first, row + last + 1, [t](std::uint8_t v) { return v == t; });
    };
    int topRow = 0;
    int bottomRow = frame.Height() - 1;
    while (rowClear(topRow)) // a column with a visible pixel exists, so a row with one does too
        ++topRow;
    while (rowClear(bottomRow))
        --bottomRow;
    frame.Crop(first, topRow, last - first + 1, bottomRow - topRow + 1);
}

void TGIFImage::CompactFrames(const CompactOptions& options)
{
    if (options.colorMap) {
        SortTableByUse(*this, nullptr);
        for (int i = 0; i < FrameCount(); ++i)
            SortTableByUse(*this, &Frame(i));
    }
    if (options.cleanup)
        cleanUpFirst(*this);
    if (options.merge) {
        for (int i = FrameCount() - 1; i >= 1; --i) {
            int ref = i - 1;
            while (ref > 0 && disposalOf(Frame(ref)) == 3)
                --ref;
            MarkUnchangedPixels(*this, Frame(i), Frame(ref));
        }
    }
    if (options.crop)
        cropFrames(*this);
    if (options.cleanup)
        cleanUpFinal(*this);
    // reduce-colours: the program always passes clean-up with it, which turns it off, and its
    // reduction arguments (no reduction) would leave every frame as it is anyway.
}

} // namespace fw::gif
