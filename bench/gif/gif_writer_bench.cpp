/*
 * Times the stages that turn indexed frames into a GIF: LZW coding of one picture, then compaction
 * with the shared colour table, without and with the save. The frames are generated before the
 * timing loops, and output goes to a sink that only counts, so neither picture synthesis nor
 * storage enters the times.
 */
#include "core/base/byte_sink.h"
#include "core/gif/gif_block_writer.h"
#include "core/gif/gif_image.h"
#include "core/gif/lzw_encoder.h"

#include "gif_bench_frames.h"

#include <benchmark/benchmark.h>

namespace fw::gif {
namespace {

// Discards bytes but counts them, so the benchmark measures the encoder, not memory growth.
class CountingSink final : public ByteSink {
public:
    std::size_t size = 0;

protected:
    void put(const std::uint8_t*, std::size_t n) override { size += n; }
};

void BM_LzwEncode(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    // A fixed frame number gives the encoder the same picture at each start.
    const Dib frame = bench::IndexedMotionFrame(width, height, 5);
    std::vector<std::uint8_t> pixels;
    // The rows are packed top row first with no padding, which is why the view below can give
    // width as its last value too.
    for (int y = 0; y < height; ++y)
        pixels.insert(pixels.end(), frame.scanLine(y), frame.scanLine(y) + width);
    const IndexView view{pixels.data(), width, height, width};
    TLZWEncoder encoder;
    // Lives across all iterations, so its size is the sum over all of them.
    CountingSink sink;
    for (auto _ : state) {
        TGIFWriter writer(sink);
        encoder.Compress(view, 8, writer);
        writer.Finish();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * width * height);
    // Divided by the iterations and the pixels, this is bytes written per pixel: 0.25 would mean a
    // quarter of the 8-bit input.
    state.counters["ratio"] = static_cast<double>(sink.size) / static_cast<double>(state.iterations()) / (width * height);
}
BENCHMARK(BM_LzwEncode)->Args({320, 180})->Args({1280, 720})->Unit(benchmark::kMicrosecond);

// 100 frames of 320 × 180 with small motion: the standard finishing of the generation run.
void BM_CompactAndShare(benchmark::State& state)
{
    constexpr int kFrames = 100;
    std::vector<Dib> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(bench::IndexedMotionFrame(320, 180, i));
    std::size_t fileSize = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Compaction changes the image, so each iteration needs a fresh one; building it is kept
        // out of the time by the pause.
        TGIFImage image;
        for (const Dib& frame : frames) {
            const int index = *image.AppendFrame(frame);
            if (index == 0)
                image.Frame(0).AddExtension(std::make_unique<TGIFAppExtNSLoop>());
            image.Frame(index).EnsureGraphicControlExtension().Delay = 10;
        }
        state.ResumeTiming();
        image.CompactFrames(CompactOptions::Standard());
        benchmark::DoNotOptimize(image.BuildSharedColorTable());
        // The save serves only to learn the file size and is not timed. Each iteration starts from
        // the same frames, so the size of the last one stands for all.
        state.PauseTiming();
        CountingSink sink;
        benchmark::DoNotOptimize(image.SaveToStream(sink));
        fileSize = sink.size;
        state.ResumeTiming();
    }
    state.counters["frames"] = kFrames;
    state.counters["file_bytes"] = static_cast<double>(fileSize);
}
BENCHMARK(BM_CompactAndShare)->Unit(benchmark::kMillisecond);

// The same plus the save: everything after the frames are appended.
void BM_CompactShareSave(benchmark::State& state)
{
    constexpr int kFrames = 100;
    std::vector<Dib> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(bench::IndexedMotionFrame(320, 180, i));
    for (auto _ : state) {
        state.PauseTiming();
        TGIFImage image;
        for (const Dib& frame : frames) {
            const int index = *image.AppendFrame(frame);
            // Unlike in BM_CompactAndShare, no looping extension is added to the first frame.
            image.Frame(index).EnsureGraphicControlExtension().Delay = 10;
        }
        state.ResumeTiming();
        image.CompactFrames(CompactOptions::Standard());
        benchmark::DoNotOptimize(image.BuildSharedColorTable());
        // Created while the clock runs, as the save is part of what is measured here.
        CountingSink sink;
        benchmark::DoNotOptimize(image.SaveToStream(sink));
    }
}
BENCHMARK(BM_CompactShareSave)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace fw::gif
