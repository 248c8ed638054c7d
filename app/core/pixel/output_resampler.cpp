#include "core/pixel/output_resampler.h"

#include "core/base/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace fw::pixel {
namespace {

constexpr int kOne = 1 << OutputResampler::kWeightBits;

double bSpline(double x)
{
    x = std::fabs(x);
    if (x < 1.0)
        return (0.5 * x - 1.0) * x * x + 2.0 / 3.0;
    if (x < 2.0) {
        const double t = 2.0 - x;
        return t * t * t / 6.0;
    }
    return 0.0;
}

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = std::numbers::pi * x;
    return std::sin(px) / px;
}

double lanczos3(double x)
{
    if (x <= -3.0 || x >= 3.0)
        return 0.0;
    return sinc(x) * sinc(x / 3.0);
}

inline std::uint8_t clampByte(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// The part of a 24- or 32-bit picture that is resampled, in its rows as seen.
struct SourceView {
    const Dib& picture;
    CropRect region;
    int bytesPerPixel;
    const std::uint8_t* row(int y) const
    {
        return picture.scanLine(region.y + y) + static_cast<std::size_t>(region.x) * static_cast<std::size_t>(bytesPerPixel);
    }
};

// The vertical pass keeps kBetweenBits fraction bits and the lobes' overshoot (about −70 … 325
// at most) in 16 bits, so only the final value is rounded and clamped.
constexpr int kBetweenBits = 6;
constexpr int kVerticalShift = OutputResampler::kWeightBits - kBetweenBits;
constexpr int kHorizontalShift = OutputResampler::kWeightBits + kBetweenBits;

#if defined(__x86_64__)
const bool kHaveAvx2 = __builtin_cpu_supports("avx2");

// acc[c] += w0 a[c] + w1 b[c], sixteen bytes at a time: the multiply-add takes the two rows'
// pixels side by side and adds each pair of products, the sum that two rows one at a time make
// (integers: the very same value).
__attribute__((target("avx2"))) void addRowPair(std::int32_t* acc, const std::uint8_t* a, const std::uint8_t* b,
                                                std::int16_t w0, std::int16_t w1, std::size_t bytes)
{
    const auto pair = static_cast<std::uint32_t>(static_cast<std::uint16_t>(w0))
        | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(w1)) << 16);
    const __m256i weights = _mm256_set1_epi32(static_cast<int>(pair));
    std::size_t c = 0;
    for (; c + 16 <= bytes; c += 16) {
        const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + c));
        const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + c));
        const __m256i low = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(ra, rb));  // a0 b0 … a7 b7
        const __m256i high = _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(ra, rb)); // a8 b8 … a15 b15
        auto* out = reinterpret_cast<__m256i*>(acc + c);
        _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_madd_epi16(low, weights)));
        _mm256_storeu_si256(out + 1, _mm256_add_epi32(_mm256_loadu_si256(out + 1), _mm256_madd_epi16(high, weights)));
    }
    for (; c < bytes; ++c)
        acc[c] += w0 * a[c] + w1 * b[c];
}
#endif

// Each output row is a weighted sum of whole source rows, so the pass runs over contiguous bytes
// with one weight at a time (two, where the processor has AVX2); this is the pass that reduces
// the most data on a typical shrink. A 32-bit source is summed with its fourth byte, which is
// dropped on the way out: that costs less than a 24-bit copy of the picture first, and each
// channel's sum is the same.
template <int Bytes>
[[gnu::always_inline]] inline void verticalRow(const SourceView& source, std::int32_t* acc, std::int16_t* between, int y,
                                               const OutputResampler::Axis& axis)
{
    const std::size_t width = static_cast<std::size_t>(source.region.width);
    const std::size_t bytes = width * Bytes;
    std::fill(acc, acc + bytes, 1 << (kVerticalShift - 1));
    const std::int16_t* w = axis.weights.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(axis.taps);
    const int first = axis.first[static_cast<std::size_t>(y)];
    const int count = axis.count[static_cast<std::size_t>(y)];
    int t = 0;
#if defined(__x86_64__)
    if (kHaveAvx2)
        for (; t + 1 < count; t += 2)
            addRowPair(acc, source.row(first + t), source.row(first + t + 1), w[t], w[t + 1], bytes);
#endif
    for (; t < count; ++t) {
        const std::int32_t weight = w[t];
        const std::uint8_t* s = source.row(first + t);
        for (std::size_t c = 0; c < bytes; ++c)
            acc[c] += weight * s[c];
    }
    for (std::size_t x = 0; x < width; ++x)
        for (std::size_t k = 0; k < 3; ++k)
            between[x * 3 + k] = static_cast<std::int16_t>(std::clamp(acc[x * Bytes + k] >> kVerticalShift, -32768, 32767));
}

