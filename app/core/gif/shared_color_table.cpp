/*
 * Moves the frames of an image onto one global table in three stages that must run in this order.
 * CountUses only reads, and its counts hold for the tables and transparency flags as they stand at
 * that moment. PlanSharedColorTable turns the counts into the new table, replaces the old ones and
 * returns the index maps. RenumberPixels then applies a map, and until it has run, a frame's
 * pixels still refer to the old table. BuildSharedColorTable drives the stages over a whole image.
 */
#include "core/gif/shared_color_table.h"

#include "core/gif/descending_quicksort.h"

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace fw::gif {

namespace {

int colorValue(const PaletteEntry& c)
{
    // Gives each colour a number of its own, so sorting by it puts equal colours side by side:
    // (255, 1, 0) gives 511.
    return c.r + 256 * c.g + 65536 * c.b;
}

int colorSum(const PaletteEntry& c)
{
    return c.r + c.g + c.b;
}

const TGIFColorMap& tableOf(const TGIFImage& image, const TGIFSubImage& frame)
{
    if (!frame.ColorMap().Empty())
        return frame.ColorMap();
    return image.GlobalColorMap();
}

// Uses of one colour table: its entries, and the frames whose pixels index it.
struct Histogram {
    struct Entry {
        std::int64_t count = 0;
        int oldIndex = 0;
        int newIndex = 0;
        PaletteEntry color;
        Entry* mergedInto = nullptr; // set on duplicates folded into another entry
    };
    Histogram(const TGIFColorMap& table, std::vector<int> users) : frames(std::move(users))
    {
        // Entries start in table order, so counts can be added by position; oldIndex keeps that
        // position once sorting has moved them.
        for (int i = 0; i < table.Count(); ++i)
            entries.push_back(Entry{0, i, 0, table[i], nullptr});
    }
    std::vector<Entry> entries;
    std::vector<int> frames;
};

// After row y of a frame: a band of rows is done, and a check may be asked.
bool bandDone(int y)
{
    return (y + 1) % kRowsPerCheck == 0;
}

} // namespace

std::optional<FrameUses> CountUses(const TGIFImage& image, const TGIFSubImage& frame, const ProgressCheck& check,
                                   int step, int steps)
{
    FrameUses uses;
    const int count = tableOf(image, frame).Count();
    const bool transparent = frame.Transparent();
    const int t = frame.TransparentIndex();
    for (int y = 0; y < frame.Height(); ++y) {
        const std::uint8_t* row = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x) {
            if (transparent && row[x] == t) {
                uses.transparentPixel = true;
                continue;
            }
            ++uses.counts[row[x]];
        }
        if (bandDone(y) && StopAsked(check, step, steps))
            return std::nullopt;
    }
    // With a table of 16 colours, a single pixel of value 20 sets the flag; with an empty table,
    // any counted pixel does.
    for (int v = count; v < 256; ++v)
        uses.outsideTable = uses.outsideTable || uses.counts[static_cast<std::size_t>(v)] > 0;
    return uses;
}

bool RenumberPixels(TGIFSubImage& frame, const IndexMap& map, const ProgressCheck& check, int step, int steps)
{
    for (int y = 0; y < frame.Height(); ++y) {
        std::uint8_t* row = frame.Row(y);
        // Done in place, so a frame may go through its map once only: a second pass would read new
        // indices as old ones.
        for (int x = 0; x < frame.Width(); ++x)
            row[x] = map[row[x]];
        if (bandDone(y) && StopAsked(check, step, steps))
            return false;
    }
    return true;
}

