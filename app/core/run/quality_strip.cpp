#include "core/run/quality_strip.h"

#include "core/base/parallel.h"
#include "core/gif/octree_quantizer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace fw::run {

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
// A centre whose heaviest exact colour carries at least this share of its pixels becomes that
// colour: a flat area is then mapped without error, and the neighbours it pulled along pay.
constexpr double kSnapShare = 0.5;

// Positions in quarter levels, so the search runs on integers.
constexpr int kQuarter = 4;

constexpr std::uint32_t packColour(int r, int g, int b)
{
    return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

// Index of the entry with the smallest squared distance, the lowest index on ties: the key
// distance · 256 + index orders exactly so, so one vector minimum does the search. Built for
// AVX2 and plain x86-64, chosen when the program loads. Coordinates up to 1023 keep the key
// below 2^31.
__attribute__((target_clones("avx2", "default"))) int nearestSquared(
    const std::int32_t* pr, const std::int32_t* pg, const std::int32_t* pb, int n, int r, int g, int b)
{
    std::int32_t best = INT32_MAX;
    for (int i = 0; i < n; ++i) {
        const std::int32_t dr = r - pr[i], dg = g - pg[i], db = b - pb[i];
        best = std::min(best, ((dr * dr + dg * dg + db * db) << 8) | i);
    }
    return best & 0xFF;
}

// Up to 256 colours laid out for nearestSquared, padded to a multiple of 16 with copies of the
// first entry, which never win a tie against it.
struct SearchTable {
    std::array<std::int32_t, 256> r{}, g{}, b{};
    int length = 0;

    template <typename Colour>
    SearchTable(const std::vector<Colour>& colours, int scale)
    {
        const std::size_t count = std::min<std::size_t>(colours.size(), 256);
        length = static_cast<int>(std::min<std::size_t>(256, (count + 15) / 16 * 16));
        for (std::size_t i = 0; i < 256; ++i) {
            const Colour& c = colours[i < count ? i : 0];
            r[i] = static_cast<std::int32_t>(std::lround(c.r * scale));
            g[i] = static_cast<std::int32_t>(std::lround(c.g * scale));
            b[i] = static_cast<std::int32_t>(std::lround(c.b * scale));
        }
    }
    int nearest(int cr, int cg, int cb) const { return nearestSquared(r.data(), g.data(), b.data(), length, cr, cg, cb); }
};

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

// Nearest palette entry of a 24-bit colour, remembered in a direct-mapped cache: frames of one
// clip repeat their colours many times over. A slot packs colour and answer in one word, so the
// threads mapping the frames can share it with relaxed atomics: a slot always holds some colour
// with its own exact answer, whoever wrote it last.
class NearestCache {
public:
    explicit NearestCache(const std::vector<PaletteEntry>& palette) : m_search(palette, 1), m_slots(kSlots)
    {
        for (auto& slot : m_slots)
            slot.store(kEmpty, std::memory_order_relaxed);
    }
    int operator()(int r, int g, int b)
    {
        const std::uint32_t colour = packColour(r, g, b);
        std::atomic<std::uint32_t>& slot = m_slots[(colour * 0x9E3779B1u) >> (32 - kSlotBits)];
        const std::uint32_t held = slot.load(std::memory_order_relaxed);
        if (held != kEmpty && (held >> 8) == colour)
            return static_cast<int>(held & 0xFF);
        const int index = m_search.nearest(r, g, b);
        slot.store((colour << 8) | static_cast<std::uint32_t>(index), std::memory_order_relaxed);
        return index;
    }

private:
    static constexpr int kSlotBits = 20;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;
    // White answered by entry 255 looks like this; it is simply searched each time.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    SearchTable m_search;
    std::vector<std::atomic<std::uint32_t>> m_slots;
};

void mapPlain(const Dib& source, Dib& target, NearestCache& lookup)
{
    for (int y = 0; y < source.height(); ++y) {
        const std::uint8_t* s = source.scanLine(y);
        std::uint8_t* t = target.scanLine(y);
        for (int x = 0; x < source.width(); ++x, s += 3)
            t[x] = static_cast<std::uint8_t>(lookup(s[2], s[1], s[0]));
    }
}

// Smooth: the steps to the four neighbours add up to at most kSmoothSteps levels in every
// channel. Grain, texture and edges are busier than that and need no dither (they hide bands
// themselves, and dither noise there only costs detail and file size); a slow ramp is smooth.
constexpr int kSmoothSteps = 4;

// The smooth flags of one row, computed a whole row at a time (plain loops over bytes that the
// compiler vectorises; the dither loop itself cannot be, as each pixel waits for the error of
// the one before).
void smoothRow(const Dib& source, int y, std::vector<std::uint16_t>& steps, std::vector<std::uint8_t>& smooth)
{
    const int w = source.width();
    const std::size_t n = static_cast<std::size_t>(w) * 3;
    const std::uint8_t* p = source.scanLine(y);
    std::fill(steps.begin(), steps.end(), std::uint16_t{0});
    auto addSteps = [&](const std::uint8_t* other, std::size_t from, std::size_t to, std::ptrdiff_t shift) {
        for (std::size_t k = from; k < to; ++k)
            steps[k] = static_cast<std::uint16_t>(steps[k] + std::abs(p[k] - other[static_cast<std::ptrdiff_t>(k) + shift]));
    };
    if (y > 0)
        addSteps(source.scanLine(y - 1), 0, n, 0);
    if (y + 1 < source.height())
        addSteps(source.scanLine(y + 1), 0, n, 0);
    addSteps(p, 3, n, -3); // left neighbour
    if (n > 3)
        addSteps(p, 0, n - 3, 3); // right neighbour
    for (int x = 0; x < w; ++x) {
        const std::size_t k = static_cast<std::size_t>(x) * 3;
        smooth[static_cast<std::size_t>(x)] = std::max({steps[k], steps[k + 1], steps[k + 2]}) <= kSmoothSteps;
    }
}

// Part of each pixel's error that is passed on, in sixteenths, cut to whole levels (so an error
// of one or two levels goes nowhere). Any dither that puts a band's mean right mixes two palette
// colours a band step apart, and on clean gradients of moving video that noise costs more
// (structure, and a file that grows with noise changing every frame) than the bands it removes;
// three eighths of the error softens the bands while keeping the mixture sparse.
constexpr int kCarriedSixteenths = 6;

// Floyd–Steinberg, the scan direction alternating by row so that errors do not pile up towards
// one side, held back where the picture is not smooth: such a pixel takes its nearest colour and
// passes nothing on. So the dither works only across slow ramps, where bands would show; flat
// areas of a palette colour have no error to spread, and busy areas stay as without dither.
void mapDiffused(const Dib& source, Dib& target, NearestCache& lookup, const std::vector<PaletteEntry>& palette)
{
    const int w = source.width();
    // Carried errors in sixteenths, one spare pixel at each side.
    std::vector<std::array<int, 3>> current(static_cast<std::size_t>(w + 2)), next(static_cast<std::size_t>(w + 2));
    std::vector<std::uint16_t> steps(static_cast<std::size_t>(w) * 3);
    std::vector<std::uint8_t> smoothFlags(static_cast<std::size_t>(w));
    for (int y = 0; y < source.height(); ++y) {
        std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
        smoothRow(source, y, steps, smoothFlags);
        const std::uint8_t* s = source.scanLine(y);
        std::uint8_t* t = target.scanLine(y);
        const bool leftToRight = (y & 1) == 0;
        const int step = leftToRight ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = leftToRight ? i : w - 1 - i;
            const std::size_t e = static_cast<std::size_t>(x + 1);
            int want[3];
            const bool smooth = smoothFlags[static_cast<std::size_t>(x)] != 0;
            for (int c = 0; c < 3; ++c)
                want[c] = std::clamp(s[x * 3 + (2 - c)] + (smooth ? (current[e][static_cast<std::size_t>(c)] + 8) / 16 : 0), 0, 255);
            const int index = lookup(want[0], want[1], want[2]);
            t[x] = static_cast<std::uint8_t>(index);
            const PaletteEntry& got = palette[static_cast<std::size_t>(index)];
            const int err[3] = {smooth ? (want[0] - got.r) * kCarriedSixteenths / 16 : 0,
                                smooth ? (want[1] - got.g) * kCarriedSixteenths / 16 : 0,
                                smooth ? (want[2] - got.b) * kCarriedSixteenths / 16 : 0};
            const std::size_t ahead = static_cast<std::size_t>(x + 1 + step);
            const std::size_t behind = static_cast<std::size_t>(x + 1 - step);
            for (std::size_t c = 0; c < 3; ++c) {
                current[ahead][c] += err[c] * 7;
                next[behind][c] += err[c] * 3;
                next[e][c] += err[c] * 5;
                next[ahead][c] += err[c];
            }
        }
        std::swap(current, next);
    }
}

// Pixel counts of the distinct colours: open addressing on the packed colour, grown as needed.
class ColourCounter {
public:
    ColourCounter() { rehash(16); }

    void add(std::uint32_t colour)
    {
        if (colour == m_lastColour) { // runs of one colour: flat areas
            ++m_counts[m_lastSlot];
            return;
        }
        std::size_t slot = (colour * 0x9E3779B1u) >> (32 - m_bits);
        while (m_keys[slot] != colour && m_keys[slot] != kEmpty)
            slot = (slot + 1) & (m_keys.size() - 1);
        if (m_keys[slot] == kEmpty) {
            m_keys[slot] = colour;
            m_counts[slot] = 0;
            if (++m_size * 2 > m_keys.size()) {
                rehash(m_bits + 1);
                m_lastColour = kEmpty;
                add(colour);
                return;
            }
        }
        ++m_counts[slot];
        m_lastColour = colour;
        m_lastSlot = slot;
    }

    // (colour, count) in colour order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sorted() const
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        out.reserve(m_size);
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] != kEmpty)
                out.emplace_back(m_keys[i], m_counts[i]);
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu; // no 24-bit colour
    void rehash(int bits)
    {
        std::vector<std::uint32_t> keys(std::size_t{1} << bits, kEmpty), counts(keys.size(), 0);
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] == kEmpty)
                continue;
            std::size_t slot = (m_keys[i] * 0x9E3779B1u) >> (32 - bits);
            while (keys[slot] != kEmpty)
                slot = (slot + 1) & (keys.size() - 1);
            keys[slot] = m_keys[i];
            counts[slot] = m_counts[i];
        }
        m_keys = std::move(keys);
        m_counts = std::move(counts);
        m_bits = bits;
    }

    std::vector<std::uint32_t> m_keys, m_counts;
    int m_bits = 0;
    std::size_t m_size = 0;
    std::uint32_t m_lastColour = kEmpty;
    std::size_t m_lastSlot = 0;
};

