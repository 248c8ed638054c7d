#include "core/run/quality_strip.h"

#include "core/gif/octree_quantizer.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_set>

namespace fw::run {

namespace {

constexpr int kBinBits = 6; // per channel: fine enough that a bin's mean is its colours' colour
constexpr int kBins = 1 << (3 * kBinBits);
constexpr int kRefinePasses = 10;
// The octree start only needs a fair spread: a few million samples give the same palette as
// every pixel of a long strip.
constexpr std::uint64_t kOctreeSamples = 4'000'000;

struct Bin {
    std::uint64_t count = 0;
    std::uint64_t r = 0, g = 0, b = 0;
};

struct Centre {
    double r = 0, g = 0, b = 0;
};

int binOf(int r, int g, int b)
{
    constexpr int shift = 8 - kBinBits;
    return ((r >> shift) << (2 * kBinBits)) | ((g >> shift) << kBinBits) | (b >> shift);
}

int nearest(const std::vector<PaletteEntry>& palette, int r, int g, int b)
{
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = r - palette[i].r, dg = g - palette[i].g, db = b - palette[i].b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

std::uint8_t toByte(double v)
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + 0.5), 0, 255));
}

// Nearest palette entry of every 24-bit colour, found once per colour: frames of one clip
// repeat their colours many times over.
class NearestCache {
public:
    explicit NearestCache(const std::vector<PaletteEntry>& palette)
        : m_palette(palette), m_index(std::size_t{1} << 24, -1)
    {
    }
    int operator()(int r, int g, int b)
    {
        std::int16_t& slot = m_index[static_cast<std::size_t>((r << 16) | (g << 8) | b)];
        if (slot < 0)
            slot = static_cast<std::int16_t>(nearest(m_palette, r, g, b));
        return slot;
    }

private:
    const std::vector<PaletteEntry>& m_palette;
    std::vector<std::int16_t> m_index;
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

// Floyd–Steinberg with the scan direction alternating by row, so that errors do not pile up
// towards one side.
void mapDithered(const Dib& source, Dib& target, NearestCache& lookup, const std::vector<PaletteEntry>& palette)
{
    const int w = source.width();
    // Errors in sixteenths, one spare pixel at each side.
    std::vector<std::array<int, 3>> current(static_cast<std::size_t>(w + 2)), next(static_cast<std::size_t>(w + 2));
    for (int y = 0; y < source.height(); ++y) {
        std::fill(next.begin(), next.end(), std::array<int, 3>{0, 0, 0});
        const std::uint8_t* s = source.scanLine(y);
        std::uint8_t* t = target.scanLine(y);
        const bool leftToRight = (y & 1) == 0;
        const int step = leftToRight ? 1 : -1;
        for (int i = 0; i < w; ++i) {
            const int x = leftToRight ? i : w - 1 - i;
            const std::size_t e = static_cast<std::size_t>(x + 1);
            int want[3];
            for (int c = 0; c < 3; ++c)
                want[c] = std::clamp(s[x * 3 + (2 - c)] + (current[e][static_cast<std::size_t>(c)] + 8) / 16, 0, 255);
            const int index = lookup(want[0], want[1], want[2]);
            t[x] = static_cast<std::uint8_t>(index);
            const PaletteEntry& got = palette[static_cast<std::size_t>(index)];
            const int err[3] = {want[0] - got.r, want[1] - got.g, want[2] - got.b};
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

void QualityStrip::Add(const Dib& frame)
{
    m_frames.push_back(frame);
}

std::vector<PaletteEntry> QualityStrip::SharedPalette(const std::vector<Dib>& frames, int maxColors)
{
    std::vector<Bin> bins(kBins);
    std::uint64_t pixels = 0;
    for (const Dib& f : frames)
        pixels += static_cast<std::uint64_t>(f.width()) * static_cast<std::uint64_t>(std::max(f.height(), 0));
    const std::uint64_t sampleStep = std::max<std::uint64_t>(1, pixels / kOctreeSamples);

    gif::TColorQuantizer octree(8);
    std::uint64_t seen = 0;
    // Pictures with few colours keep them exactly; real video leaves this set within a row.
    std::unordered_set<std::uint32_t> exact;
    bool fewColours = true;
    for (const Dib& f : frames) {
        const int bpp = f.bitsPerPixel() / 8;
        if (bpp < 3)
            continue;
        for (int y = 0; y < f.height(); ++y) {
            const std::uint8_t* p = f.scanLine(y);
            for (int x = 0; x < f.width(); ++x, p += bpp, ++seen) {
                Bin& bin = bins[static_cast<std::size_t>(binOf(p[2], p[1], p[0]))];
                ++bin.count;
                bin.r += p[2];
                bin.g += p[1];
                bin.b += p[0];
                if (seen % sampleStep == 0)
                    octree.addColor(p[2], p[1], p[0]);
                if (fewColours) {
                    exact.insert(static_cast<std::uint32_t>((p[2] << 16) | (p[1] << 8) | p[0]));
                    fewColours = exact.size() <= static_cast<std::size_t>(maxColors);
                }
            }
        }
    }

    // Bins as weighted points at their mean colour.
    struct Point {
        double r, g, b, weight;
    };
    std::vector<Point> points;
    for (const Bin& bin : bins)
        if (bin.count)
            points.push_back({double(bin.r) / double(bin.count), double(bin.g) / double(bin.count),
                              double(bin.b) / double(bin.count), double(bin.count)});
    std::vector<PaletteEntry> palette;
    if (fewColours) {
        std::vector<std::uint32_t> colours(exact.begin(), exact.end());
        std::sort(colours.begin(), colours.end());
        for (std::uint32_t c : colours)
            palette.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c)});
        return palette;
    }
    if (points.size() <= static_cast<std::size_t>(maxColors)) {
        for (const Point& p : points)
            palette.push_back({toByte(p.r), toByte(p.g), toByte(p.b)});
        return palette;
    }

    std::vector<Centre> centres;
    for (const PaletteEntry& e : octree.palette())
        centres.push_back({double(e.r), double(e.g), double(e.b)});
    centres.resize(static_cast<std::size_t>(std::min<int>(maxColors, static_cast<int>(std::max<std::size_t>(centres.size(), 1)))));

    // Lloyd's passes, weighted by pixel count: each centre moves to the mean of the colours
    // nearest to it, which lowers the squared error the octree's fixed cells leave.
    std::vector<int> owner(points.size());
    for (int pass = 0; pass < kRefinePasses; ++pass) {
        std::vector<Centre> sum(centres.size());
        std::vector<double> weight(centres.size(), 0.0);
        std::size_t worst = 0;
        double worstError = -1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            double best = std::numeric_limits<double>::max();
            std::size_t bestIndex = 0;
            for (std::size_t c = 0; c < centres.size(); ++c) {
                const double dr = p.r - centres[c].r, dg = p.g - centres[c].g, db = p.b - centres[c].b;
                const double d = dr * dr + dg * dg + db * db;
                if (d < best) {
                    best = d;
                    bestIndex = c;
                }
            }
            owner[i] = static_cast<int>(bestIndex);
            sum[bestIndex].r += p.r * p.weight;
            sum[bestIndex].g += p.g * p.weight;
            sum[bestIndex].b += p.b * p.weight;
            weight[bestIndex] += p.weight;
            if (best * p.weight > worstError) {
                worstError = best * p.weight;
                worst = i;
            }
        }
        for (std::size_t c = 0; c < centres.size(); ++c) {
            if (weight[c] > 0)
                centres[c] = {sum[c].r / weight[c], sum[c].g / weight[c], sum[c].b / weight[c]};
            else {
                // An empty centre goes where the error is largest.
                centres[c] = {points[worst].r, points[worst].g, points[worst].b};
                worstError = 0;
            }
        }
    }
    for (const Centre& c : centres)
        palette.push_back({toByte(c.r), toByte(c.g), toByte(c.b)});
    return palette;
}

Status QualityStrip::Reduce(bool dither)
{
    m_palette = SharedPalette(m_frames);
    if (m_palette.empty())
        m_palette.push_back({0, 0, 0});
    std::vector<PaletteEntry> table = m_palette;
    table.resize(256, PaletteEntry{0, 0, 0});
    NearestCache lookup(m_palette);
    for (Dib& frame : m_frames) {
        Dib indexed;
        if (!indexed.resize(frame.width(), frame.height(), 8))
            return Status::failure("Failed to allocate memory for GIF DIB");
        indexed.palette() = table;
        if (dither)
            mapDithered(frame, indexed, lookup, m_palette);
        else
            mapPlain(frame, indexed, lookup);
        frame = std::move(indexed); // the full-colour frame is no longer needed
    }
    return {};
}

} // namespace fw::run
