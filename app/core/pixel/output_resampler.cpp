#include "core/pixel/output_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>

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

std::size_t rowBytes(const Dib& picture)
{
    return static_cast<std::size_t>(picture.width()) * 3;
}

// The vertical pass keeps kBetweenBits fraction bits and the lobes' overshoot (about −70 … 325
// at most) in 16 bits, so only the final value is rounded and clamped.
constexpr int kBetweenBits = 6;
constexpr int kVerticalShift = OutputResampler::kWeightBits - kBetweenBits;
constexpr int kHorizontalShift = OutputResampler::kWeightBits + kBetweenBits;

// Both passes are also built for AVX2 (picked at load time where the processor has it): the
// 32-bit multiply-adds then run eight at a time. Integer arithmetic, so both builds give the
// same bytes.
//
// Each output row is a weighted sum of whole source rows, so the pass runs over contiguous bytes
// with one weight at a time; this is the pass that reduces the most data on a typical shrink.
__attribute__((target_clones("avx2", "default"))) void verticalPass(const Dib& source, std::vector<std::int16_t>& between, int outputHeight,
    const OutputResampler::Axis& axis)
{
    const std::size_t bytes = rowBytes(source);
    std::vector<std::int32_t> acc(bytes);
    for (int y = 0; y < outputHeight; ++y) {
        std::fill(acc.begin(), acc.end(), 1 << (kVerticalShift - 1));
        const std::int16_t* w = axis.weights.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(axis.taps);
        const int first = axis.first[static_cast<std::size_t>(y)];
        const int count = axis.count[static_cast<std::size_t>(y)];
        for (int t = 0; t < count; ++t) {
            const std::int32_t weight = w[t];
            const std::uint8_t* s = source.scanLine(first + t);
            std::int32_t* a = acc.data();
            for (std::size_t c = 0; c < bytes; ++c)
                a[c] += weight * s[c];
        }
        std::int16_t* o = between.data() + static_cast<std::size_t>(y) * bytes;
        for (std::size_t c = 0; c < bytes; ++c)
            o[c] = static_cast<std::int16_t>(std::clamp(acc[c] >> kVerticalShift, -32768, 32767));
    }
}

__attribute__((target_clones("avx2", "default"))) void horizontalPass(const std::vector<std::int16_t>& between, Dib& out, int sourceWidth,
    const OutputResampler::Axis& axis)
{
    const int dw = out.width();
    const std::size_t bytes = static_cast<std::size_t>(sourceWidth) * 3;
    constexpr std::int32_t kRound = 1 << (kHorizontalShift - 1);
    for (int y = 0; y < out.height(); ++y) {
        const std::int16_t* row = between.data() + static_cast<std::size_t>(y) * bytes;
        std::uint8_t* o = out.scanLine(y);
        for (int x = 0; x < dw; ++x) {
            const std::int16_t* w =
                axis.weights.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(axis.taps);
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
}

// Destination (x, y) takes source column x × sw / dw and row y × sh / dh, truncated; rows are
// counted from the top as the picture is seen.
void nearest(const Dib& source, Dib& out)
{
    const int sw = source.width();
    const int sh = source.height();
    const int dw = out.width();
    const int dh = out.height();
    std::vector<std::size_t> column(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x)
        column[static_cast<std::size_t>(x)] = static_cast<std::size_t>(static_cast<std::int64_t>(x) * sw / dw) * 3;
    for (int y = 0; y < dh; ++y) {
        const std::uint8_t* s = source.scanLine(static_cast<int>(static_cast<std::int64_t>(y) * sh / dh));
        std::uint8_t* o = out.scanLine(y);
        for (int x = 0; x < dw; ++x, o += 3)
            std::memcpy(o, s + column[static_cast<std::size_t>(x)], 3);
    }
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
    if (width < 0 || height < 0)
        return Status::failure("ResampleToOutput: negative output size");
    try {
        // Written over whole below, so the buffer is neither cleared nor made anew per frame.
        if (!out.reshape(width, height, 24))
            return Status::failure("Not enough memory for the output picture");
        if (source.isEmpty())
            out.fill(0);
        if (!source.isEmpty() && !out.isEmpty()) {
            if (filter == ResizeFilter::Sawtooth) {
                nearest(source, out);
            } else {
                const Axis& vertical = axis(m_vertical, filter, source.height(), height);
                const Axis& horizontal = axis(m_horizontal, filter, source.width(), width);
                m_between.resize(rowBytes(source) * static_cast<std::size_t>(height));
                verticalPass(source, m_between, height, vertical);
                horizontalPass(m_between, out, source.width(), horizontal);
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
