#include "core/gif/frame_optimizer.h"

#include "core/base/parallel.h"
#include "core/gif/descending_quicksort.h"
#include "core/gif/lzw_encoder.h"
#include "core/gif/tolerance_map.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace fw::gif {

namespace {

// The merge's marks above a packed colour: on the screen, a pixel nothing is known of; for an
// index, one past the table; and for a paint, the pixel left as it was.
constexpr std::uint32_t kUnknown = 1u << 24;
constexpr std::uint32_t kPastTable = 1u << 25;
constexpr std::uint32_t kKeep = 0xFFFFFFFFu;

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
    for (int i = 0; i < image.FrameCount(); ++i)
        DropUnusedTransparency(image.Frame(i));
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

// A frame left with nothing by its crop is dropped (DropEmptiedFrame); the frames are visited
// from the last, so each one hands on what the frames after it handed to it. `asked(k)` is the
// check with k frames looked at; false when it stopped the step.
template <typename Asked>
bool cropFrames(TGIFImage& image, bool keepTiming, Asked asked)
{
    const int count = image.FrameCount();
    for (int i = count - 1; i >= 0; --i) {
        if (asked(count - 1 - i))
            return false;
        TGIFSubImage& frame = image.Frame(i);
        if (frame.Empty() || !frame.Transparent())
            continue;
        TrimTransparentBorder(frame);
        if (frame.Empty())
            DropEmptiedFrame(image, i, keepTiming);
    }
    return true;
}

// Whether frame may take a transparent index: it has one, or its table has room for one.
bool mayBeTransparent(const TGIFImage& image, const TGIFSubImage& frame)
{
    if (frame.Transparent())
        return true;
    const int count = frame.ColorMap().Empty() ? image.GlobalColorMap().Count() : frame.ColorMap().Count();
    return count >= 1 && count < TGIFColorMap::kMaxColors;
}

// The transparent index of frame, which is not transparent yet: a new entry of its own table,
// or of the global one unless another frame using it already took one there.
int newTransparentIndex(TGIFImage& image, TGIFSubImage& frame)
{
    if (!frame.ColorMap().Empty())
        return *frame.ColorMap().Add(PaletteEntry{});
    for (int i = 0; i < image.FrameCount(); ++i) {
        const TGIFSubImage& other = image.Frame(i);
        if (&other != &frame && other.Transparent() && other.ColorMap().Empty())
            return other.TransparentIndex();
    }
    return *image.GlobalColorMap().Add(PaletteEntry{});
}

void setTransparentIndex(TGIFSubImage& frame, int index)
{
    auto& gce = frame.EnsureGraphicControlExtension();
    gce.Transparent = true;
    gce.TransparentIndex = static_cast<std::uint8_t>(index);
}

// Turns into the transparent index every pixel of frame, within the screen rectangle, that
// `unchanged(x, y, index)` accepts. A frame that is not transparent yet becomes so only if its
// table has room; the index is taken at the first match, so a frame with nothing unchanged
// keeps its table as it was.
template <typename Unchanged>
void markPixels(TGIFImage& image, TGIFSubImage& frame, int left, int top, int right, int bottom, Unchanged unchanged)
{
    if (!mayBeTransparent(image, frame) || top >= bottom || left >= right)
        return;
    const bool wasTransparent = frame.Transparent();
    int transparent = wasTransparent ? frame.TransparentIndex() : -1;
    const std::size_t costPerRow = static_cast<std::size_t>(right - left) * 4;
    if (transparent < 0) {
        // The index is taken only for a frame with something to mark: found first, row by row
        // on every core.
        std::vector<std::uint8_t> marks(static_cast<std::size_t>(bottom - top), 0);
        ParallelRows(bottom - top, costPerRow, [&](int first, int last) {
            for (int y = top + first; y < top + last; ++y) {
                const std::uint8_t* row = frame.Row(y - frame.Top);
                for (int x = left; x < right && !marks[static_cast<std::size_t>(y - top)]; ++x)
                    marks[static_cast<std::size_t>(y - top)] = unchanged(x, y, row[x - frame.Left]);
            }
        });
        if (std::find(marks.begin(), marks.end(), 1) == marks.end())
            return;
        transparent = newTransparentIndex(image, frame);
    }
    ParallelRows(bottom - top, costPerRow, [&](int first, int last) {
        for (int y = top + first; y < top + last; ++y) {
            std::uint8_t* row = frame.Row(y - frame.Top);
            for (int x = left; x < right; ++x) {
                std::uint8_t& f = row[x - frame.Left];
                if (f != transparent && unchanged(x, y, f))
                    f = static_cast<std::uint8_t>(transparent);
            }
        }
    });
    if (!wasTransparent)
        setTransparentIndex(frame, transparent);
}

// The rows of the merge, each a function of plain values: through a closure's references, every
// byte stored could alias them, and each pixel would load them again.
struct ScannedRow {
    int changedLeft, changedRight; // the first changed pixel and one past the last; n and 0 for none
    int unchangedCount;
};

// Which of the n pixels stay as shown, each by its own tolerance when `Own`.
template <bool Own>
ScannedRow scanRow(const std::uint8_t* row, const std::uint32_t* shown, std::uint8_t* same, int n,
                   const std::uint32_t* shownAs, int alwaysSame, int tolerance, const std::uint8_t* own)
{
    ScannedRow out{n, 0, 0};
    for (int x = 0; x < n; ++x) {
        const int f = row[x];
        const std::uint32_t colour = shownAs[f];
        const bool kept = (f == alwaysSame)
            | ((((colour | shown[x]) >> 24) == 0) & WithinTolerance(colour, shown[x], Own ? own[x] : tolerance));
        same[x] = kept;
        out.unchangedCount += kept;
        out.changedLeft = kept || out.changedLeft < n ? out.changedLeft : x;
        out.changedRight = kept ? out.changedRight : x + 1;
    }
    return out;
}

// The row with its unchanged pixels as `standIn`.
void sparseRow(const std::uint8_t* row, const std::uint8_t* same, std::uint8_t* out, int n, std::uint8_t standIn)
{
    for (int x = 0; x < n; ++x)
        out[x] = same[x] ? standIn : row[x];
}

void markRow(std::uint8_t* row, const std::uint8_t* same, int from, int to, std::uint8_t mark)
{
    for (int x = from; x < to; ++x)
        row[x] = same[x] ? mark : row[x];
}

// The screen takes what each pixel leaves on it.
void paintRow(const std::uint8_t* row, std::uint32_t* shown, int n, const std::uint32_t* paints)
{
    for (int x = 0; x < n; ++x) {
        const std::uint32_t paint = paints[row[x]];
        shown[x] = paint == kKeep ? shown[x] : paint;
    }
}

// The share of a box left unchanged, in tenths, from which the form with every unchanged pixel
// transparent is taken without coding both.
constexpr std::uint64_t kSparseWinsAtTenths = 8;

// The coded sizes of two forms of the same box, told band by band: each band of rows is coded
// on its own, all on every core. The bands follow from the box alone, so the sums are the same
// on any number of threads; each runs a little above its whole code stream, alike for both.
std::array<std::size_t, 2> bandedCodeSizes(const std::array<IndexView, 2>& forms)
{
    constexpr std::size_t kPixelsPerBand = 16384;
    constexpr std::size_t kMostBands = 16;
    const int width = forms[0].width, height = forms[0].height;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::size_t bands =
        std::clamp<std::size_t>(pixels / kPixelsPerBand, 1, std::min(kMostBands, static_cast<std::size_t>(height)));
    std::vector<std::size_t> sizes(2 * bands);
    ParallelFor(sizes.size(), [&](std::size_t k) {
        const IndexView& form = forms[k % 2];
        const std::size_t band = k / 2;
        const int first = static_cast<int>(static_cast<std::size_t>(height) * band / bands);
        const int last = static_cast<int>(static_cast<std::size_t>(height) * (band + 1) / bands);
        sizes[k] = LzwCodeStream({form.row(first), width, last - first, form.stride}, 8).size();
    });
    std::array<std::size_t, 2> total{};
    for (std::size_t k = 0; k < sizes.size(); ++k)
        total[k % 2] += sizes[k];
    return total;
}

} // namespace

// Merge with a tolerance. Each frame is compared with the picture on screen when it comes (the
// frames before it composed, their disposal applied), not with the frame before: a pixel left
// transparent keeps showing the older colour, and comparing with the frame before would let
// the difference grow by up to the tolerance at every frame.
// Scattered unchanged pixels among changed ones (grain, a moving camera) break the runs LZW
// lives on, so a frame then keeps its own pixels inside the rectangle that changed and is
// transparent only around it, whichever of the two compresses smaller.
void ScreenMerge::fit(int width, int height)
{
    if (width <= m_width && height <= m_height)
        return;
    // The screen grows with the frames; what no frame painted is unknown.
    const int w = std::max(width, m_width), h = std::max(height, m_height);
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    std::vector<std::uint32_t> screen(size, kUnknown);
    for (int y = 0; y < m_height; ++y)
        std::copy_n(m_screen.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width),
                    m_width, screen.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
    m_screen = std::move(screen);
    m_unchanged.assign(size, 0);
    m_width = w;
    m_height = h;
}

bool ScreenMerge::Merge(TGIFImage& image, TGIFSubImage& frame, const ProgressCheck& check, int step, int steps)
{
    // Every frame waits for the one before, with the other cores idle: the bands are cut finer
    // than for work that runs beside other work.
    constexpr std::size_t kPathCost = 4;
    fit(image.Header().ScreenWidth, image.Header().ScreenHeight);
    if (frame.Empty())
        return true;
    const int width = m_width;
    const int height = m_height;
    const int tolerance = m_tolerance;
    const bool followPicture = m_followPicture;
    std::vector<std::uint32_t>& screen = m_screen;
    std::vector<std::uint8_t>& unchanged = m_unchanged;
    std::vector<std::uint8_t>& sparse = m_sparse;
    std::vector<std::uint8_t>& allowed = m_allowed;
    auto at = [width](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x); };
    const int left = std::max(frame.Left, 0);
    const int top = std::max(frame.Top, 0);
    const int right = std::min(frame.Left + frame.Width(), width);
    const int bottom = std::min(frame.Top + frame.Height(), height);
    if (left >= right || top >= bottom)
        return true;
    const TGIFColorMap& table = tableOf(image, frame);
    const bool transparent = frame.Transparent();
    const int t = frame.TransparentIndex();
    if (followPicture)
        PictureTolerance(frame, table, tolerance, allowed);
    // The index a transparent pixel will get, or one like it for the size estimate.
    const int standIn = transparent ? t : table.Count();
    const bool mayMark = mayBeTransparent(image, frame);
    const int rectWidth = right - left;
    if (mayMark)
        sparse.resize(static_cast<std::size_t>(rectWidth) * static_cast<std::size_t>(bottom - top));

    // Each row on its own, on every core: what is unchanged, the columns that changed, and the
    // frame with its unchanged pixels transparent.
    struct RowSpan {
        int changedLeft, changedRight;
        int unchanged;
        bool unchangedBetween; // an unchanged pixel between the first and the last changed one
    };
    std::vector<RowSpan> spans(static_cast<std::size_t>(bottom - top));
    // Each index as the screen would hold it; one past the table is never left as shown, nor is
    // a pixel where the screen is unknown: either puts a bit above the colour.
    std::array<std::uint32_t, 256> shownAs;
    for (int f = 0; f < 256; ++f)
        shownAs[static_cast<std::size_t>(f)] = f < table.Count() ? PackedColour(table[f]) : kPastTable;
    const int alwaysSame = transparent ? t : 256; // the transparent index shows what was there
    ParallelRows(bottom - top, static_cast<std::size_t>(rectWidth) * kPathCost * 8, [&](int first, int last) {
        for (int y = top + first; y < top + last; ++y) {
            const std::uint8_t* row = frame.Row(y - frame.Top) + (left - frame.Left);
            std::uint8_t* out = mayMark ? sparse.data() + static_cast<std::size_t>(y - top) * static_cast<std::size_t>(rectWidth) : nullptr;
            const std::uint32_t* shown = screen.data() + at(left, y);
            std::uint8_t* same = unchanged.data() + at(left, y);
            const std::uint8_t* own = followPicture ? allowed.data() + static_cast<std::size_t>(y - frame.Top) * static_cast<std::size_t>(frame.Width())
                    + static_cast<std::size_t>(left - frame.Left)
                                                    : nullptr;
            const ScannedRow scanned = own ? scanRow<true>(row, shown, same, rectWidth, shownAs.data(), alwaysSame, tolerance, own)
                                           : scanRow<false>(row, shown, same, rectWidth, shownAs.data(), alwaysSame, tolerance, own);
            if (out)
                sparseRow(row, same, out, rectWidth, static_cast<std::uint8_t>(standIn));
            RowSpan span{right, left, scanned.unchangedCount, false};
            if (scanned.changedLeft < scanned.changedRight) {
                span.changedLeft = left + scanned.changedLeft;
                span.changedRight = left + scanned.changedRight;
                span.unchangedBetween = scanned.unchangedCount > scanned.changedLeft + (rectWidth - scanned.changedRight);
            }
            spans[static_cast<std::size_t>(y - top)] = span;
        }
    });
    int boxLeft = right, boxTop = bottom, boxRight = left, boxBottom = top;
    std::uint64_t unchangedPixels = 0;
    for (int y = top; y < bottom; ++y) {
        const RowSpan& span = spans[static_cast<std::size_t>(y - top)];
        unchangedPixels += static_cast<std::uint64_t>(span.unchanged);
        if (span.changedLeft < span.changedRight) {
            boxLeft = std::min(boxLeft, span.changedLeft);
            boxRight = std::max(boxRight, span.changedRight);
            boxTop = std::min(boxTop, y);
            boxBottom = y + 1;
        }
    }
    const bool anyUnchanged = unchangedPixels > 0;
    const bool anyChanged = boxLeft < boxRight;
    bool onlyAround = false;
    if (mayMark && anyUnchanged && anyChanged) {
        if (StopAsked(check, step, steps))
            return false;
        // Every pixel outside the box is unchanged: inside it, a row without a change is all
        // unchanged, and one with changes has unchanged pixels beside or between them.
        bool inside = false;
        for (int y = boxTop; y < boxBottom && !inside; ++y) {
            const RowSpan& span = spans[static_cast<std::size_t>(y - top)];
            inside = span.changedLeft >= span.changedRight || boxLeft < span.changedLeft || span.changedRight < boxRight
                || span.unchangedBetween;
        }
        // With nothing unchanged inside the box the two forms are the same pixels.
        onlyAround = true;
        // Where most of the box is unchanged, its unchanged pixels left transparent always came
        // out smaller on the clips measured, by a fifth or more: no need to code both.
        const auto boxPixels = static_cast<std::uint64_t>(boxRight - boxLeft) * static_cast<std::uint64_t>(boxBottom - boxTop);
        const std::uint64_t unchangedInside =
            unchangedPixels - (static_cast<std::uint64_t>(rectWidth) * static_cast<std::uint64_t>(bottom - top) - boxPixels);
        if (inside && unchangedInside * 10 >= boxPixels * kSparseWinsAtTenths) {
            onlyAround = false;
        } else if (inside) {
            const int w = boxRight - boxLeft, h = boxBottom - boxTop;
            const std::array<IndexView, 2> forms = {
                IndexView{frame.Row(boxTop - frame.Top) + (boxLeft - frame.Left), w, h, frame.Pixels().stride},
                IndexView{sparse.data() + static_cast<std::size_t>(boxTop - top) * static_cast<std::size_t>(rectWidth) + static_cast<std::size_t>(boxLeft - left),
                          w, h, rectWidth}};
            const std::array<std::size_t, 2> sizes = bandedCodeSizes(forms);
            onlyAround = sizes[0] <= sizes[1];
        }
        if (StopAsked(check, step, steps))
            return false;
    }

    // What is left transparent: every unchanged pixel, or only those around the box.
    const bool anyMarked = onlyAround
        ? (boxLeft > left || boxRight < right || boxTop > top || boxBottom < bottom)
        : anyUnchanged;
    int mark = -1;
    if (mayMark && anyMarked) {
        mark = transparent ? t : newTransparentIndex(image, frame);
        if (!transparent)
            setTransparentIndex(frame, mark);
    }
    // Marked and shown, row by row: the screen takes what the frame leaves visible.
    const int disposal = disposalOf(frame);
    // What each index leaves on the screen: its colour, nothing known (viewers differ in what
    // they show past the table or after disposal 2), or what was there (the transparent index).
    std::array<std::uint32_t, 256> paints;
    for (int f = 0; f < 256; ++f)
        paints[static_cast<std::size_t>(f)] = disposal == 2 || f >= table.Count() ? kUnknown
            : frame.Transparent() && f == frame.TransparentIndex()               ? kKeep
                                                                                  : PackedColour(table[f]);
    ParallelRows(bottom - top, static_cast<std::size_t>(rectWidth) * kPathCost * 6, [&](int first, int last) {
        for (int y = top + first; y < top + last; ++y) {
            std::uint8_t* row = frame.Row(y - frame.Top) + (left - frame.Left);
            const std::uint8_t* same = unchanged.data() + at(left, y);
            if (mark >= 0) {
                // Inside the box, with only its surround left transparent, the row stays as it is.
                const bool keepBox = onlyAround && y >= boxTop && y < boxBottom;
                const int keepFrom = keepBox ? boxLeft - left : rectWidth, keepTo = keepBox ? boxRight - left : rectWidth;
                markRow(row, same, 0, keepFrom, static_cast<std::uint8_t>(mark));
                markRow(row, same, keepTo, rectWidth, static_cast<std::uint8_t>(mark));
            }
            if (disposal == 3) // the screen goes back to what it was before this frame
                continue;
            paintRow(row, screen.data() + at(left, y), rectWidth, paints.data());
        }
    });
    return true;
}

void DropUnusedTransparency(TGIFSubImage& frame)
{
    auto* gce = frame.GraphicControlExtension();
    if (gce && gce->Transparent && !hasPixel(frame, gce->TransparentIndex))
        gce->Transparent = false;
}

// A frame left with nothing is deleted. Its delay goes to the frame before when that one is
// transparent, or, with `keepTiming`, to any frame before; when that frame's delay cannot take
// it, the frame stays as one transparent pixel carrying its own.
bool DropEmptiedFrame(TGIFImage& image, int i, bool keepTiming)
{
    TGIFSubImage& frame = image.Frame(i);
    const std::uint16_t delay = frame.GraphicControlExtension()->Delay;
    const int transparent = frame.TransparentIndex();
    if (i > 0 && (keepTiming || image.Frame(i - 1).Transparent())) {
        auto& before = image.Frame(i - 1).EnsureGraphicControlExtension();
        if (keepTiming && before.Delay + delay > 0xFFFF) {
            frame.SetSize(1, 1);
            frame.Row(0)[0] = static_cast<std::uint8_t>(transparent);
            frame.Left = frame.Top = 0;
            return false;
        }
        before.Delay = static_cast<std::uint16_t>(before.Delay + delay);
    }
    image.DeleteFrame(i);
    return true;
}

void CleanUpExtensions(TGIFImage& image)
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
    const TGIFColorMap& frameTable = tableOf(image, frame);
    const TGIFColorMap& refTable = tableOf(image, reference);
    const bool sameTable = &frameTable == &refTable;
    const bool refTransparent = reference.Transparent();
    const int refIndex = reference.TransparentIndex();
    markPixels(image, frame, left, top, right, bottom, [&](int x, int y, int f) {
        const int p = reference.Row(y - reference.Top)[x - reference.Left];
        if (refTransparent && p == refIndex)
            return false;
        if (sameTable && f == p)
            return true;
        return f < frameTable.Count() && p < refTable.Count() && frameTable[f] == refTable[p];
    });
}

namespace {

// The first of n pixels that is not t, or n; eight at a time while there are eight.
int firstOtherThan(const std::uint8_t* row, int n, std::uint8_t t)
{
    const std::uint64_t all = 0x0101010101010101ull * t;
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + x, 8);
        if (const std::uint64_t other = word ^ all; other != 0)
            return x + (std::endian::native == std::endian::little ? std::countr_zero(other) : std::countl_zero(other)) / 8;
    }
    for (; x < n; ++x)
        if (row[x] != t)
            return x;
    return n;
}

// The last of the pixels from `from` to n − 1 that is not t, or from − 1.
int lastOtherThan(const std::uint8_t* row, int from, int n, std::uint8_t t)
{
    const std::uint64_t all = 0x0101010101010101ull * t;
    int x = n;
    for (; x - 8 >= from; x -= 8) {
        std::uint64_t word;
        std::memcpy(&word, row + x - 8, 8);
        if (const std::uint64_t other = word ^ all; other != 0)
            return x - 1 - (std::endian::native == std::endian::little ? std::countl_zero(other) : std::countr_zero(other)) / 8;
    }
    for (--x; x >= from; --x)
        if (row[x] != t)
            return x;
    return from - 1;
}

} // namespace

void TrimTransparentBorder(TGIFSubImage& frame)
{
    // Row by row, in the order the pixels lie: a column at a time would touch every row again for
    // each column of the border.
    const auto t = static_cast<std::uint8_t>(frame.TransparentIndex());
    const int width = frame.Width();
    const auto rowClear = [&](int y) { return firstOtherThan(frame.Row(y), width, t) == width; };
    int topRow = 0;
    while (topRow < frame.Height() && rowClear(topRow))
        ++topRow;
    if (topRow == frame.Height()) {
        frame.ClearPixels();
        return;
    }
    int bottomRow = frame.Height() - 1;
    while (rowClear(bottomRow)) // the top row has a visible pixel
        --bottomRow;
    int first = width, last = -1;
    for (int y = topRow; y <= bottomRow; ++y) {
        // Only the columns outside those found so far can widen the box.
        const std::uint8_t* row = frame.Row(y);
        first = firstOtherThan(row, first, t);
        last = std::max(last, lastOtherThan(row, last + 1, width, t));
    }
    frame.Crop(first, topRow, last - first + 1, bottomRow - topRow + 1);
}

void TGIFImage::CompactFrames(const CompactOptions& options, const ProgressCheck& check)
{
    // Merging, then cropping, each counted by frame; the sorting before them is asked about too.
    const int frames = FrameCount();
    auto asked = [&](int offset) {
        return [&check, offset, frames](int k) { return StopAsked(check, offset + k, 2 * frames); };
    };
    if (options.colorMap) {
        SortTableByUse(*this, nullptr);
        for (int i = 0; i < FrameCount(); ++i) {
            if (StopAsked(check, 0, 2 * frames))
                return;
            SortTableByUse(*this, &Frame(i));
        }
    }
    if (options.cleanup)
        cleanUpFirst(*this);
    if (options.merge && options.tolerance > 0) {
        ScreenMerge screen(options.tolerance, options.followPicture);
        for (int i = 0; i < FrameCount(); ++i)
            if (StopAsked(check, i, 2 * frames) || !screen.Merge(*this, Frame(i), check, i, 2 * frames))
                return;
    } else if (options.merge) {
        for (int i = FrameCount() - 1; i >= 1; --i) {
            if (StopAsked(check, FrameCount() - 1 - i, 2 * frames))
                return;
            int ref = i - 1;
            while (ref > 0 && disposalOf(Frame(ref)) == 3)
                --ref;
            MarkUnchangedPixels(*this, Frame(i), Frame(ref));
        }
    }
    if (options.crop && !cropFrames(*this, options.tolerance > 0, asked(frames)))
        return;
    if (options.cleanup)
        CleanUpExtensions(*this);
    // reduce-colours: the program always passes clean-up with it, which turns it off, and its
    // reduction arguments (no reduction) would leave every frame as it is anyway.
}

} // namespace fw::gif
