// Colour reduction of one 1280×720 frame: every palette mode with Floyd–Steinberg (what the GIF
// writer does per frame), the other dithers on the slowest modes, the octree alone, and Best
// Quality's strip mapping on one core of a grainy frame and of a flat screen-like one.
#include "core/base/parallel.h"
#include "core/gif/color_reduction.h"
#include "core/gif/octree_quantizer.h"
#include "core/gif/strip_palette.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using fw::gif::DitherChoice;
using fw::gif::PaletteMode;

// The pictures, the byte counts and the size expected of a FW_BENCH_FRAME file all follow from
// these two: 921,600 pixels, or 2,764,800 bytes at 24 bits. The window in screenFrame is placed
// with literal coordinates that fit inside this size.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A frame that behaves like decoded video: smooth gradients and soft shapes with a little
// sensor noise, so it has tens of thousands of distinct colours.
fw::Dib syntheticFrame()
{
    fw::Dib dib(kWidth, kHeight, 24);
    // A fixed seed gives the same noise on every run, so two runs time the same picture.
    std::uint32_t s = 12345;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = dib.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            s = s * 1664525u + 1013904223u;
            // The generator wraps modulo 2^32 and its low bits repeat quickly, so the noise is
            // taken from the top byte, reduced to -4 to 4. One value serves all three channels of
            // a pixel.
            const int noise = static_cast<int>((s >> 24) % 9) - 4;
            const double dx = x - 800.0, dy = y - 300.0;
            // A soft bright spot centred on (800, 300): it adds 90 there and about 33 at 200
            // pixels away, where the exponent is -40000 / 40000 = -1.
            const double blob = 90.0 * std::exp(-(dx * dx + dy * dy) / 40000.0);
            const int r = static_cast<int>(40 + 150.0 * x / kWidth + blob) + noise;
            const int g = static_cast<int>(30 + 120.0 * y / kHeight + 0.5 * blob) + noise;
            const int b = static_cast<int>(120 + 60.0 * std::sin(x / 90.0) * std::cos(y / 70.0)) + noise;
            // Clamping has to come before the cast, which would wrap 260 to 4.
            row[3 * x + 0] = static_cast<std::uint8_t>(std::clamp(b, 0, 255));
            row[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(g, 0, 255));
            row[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(r, 0, 255));
        }
    }
    return dib;
}

// FW_BENCH_FRAME may name a raw 1280×720 B, G, R file (top row first), e.g. a decoded video frame.
fw::Dib benchFrame()
{
    const char* path = std::getenv("FW_BENCH_FRAME");
    if (path == nullptr)
        return syntheticFrame();
    fw::Dib dib(kWidth, kHeight, 24);
    std::FILE* f = std::fopen(path, "rb");
    bool ok = f != nullptr;
    // fread counts whole 3-byte pixels, so a row passes only when all 1280 arrive, and the first
    // short row ends the loop. A file that did not open skips the loop; bytes after the last row
    // are not read.
    for (int y = 0; ok && y < kHeight; ++y)
        ok = std::fread(dib.scanLine(y), 3, kWidth, f) == static_cast<std::size_t>(kWidth);
    if (f != nullptr)
        std::fclose(f);
    // A partly read picture is dropped whole, so the timings never come from a mix of file rows
    // and unfilled ones.
    if (!ok) {
        std::fprintf(stderr, "cannot read %s, using the synthetic frame\n", path);
        return syntheticFrame();
    }
    return dib;
}

const fw::Dib& frame()
{
    // Built at the first call and shared afterwards, so reading the file or computing the noise
    // happens once per process and outside the timed loops.
    static const fw::Dib kFrame = benchFrame();
    return kFrame;
}

void BM_ConvertToPalette(benchmark::State& state, PaletteMode mode, DitherChoice dither)
{
    const fw::Dib& picture = frame();
    for (auto _ : state) {
        // The result is made and destroyed within each iteration, so its allocation and release
        // count in the time.
        auto result = fw::gif::ConvertToPalette(picture, mode, dither, 8);
        benchmark::DoNotOptimize(result);
    }
    // Throughput counts the 24-bit source bytes, not the result. The product is formed in 64 bits
    // because a 32-bit int would overflow at 777 iterations.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_OctreePalette(benchmark::State& state)
{
    const fw::Dib& picture = frame();
    for (auto _ : state) {
        auto palette = fw::gif::TColorQuantizer::paletteOf(picture, 8);
        benchmark::DoNotOptimize(palette);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

constexpr auto FS = DitherChoice::FloydSteinbergDither;
// The second argument becomes the name suffix, as in BM_ConvertToPalette/Quantized_FS, and the
// rest are passed to the function after the state.
BENCHMARK_CAPTURE(BM_ConvertToPalette, Quantized_FS, PaletteMode::QuantizedPalette, FS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertToPalette, Halftone_FS, PaletteMode::HalftonePalette, FS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertToPalette, Web_FS, PaletteMode::WebPalette, FS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertToPalette, Gray_FS, PaletteMode::GrayPalette, FS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertToPalette, Static_FS, PaletteMode::StaticPalette, FS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertToPalette, FourGray_FS, PaletteMode::FourGrayPalette, FS)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertToPalette, BlackWhite_FS, PaletteMode::BlackWhitePalette, FS)
    ->Unit(benchmark::kMillisecond);
// Set against the _FS entry of the same palette mode, the undithered runs show what the dithering
// costs.
BENCHMARK_CAPTURE(BM_ConvertToPalette, Quantized_None, PaletteMode::QuantizedPalette, DitherChoice::NoDither)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertToPalette, Halftone_None, PaletteMode::HalftonePalette, DitherChoice::NoDither)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertToPalette, Quantized_Stucki, PaletteMode::QuantizedPalette, DitherChoice::StuckiDither)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertToPalette, BlackWhite_Stucki, PaletteMode::BlackWhitePalette, DitherChoice::StuckiDither)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OctreePalette)->Unit(benchmark::kMillisecond);

// Windows of a few flat colours over a flat desktop, as a screen recording shows them.
fw::Dib screenFrame()
{
    fw::Dib dib(kWidth, kHeight, 24);
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* row = dib.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            const bool window = x > 200 && x < 900 && y > 100 && y < 600;
            const bool bar = window && y < 130;
            // Text is imitated by cells 6 pixels wide and 14 rows high, one in five dark and only
            // in its upper 9 rows. At (210, 140) the sum is 35 + 10 = 45, so the pixel is dark; at
            // (216, 140) it is 46, so it is not.
            const bool text = window && !bar && (x / 6 + y / 14) % 5 == 0 && y % 14 < 9;
            // The order of the tests matters: text and bar both lie inside the window, so testing
            // window first would hide them. The picture has exactly four colours.
            const int r = text ? 20 : bar ? 60 : window ? 245 : 30;
            const int g = text ? 20 : bar ? 90 : window ? 245 : 80;
            const int b = text ? 20 : bar ? 160 : window ? 240 : 120;
            row[3 * x + 0] = static_cast<std::uint8_t>(b);
            row[3 * x + 1] = static_cast<std::uint8_t>(g);
            row[3 * x + 2] = static_cast<std::uint8_t>(r);
        }
    }
    return dib;
}

void BM_StripMapping(benchmark::State& state, bool screen)
{
    const std::vector<fw::Dib> frames(1, screen ? screenFrame() : frame());
    const std::uint64_t pixels = static_cast<std::uint64_t>(kWidth) * kHeight;
    // The callback points f at the picture already held in frames and leaves the Dib it is offered
    // unused, so frames must outlive the call.
    auto palette = fw::gif::StripPalette(1, pixels, [&](std::size_t, fw::Dib&, const fw::Dib*& f) {
        f = &frames[0];
        return fw::Status();
    });
    if (!palette) {
        state.SkipWithError("no palette");
        return;
    }
    // Set only after the palette is built, so the limit covers the mapping alone and the early
    // return above leaves the thread count untouched.
    fw::SetWorkerThreads(1);
    const fw::gif::StripMapping mapping(std::move(*palette), true);
    std::vector<fw::Dib> indexed(1);
    for (auto _ : state) {
        const fw::Status mapped = mapping.MapInto(frames, indexed);
        benchmark::DoNotOptimize(mapped);
    }
    fw::SetWorkerThreads(0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}
// Grain uses the shared frame, which FW_BENCH_FRAME can replace; Screen is the drawn picture
// whatever that variable says.
BENCHMARK_CAPTURE(BM_StripMapping, Grain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StripMapping, Screen, true)->Unit(benchmark::kMillisecond);

} // namespace
