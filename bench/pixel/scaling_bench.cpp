/*
 * Times the two ways of scaling a picture: the bilinear resize into a given destination and the
 * filtered resample that replaces the picture it is given. The resample is measured with a
 * resampler object kept between calls and as a free function called afresh. Sources and
 * destinations are prepared outside the measured time.
 */
#include "core/pixel/bilinear_resize.h"
#include "core/pixel/output_resampler.h"

#include "bench_pictures.h"

#include <benchmark/benchmark.h>

namespace {

using fw::Dib;
using fw::pixel::ResizeFilter;

// 1920 × 1080 decoded frame (32 bits, as PictureToBitmap gives it) into the preview or a thumbnail.
void BM_BilinearResize(benchmark::State& state)
{
    const Dib source = fw::pixel::bench::framePicture(1920, 1080, 32);
    Dib dest(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 32);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fw::pixel::BilinearResize(source, dest).ok());
        benchmark::ClobberMemory();
    }
    // Counts the bytes written, not those read: 478 * 321 * 4 = 613,752 for the larger size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(dest.sizeBytes()));
}
BENCHMARK(BM_BilinearResize)
    ->Args({478, 321})
    ->Args({95, 73})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// One frame of a generation run: 1280 × 720 to 320 × 180, weights already computed for the pair.
void BM_ResampleToOutput(benchmark::State& state)
{
    const auto filter = static_cast<ResizeFilter>(state.range(0));
    const Dib source = fw::pixel::bench::framePicture(1280, 720, 24);
    fw::pixel::OutputResampler run;
    Dib picture = source;
    // This untimed call lets the object compute its weights before the loop starts. If it fails,
    // the benchmark is reported as an error instead of timing failing calls.
    if (!run.ResampleToOutput(picture, 320, 180, filter)) {
        state.SkipWithError("the first resample failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The call before left the small result in picture, so the full-size source is copied back
        // while the clock stands still.
        picture = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(run.ResampleToOutput(picture, 320, 180, filter).ok());
        benchmark::ClobberMemory();
    }
    // The argument is both the filter's value and the index of its name, so the name table must
    // keep the order of the enumeration.
    state.SetLabel(std::string(fw::pixel::kResizeFilterNames[static_cast<std::size_t>(state.range(0))]));
}
BENCHMARK(BM_ResampleToOutput)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The capture's one-off call: the weight tables are built inside the measured time.
void BM_ResampleToOutputOneOff(benchmark::State& state)
{
    const auto filter = static_cast<ResizeFilter>(state.range(0));
    const Dib source = fw::pixel::bench::framePicture(1280, 720, 24);
    Dib picture;
    for (auto _ : state) {
        state.PauseTiming();
        picture = source;
        state.ResumeTiming();
        benchmark::DoNotOptimize(fw::pixel::ResampleToOutput(picture, 320, 180, filter).ok());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(fw::pixel::kResizeFilterNames[static_cast<std::size_t>(state.range(0))]));
}
// Registered for filter 1 only, to set beside the same filter in BM_ResampleToOutput; the
// difference is the cost of building the weights.
BENCHMARK(BM_ResampleToOutputOneOff)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace
