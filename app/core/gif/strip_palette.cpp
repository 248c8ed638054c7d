#include "core/gif/strip_palette.h"

#include "core/base/parallel.h"
#include "core/base/picture_memory.h"
#include "core/gif/color_lookup.h"
#include "core/gif/octree_quantizer.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>

namespace fw::gif {

namespace {

constexpr int kBinBits = 6;
constexpr int kRefinePasses = 10;
// The octree start only needs a fair spread: a few million samples give the same palette as
// every pixel of a long strip (a quarter million cost 0.002 of SSIM on a grainy clip).
constexpr std::uint64_t kOctreeSamples = 4'000'000;
// Up to this many distinct colours, every colour is a point of its own. Past it (grain, camera
// noise) the rare colours are pooled in small cubes, and only colours covering at least
// 1 / kHeavyShare of all pixels stay exact: the flat areas of screen content, whose colour must
// come back unchanged.
constexpr std::size_t kExactPoints = 16384;
constexpr std::uint64_t kHeavyShare = 4096;
// Points per unit of parallel work. Fixed, so that the sums of a pass add up in the same order
// whatever the number of threads, and the palette is the same on every machine.
constexpr std::size_t kChunk = 4096;
// Pixels counted between two questions to the check: a few tens of milliseconds.
constexpr std::uint64_t kPixelsPerCheck = std::uint64_t{1} << 19;
// A sample of fewer pixels than this is taken on the counting thread: a thread of its own costs
// about as much to start.
constexpr std::uint64_t kSamplesForThread = 65536;
// Samples waiting for that thread at which it takes every core to catch up with the count.
constexpr std::size_t kSamplesBehind = 131072;
// A centre whose heaviest exact colour carries at least this share of its pixels becomes that
// colour: a flat area is then mapped without error, and the neighbours it pulled along pay.
constexpr double kSnapShare = 0.5;

// How far ahead of the pixel being counted its table slot is fetched.
constexpr int kPrefetchPixels = 16;

// Positions in quarter levels, so the search runs on integers.
constexpr int kQuarter = 4;

constexpr std::uint32_t packColour(int r, int g, int b)
{
    return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

struct Centre {
    double r = 0, g = 0, b = 0;
};

// One colour of the strip, or the pooled rare colours of one small cube at their mean.
struct Point {
    double r, g, b, weight;
    std::int64_t exact; // the colour itself when the point is one exact colour, else -1
};

std::uint8_t toByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + 0.5), 0, 255));
}

// Pixel counts of the distinct colours: open addressing on the packed colour, grown as needed.
// A slot packs the colour and its count in one word, so that a pixel of a grainy picture (a new
// colour nearly every time) costs one cache miss, not two.
class ColourCounter {
public:
    ColourCounter() { rehash(16); }

    // `pixels` of one colour: a whole run of it at once (flat areas).
    void add(std::uint32_t colour, std::uint64_t pixels)
    {
        const std::uint64_t key = keyOf(colour);
        std::size_t slot = slotOf(colour, m_bits);
        while (m_slots[slot] != 0 && (m_slots[slot] >> kCountBits) != key)
            slot = (slot + 1) & (m_slots.size() - 1);
        if (m_slots[slot] == 0) {
            m_slots[slot] = key << kCountBits;
            if (++m_size * 2 > m_slots.size()) {
                count(m_slots[slot], pixels);
                rehash(m_bits + 1);
                return;
            }
        }
        count(m_slots[slot], pixels);
    }

    // Brings the slot of a colour about to be counted into the cache: on grain, nearly every
    // pixel lands in another part of a table far larger than the cache.
    void prefetch(std::uint32_t colour) const
    {
        __builtin_prefetch(&m_slots[slotOf(colour, m_bits)], 1);
    }

