// The output resampler against libswscale's filters for the same job (1280 × 720 → 320 × 180),
// to decide which one the program uses. swscale scales packed BGR24 through YUV unless each
// channel goes through its own GRAY8 plane, so both ways are measured; the counter "maxDiff"
// is the largest difference from our resampler's bytes.
#include "core/pixel/output_resampler.h"

#include "bench_pictures.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using fw::Dib;
using fw::pixel::ResizeFilter;

constexpr int kSw = 1280, kSh = 720, kDw = 320, kDh = 180;

struct SwsFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;

SwsPtr makeContext(ResizeFilter filter, AVPixelFormat format)
{
    // B = 1, C = 0 makes swscale's bicubic the cubic B-spline; Lanczos' parameter is its lobes.
    double bSpline[2] = {1.0, 0.0};
    double lanczos[2] = {3.0, 0.0};
    const bool smooth = filter == ResizeFilter::Smooth;
    return SwsPtr(sws_getContext(kSw, kSh, format, kDw, kDh, format,
        (smooth ? SWS_BICUBIC : SWS_LANCZOS) | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP, nullptr,
        nullptr, smooth ? bSpline : lanczos));
}

// Packed BGR24, rows top-down through a negative stride on the bottom-up picture.
void scalePacked(SwsContext* ctx, const Dib& source, Dib& out)
{
    const std::uint8_t* src[4] = {source.scanLine(0), nullptr, nullptr, nullptr};
    const int srcStride[4] = {-static_cast<int>(source.stride()), 0, 0, 0};
    std::uint8_t* dst[4] = {out.scanLine(0), nullptr, nullptr, nullptr};
    const int dstStride[4] = {-static_cast<int>(out.stride()), 0, 0, 0};
    sws_scale(ctx, src, srcStride, 0, kSh, dst, dstStride);
}

// Each channel as its own GRAY8 plane: split, scale three times, merge.
struct Planar {
    std::vector<std::uint8_t> in[3], out[3];
    Planar()
    {
        for (auto& p : in)
            p.resize(static_cast<std::size_t>(kSw) * kSh);
        for (auto& p : out)
            p.resize(static_cast<std::size_t>(kDw) * kDh);
    }
    void scale(SwsContext* ctx, const Dib& source, Dib& result)
    {
        for (int y = 0; y < kSh; ++y) {
            const std::uint8_t* s = source.scanLine(y);
            for (int x = 0; x < kSw; ++x)
                for (int c = 0; c < 3; ++c)
                    in[c][static_cast<std::size_t>(y) * kSw + static_cast<std::size_t>(x)] = s[x * 3 + c];
        }
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t* src[4] = {in[c].data(), nullptr, nullptr, nullptr};
            const int srcStride[4] = {kSw, 0, 0, 0};
            std::uint8_t* dst[4] = {out[c].data(), nullptr, nullptr, nullptr};
            const int dstStride[4] = {kDw, 0, 0, 0};
            sws_scale(ctx, src, srcStride, 0, kSh, dst, dstStride);
        }
        for (int y = 0; y < kDh; ++y) {
            std::uint8_t* o = result.scanLine(y);
            for (int x = 0; x < kDw; ++x)
                for (int c = 0; c < 3; ++c)
                    o[x * 3 + c] = out[c][static_cast<std::size_t>(y) * kDw + static_cast<std::size_t>(x)];
        }
    }
};

int maxDiff(const Dib& a, const Dib& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 3; ++i)
            worst = std::max(worst, std::abs(a.scanLine(y)[i] - b.scanLine(y)[i]));
    return worst;
}

Dib ours(const Dib& source, ResizeFilter filter)
{
    Dib p = source;
    if (!fw::pixel::ResampleToOutput(p, kDw, kDh, filter))
        p.clear(); // the comparison then shows the failure
    return p;
}

void BM_SwscalePackedBgr24(benchmark::State& state)
{
    const auto filter = static_cast<ResizeFilter>(state.range(0));
    const Dib source = fw::pixel::bench::framePicture(kSw, kSh, 24);
    const SwsPtr ctx = makeContext(filter, AV_PIX_FMT_BGR24);
    Dib out(kDw, kDh, 24);
    for (auto _ : state) {
        scalePacked(ctx.get(), source, out);
        benchmark::ClobberMemory();
    }
    state.counters["maxDiff"] = maxDiff(out, ours(source, filter));
    state.SetLabel(std::string(fw::pixel::kResizeFilterNames[static_cast<std::size_t>(state.range(0))]));
}
BENCHMARK(BM_SwscalePackedBgr24)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_SwscaleGrayPlanes(benchmark::State& state)
{
    const auto filter = static_cast<ResizeFilter>(state.range(0));
    const Dib source = fw::pixel::bench::framePicture(kSw, kSh, 24);
    const SwsPtr ctx = makeContext(filter, AV_PIX_FMT_GRAY8);
    Planar planar;
    Dib out(kDw, kDh, 24);
    for (auto _ : state) {
        planar.scale(ctx.get(), source, out);
        benchmark::ClobberMemory();
    }
    state.counters["maxDiff"] = maxDiff(out, ours(source, filter));
    state.SetLabel(std::string(fw::pixel::kResizeFilterNames[static_cast<std::size_t>(state.range(0))]));
}
BENCHMARK(BM_SwscaleGrayPlanes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace
