/*
 * Times the encoding of one synthetic 1280 × 720 true-colour picture as JPEG, PNG and TIFF. Each
 * benchmark puts the picture into its own working image, sets the encoder parameters where the
 * format takes any, and hands over to one shared loop, which encodes into a fresh memory sink per
 * iteration. Building the picture stays outside the timed loop.
 */
#include "core/base/byte_sink.h"
#include "core/stills/working_image.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

using fw::stills::StillFormat;
using fw::stills::TiffCompression;
using fw::stills::WorkingImage;

// A video-like frame: smooth shading with some texture, so compressors and the palette have
// realistic work (a flat picture would flatter them).
fw::Dib frame()
{
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    fw::Dib dib(kWidth, kHeight, 24);
    // The fixed seed gives each run the same picture, so times and file sizes stay comparable.
    std::uint32_t noise = 12345;
    for (int y = 0; y < kHeight; ++y) {
        std::uint8_t* p = dib.scanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            // Four bits of the generator give a grain of -8 to 7.
            const int grain = static_cast<int>((noise >> 16) & 15) - 8;
            const double wave = 60.0 * std::sin(x / 40.0) * std::cos(y / 30.0);
            // Without the clamp a dark pixel would wrap to a bright one: at x = 0 a grain of -8
            // would become 248.
            p[3 * x + 0] = static_cast<std::uint8_t>(std::clamp(x * 255 / kWidth + grain, 0, 255));
            p[3 * x + 1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(128 + wave) + grain, 0, 255));
            p[3 * x + 2] = static_cast<std::uint8_t>(std::clamp(y * 255 / kHeight + grain, 0, 255));
        }
    }
    return dib;
}

void encodeLoop(benchmark::State& state, WorkingImage& image, StillFormat format)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        fw::MemorySink sink;
        const fw::Status status = image.encode(format, sink);
        if (!status.ok()) {
            state.SkipWithError(status.error().c_str());
            // The loop must be left after SkipWithError; the counters below are then not set.
            return;
        }
        bytes = sink.bytes().size();
        benchmark::DoNotOptimize(sink.bytes().data());
    }
    // Throughput counts the raw pixels, 2,764,800 bytes per iteration, not the encoded file; the
    // numbers must follow the size in frame().
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1280 * 720 * 3);
    state.counters["file_kB"] = static_cast<double>(bytes) / 1024.0;
}

void BM_Jpeg(benchmark::State& state)
{
    WorkingImage image;
    image.assign(frame());
    image.params().jpegQuality = static_cast<int>(state.range(0));
    encodeLoop(state, image, StillFormat::Jpeg);
}
BENCHMARK(BM_Jpeg)->Arg(80)->Arg(95)->Unit(benchmark::kMillisecond);

void BM_Png(benchmark::State& state)
{
    WorkingImage image;
    image.assign(frame());
    encodeLoop(state, image, StillFormat::Png);
}
BENCHMARK(BM_Png)->Unit(benchmark::kMillisecond);

// Argument: TIFF compression (0 none, 1 LZW, 2 JPEG, 3 Deflate), true colour.
void BM_Tiff(benchmark::State& state)
{
    WorkingImage image;
    image.assign(frame());
    image.params().tiffCompression = static_cast<TiffCompression>(state.range(0));
    image.params().tiffJpegQuality = 90;
    encodeLoop(state, image, StillFormat::Tiff);
}
BENCHMARK(BM_Tiff)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
