/*
 * Builds the small pictures, palettes and timing blocks the GIF tests share, saves images to
 * memory and folds decoded frames for comparison. The results depend only on the arguments, so a
 * test can build the same input twice.
 */
#include "gif_test_util.h"

#include "core/base/byte_sink.h"

#include <gtest/gtest.h>

namespace fw::gif::testing {

// Indexes are not checked against the palette, which lets tests build frames with a colour past
// the table.
Dib IndexedDib(int width, int height, const std::vector<PaletteEntry>& palette,
    const std::function<int(int x, int y)>& index)
{
    Dib dib(width, height, 8);
    dib.palette() = palette;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dib.scanLine(y)[x] = static_cast<std::uint8_t>(index(x, y));
    return dib;
}

std::vector<PaletteEntry> SpreadPalette(int count, int seed)
{
    std::vector<PaletteEntry> out;
    for (int i = 0; i < count; ++i) {
        // Red stays within 40 to 239, so no entry is black, and blue is i, which keeps up to 256
        // entries distinct.
        const int v = i * 37 + seed * 101 + 1;
        out.push_back(PaletteEntry{static_cast<std::uint8_t>(40 + (v * 7) % 200),
            static_cast<std::uint8_t>((v * 13) % 256), static_cast<std::uint8_t>(i)});
    }
    return out;
}

std::vector<std::uint8_t> SaveToMemory(TGIFImage& image)
{
    MemorySink sink;
    const Status status = image.SaveToStream(sink);
    EXPECT_TRUE(status.ok()) << status.error();
    return sink.bytes();
}

void AddTiming(TGIFSubImage& frame, int loopCount, std::uint16_t delay)
{
    // The looping block goes in before the control block; 0 still adds one.
    if (loopCount >= 0) {
        auto loop = std::make_unique<TGIFAppExtNSLoop>();
        loop->LoopCount = static_cast<std::uint16_t>(loopCount);
        frame.AddExtension(std::move(loop));
    }
    auto gce = std::make_unique<TGIFGraphicControlExtension>();
    gce->Delay = delay;
    frame.AddExtension(std::move(gce));
}

std::vector<Shown> FoldRepeats(const std::vector<testsupport::DecodedFrame>& frames)
{
    std::vector<Shown> out;
    for (const auto& f : frames) {
        // Only neighbours are folded: A, A, B, A gives A, B, A.
        if (!out.empty() && out.back().rgb == f.rgb)
            out.back().duration += f.duration;
        else
            out.push_back(Shown{f.rgb, f.duration});
    }
    return out;
}

} // namespace fw::gif::testing