Result<std::vector<std::optional<IndexMap>>> PlanSharedColorTable(TGIFImage& image, const std::vector<FrameUses>& uses)
{
    const int frameCount = image.FrameCount();
    // A transparent flag without a single transparent pixel is dropped first.
    bool transparencyUsed = false;
    for (int i = 0; i < frameCount; ++i) {
        auto* gce = image.Frame(i).GraphicControlExtension();
        if (!gce || !gce->Transparent)
            continue;
        const bool any = uses[static_cast<std::size_t>(i)].transparentPixel;
        if (!any) {
            gce->Transparent = false;
            gce->TransparentIndex = 0;
        }
        transparencyUsed = transparencyUsed || any;
    }

    // std::deque keeps entry addresses stable for the merge links below.
    std::deque<Histogram> histograms;
    if (!image.GlobalColorMap().Empty()) {
        std::vector<int> users;
        for (int i = 0; i < frameCount; ++i)
            if (!image.Frame(i).Empty() && image.Frame(i).ColorMap().Empty())
                users.push_back(i);
        if (!users.empty())
            histograms.emplace_back(image.GlobalColorMap(), std::move(users));
    }
    for (int i = 0; i < frameCount; ++i) {
        const TGIFSubImage& frame = image.Frame(i);
        if (!frame.Empty() && !frame.ColorMap().Empty())
            histograms.emplace_back(frame.ColorMap(), std::vector<int>{i});
    }

    // A pixel outside its table has no colour to count: the table cannot be built without
    // losing it, so the build stops there.
    using Plan = std::vector<std::optional<IndexMap>>;
    std::vector<Histogram::Entry*> list;
    for (Histogram& histogram : histograms) {
        auto& entries = histogram.entries;
        for (int i : histogram.frames) {
            const FrameUses& use = uses[static_cast<std::size_t>(i)];
            if (use.outsideTable)
                return Result<Plan>::failure(kColorNotInTableText);
            for (std::size_t v = 0; v < entries.size(); ++v)
                entries[v].count += static_cast<std::int64_t>(use.counts[v]);
        }
        // Sorted before pointers are taken, as sorting moves the entries themselves; the used
        // colours then form the front part.
        QuickSortDescending(entries, [](const Histogram::Entry& e) { return e.count; });
        const auto firstUnused = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.count == 0; });
        // Entries past the cut keep new index 0; no counted pixel refers to them.
        for (auto it = entries.begin(); it != firstUnused; ++it)
            list.push_back(&*it);
    }

    // Equal colours meet in runs once sorted by value; the first of a run collects the counts.
    QuickSortDescending(list, [](const Histogram::Entry* e) { return colorValue(e->color); });
    for (std::size_t i = 0; i < list.size();) {
        std::size_t j = i + 1;
        for (; j < list.size() && list[j]->color == list[i]->color; ++j) {
            // Counts of 5, 3 and 2 for one colour become 10, 0 and 0. The links go straight to the
            // first of the run, which is never merged itself, so one step resolves them.
            list[i]->count += list[j]->count;
            list[j]->count = 0;
            list[j]->mergedInto = list[i];
        }
        i = j;
    }

    QuickSortDescending(list, [](const Histogram::Entry* e) { return e->count; });
    const std::size_t limit = transparencyUsed ? 255 : 256;
    std::vector<PaletteEntry> kept;
    std::size_t k = 0;
    // Emptied duplicates have sorted to the end, so the count test stops before them when there
    // are fewer colours than the limit.
    for (; k < list.size() && k < limit && list[k]->count > 0; ++k) {
        list[k]->newIndex = static_cast<int>(k);
        kept.push_back(list[k]->color);
    }
    for (std::size_t i = k; i < list.size(); ++i) {
        Histogram::Entry* entry = list[i];
        if (entry->count <= 0)
            continue;
        // 765 is the largest difference two channel sums can have. The strict test gives a tie to
        // the earlier kept colour: a sum of 30 against kept sums of 0, 33 and 27 picks index 1.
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
    // Has to follow both steps above: the first of a run may have been kept or mapped to another
    // colour, and its duplicates copy the final index.
    for (Histogram::Entry* entry : list)
        if (entry->mergedInto)
            entry->newIndex = entry->mergedInto->newIndex;

    int sharedTransparent = 0;
    if (transparencyUsed) {
        // Added after the search for near colours, so no colour is mapped to it. The limit of 255
        // keeps this index at 255 or below, which fits a byte.
        sharedTransparent = static_cast<int>(kept.size());
        kept.push_back(PaletteEntry{});
    }

    // The histograms hold copies of the colours, so the tables can go. Without a table of its own,
    // a frame falls back on the global one.
    for (int i = 0; i < frameCount; ++i)
        image.Frame(i).ColorMap().Clear();
    TGIFColorMap& global = image.GlobalColorMap();
    global.Assign(std::move(kept));
    global.SetSorted(true);

    Plan plan(static_cast<std::size_t>(frameCount));
    for (const Histogram& histogram : histograms) {
        IndexMap map{};
        for (const auto& entry : histogram.entries)
            map[static_cast<std::size_t>(entry.oldIndex)] = static_cast<std::uint8_t>(entry.newIndex);
        for (int i : histogram.frames) {
            // Frames on the global table share a map but may differ in transparent index: 3 can be
            // transparent in one and a colour in another, so each adjusts its own copy.
            IndexMap own = map;
            auto* gce = image.Frame(i).GraphicControlExtension();
            if (gce && gce->Transparent) {
                own[gce->TransparentIndex] = static_cast<std::uint8_t>(sharedTransparent);
                gce->TransparentIndex = static_cast<std::uint8_t>(sharedTransparent);
            }
            plan[static_cast<std::size_t>(i)] = own;
        }
    }
    return plan;
}

Status TGIFImage::BuildSharedColorTable(const ProgressCheck& check)
{
    // Counted, then renumbered, frame by frame: twice the frames of steps.
    const int frames = FrameCount();
    std::vector<FrameUses> uses;
    uses.reserve(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        // With 10 frames, counting frame 3 reports step 3 of 20 and then 4; renumbering it reports
        // 13 and then 14.
        std::optional<FrameUses> counted = CountUses(*this, Frame(i), check, i, 2 * frames);
        if (!counted || StopAsked(check, i + 1, 2 * frames))
            return Status::failure(kStoppedText);
        uses.push_back(*counted);
    }
    Result<std::vector<std::optional<IndexMap>>> plan = PlanSharedColorTable(*this, uses);
    if (!plan)
        return Status::failure(plan.error());
    // The tables are already replaced, so a stop from here on can leave frames whose pixels still
    // hold old indices.
    for (int i = 0; i < frames; ++i) {
        const int done = frames + i;
        if (const auto& map = (*plan)[static_cast<std::size_t>(i)])
            if (!RenumberPixels(Frame(i), *map, check, done, 2 * frames))
                return Status::failure(kStoppedText);
        if (StopAsked(check, done + 1, 2 * frames))
            return Status::failure(kStoppedText);
    }
    return Status();
}

} // namespace fw::gif
