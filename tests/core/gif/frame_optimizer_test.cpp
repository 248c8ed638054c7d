/*
 * Tests the passes that shrink an animated GIF: sorting colour tables by use, trimming transparent
 * borders, and CompactFrames, which drops repeated frames, makes unchanged pixels transparent and
 * cleans up control blocks. Small animations are generated from functions of frame and position,
 * compacted, and checked in memory, on the saved bytes, or as pictures decoded by FFmpeg. After
 * standard compaction BuildSharedColorTable runs before the image is saved, while Best Quality
 * frames can be saved with tables of their own. Delays are in hundredths of a second, and several
 * tests follow where the delay of a dropped frame goes.
 */
#include "core/gif/frame_optimizer.h"

#include "core/base/parallel.h"

#include "gif_test_util.h"
#include "support/ffmpeg_gif_reader.h"
#include "support/gif_blocks.h"

#include <gtest/gtest.h>

namespace fw::gif {
namespace {

using testing::AddTiming;
using testing::IndexedDib;
using testing::SaveToMemory;

std::vector<std::uint8_t> pixelsOf(const TGIFSubImage& frame)
{
    std::vector<std::uint8_t> out;
    // Reads through Row() line by line, because a trimmed frame is a view into the rows of the
    // larger picture and its own rows need not follow one another in memory.
    for (int y = 0; y < frame.Height(); ++y)
        out.insert(out.end(), frame.Row(y), frame.Row(y) + frame.Width());
    return out;
}

TEST(SortTableByUse, EqualCountsLandWhereTheQuicksortPutsThem)
{
    // Uses 2, 5, 5, 0: the partition swaps the two 5s, so index 2 goes first (a stable sort
    // would put index 1 first), and the unused colour is dropped.
    const auto palette = testing::SpreadPalette(4);
    const std::vector<int> pixels{0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
    TGIFImage image;
    EXPECT_TRUE(image.AppendFrame(IndexedDib(12, 1, palette, [&](int x, int) { return pixels[static_cast<std::size_t>(x)]; })).ok());
    SortTableByUse(image, &image.Frame(0));
    const auto& table = image.Frame(0).ColorMap();
    EXPECT_TRUE(table.Sorted());
    // The pixels are renumbered along with the table: old index 2 becomes 0, 1 stays and 0 becomes
    // 2, so the picture keeps its colours.
    EXPECT_EQ(table.Colors(), std::vector<PaletteEntry>({palette[2], palette[1], palette[0]}));
    EXPECT_EQ(pixelsOf(image.Frame(0)), std::vector<std::uint8_t>({2, 2, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
}

TEST(SortTableByUse, OrderAlreadyRightKeepsEveryEntry)
{
    // Uses 2, 1, 0: the partition leaves them in place, so the unused entry stays too.
    const auto palette = testing::SpreadPalette(3);
    TGIFImage image;
    EXPECT_TRUE(image.AppendFrame(IndexedDib(3, 1, palette, [](int x, int) { return x == 2 ? 1 : 0; })).ok());
    SortTableByUse(image, &image.Frame(0));
    EXPECT_EQ(image.Frame(0).ColorMap().Count(), 3);
    EXPECT_TRUE(image.Frame(0).ColorMap().Sorted());
}

TEST(TrimTransparentBorder, CropsToTheVisibleRectangleAsAView)
{
    const auto palette = testing::SpreadPalette(4);
    TGIFImage image;
    EXPECT_TRUE(image.AppendFrame(IndexedDib(6, 5, palette, [](int x, int y) { return (x == 2 && y == 1) || (x == 4 && y == 3) ? 1 : 3; })).ok());
    TGIFSubImage& frame = image.Frame(0);
    frame.Left = 10;
    auto& gce = frame.EnsureGraphicControlExtension();
    gce.Transparent = true;
    gce.TransparentIndex = 3;
    // Address of the pixel that becomes the frame's first after the crop, taken before it so that
    // a copied frame can be told from a view.
    const std::uint8_t* before = frame.Row(1) + 2;
    TrimTransparentBorder(frame);
    // Visible pixels lie at (2, 1) and (4, 3): Left moves from 10 to 12, Top from 0 to 1, and the
    // box is 4 - 2 + 1 = 3 wide and 3 - 1 + 1 = 3 high.
    EXPECT_EQ(frame.Left, 12);
    EXPECT_EQ(frame.Top, 1);
    EXPECT_EQ(frame.Width(), 3);
    EXPECT_EQ(frame.Height(), 3);
    EXPECT_EQ(frame.Row(0), before); // no copy
    EXPECT_EQ(pixelsOf(frame), std::vector<std::uint8_t>({1, 3, 3, 3, 3, 3, 3, 3, 1}));

    for (int y = 0; y < frame.Height(); ++y)
        std::fill(frame.Row(y), frame.Row(y) + frame.Width(), 3);
    TrimTransparentBorder(frame);
    EXPECT_TRUE(frame.Empty());
}

// The rows are read eight pixels at a time: a visible pixel at every place of a word, in the
// tail past the last whole word and at either edge, on widths on and off a multiple of eight,
// gives the box of the visible pixels.
TEST(TrimTransparentBorder, FindsTheBoxWhereverItsEdgesFallInAWord)
{
    const auto palette = testing::SpreadPalette(4);
    struct Dot {
        int x, y;
    };
    for (const int width : {1, 7, 8, 9, 16, 23, 40}) {
        for (int a = 0; a < width; ++a) {
            // Puts the second dot left or right of the first, or in the same column. Width 23 with
            // a = 20 gives b = 103 % 23 = 11, so the box starts at 11 and is 10 wide; width 7 with
            // a = 1 gives b = 1, a box one pixel wide.
            const int b = (a * 5 + 3) % width;
            const std::vector<Dot> dots = {{a, 1}, {b, 3}};
            TGIFImage image;
            ASSERT_TRUE(image.AppendFrame(IndexedDib(width, 5, palette, [&](int x, int y) {
                                 for (const Dot& d : dots)
                                     if (d.x == x && d.y == y)
                                         return 1;
                                 return 2;
                             })).ok());
            TGIFSubImage& frame = image.Frame(0);
            auto& gce = frame.EnsureGraphicControlExtension();
            gce.Transparent = true;
            gce.TransparentIndex = 2;
            TrimTransparentBorder(frame);
            EXPECT_EQ(frame.Left, std::min(a, b)) << width << " " << a;
            EXPECT_EQ(frame.Width(), std::max(a, b) - std::min(a, b) + 1) << width << " " << a;
            EXPECT_EQ(frame.Top, 1);
            EXPECT_EQ(frame.Height(), 3);
        }
    }
}

// Frames over one 64-colour palette; change(i, x, y) says whether pixel differs in frame i.
TGIFImage makeAnimation(int count, int width, int height, const std::vector<std::uint16_t>& delays,
    const std::function<int(int i, int x, int y)>& index, int paletteSize = 64)
{
    TGIFImage image;
    const auto palette = testing::SpreadPalette(paletteSize);
    for (int i = 0; i < count; ++i) {
        const int at = *image.AppendFrame(IndexedDib(width, height, palette, [&](int x, int y) { return index(i, x, y); }));
        // The delays repeat in turn when there are fewer of them than frames. The 0 gives the
        // first frame the looping block as well as its control block; the -1 for later frames
        // leaves that out.
        AddTiming(image.Frame(at), at == 0 ? 0 : -1, delays[static_cast<std::size_t>(i) % delays.size()]);
    }
    return image;
}

TEST(CompactFrames, IdenticalSecondFrameIsDeletedWithItsDelay)
{
    TGIFImage image = makeAnimation(3, 8, 8, {10, 20, 30}, [](int i, int x, int y) { return i == 2 ? x + y + 1 : x + y; });
    image.CompactFrames(CompactOptions::Standard());
    ASSERT_EQ(image.FrameCount(), 2);
    EXPECT_EQ(image.Frame(0).GraphicControlExtension()->Delay, 10); // frame 0 is not transparent
    // Frame 1 repeats frame 0, and its delay of 20 is not handed on: the kept frames last 40 in
    // total, against 60 before.
    EXPECT_EQ(image.Frame(1).GraphicControlExtension()->Delay, 30);
}

TEST(CompactFrames, RepeatAfterATransparentFrameAddsItsDelay)
{
    // Frame 1 changes one pixel (transparent elsewhere), frame 2 repeats it: its 30 moves on.
    TGIFImage image = makeAnimation(3, 8, 8, {10, 20, 30}, [](int i, int x, int y) { return i > 0 && x == 3 && y == 4 ? 9 : x; });
    image.CompactFrames(CompactOptions::Standard());
    ASSERT_EQ(image.FrameCount(), 2);
    // The changed pixel is the one at (3, 4), so the rest of frame 1 turns transparent and the
    // trim leaves a 1 by 1 frame there. Its own delay of 20 plus the 30 of the deleted frame 2
    // makes 50.
    const TGIFSubImage& second = image.Frame(1);
    EXPECT_TRUE(second.Transparent());
    EXPECT_EQ(second.GraphicControlExtension()->Delay, 50);
    EXPECT_EQ(second.Left, 3);
    EXPECT_EQ(second.Top, 4);
    EXPECT_EQ(second.Width(), 1);
    EXPECT_EQ(second.Height(), 1);
}

TEST(CompactFrames, ZeroDelayDropsControlBlocksOfOpaqueFrames)
{
    TGIFImage image = makeAnimation(2, 6, 6, {0}, [](int i, int x, int y) { return i == 1 && x < 2 ? 5 : x + y; });
    image.CompactFrames(CompactOptions::Standard());
    ASSERT_TRUE(image.BuildSharedColorTable().ok());
    ASSERT_EQ(image.FrameCount(), 2);
    // A control block with no delay and no transparency says nothing, so it goes; frame 1 needs
    // its block to name the transparent index.
    EXPECT_EQ(image.Frame(0).GraphicControlExtension(), nullptr);
    EXPECT_EQ(image.Frame(0).Extensions().size(), 1u); // the looping block stays
    ASSERT_NE(image.Frame(1).GraphicControlExtension(), nullptr); // transparent: kept
    EXPECT_TRUE(image.Frame(1).Transparent());
}

TEST(CompactFrames, FullTableCannotBecomeTransparent)
{
    // Frame 1 uses all 256 colours of its table: no index is free for transparency, so it stays
    // whole even where it repeats frame 0.
    TGIFImage image = makeAnimation(2, 64, 8, {10},
        [](int i, int x, int y) { return i == 0 || y < 4 ? (x + y) % 64 : x + 64 * (y - 4); }, 256);
    image.CompactFrames(CompactOptions::Standard());
    ASSERT_EQ(image.FrameCount(), 2);
    // Rows 4 to 7 give x + 64 * (y - 4), which runs through 0 to 255 once, 256 pixels for 256
    // colours. The upper four rows equal frame 0 and could have been cropped away had an index
    // been free.
    EXPECT_FALSE(image.Frame(1).Transparent());
    EXPECT_EQ(image.Frame(1).Width(), 64);
    EXPECT_EQ(image.Frame(1).Height(), 8);
    EXPECT_EQ(image.Frame(1).ColorMap().Count(), 256);
}

TEST(CompactFrames, SingleFrameLosesEveryExtension)
{
    TGIFImage image = makeAnimation(1, 5, 5, {10}, [](int, int x, int) { return x; });
    auto comment = std::make_unique<TGIFCommentExtension>();
    comment->Text = "made here";
    image.Frame(0).AddExtension(std::move(comment));
    image.CompactFrames(CompactOptions::Standard());
    ASSERT_TRUE(image.BuildSharedColorTable().ok());
    const auto parsed = testsupport::ParseGif(SaveToMemory(image));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->version, "87a");
    EXPECT_EQ(parsed->extensionCount(), 0);
}

TEST(CompactFrames, StandardLayout)
{
    // A checkerboard of changes in the corner: the cropped frames keep unchanged pixels.
    TGIFImage image = makeAnimation(3, 10, 10, {10}, [](int i, int x, int y) { return x > 5 && y > 5 && (x + y) % 2 == 0 ? 20 + x + i : y; });
    image.CompactFrames(CompactOptions::Standard());
    ASSERT_TRUE(image.BuildSharedColorTable().ok());
    const auto parsed = testsupport::ParseGif(SaveToMemory(image));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->version, "89a");
    EXPECT_EQ(parsed->packed & 0x88, 0x88); // sorted global table
    ASSERT_EQ(parsed->images.size(), 3u);
    EXPECT_EQ(parsed->images[0].extensions.size(), 2u);
    EXPECT_EQ(parsed->images[0].width, 10);
    // Changes fall on pixels in columns and rows 6 to 9 with an even x + y, where the index is 20
    // + x + i. (6, 6) goes from 26 to 27 in frame 1, which fixes the corner of the box; odd pixels
    // inside it stay and become transparent.
    for (int i = 1; i < 3; ++i) {
        const auto& frame = parsed->images[static_cast<std::size_t>(i)];
        EXPECT_EQ(frame.packed, 0); // no own table
        ASSERT_EQ(frame.extensions.size(), 1u);
        EXPECT_EQ(frame.extensions[0].subBlocks[0][0] & 1, 1); // transparent
        EXPECT_EQ(frame.left, 6);
        EXPECT_EQ(frame.top, 6);
    }
    // The transparent (0, 0, 0) entry is the last used one.
    const int count = image.GlobalColorMap().Count();
    EXPECT_EQ(image.GlobalColorMap()[count - 1], PaletteEntry{});
    EXPECT_EQ(image.Frame(1).TransparentIndex(), count - 1);
}

TEST(CompactFrames, CleanUpDropsUnusedTransparencyAndForeignBlocks)
{
    TGIFImage image = makeAnimation(2, 4, 4, {10}, [](int i, int x, int) { return x + i * 4; });
    auto& gce = image.Frame(1).EnsureGraphicControlExtension();
    gce.Transparent = true;
    gce.TransparentIndex = 60; // no pixel has it
    image.Frame(1).AddExtension(std::make_unique<TGIFUnknownAppExtension>());
    image.Frame(1).AddExtension(std::make_unique<TGIFTextExtension>());
    CompactOptions cleanupOnly;
    cleanupOnly.cleanup = true;
    image.CompactFrames(cleanupOnly);
    // Frame 1 uses indices 4 to 7, so 60 marks nothing and the flag has to go. Of its three
    // extensions the control block stays for its delay of 10; the application and text blocks are
    // dropped.
    ASSERT_EQ(image.Frame(1).Extensions().size(), 1u);
    EXPECT_FALSE(image.Frame(1).Transparent());
}

struct DisposalCase {
    int nextLeft, nextTop, nextWidth, nextHeight;
    int expectedDisposal;
    const char* why;
};

class CleanUpDisposal : public ::testing::TestWithParam<DisposalCase> {};

TEST_P(CleanUpDisposal, RestoreIsDroppedOnlyWhenTheNextFrameCoversIt)
{
    const DisposalCase& c = GetParam();
    TGIFImage image;
    const auto palette = testing::SpreadPalette(4);
    EXPECT_TRUE(image.AppendFrame(IndexedDib(6, 6, palette, [](int x, int) { return x % 4; })).ok());
    EXPECT_TRUE(image.AppendFrame(IndexedDib(c.nextWidth, c.nextHeight, palette, [](int, int y) { return y % 4; })).ok());
    image.Frame(1).Left = c.nextLeft;
    image.Frame(1).Top = c.nextTop;
    auto& first = image.Frame(0).EnsureGraphicControlExtension();
    // Disposal 2 clears the frame's rectangle to the background before the next frame is drawn.
    // When an opaque next frame covers that rectangle the clearing cannot be seen, so it may be
    // dropped to 0. A next frame of 3 by 3 at (1, 1) leaves columns 0, 4 and 5 cleared, so there
    // the 2 must stay.
    first.Disposal = 2;
    first.Delay = 10; // keeps the block through the final clean-up
    CompactOptions cleanupOnly;
    cleanupOnly.cleanup = true;
    image.CompactFrames(cleanupOnly);
    const auto* gce = image.Frame(0).GraphicControlExtension();
    ASSERT_NE(gce, nullptr);
    EXPECT_EQ(gce->Disposal, c.expectedDisposal) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Rectangles, CleanUpDisposal,
    ::testing::Values(DisposalCase{0, 0, 6, 6, 0, "same rectangle: nothing of frame 0 stays visible"},
        DisposalCase{0, 0, 8, 7, 0, "the next frame is larger and covers it"},
        DisposalCase{1, 1, 3, 3, 2, "the next frame is inside: the restored border still shows"},
        DisposalCase{4, 4, 6, 6, 2, "partial overlap"}));

// Appearance: the compacted file must show the same pictures as the plain one.
struct AppearanceCase {
    int frames;
    int width;
    int height;
    int paletteSize;
    int motion; // 0 = identical frames, 1 = a moving block, 2 = noise that flickers
    bool bestQuality;
    const char* why;
};

class CompactAppearance : public ::testing::TestWithParam<AppearanceCase> {};

TEST_P(CompactAppearance, ComposedFramesMatchThePlainFile)
{
    const AppearanceCase& c = GetParam();
    auto pixel = [&](int i, int x, int y) {
        // The generator is seeded from frame, row and column for each pixel, so the function gives
        // the same answer no matter how often or in what order it is asked. The plain and the
        // compacted animation are built by separate calls and depend on that.
        testing::Lcg rng(static_cast<std::uint32_t>((i * 131 + y) * 977 + x));
        const int background = (x / 4 + y / 3) % c.paletteSize;
        switch (c.motion) {
        case 0:
            return background;
        case 1: {
            // A block of 5 by 4 moves 3 columns and 1 row per frame; in frame 5 of the 40 by 30
            // case it starts at column 15, row 5. The remainders keep it inside the picture and
            // need a width above 5 and a height above 4.
            const int bx = (i * 3) % (c.width - 5);
            const bool inBlock = x >= bx && x < bx + 5 && y >= i % (c.height - 4) && y < i % (c.height - 4) + 4;
            return inBlock ? (i * 7 + x) % c.paletteSize : background;
        }
        default:
            return rng.below(4) == 0 ? rng.below(c.paletteSize) : background;
        }
    };
    TGIFImage plain = makeAnimation(c.frames, c.width, c.height, {7, 3, 12}, pixel, c.paletteSize);
    TGIFImage compact = makeAnimation(c.frames, c.width, c.height, {7, 3, 12}, pixel, c.paletteSize);
    if (c.bestQuality) {
        compact.CompactFrames(CompactOptions::BestQuality());
    } else {
        compact.CompactFrames(CompactOptions::Standard());
        ASSERT_TRUE(compact.BuildSharedColorTable().ok());
    }
    const auto want = testsupport::DecodeGifWithFfmpeg(SaveToMemory(plain));
    const auto got = testsupport::DecodeGifWithFfmpeg(SaveToMemory(compact));
    ASSERT_TRUE(want.ok && got.ok) << want.error << got.error;
    ASSERT_EQ(want.frames.size(), static_cast<std::size_t>(c.frames));
    // Compaction may remove a frame that repeats the picture before it, so runs of equal pictures
    // are folded on both sides before counting. For the unmoving case the plain file decodes to 4
    // equal pictures and the compacted one to fewer.
    const auto wantShown = testing::FoldRepeats(want.frames);
    const auto gotShown = testing::FoldRepeats(got.frames);
    ASSERT_EQ(gotShown.size(), wantShown.size()) << c.why;
    for (std::size_t i = 0; i < wantShown.size(); ++i)
        EXPECT_TRUE(gotShown[i].rgb == wantShown[i].rgb) << c.why << ": picture " << i;
    EXPECT_LE(got.frames.size(), want.frames.size());
}

INSTANTIATE_TEST_SUITE_P(Animations, CompactAppearance,
    ::testing::Values(AppearanceCase{6, 40, 30, 64, 1, false, "a block moving over a still background"},
        AppearanceCase{6, 40, 30, 64, 1, true, "the same with own tables (Best Quality)"},
        AppearanceCase{5, 33, 17, 200, 2, false, "scattered changes everywhere"},
        AppearanceCase{4, 16, 16, 64, 0, false, "nothing moves: all frames after the first go"},
        AppearanceCase{8, 25, 9, 200, 2, false, "many colours, short frames"},
        AppearanceCase{5, 20, 20, 256, 1, false, "256-entry tables shrink to the colours in use"}));

// The frames are compared, sized and marked in bands of rows over the cores: the file is the
// same on one thread and on many, for each way of compacting. The frames are large enough for
// the two forms of a changed box to be sized in more than one band.
TEST(CompactFrames, OneThreadAndManyWriteTheSameBytes)
{
    // Sets the worker count back to 0 even when an ASSERT leaves the test early.
    struct Restore {
        ~Restore() { SetWorkerThreads(0); }
    } restore;
    const int w = 400, h = 240, palette = 120;
    auto pixel = [&](int i, int x, int y) {
        testing::Lcg rng(static_cast<std::uint32_t>((i * 131 + y) * 977 + x));
        const int background = (x / 4 + y / 3) % palette;
        const bool inBlock = x >= i * 9 && x < i * 9 + 40 && y >= 30 && y < 90;
        if (inBlock)
            return (i * 7 + x) % palette;
        return rng.below(6) == 0 ? (background + 1) % palette : background;
    };
    const std::pair<const char*, CompactOptions> ways[] = {
        {"standard", CompactOptions::Standard()},
        {"best quality", CompactOptions::BestQuality()},
        {"smaller file", CompactOptions::SmallerFile()},
    };
    for (const auto& [name, options] : ways) {
        std::vector<std::uint8_t> bytes[2];
        for (const int threads : {1, 16}) {
            SetWorkerThreads(threads);
            TGIFImage image = makeAnimation(8, w, h, {7, 3, 12}, pixel, palette);
            image.CompactFrames(options);
            ASSERT_TRUE(image.BuildSharedColorTable().ok()) << name;
            bytes[threads == 1 ? 0 : 1] = SaveToMemory(image);
        }
        EXPECT_EQ(bytes[0], bytes[1]) << name;
        // Two empty results would compare equal, so one is checked to hold data.
        EXPECT_FALSE(bytes[0].empty()) << name;
    }
}

// One grey pixel per frame at the given levels, with the given delays.
TGIFImage greyAnimation(const std::vector<int>& levels, const std::vector<std::uint16_t>& delays)
{
    // The palette has an entry per frame and frame i uses entry i, so two frames of equal grey
    // still differ in their indices. They count as repeats only where colours are compared.
    std::vector<PaletteEntry> palette;
    for (int level : levels)
        palette.push_back({static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(level)});
    TGIFImage image;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int at = *image.AppendFrame(IndexedDib(2, 1, palette, [&](int, int) { return static_cast<int>(i); }));
        AddTiming(image.Frame(at), at == 0 ? 0 : -1, delays[i % delays.size()]);
    }
    return image;
}

TEST(CompactFramesTolerance, ComparesWithWhatIsOnScreenSoDriftCannotGrow)
{
    // A slow fade, 3 levels a frame. Each frame is within the tolerance of the one before, so
    // a comparison with the frame before would keep the first grey for ever; against the screen
    // the picture is redrawn whenever it has moved more than the tolerance away.
    std::vector<int> levels;
    // Levels run from 60 to 93. With 60 on screen, 63 is within the tolerance of 4 and is dropped,
    // while 66 is 6 away and is drawn; from 66 the same holds for 69 and 72.
    for (int i = 0; i < 12; ++i)
        levels.push_back(60 + 3 * i);
    TGIFImage image = greyAnimation(levels, {10});
    CompactOptions options = CompactOptions::Standard();
    options.tolerance = 4;
    image.CompactFrames(options);
    ASSERT_TRUE(image.BuildSharedColorTable().ok());
    const auto decoded = testsupport::DecodeGifWithFfmpeg(SaveToMemory(image));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    ASSERT_LT(image.FrameCount(), 12) << "frames within the tolerance are dropped";
    // Every tenth of a second of the original shows a grey within the tolerance of its own.
    std::size_t frame = 0;
    std::int64_t shownUntil = decoded.frames[0].duration;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        // Original frame i starts at 10 * i hundredths. Moves on to the decoded frame that is on
        // screen at that moment: with the first one shown for 20, frames 0 and 1 are held against
        // it and frame 2 against the next.
        while (static_cast<std::int64_t>(i) * 10 >= shownUntil) {
            ++frame;
            ASSERT_LT(frame, decoded.frames.size());
            shownUntil += decoded.frames[frame].duration;
        }
        EXPECT_LE(std::abs(decoded.frames[frame].rgb[0] - levels[i]), 4) << "tenth " << i;
    }
    // Twelve frames of 10 make 120. The sum reaches that only if the walk got to the last decoded
    // frame and no delay was lost or counted twice.
    EXPECT_EQ(shownUntil, 120) << "the frames dropped hand their delay on";
}

// Which form a changed frame of "Smaller file" takes: every unchanged pixel transparent, or its
// own pixels inside the box that changed, whichever codes smaller.
struct FormCase {
    int changedPercent;  // of the pixels, scattered
    bool flatOverNoise;  // the second frame one colour, which a few pixels of the first have
    // Expected form: true means that every unchanged pixel of the frame is transparent, false that
    // none is.
    bool unchangedLeftTransparent;
    const char* why;
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.why;
}

class SmallerFileForm : public ::testing::TestWithParam<FormCase> {};

TEST_P(SmallerFileForm, TakesTheFormThatCodesSmaller)
{
    const FormCase& c = GetParam();
    const int w = 160, h = 120;
    const auto palette = testing::SpreadPalette(64);
    constexpr int kFlat = 63;
    const auto hit = [](int x, int y, int salt, int percent) {
        testing::Lcg rng(static_cast<std::uint32_t>((y * 1000 + x) * 7 + salt));
        return rng.below(100) < percent;
    };
    const auto noise = [](int x, int y) {
        testing::Lcg rng(static_cast<std::uint32_t>(y * 1000 + x));
        // Leaves out index 63, so noise never matches the flat colour and a pixel painted flat
        // over noise is a real change.
        return rng.below(kFlat);
    };
    // Flat over noise at 95 percent: the first picture has the flat colour in about 5 percent of
    // its pixels and the second has it everywhere, so those few are the unchanged ones. Otherwise
    // the first is pure noise and the second is flat in the changed share.
    const auto first = [&](int x, int y) { return c.flatOverNoise && hit(x, y, 1, 100 - c.changedPercent) ? kFlat : noise(x, y); };
    const auto second = [&](int x, int y) { return c.flatOverNoise || hit(x, y, 2, c.changedPercent) ? kFlat : noise(x, y); };
    TGIFImage image;
    ASSERT_TRUE(image.AppendFrame(IndexedDib(w, h, palette, first)).ok());
    ASSERT_TRUE(image.AppendFrame(IndexedDib(w, h, palette, second)).ok());
    for (int i = 0; i < 2; ++i)
        AddTiming(image.Frame(i), i == 0 ? 0 : -1, 10);
    int unchanged = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            unchanged += first(x, y) == second(x, y);
    image.CompactFrames(CompactOptions::SmallerFile());
    ASSERT_EQ(image.FrameCount(), 2) << c.why;
    const TGIFSubImage& frame = image.Frame(1);
    ASSERT_EQ(frame.Width(), w) << c.why << ": the change reaches every side";
    int transparent = 0;
    // An opaque frame ends the loop at once and counts 0, so TransparentIndex is compared only
    // when the frame has one.
    for (int y = 0; y < frame.Height() && frame.Transparent(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            transparent += frame.Row(y)[x] == frame.TransparentIndex();
    EXPECT_EQ(transparent, c.unchangedLeftTransparent ? unchanged : 0) << c.why;
}

INSTANTIATE_TEST_SUITE_P(Changes, SmallerFileForm, ::testing::Values(
    FormCase{10, false, true, "a tenth changed: the rest left as shown"},
    FormCase{40, false, true, "two fifths changed into one colour: still smaller left as shown"},
    FormCase{95, true, false, "one colour over noise: its own pixels, not holes in it"}));

struct ToleranceTimingCase {
    std::vector<int> levels;
    std::vector<std::uint16_t> delays;
    std::vector<std::uint16_t> kept; // delays of the frames left
    const char* why;
};

class CompactFramesTiming : public ::testing::TestWithParam<ToleranceTimingCase> {};

TEST_P(CompactFramesTiming, AFrameLeftWithNothingKeepsItsTime)
{
    const ToleranceTimingCase& c = GetParam();
    TGIFImage image = greyAnimation(c.levels, c.delays);
    CompactOptions options = CompactOptions::Standard();
    options.tolerance = 8;
    image.CompactFrames(options);
    ASSERT_TRUE(image.BuildSharedColorTable().ok());
    std::vector<std::uint16_t> kept;
    for (int i = 0; i < image.FrameCount(); ++i)
        kept.push_back(image.Frame(i).GraphicControlExtension()->Delay);
    EXPECT_EQ(kept, c.kept) << c.why;
    const auto decoded = testsupport::DecodeGifWithFfmpeg(SaveToMemory(image));
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.frames.size(), c.kept.size()) << c.why;
}

// With a tolerance of 8, 104 and 98 both stay near the 100 on screen, so 10 + 20 + 30 = 60 goes to
// the first frame and 200 is drawn with its own 40. In the second case 205 adds 30 to the 20 of
// 200. In the third 65530 + 10 = 65540 exceeds 65535, so frame 1 stays with a transparent pixel
// and takes the delay of frame 2, 10 + 10 = 20.
INSTANTIATE_TEST_SUITE_P(Delays, CompactFramesTiming, ::testing::Values(
    ToleranceTimingCase{{100, 104, 98, 200}, {10, 20, 30, 40}, {60, 40}, "the first frame, opaque, takes the delays"},
    ToleranceTimingCase{{100, 200, 205, 100}, {10, 20, 30, 40}, {10, 50, 40}, "a drawn frame takes the next one's"},
    ToleranceTimingCase{{100, 100, 100}, {65530, 10, 10}, {65530, 20}, "a delay past 16 bits: one transparent pixel carries it"}));

} // namespace
} // namespace fw::gif