// Every pixel's colour, counted at full precision, plus an octree over a sample of them.
struct StripColours {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> counts; // (colour, pixels), colour order
    std::uint64_t pixels = 0;
    std::vector<PaletteEntry> octreePalette;
};

StripColours countColours(const std::vector<Dib>& frames)
{
    StripColours colours;
    std::uint64_t pixels = 0;
    for (const Dib& f : frames)
        pixels += static_cast<std::uint64_t>(std::max(f.width(), 0)) * static_cast<std::uint64_t>(std::max(f.height(), 0));
    const std::uint64_t sampleStep = std::max<std::uint64_t>(1, pixels / kOctreeSamples);
    gif::TColorQuantizer octree(8);
    ColourCounter counter;
    std::uint64_t seen = 0;
    for (const Dib& f : frames) {
        const int bpp = f.bitsPerPixel() / 8;
        if (bpp < 3)
            continue;
        for (int y = 0; y < f.height(); ++y) {
            const std::uint8_t* p = f.scanLine(y);
            for (int x = 0; x < f.width(); ++x, p += bpp, ++seen) {
                counter.add(packColour(p[2], p[1], p[0]));
                if (seen % sampleStep == 0)
                    octree.addColor(p[2], p[1], p[0]);
            }
        }
    }
    colours.counts = counter.sorted();
    colours.pixels = seen;
    colours.octreePalette = octree.palette();
    return colours;
}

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
        pool.r += std::uint64_t{n} * static_cast<std::uint64_t>(r);
        pool.g += std::uint64_t{n} * static_cast<std::uint64_t>(g);
        pool.b += std::uint64_t{n} * static_cast<std::uint64_t>(b);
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
    const SearchTable search(centres, kQuarter);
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

Status QualityStrip::CheckBudget(int width, int height, std::int64_t frames)
{
    if (width <= 0 || height <= 0 || frames <= 0)
        return {};
    const std::uint64_t perFrame = static_cast<std::uint64_t>(Dib::strideFor(width, 24)) * static_cast<std::uint64_t>(height);
    const std::uint64_t limitFrames = kMaxBytes / perFrame;
    if (static_cast<std::uint64_t>(frames) <= limitFrames)
        return {};
    return Status::failure("Best Quality holds every frame at full size: " + std::to_string(frames) + " frames of "
                           + std::to_string(width) + " x " + std::to_string(height) + " need "
                           + std::to_string(perFrame * static_cast<std::uint64_t>(frames) >> 20)
                           + " MB, more than the 2048 MB limit. Keep at most " + std::to_string(limitFrames)
                           + " frames, choose a smaller size or another quality.");
}

void QualityStrip::Add(Dib frame)
{
    m_frames.push_back(std::move(frame));
}

std::vector<PaletteEntry> QualityStrip::SharedPalette(const std::vector<Dib>& frames, int maxColors)
{
    maxColors = std::clamp(maxColors, 1, 256);
    const StripColours colours = countColours(frames);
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
    for (int pass = 0; pass < kRefinePasses; ++pass)
        refine(centres, points, owner);

    // A flat colour that carries most of its centre's pixels becomes the palette colour.
    refine(centres, points, owner); // owners of the final centres (the centres barely move)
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

Status QualityStrip::Reduce(bool dither, int maxColors)
{
    maxColors = std::clamp(maxColors, 1, 256);
    m_palette = SharedPalette(m_frames, maxColors);
    if (m_palette.empty())
        m_palette.push_back({0, 0, 0});
    std::vector<PaletteEntry> table = m_palette;
    table.resize(static_cast<std::size_t>(maxColors), PaletteEntry{0, 0, 0});
    NearestCache lookup(m_palette);
    // Frames are mapped on every core; each frame's mapping depends on that frame alone.
    std::atomic<bool> outOfMemory{false};
    ParallelFor(m_frames.size(), [&](std::size_t i) {
        Dib& frame = m_frames[i];
        Dib indexed;
        if (!indexed.resize(frame.width(), frame.height(), 8)) {
            outOfMemory = true;
            return;
        }
        indexed.palette() = table;
        if (dither)
            mapDiffused(frame, indexed, lookup, m_palette);
        else
            mapPlain(frame, indexed, lookup);
        frame = std::move(indexed); // the full-colour frame is no longer needed
    });
    if (outOfMemory)
        return Status::failure("Failed to allocate memory for GIF DIB");
    return {};
}

} // namespace fw::run
