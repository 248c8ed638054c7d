#include "core/gif/shared_color_table.h"

#include "core/gif/descending_quicksort.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>

namespace fw::gif {

namespace {

int colorValue(const PaletteEntry& c)
{
    return c.r + 256 * c.g + 65536 * c.b;
}

int colorSum(const PaletteEntry& c)
{
    return c.r + c.g + c.b;
}

} // namespace

// Transparent pixels are not colours. A pixel outside its table has no colour to count: the
// table cannot be built without losing it, so the build stops there.
Status TColorMapOptimizer::countUses(THistogram& histogram)
{
    auto& entries = histogram.entries();
    const int count = static_cast<int>(entries.size());
    for (TGIFSubImage* frame : histogram.frames()) {
        const bool transparent = frame->Transparent();
        const int t = frame->TransparentIndex();
        for (int y = 0; y < frame->Height(); ++y) {
            const std::uint8_t* row = frame->Row(y);
            for (int x = 0; x < frame->Width(); ++x) {
                if (transparent && row[x] == t)
                    continue;
                if (row[x] >= count)
                    return Status::failure(kColorNotInTableText);
                ++entries[row[x]].count;
            }
            if (stopAsked(y))
                return Status::failure(kStoppedText);
        }
        if (stopAsked(-1))
            return Status::failure(kStoppedText);
    }
    return {};
}

bool TColorMapOptimizer::renumber(THistogram& histogram, int sharedTransparent)
{
    std::array<std::uint8_t, 256> map{};
    for (const auto& entry : histogram.entries())
        map[static_cast<std::size_t>(entry.oldIndex)] = static_cast<std::uint8_t>(entry.newIndex);
    for (TGIFSubImage* frame : histogram.frames()) {
        auto* gce = frame->GraphicControlExtension();
        const bool transparent = gce && gce->Transparent;
        const int t = frame->TransparentIndex();
        for (int y = 0; y < frame->Height(); ++y) {
            std::uint8_t* row = frame->Row(y);
            for (int x = 0; x < frame->Width(); ++x)
                row[x] = transparent && row[x] == t ? static_cast<std::uint8_t>(sharedTransparent) : map[row[x]];
            if (stopAsked(y))
                return false;
        }
        if (transparent)
            gce->TransparentIndex = static_cast<std::uint8_t>(sharedTransparent);
        if (stopAsked(-1))
            return false;
    }
    return true;
}

Status TColorMapOptimizer::Optimize()
{
    // A transparent flag without a single transparent pixel is dropped first.
    for (int i = 0; i < m_image.FrameCount(); ++i) {
        TGIFSubImage& frame = m_image.Frame(i);
        auto* gce = frame.GraphicControlExtension();
        if (!gce || !gce->Transparent)
            continue;
        bool any = false;
        for (int y = 0; y < frame.Height() && !any; ++y) {
            const std::uint8_t* row = frame.Row(y);
            any = std::find(row, row + frame.Width(), gce->TransparentIndex) != row + frame.Width();
        }
        if (!any) {
            gce->Transparent = false;
            gce->TransparentIndex = 0;
        }
        m_transparencyUsed = m_transparencyUsed || any;
    }

    // std::deque keeps entry addresses stable for the merge links below.
    std::deque<THistogram> histograms;
    if (!m_image.GlobalColorMap().Empty()) {
        std::vector<TGIFSubImage*> users;
        for (int i = 0; i < m_image.FrameCount(); ++i)
            if (!m_image.Frame(i).Empty() && m_image.Frame(i).ColorMap().Empty())
                users.push_back(&m_image.Frame(i));
        if (!users.empty())
            histograms.emplace_back(m_image.GlobalColorMap(), std::move(users));
    }
    for (int i = 0; i < m_image.FrameCount(); ++i) {
        TGIFSubImage& frame = m_image.Frame(i);
        if (!frame.Empty() && !frame.ColorMap().Empty())
            histograms.emplace_back(frame.ColorMap(), std::vector<TGIFSubImage*>{&frame});
    }

    std::vector<THistogram::Entry*> list;
    for (THistogram& histogram : histograms) {
        if (const Status counted = countUses(histogram); !counted)
            return counted;
        auto& entries = histogram.entries();
        QuickSortDescending(entries, [](const THistogram::Entry& e) { return e.count; });
        const auto firstUnused = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.count == 0; });
        // Entries past the cut keep new index 0; no counted pixel refers to them.
        for (auto it = entries.begin(); it != firstUnused; ++it)
            list.push_back(&*it);
    }

    // Equal colours meet in runs once sorted by value; the first of a run collects the counts.
    QuickSortDescending(list, [](const THistogram::Entry* e) { return colorValue(e->color); });
    for (std::size_t i = 0; i < list.size();) {
        std::size_t j = i + 1;
        for (; j < list.size() && list[j]->color == list[i]->color; ++j) {
            list[i]->count += list[j]->count;
            list[j]->count = 0;
            list[j]->mergedInto = list[i];
        }
        i = j;
    }

    QuickSortDescending(list, [](const THistogram::Entry* e) { return e->count; });
    const std::size_t limit = m_transparencyUsed ? 255 : 256;
    std::vector<PaletteEntry> kept;
    std::size_t k = 0;
    for (; k < list.size() && k < limit && list[k]->count > 0; ++k) {
        list[k]->newIndex = static_cast<int>(k);
        kept.push_back(list[k]->color);
    }
    for (std::size_t i = k; i < list.size(); ++i) {
        THistogram::Entry* entry = list[i];
        if (entry->count <= 0)
            continue;
        int best = 765;
        int choice = 0;
        for (std::size_t c = 0; c < kept.size(); ++c) {
            const int distance = std::abs(colorSum(entry->color) - colorSum(kept[c]));
            if (distance < best) {
                best = distance;
                choice = static_cast<int>(c);
            }
        }
        entry->newIndex = choice;
    }
    for (THistogram::Entry* entry : list)
        if (entry->mergedInto)
            entry->newIndex = entry->mergedInto->newIndex;

    int sharedTransparent = 0;
    if (m_transparencyUsed) {
        sharedTransparent = static_cast<int>(kept.size());
        kept.push_back(PaletteEntry{});
    }

    for (int i = 0; i < m_image.FrameCount(); ++i)
        m_image.Frame(i).ColorMap().Clear();
    TGIFColorMap& global = m_image.GlobalColorMap();
    global.Assign(std::move(kept));
    global.SetSorted(true);

    for (THistogram& histogram : histograms)
        if (!renumber(histogram, sharedTransparent))
            return Status::failure(kStoppedText);
    return Status();
}

Status TGIFImage::BuildSharedColorTable(const ProgressCheck& check)
{
    return TColorMapOptimizer(*this, check).Optimize();
}

} // namespace fw::gif