    // (colour, count) in colour order.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> sorted() const
    {
        std::vector<std::pair<std::uint32_t, std::uint64_t>> out;
        out.reserve(m_size);
        for (const std::uint64_t word : m_slots)
            if (word != 0)
                out.emplace_back(colourOf(word), (word & kCountMask) + carried(colourOf(word)));
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    // Word layout: a set bit (so that no used slot is 0), the 24-bit colour, the count.
    static constexpr int kCountBits = 39;
    static constexpr std::uint64_t kCountMask = (std::uint64_t{1} << kCountBits) - 1;
    static std::uint64_t keyOf(std::uint32_t colour) { return std::uint64_t{colour} | (std::uint64_t{1} << 24); }
    static std::uint32_t colourOf(std::uint64_t word) { return static_cast<std::uint32_t>((word >> kCountBits) & 0xFFFFFF); }
    static std::size_t slotOf(std::uint32_t colour, int bits) { return (colour * 0x9E3779B1u) >> (32 - bits); }

    // A strip can pass more pixels of one colour than the slot counts (2^39, some 1.6 TB of
    // pictures); the excess waits aside.
    void count(std::uint64_t& word, std::uint64_t pixels)
    {
        for (;;) {
            const std::uint64_t room = kCountMask - (word & kCountMask);
            if (pixels <= room) {
                word += pixels;
                return;
            }
            m_carry.emplace_back(colourOf(word), kCountMask);
            word &= ~kCountMask;
            pixels -= room + 1;
            ++word;
        }
    }
    std::uint64_t carried(std::uint32_t colour) const
    {
        std::uint64_t sum = 0;
        for (const auto& [c, n] : m_carry)
            if (c == colour)
                sum += n;
        return sum;
    }

    void rehash(int bits)
    {
        LookupTable<std::uint64_t> slots(std::size_t{1} << bits);
        for (const std::uint64_t word : m_slots) {
            if (word == 0)
                continue;
            std::size_t slot = slotOf(colourOf(word), bits);
            while (slots[slot] != 0)
                slot = (slot + 1) & (slots.size() - 1);
            slots[slot] = word;
        }
        m_slots = std::move(slots);
        m_bits = bits;
    }

    LookupTable<std::uint64_t> m_slots;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> m_carry;
    int m_bits = 0;
    std::size_t m_size = 0;
};

// What the palette is computed from: every colour with its pixel count, in colour order, and
// the octree palette of the sample.
struct StripColours {
    std::vector<std::pair<std::uint32_t, std::uint64_t>> counts;
    std::uint64_t pixels = 0;
    std::vector<PaletteEntry> octreePalette;
};

// Points for the refinement: each distinct colour, or, for many colours, the heavy ones exact
// and the others pooled by cube.
std::vector<Point> pointsOf(const StripColours& colours)
{
    std::vector<Point> points;
    const bool allExact = colours.counts.size() <= kExactPoints;
    const std::uint64_t heavy = allExact ? 0 : std::max<std::uint64_t>(1, colours.pixels / kHeavyShare);
    struct Pool {
        std::uint64_t count = 0, r = 0, g = 0, b = 0;
    };
    std::vector<Pool> pools(allExact ? 0 : std::size_t{1} << (3 * kBinBits));
    constexpr int shift = 8 - kBinBits;
    for (const auto& [c, n] : colours.counts) {
        const int r = static_cast<int>(c >> 16), g = static_cast<int>((c >> 8) & 255), b = static_cast<int>(c & 255);
        if (allExact || n >= heavy) {
            points.push_back({double(r), double(g), double(b), double(n), std::int64_t{c}});
            continue;
        }
        Pool& pool = pools[static_cast<std::size_t>(((r >> shift) << (2 * kBinBits)) | ((g >> shift) << kBinBits) | (b >> shift))];
        pool.count += n;
        pool.r += n * static_cast<std::uint64_t>(r);
        pool.g += n * static_cast<std::uint64_t>(g);
        pool.b += n * static_cast<std::uint64_t>(b);
    }
    for (const Pool& pool : pools)
        if (pool.count)
            points.push_back({double(pool.r) / double(pool.count), double(pool.g) / double(pool.count),
                              double(pool.b) / double(pool.count), double(pool.count), -1});
    return points;
}

// Sums of one chunk of points for one pass.
struct PassSums {
    std::vector<Centre> sum;
    std::vector<double> weight;
    double worstError = -1;
    std::size_t worst = 0;
};

// Moves each centre to the weighted mean of the points nearest to it; owner[i] is point i's
// centre before the move.
void refine(std::vector<Centre>& centres, const std::vector<Point>& points, std::vector<int>& owner)
{
    const TPaletteSearch search(centres, ColourDistance::Squared, kQuarter);
    const std::size_t chunks = (points.size() + kChunk - 1) / kChunk;
    std::vector<PassSums> partial(chunks);
    ParallelFor(chunks, [&](std::size_t chunk) {
        PassSums& part = partial[chunk];
        part.sum.assign(centres.size(), {});
        part.weight.assign(centres.size(), 0.0);
        const std::size_t end = std::min(points.size(), (chunk + 1) * kChunk);
        for (std::size_t i = chunk * kChunk; i < end; ++i) {
            const Point& p = points[i];
            const std::size_t c = static_cast<std::size_t>(search.nearest(static_cast<int>(std::lround(p.r * kQuarter)),
                static_cast<int>(std::lround(p.g * kQuarter)), static_cast<int>(std::lround(p.b * kQuarter))));
            owner[i] = static_cast<int>(c);
            part.sum[c].r += p.r * p.weight;
            part.sum[c].g += p.g * p.weight;
            part.sum[c].b += p.b * p.weight;
            part.weight[c] += p.weight;
            const double dr = p.r - centres[c].r, dg = p.g - centres[c].g, db = p.b - centres[c].b;
            const double error = (dr * dr + dg * dg + db * db) * p.weight;
            if (error > part.worstError) {
                part.worstError = error;
                part.worst = i;
            }
        }
    });
    std::vector<Centre> sum(centres.size());
    std::vector<double> weight(centres.size(), 0.0);
    double worstError = -1;
    std::size_t worst = 0;
    for (const PassSums& part : partial) {
        for (std::size_t c = 0; c < centres.size(); ++c) {
            sum[c].r += part.sum[c].r;
            sum[c].g += part.sum[c].g;
            sum[c].b += part.sum[c].b;
            weight[c] += part.weight[c];
        }
        if (part.worstError > worstError) {
            worstError = part.worstError;
            worst = part.worst;
        }
    }
    for (std::size_t c = 0; c < centres.size(); ++c) {
        if (weight[c] > 0)
            centres[c] = {sum[c].r / weight[c], sum[c].g / weight[c], sum[c].b / weight[c]};
        else if (worstError > 0) {
            // An empty centre goes where the error is largest, once.
            centres[c] = {points[worst].r, points[worst].g, points[worst].b};
            worstError = 0;
        }
    }
}

// The heaviest exact colours replace the start centres nearest to them, so that flat colours
// lying close together (a window and its shadow, text on a tinted box) start with a centre each
// instead of sharing one that lands between them.
void seedHeavyColours(std::vector<Centre>& centres, const std::vector<Point>& points, std::uint64_t pixels)
{
    const double heavy = double(std::max<std::uint64_t>(1, pixels / kHeavyShare));
    std::vector<std::size_t> seeds;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].exact >= 0 && points[i].weight >= heavy)
            seeds.push_back(i);
    std::stable_sort(seeds.begin(), seeds.end(), [&](std::size_t a, std::size_t b) { return points[a].weight > points[b].weight; });
    seeds.resize(std::min(seeds.size(), centres.size() / 2));
    std::vector<bool> taken(centres.size(), false);
    for (std::size_t s : seeds) {
        const Point& p = points[s];
        std::size_t best = centres.size();
        double bestDistance = std::numeric_limits<double>::max();
        for (std::size_t c = 0; c < centres.size(); ++c) {
            const double dr = p.r - centres[c].r, dg = p.g - centres[c].g, db = p.b - centres[c].b;
            const double d = dr * dr + dg * dg + db * db;
            if (!taken[c] && d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        if (best == centres.size())
            break;
        taken[best] = true;
        centres[best] = {p.r, p.g, p.b};
    }
}

} // namespace

int StripPaletteExtraSteps()
{
    return kRefinePasses + 1;
}

// Handing the runs over costs about twice the single count's CPU, so a long strip, whose count
// is a small part of its run, counts on one core (a 60 s 720p strip: 4.5 s of CPU for 0.75 s of
// wall shared, 2.1 s for 1.9 s alone). A short strip waits on its count, and even two cores
// win that back: the other would idle while the octree's sample keeps up.
std::size_t countersFor(int threads, std::uint64_t expectedPixels)
{
    constexpr int kFewestToShare = 2;
    constexpr int kMostCounters = 64; // a counter's number fits in a byte
    constexpr std::uint64_t kMostPixelsShared = std::uint64_t{1} << 28;
    if (threads < kFewestToShare || expectedPixels > kMostPixelsShared)
        return 1;
    return static_cast<std::size_t>(std::min(threads, kMostCounters));
}

// The colours are counted on every core in two steps: the rows of a band are cut among the
// cores, each finding its runs of one colour and handing each run to the counter its colour
// belongs to (by a hash of its own); then each counter counts what it was handed. A grainy
// picture's cache misses are spread over the cores, and the counts are exact whatever their
// number, so the palette is the same on every machine.
struct StripRow {
    const Dib* frame;
    int y;
    int frameInCall;          // the frame's place among those of the call, for the progress
    std::uint64_t firstSample; // the column of the row's first sample, past its end for none
    std::size_t sampleAt;     // where its samples go among those of the call
};

// The rows whose samples the counting cores have gathered, handed in order to the thread that
// adds them to the octree; dropped when the call ends before its last row.
class GatheredRows {
public:
    void publish(std::size_t rows)
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_rows = rows;
        }
        m_more.notify_one();
    }
    void drop()
    {
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_dropped = true;
        }
        m_more.notify_one();
    }
    // The rows gathered, once more than `seen`; none once dropped.
    std::optional<std::size_t> after(std::size_t seen)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_more.wait(hold, [&] { return m_dropped || m_rows > seen; });
        return m_dropped ? std::nullopt : std::optional<std::size_t>(m_rows);
    }

private:
    std::mutex m_lock;
    std::condition_variable m_more;
    std::size_t m_rows = 0;
    bool m_dropped = false;
};

struct StripHistogram::Counts {
    explicit Counts(std::size_t parts) : counters(parts), handed(parts)
    {
        for (Handed& cut : handed)
            cut.to.resize(parts);
    }

    // A run: its colour in the top 24 bits, its length (at most kLongestRun) below; a longer
    // run is handed on in pieces. Four bytes a run keep the hand-over within the caches.
    using Run = std::uint32_t;
    static constexpr std::uint32_t kLongestRun = 255;
    static std::uint32_t colourOf(Run run) { return run >> 8; }
    static std::uint32_t lengthOf(Run run) { return run & kLongestRun; }
    // Each core's own on cache lines of its own: a counter's size changes with every new colour.
    struct alignas(64) Counter {
        ColourCounter counter;
    };
    struct alignas(64) Handed {
        std::vector<std::vector<Run>> to; // by counter
        std::vector<Run> found;           // in the order found, then shared out
        std::vector<std::uint8_t> counter;
        std::vector<std::size_t> sizes;
        std::vector<Run*> at;
    };
    std::vector<Counter> counters;
    std::vector<Handed> handed; // by cutter

    std::size_t parts() const { return counters.size(); }
    std::size_t partOf(std::uint32_t colour) const
    {
        return static_cast<std::size_t>((std::uint64_t{colour * 0x85EBCA77u} * parts()) >> 32);
    }

    // Each run of one colour in `rows`, in order, to onRun(colour, length): a run goes on across
    // the rows of a frame, and ends with the frame or at `Longest` pixels. At each new colour,
    // ahead(pixel) is given the pixel kPrefetchPixels on in its row, where there is one.
    template <std::uint32_t Longest, typename OnRun, typename Ahead>
    static void forEachRun(std::span<const StripRow> rows, OnRun onRun, Ahead ahead)
    {
        const Dib* frame = nullptr;
        std::uint32_t runColour = 0;
        std::uint32_t run = 0;
        const auto take = [&](std::uint32_t colour) {
            bool same = colour == runColour && run != 0;
            if constexpr (Longest != std::numeric_limits<std::uint32_t>::max())
                same = same && run != Longest;
            if (same) {
                ++run;
                return false;
            }
            if (run > 0)
                onRun(runColour, run);
            runColour = colour;
            run = 1;
            return true;
        };
        for (const StripRow& row : rows) {
            if (row.frame != frame) {
                if (run > 0)
                    onRun(runColour, run);
                frame = row.frame;
                run = 0;
            }
            const int bpp = frame->bitsPerPixel() / 8;
            const int width = frame->width();
            const std::ptrdiff_t aheadBytes = static_cast<std::ptrdiff_t>(kPrefetchPixels) * bpp;
            const std::uint8_t* p = frame->scanLine(row.y);
            const std::uint8_t* const lead = p + static_cast<std::ptrdiff_t>(std::max(width - kPrefetchPixels, 0)) * bpp;
            const std::uint8_t* const end = p + static_cast<std::ptrdiff_t>(width) * bpp;
            // Blue, green and red read as one little-endian word while a pixel follows them.
            for (; p != lead; p += bpp) {
                std::uint32_t word;
                std::memcpy(&word, p, sizeof word);
                if (take(word & 0xFFFFFFu))
                    ahead(p + aheadBytes);
            }
            for (; p != end; p += bpp)
                take(packColour(p[2], p[1], p[0]));
        }
        if (run > 0)
            onRun(runColour, run);
    }

    // Cutter j's runs of the rows given, shared out by counter in two passes: which counter,
    // then each run in its place.
    void cutRows(std::span<const StripRow> rows, std::size_t j)
    {
        if (rows.empty())
            return;
        Handed& cut = handed[j];
        std::vector<Run>& found = cut.found;
        found.clear();
        forEachRun<kLongestRun>(rows, [&](std::uint32_t colour, std::uint32_t length) { found.push_back(colour << 8 | length); },
                                [](const std::uint8_t*) {});
        const std::size_t n = found.size();
        cut.counter.resize(n);
        cut.sizes.assign(parts(), 0);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t k = partOf(colourOf(found[i]));
            cut.counter[i] = static_cast<std::uint8_t>(k);
            ++cut.sizes[k];
        }
        cut.at.resize(parts());
        for (std::size_t k = 0; k < parts(); ++k) {
            cut.to[k].resize(cut.sizes[k]);
            cut.at[k] = cut.to[k].data();
        }
        for (std::size_t i = 0; i < n; ++i)
            *cut.at[cut.counter[i]]++ = found[i];
    }

    // With one counter, the runs are counted as they are found: handing them over would only add
    // a pass. A new colour fetches the slot of the pixel kPrefetchPixels on.
    void countRows(std::span<const StripRow> rows)
    {
        ColourCounter& counter = counters.front().counter;
        forEachRun<std::numeric_limits<std::uint32_t>::max()>(
            rows, [&](std::uint32_t colour, std::uint32_t length) { counter.add(colour, length); },
            [&](const std::uint8_t* p) { counter.prefetch(packColour(p[2], p[1], p[0])); });
    }

    // Counter k counts the runs handed to it, fetching the slot of the run kPrefetchPixels on.
    void countHanded(std::size_t k)
    {
        ColourCounter& counter = counters[k].counter;
        for (std::size_t j = 0; j < parts(); ++j) {
            std::vector<Run>& runs = handed[j].to[k];
            const std::size_t n = runs.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (i + kPrefetchPixels < n)
                    counter.prefetch(colourOf(runs[i + kPrefetchPixels]));
                counter.add(colourOf(runs[i]), lengthOf(runs[i]));
            }
            runs.clear();
        }
    }

    // Every colour with its count, in colour order: each counter's sorted on its own, then
    // merged pairwise.
    std::vector<std::pair<std::uint32_t, std::uint64_t>> sorted() const
    {
        using List = std::vector<std::pair<std::uint32_t, std::uint64_t>>;
        std::vector<List> lists(counters.size());
        ParallelFor(lists.size(), [&](std::size_t k) { lists[k] = counters[k].counter.sorted(); });
        while (lists.size() > 1) {
            std::vector<List> merged((lists.size() + 1) / 2);
            ParallelFor(merged.size(), [&](std::size_t k) {
                if (2 * k + 1 == lists.size()) {
                    merged[k] = std::move(lists[2 * k]);
                    return;
                }
                const List& a = lists[2 * k];
                const List& b = lists[2 * k + 1];
                merged[k].resize(a.size() + b.size());
                std::merge(a.begin(), a.end(), b.begin(), b.end(), merged[k].begin());
            });
            lists = std::move(merged);
        }
        return lists.empty() ? List{} : std::move(lists.front());
    }
};

StripHistogram::StripHistogram(std::uint64_t expectedPixels)
    : m_sampleStep(std::max<std::uint64_t>(1, expectedPixels / kOctreeSamples)),
      m_counts(std::make_unique<Counts>(countersFor(WorkerThreads(), expectedPixels))),
      m_octree(std::make_unique<TColorQuantizer>(8))
{
}

StripHistogram::~StripHistogram() = default;
StripHistogram::StripHistogram(StripHistogram&&) noexcept = default;
StripHistogram& StripHistogram::operator=(StripHistogram&&) noexcept = default;

bool StripHistogram::Add(std::span<const Dib* const> frames, const ProgressCheck& check, int step, int steps)
{
    // The octree's sample: every pixel whose number in the strip is a multiple of the step.
    std::vector<StripRow> rows;
    std::size_t sampleCount = 0;
    std::uint64_t position = m_pixels;
    for (std::size_t f = 0; f < frames.size(); ++f)
        if (frames[f]->bitsPerPixel() >= 24 && !frames[f]->isEmpty()) {
            const auto width = static_cast<std::uint64_t>(frames[f]->width());
            for (int y = 0; y < frames[f]->height(); ++y, position += width) {
                const std::uint64_t first = (m_sampleStep - position % m_sampleStep) % m_sampleStep;
                rows.push_back({frames[f], y, static_cast<int>(f), first, sampleCount});
                if (first < width)
                    sampleCount += static_cast<std::size_t>((width - 1 - first) / m_sampleStep + 1);
            }
        }
    if (rows.empty())
        return true;
    const auto samplesBefore = [&](std::size_t row) { return row < rows.size() ? rows[row].sampleAt : sampleCount; };
    // Gathered on every core beside the count, which reads the same rows: read on one core, the
    // sample's pixels (a cache line of every row) set the pace.
    std::vector<std::uint32_t> samples(sampleCount);
    const auto gather = [&](std::span<const StripRow> part) {
        for (const StripRow& row : part) {
            const auto width = static_cast<std::uint64_t>(row.frame->width());
            const int bpp = row.frame->bitsPerPixel() / 8;
            const std::uint8_t* line = row.frame->scanLine(row.y);
            std::uint32_t* out = samples.data() + row.sampleAt;
            for (std::uint64_t x = row.firstSample; x < width; x += m_sampleStep) {
                const std::uint8_t* pixel = line + x * static_cast<std::uint64_t>(bpp);
                *out++ = packColour(pixel[2], pixel[1], pixel[0]);
            }
        }
    };
    // On one core while it keeps up with the count beside it; on every core once it falls behind
    // or the count is done.
    const auto addSamples = [&](std::size_t from, std::size_t to, bool everyCore) {
        m_octree->addColors(std::span<const std::uint32_t>(samples).subspan(from, to - from), everyCore);
    };
    // A long sample goes in on a thread of its own beside the count, the rows of each band once
    // they are gathered.
    GatheredRows gathered;
    std::future<void> sampler;
    if (WorkerThreads() > 1 && sampleCount >= kSamplesForThread) {
        try {
            sampler = std::async(std::launch::async, [&] {
                std::size_t added = 0;
                while (added < rows.size()) {
                    const std::optional<std::size_t> ready = gathered.after(added);
                    if (!ready)
                        return;
                    const std::size_t from = samplesBefore(added), to = samplesBefore(*ready);
                    addSamples(from, to, *ready == rows.size() || to - from >= kSamplesBehind);
                    added = *ready;
                }
            });
        } catch (const std::system_error&) {
            // no thread to be had: the samples follow the count on this one
        }
    }
    // Dropped on a way out before the end; the future then waits for the thread as it stops, so
    // that nothing of the call is read after it.
    struct Drop {
        GatheredRows& rows;
        ~Drop() { rows.drop(); }
    } drop{gathered};

    Counts& counts = *m_counts;
    const std::size_t parts = counts.parts();
    // Bands of rows of about kPixelsPerCheck pixels, the check asked between them.
    for (std::size_t top = 0; top < rows.size();) {
        std::size_t bottom = top;
        std::uint64_t pixels = 0;
        while (bottom < rows.size() && (pixels == 0 || pixels < kPixelsPerCheck))
            pixels += static_cast<std::uint64_t>(rows[bottom++].frame->width());
        const std::span<const StripRow> band(rows.data() + top, bottom - top);
        if (parts > 1) {
            ParallelFor(parts, [&](std::size_t j) {
                const std::span<const StripRow> part =
                    band.subspan(band.size() * j / parts, band.size() * (j + 1) / parts - band.size() * j / parts);
                counts.cutRows(part, j);
                gather(part);
            });
            gathered.publish(bottom);
            ParallelFor(parts, [&](std::size_t k) { counts.countHanded(k); });
        } else {
            counts.countRows(band);
            gather(band);
            gathered.publish(bottom);
        }
        m_pixels += pixels;
        top = bottom;
        if (m_pixels - m_asked >= kPixelsPerCheck) {
            m_asked = m_pixels;
            if (StopAsked(check, step + rows[top - 1].frameInCall, steps))
                return false;
        }
    }
    if (sampler.valid())
        sampler.get(); // rethrows what the sample threw
    else
        addSamples(0, sampleCount, true);
    return true;
}