// Both passes are also built for AVX2 (picked at load time where the processor has it): the
// 32-bit multiply-adds then run eight at a time. Integer arithmetic, so both builds give the
// same bytes.
__attribute__((target_clones("avx2", "default"))) void verticalRow3(const SourceView& source, std::int32_t* acc,
                                                                    std::int16_t* between, int y,
                                                                    const OutputResampler::Axis& axis)
{
    verticalRow<3>(source, acc, between, y, axis);
}

__attribute__((target_clones("avx2", "default"))) void verticalRow4(const SourceView& source, std::int32_t* acc,
                                                                    std::int16_t* between, int y,
                                                                    const OutputResampler::Axis& axis)
{
    verticalRow<4>(source, acc, between, y, axis);
}

__attribute__((target_clones("avx2", "default"))) void horizontalRow(const std::int16_t* row, std::uint8_t* o, int outputWidth,
                                                                     const OutputResampler::Axis& axis)
{
    constexpr std::int32_t kRound = 1 << (kHorizontalShift - 1);
    for (int x = 0; x < outputWidth; ++x) {
        const std::int16_t* w = axis.weights.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(axis.taps);
        const std::int16_t* s = row + static_cast<std::size_t>(axis.first[static_cast<std::size_t>(x)]) * 3;
        const int count = axis.count[static_cast<std::size_t>(x)];
        std::int32_t b = kRound, g = kRound, r = kRound;
        for (int t = 0; t < count; ++t, s += 3) {
            b += w[t] * s[0];
            g += w[t] * s[1];
            r += w[t] * s[2];
        }
        o[0] = clampByte(b >> kHorizontalShift);
        o[1] = clampByte(g >> kHorizontalShift);
        o[2] = clampByte(r >> kHorizontalShift);
        o += 3;
    }
}

// Output rows in bands over the cores; a row goes through both passes at once, so its
// intermediate stays in the cache.
void filtered(const SourceView& source, Dib& out, const OutputResampler::Axis& vertical,
              const OutputResampler::Axis& horizontal)
{
    const std::size_t width = static_cast<std::size_t>(source.region.width);
    const std::size_t cost = static_cast<std::size_t>(vertical.taps) * width * static_cast<std::size_t>(source.bytesPerPixel)
        + static_cast<std::size_t>(out.width()) * static_cast<std::size_t>(horizontal.taps) * 3;
    ParallelRows(out.height(), cost, [&](int firstRow, int lastRow) {
        std::vector<std::int32_t> acc(width * static_cast<std::size_t>(source.bytesPerPixel));
        std::vector<std::int16_t> between(width * 3);
        for (int y = firstRow; y < lastRow; ++y) {
            if (source.bytesPerPixel == 4)
                verticalRow4(source, acc.data(), between.data(), y, vertical);
            else
                verticalRow3(source, acc.data(), between.data(), y, vertical);
            horizontalRow(between.data(), out.scanLine(y), out.width(), horizontal);
        }
    });
}

// Destination (x, y) takes source column x × sw / dw and row y × sh / dh, truncated; rows are
// counted from the top as the picture is seen.
void nearest(const SourceView& source, Dib& out)
{
    const int sw = source.region.width;
    const int sh = source.region.height;
    const int dw = out.width();
    const int dh = out.height();
    std::vector<std::size_t> column(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x)
        column[static_cast<std::size_t>(x)] = static_cast<std::size_t>(static_cast<std::int64_t>(x) * sw / dw)
            * static_cast<std::size_t>(source.bytesPerPixel);
    ParallelRows(dh, static_cast<std::size_t>(dw) * 3, [&](int firstRow, int lastRow) {
        for (int y = firstRow; y < lastRow; ++y) {
            const std::uint8_t* s = source.row(static_cast<int>(static_cast<std::int64_t>(y) * sh / dh));
            std::uint8_t* o = out.scanLine(y);
            for (int x = 0; x < dw; ++x, o += 3)
                std::memcpy(o, s + column[static_cast<std::size_t>(x)], 3);
        }
    });
}

} // namespace

std::optional<ResizeFilter> ResizeFilterFromIndex(int itemIndex)
{
    if (itemIndex < 0 || itemIndex >= static_cast<int>(kResizeFilterNames.size()))
        return std::nullopt;
    return static_cast<ResizeFilter>(itemIndex);
}

OutputResampler::Axis OutputResampler::makeAxis(ResizeFilter filter, int sourceSize, int outputSize)
{
    Axis axis;
    axis.filter = filter;
    axis.sourceSize = sourceSize;
    axis.outputSize = outputSize;
    if (sourceSize <= 0 || outputSize <= 0)
        return axis;

    double (*kernel)(double) = filter == ResizeFilter::Smooth ? bSpline : lanczos3;
    const double kernelSupport = filter == ResizeFilter::Smooth ? 2.0 : 3.0;
    const double scale = static_cast<double>(sourceSize) / outputSize;
    const double filterScale = std::max(scale, 1.0); // widen the kernel when reducing
    const double support = kernelSupport * filterScale;
    axis.taps = std::min(static_cast<int>(std::ceil(support)) * 2 + 1, sourceSize);

    const auto n = static_cast<std::size_t>(outputSize);
    axis.first.assign(n, 0);
    axis.count.assign(n, 0);
    axis.weights.assign(n * static_cast<std::size_t>(axis.taps), 0);
    std::vector<double> w(static_cast<std::size_t>(axis.taps));
    for (int i = 0; i < outputSize; ++i) {
        const double centre = (i + 0.5) * scale;
        const int lo = std::max(static_cast<int>(std::floor(centre - support + 0.5)), 0);
        const int hi = std::min(static_cast<int>(std::floor(centre + support + 0.5)), sourceSize);
        const int count = std::clamp(hi - lo, 0, axis.taps);
        double total = 0;
        for (int t = 0; t < count; ++t) {
            w[static_cast<std::size_t>(t)] = kernel((lo + t - centre + 0.5) / filterScale);
            total += w[static_cast<std::size_t>(t)];
        }
        std::int16_t* out = axis.weights.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(axis.taps);
        if (count == 0 || total <= 0.0) {
            // Cannot happen with these kernels; fall back to the nearest pixel rather than divide by 0.
            axis.first[static_cast<std::size_t>(i)] = std::clamp(static_cast<int>(centre), 0, sourceSize - 1);
            axis.count[static_cast<std::size_t>(i)] = 1;
            out[0] = static_cast<std::int16_t>(kOne);
            continue;
        }
        // Rounded weights may miss the unit sum by a few; the largest weight takes the difference
        // so a flat area keeps its value.
        int sum = 0;
        int largest = 0;
        for (int t = 0; t < count; ++t) {
            const int v = static_cast<int>(std::lround(w[static_cast<std::size_t>(t)] / total * kOne));
            out[t] = static_cast<std::int16_t>(v);
            sum += v;
            if (v > out[largest])
                largest = t;
        }
        out[largest] = static_cast<std::int16_t>(out[largest] + (kOne - sum));
        axis.first[static_cast<std::size_t>(i)] = lo;
        axis.count[static_cast<std::size_t>(i)] = count;
    }
    return axis;
}

const OutputResampler::Axis& OutputResampler::axis(Axis& cached, ResizeFilter filter, int sourceSize, int outputSize)
{
    if (cached.filter != filter || cached.sourceSize != sourceSize || cached.outputSize != outputSize)
        cached = makeAxis(filter, sourceSize, outputSize);
    return cached;
}

Status OutputResampler::ResampleToOutput(Dib& picture, int width, int height, ResizeFilter filter)
{
    Dib out;
    Status resampled = ResampleInto(picture, out, width, height, filter);
    if (resampled)
        picture = std::move(out);
    return resampled;
}

Status OutputResampler::ResampleInto(const Dib& source, Dib& out, int width, int height, ResizeFilter filter)
{
    if (source.bitsPerPixel() != 24)
        return Status::failure("ResampleToOutput: the working picture must have 24 bits per pixel");
    return resample(source, CropRect{0, 0, source.width(), source.height()}, out, width, height, filter);
}

Status OutputResampler::ResampleRegionInto(const Dib& source, const CropRect& region, Dib& out, int width, int height,
                                           ResizeFilter filter)
{
    if (source.bitsPerPixel() != 24 && source.bitsPerPixel() != 32)
        return Status::failure("ResampleToOutput: the picture must have 24 or 32 bits per pixel");
    if (source.isEmpty())
        return resample(source, CropRect{}, out, width, height, filter);
    return resample(source, ClampCrop(region, source.width(), source.height()), out, width, height, filter);
}

Status OutputResampler::resample(const Dib& source, const CropRect& region, Dib& out, int width, int height,
                                 ResizeFilter filter)
{
    if (width < 0 || height < 0)
        return Status::failure("ResampleToOutput: negative output size");
    try {
        // Written over whole below, so the buffer is neither cleared nor made anew per frame.
        if (!out.reshape(width, height, 24))
            return Status::failure("Not enough memory for the output picture");
        if (source.isEmpty())
            out.fill(0);
        if (!source.isEmpty() && !out.isEmpty()) {
            const SourceView view{source, region, source.bitsPerPixel() / 8};
            if (filter == ResizeFilter::Sawtooth) {
                nearest(view, out);
            } else {
                const Axis& vertical = axis(m_vertical, filter, region.height, height);
                const Axis& horizontal = axis(m_horizontal, filter, region.width, width);
                filtered(view, out, vertical, horizontal);
            }
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return Status::failure("Not enough memory for the output picture");
    }
    return {};
}

Status ResampleToOutput(Dib& picture, int width, int height, ResizeFilter filter)
{
    OutputResampler resampler;
    return resampler.ResampleToOutput(picture, width, height, filter);
}

} // namespace fw::pixel
