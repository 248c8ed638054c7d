/*
 * Times the image effects one by one on a generated picture and reports milliseconds and bytes per
 * second. Each FW_EFFECT_BENCH line defines and registers a benchmark whose body reaches runEffect
 * as a function pointer. runEffect makes the picture and the noise source before the loop, then
 * applies the effect to that same picture over and over.
 */
#include "core/pixel/image_effects.h"

#include "bench_pictures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using fw::Dib;
namespace px = fw::pixel;

// Each effect on a 1280 × 720 frame: the output form at 24 bits, the preview form at 32 bits.
void runEffect(benchmark::State& state, int bpp, void (*apply)(Dib&, px::NoiseSource&))
{
    // framePicture writes three bytes per pixel, so at 32 bits the fourth keeps what the Dib
    // constructor left there.
    Dib picture = px::bench::framePicture(1280, 720, bpp);
    px::NoiseSource noise(1);
    for (auto _ : state) {
        apply(picture, noise); // in place on the previous result: the work does not depend on it
        // Makes the compiler treat the pixels as read here, so it cannot drop the writes of an
        // effect whose result nobody uses.
        benchmark::ClobberMemory();
    }
    // A 32-bit picture counts more bytes for the same pixels, so compare the two depths by time,
    // not by bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(picture.sizeBytes()));
}

// The lambda captures nothing, which lets it convert to the plain function pointer runEffect
// takes; a body can therefore use only p, n and globals. Nine repetitions are run and only their
// aggregates, such as mean and median, are printed.
#define FW_EFFECT_BENCH(name, bpp, body)                                                                               \
    void BM_##name(benchmark::State& state)                                                                            \
    {                                                                                                                  \
        runEffect(state, bpp, [](Dib& p, [[maybe_unused]] px::NoiseSource& n) { body; });                              \
    }                                                                                                                  \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true)

FW_EFFECT_BENCH(BlackWhite24, 24, benchmark::DoNotOptimize(px::applyBlackWhite(p).ok()));
FW_EFFECT_BENCH(BlackWhite32, 32, benchmark::DoNotOptimize(px::applyBlackWhite(p).ok()));
FW_EFFECT_BENCH(GrayScaleOutput24, 24, px::applyGrayScaleOutput(p));
FW_EFFECT_BENCH(GrayScalePreview32, 32, px::applyGrayScalePreview(p));
FW_EFFECT_BENCH(Emboss24, 24, px::applyEmboss(p));
FW_EFFECT_BENCH(Emboss32, 32, px::applyEmboss(p));
FW_EFFECT_BENCH(InvertOutput24, 24, px::applyInvertOutput(p));
FW_EFFECT_BENCH(InvertPreview32, 32, px::applyInvertPreview(p));
FW_EFFECT_BENCH(Blur24, 24, px::applyBlur(p));
FW_EFFECT_BENCH(Blur32, 32, px::applyBlur(p));
// A single pass at radius 1, to set beside the whole applyBlur in Blur24.
FW_EFFECT_BENCH(BlurOnePassRadius1_24, 24, px::applyBlurPass(p, 1));
FW_EFFECT_BENCH(Sharpen24, 24, px::applySharpen(p));
FW_EFFECT_BENCH(Sharpen32, 32, px::applySharpen(p));
FW_EFFECT_BENCH(Noise24, 24, px::applyNoise(p, n));
FW_EFFECT_BENCH(Noise32, 32, px::applyNoise(p, n));
FW_EFFECT_BENCH(Brighten24, 24, px::applyBrighten(p));
FW_EFFECT_BENCH(Brighten32, 32, px::applyBrighten(p));
FW_EFFECT_BENCH(Red24, 24, px::applyChannelFilter(p, px::Effect::Red));
FW_EFFECT_BENCH(Green32, 32, px::applyChannelFilter(p, px::Effect::Green));
FW_EFFECT_BENCH(Blue24, 24, px::applyChannelFilter(p, px::Effect::Blue));

} // namespace