Result<std::vector<PaletteEntry>> StripPalette(std::size_t count, std::uint64_t pixels, const StripFrameAt& frameAt,
                                               int maxColors, const ProgressCheck& check)
{
    using Outcome = Result<std::vector<PaletteEntry>>;
    const int steps = static_cast<int>(count) + StripPaletteExtraSteps();
    StripHistogram histogram(pixels);
    // Frames held elsewhere are counted together, as many as there are; those read back into a
    // buffer keep it until their batch is counted, which ends at a band's pixels of them.
    std::deque<Dib> buffers; // kept from batch to batch, with their memory; growing moves none
    std::size_t buffersUsed = 0;
    std::vector<const Dib*> batch;
    std::uint64_t bufferedPixels = 0;
    std::size_t batchStart = 0;
    const auto countBatch = [&](std::size_t next) {
        if (batch.empty())
            return true;
        const bool counted = histogram.Add(batch, check, static_cast<int>(batchStart), steps);
        batch.clear();
        buffersUsed = 0;
        bufferedPixels = 0;
        batchStart = next;
        return counted && !StopAsked(check, static_cast<int>(next), steps);
    };
    for (std::size_t i = 0; i < count; ++i) {
        if (buffers.size() <= buffersUsed)
            buffers.resize(buffersUsed + 1);
        const Dib* frame = nullptr;
        if (Status had = frameAt(i, buffers[buffersUsed], frame); !had)
            return Outcome::failure(had.error());
        batch.push_back(frame);
        if (frame == &buffers[buffersUsed]) {
            ++buffersUsed;
            bufferedPixels += static_cast<std::uint64_t>(frame->width()) * static_cast<std::uint64_t>(frame->height());
        }
        if (bufferedPixels >= kPixelsPerCheck && !countBatch(i + 1))
            return Outcome::failure(kStoppedText);
    }
    if (!countBatch(count))
        return Outcome::failure(kStoppedText);
    bool stopped = false;
    ProgressCheck passes;
    if (check)
        passes = [&](int done, int total) { return stopped = check(done, total); };
    std::vector<PaletteEntry> palette = histogram.Palette(maxColors, passes, static_cast<int>(count), steps);
    if (stopped)
        return Outcome::failure(kStoppedText);
    return palette;
}

std::vector<PaletteEntry> StripHistogram::Palette(int maxColors, const ProgressCheck& check, int firstStep, int steps) const
{
    maxColors = std::clamp(maxColors, 1, 256);
    StripColours colours;
    colours.counts = m_counts->sorted();
    colours.pixels = m_pixels;
    colours.octreePalette = m_octree->palette();
    std::vector<PaletteEntry> palette;
    if (colours.counts.size() <= static_cast<std::size_t>(maxColors)) {
        // Few colours come back exactly, in colour order.
        for (const auto& [c, n] : colours.counts)
            palette.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
        return palette;
    }

    const std::vector<Point> points = pointsOf(colours);
    std::vector<Centre> centres;
    for (const PaletteEntry& e : colours.octreePalette)
        centres.push_back({double(e.r), double(e.g), double(e.b)});
    if (centres.empty())
        centres.push_back({});
    centres.resize(std::min<std::size_t>(static_cast<std::size_t>(maxColors), centres.size()));
    seedHeavyColours(centres, points, colours.pixels);

    // Lloyd's passes, weighted by pixel count: each centre moves to the mean of the colours
    // nearest to it, which lowers the squared error the octree's fixed cells leave.
    std::vector<int> owner(points.size());
    int done = firstStep;
    for (int pass = 0; pass < kRefinePasses; ++pass) {
        refine(centres, points, owner);
        if (StopAsked(check, ++done, steps))
            return {};
    }

    // A flat colour that carries most of its centre's pixels becomes the palette colour.
    refine(centres, points, owner); // owners of the final centres (the centres barely move)
    if (StopAsked(check, ++done, steps))
        return {};
    std::vector<double> clusterWeight(centres.size(), 0.0);
    std::vector<std::size_t> heaviest(centres.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::size_t c = static_cast<std::size_t>(owner[i]);
        clusterWeight[c] += points[i].weight;
        if (points[i].exact >= 0 && (heaviest[c] == points.size() || points[i].weight > points[heaviest[c]].weight))
            heaviest[c] = i;
    }
    for (std::size_t c = 0; c < centres.size(); ++c) {
        if (heaviest[c] < points.size() && points[heaviest[c]].weight >= kSnapShare * clusterWeight[c]) {
            const Point& p = points[heaviest[c]];
            centres[c] = {p.r, p.g, p.b};
        }
        palette.push_back({toByte(centres[c].r), toByte(centres[c].g), toByte(centres[c].b)});
    }
    return palette;
}

} // namespace fw::gif
