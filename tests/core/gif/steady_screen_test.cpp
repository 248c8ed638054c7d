#include "core/gif/steady_screen.h"

#include "core/base/parallel.h"
#include "core/gif/color_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace fw::gif {
namespace {

constexpr int kTolerance = 3;

Dib truthOf(int width, int height, const std::function<PaletteEntry(int x, int y)>& colour)
{
    Dib d(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const PaletteEntry c = colour(x, y);
            std::uint8_t* p = d.scanLine(y) + x * 3;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return d;
}

Dib indexedOf(int width, int height, const std::function<int(int x, int y)>& index)
{
    Dib d(width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            d.scanLine(y)[x] = static_cast<std::uint8_t>(index(x, y));
    return d;
}

Dib uniformTruth(PaletteEntry c)
{
    return truthOf(4, 4, [c](int, int) { return c; });
}
Dib uniformIndex(int i)
{
    return indexedOf(4, 4, [i](int, int) { return i; });
}

int at(const Dib& d, int x, int y) { return d.scanLine(y)[x]; }

// One 4 x 4 block shown in colour 0, then a frame whose own mapping gives colour 1: the screen
// stays while its squared error is at most twice the frame's own, summed over the block.
struct BlockCase {
    const char* name;
    PaletteEntry shown, own, truth;
    bool kept;
};

TEST(SteadyScreen, ABlockKeepsTheScreenWhileItsErrorIsAtMostTwiceItsOwn)
{
    const BlockCase cases[] = {
        // screen error 2, own error 1: exactly twice.
        {"twice", {100, 100, 100}, {101, 102, 100}, {101, 101, 100}, true},
        // the own colour exact: any error on screen is too much.
        {"own exact", {100, 100, 100}, {101, 101, 100}, {101, 101, 100}, false},
        // halfway between the two colours: equal errors.
        {"halfway", {100, 100, 100}, {110, 100, 100}, {105, 100, 100}, true},
        // nearer the own colour: 36 against 16.
        {"moved on", {100, 100, 100}, {110, 100, 100}, {106, 100, 100}, false},
        // a still picture in the colour shown.
        {"still", {100, 100, 100}, {104, 100, 100}, {100, 100, 100}, true},
    };
    for (const BlockCase& c : cases) {
        SteadyScreen screen({c.shown, c.own}, Settling{kTolerance, {}});
        Dib first = uniformIndex(0);
        screen.Settle(uniformTruth(c.shown), first);
        Dib next = uniformIndex(1);
        screen.Settle(uniformTruth(c.truth), next);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(at(next, x, y), c.kept ? 0 : 1) << c.name << " at " << x << "," << y;
    }
}

// In a block that changed, a single pixel still keeps the screen when its squared error there
// is at most 1.5 times its own.
TEST(SteadyScreen, APixelOfAChangedBlockKeepsTheScreenWithinOneAndAHalfItsOwnError)
{
    // 0: shown; 1: the changed block's own colour (exact); 2, 3: the two pixels' own colours.
    const std::vector<PaletteEntry> palette{{100, 100, 100}, {200, 0, 0}, {101, 102, 100}, {100, 102, 100}};
    SteadyScreen screen(palette, Settling{kTolerance, {}});
    Dib first = uniformIndex(0);
    screen.Settle(uniformTruth(palette[0]), first);
    // Pixel (0, 0): screen error 1 + 1 = 2 (doubled: 4), own 0 + 1 = 1 (tripled: 3): too far.
    // Pixel (1, 0): screen error 1 + 1 = 2 (4), own 1 + 1 = 2 (6): kept.
    const Dib truth = truthOf(4, 4, [&](int x, int y) {
        return y == 0 && x < 2 ? PaletteEntry{static_cast<std::uint8_t>(101 - x), 101, 100} : palette[1];
    });
    Dib next = indexedOf(4, 4, [](int x, int y) { return y == 0 && x < 2 ? 2 + x : 1; });
    screen.Settle(truth, next);
    EXPECT_EQ(at(next, 0, 0), 2);
    EXPECT_EQ(at(next, 1, 0), 0);
    EXPECT_EQ(at(next, 2, 0), 1);
}

// A colour within the frame optimiser's tolerance of the one shown leaves that one on screen,
// so the next frame is compared with what a viewer still sees.
TEST(SteadyScreen, TheScreenIsWhatTheFrameOptimiserLeavesShown)
{
    const std::vector<PaletteEntry> palette{{100, 100, 100}, {103, 100, 100}, {106, 100, 100}};
    SteadyScreen screen(palette, Settling{kTolerance, {}});
    Dib first = uniformIndex(0);
    screen.Settle(uniformTruth(palette[0]), first);
    // Own colour exact: the frame shows 103, which the optimiser leaves transparent.
    Dib second = uniformIndex(1);
    screen.Settle(uniformTruth(palette[1]), second);
    ASSERT_EQ(at(second, 0, 0), 1);
    // At 104 the 103 that this frame sent would do (error 1 against 4), but the screen still
    // shows 100 (error 16): the frame keeps its own 106.
    Dib third = uniformIndex(2);
    screen.Settle(uniformTruth({104, 100, 100}), third);
    EXPECT_EQ(at(third, 0, 0), 2);
}

// The error is measured against each frame's own picture: a slow drift is followed, never
// falling behind by more than the bound, however long the picture moves.
TEST(SteadyScreen, ASlowDriftIsFollowedWithinTheBound)
{
    std::vector<PaletteEntry> palette;
    for (int level = 0; level < 256; level += 4)
        palette.push_back({static_cast<std::uint8_t>(level), 100, 100});
    SteadyScreen screen(palette, Settling{kTolerance, {}});
    int shown = -1;
    for (int level = 60; level < 200; ++level) {
        const int own = (level + 2) / 4; // the nearest level of four
        Dib frame = uniformIndex(own);
        screen.Settle(uniformTruth({static_cast<std::uint8_t>(level), 100, 100}), frame);
        shown = at(frame, 0, 0);
        const int ownError = (level - own * 4) * (level - own * 4);
        const int shownError = (level - shown * 4) * (level - shown * 4);
        ASSERT_LE(shownError, 2 * ownError) << "at level " << level;
    }
    EXPECT_EQ(shown, (199 + 2) / 4);
}

// Frames settle the same on one thread and on many, and a frame of another size starts the
// screen anew.
TEST(SteadyScreen, OneThreadAndManySettleTheSameAndAnotherSizeStartsAgain)
{
    std::vector<PaletteEntry> palette;
    for (int i = 0; i < 64; ++i)
        palette.push_back({static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(255 - i * 4), 90});
    auto grain = [](int x, int y, int k) {
        return static_cast<int>((static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u
                                 ^ static_cast<unsigned>(k) * 83492791u)
                                % 5u);
    };
    std::size_t ownSame = 0;
    auto frames = [&](int threads) {
        SetWorkerThreads(threads);
        SteadyScreen screen(palette, Settling{kTolerance, {}});
        std::vector<std::vector<std::uint8_t>> out;
        for (int k = 0; k < 6; ++k) {
            const int w = k == 4 ? 61 : 123, h = k == 4 ? 35 : 97;
            const Dib truth = truthOf(w, h, [&](int x, int y) {
                const int level = std::min(252, x + grain(x, y, k));
                return PaletteEntry{static_cast<std::uint8_t>(level), static_cast<std::uint8_t>(255 - level), 90};
            });
            Dib indexed = indexedOf(
                w, h, [&](int x, int y) { return std::min(63, (std::min(252, x + grain(x, y, k)) + 2) / 4); });
            const Dib mapped = indexed;
            screen.Settle(truth, indexed);
            if (k == 0 || k == 4) {
                for (int y = 0; y < h; ++y)
                    EXPECT_EQ(0, std::memcmp(indexed.scanLine(y), mapped.scanLine(y), static_cast<std::size_t>(w)))
                        << "frame " << k << " row " << y;
            }
            if (k == 1)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ownSame += mapped.scanLine(y)[x] == out[0][static_cast<std::size_t>(y * w + x)];
            std::vector<std::uint8_t> pixels;
            for (int y = 0; y < h; ++y)
                pixels.insert(pixels.end(), indexed.scanLine(y), indexed.scanLine(y) + w);
            out.push_back(pixels);
        }
        return out;
    };
    const auto one = frames(1);
    const auto many = frames(8);
    SetWorkerThreads(0);
    EXPECT_EQ(one, many);
    // The grain is settled: more of the second frame is the first's than its own mapping gives
    // (counted on both runs).
    std::size_t same = 0;
    for (std::size_t i = 0; i < one[1].size(); ++i)
        same += one[1][i] == one[0][i];
    EXPECT_GT(same, ownSame / 2 + one[1].size() / 20) << ownSame / 2;
}

// ReduceStrip settles frames in the order given, each restart starting a screen of its own.
TEST(SteadyScreen, ReduceStripSettlesFromEachRestart)
{
    auto grainy = [](int k) {
        return truthOf(32, 16, [k](int x, int y) {
            const int g = static_cast<int>(
                (static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y + 40 * k) * 40503u) % 13u);
            return PaletteEntry{static_cast<std::uint8_t>(60 + x * 5 + g), static_cast<std::uint8_t>(80 + g),
                                static_cast<std::uint8_t>(120 - g)};
        });
    };
    auto reduce = [&](std::optional<Settling> settling) {
        std::vector<Dib> frames{grainy(0), grainy(1), grainy(2)};
        EXPECT_TRUE(ReduceStrip(frames, false, 255, {}, {}, settling));
        return frames;
    };
    auto equal = [](const Dib& a, const Dib& b) {
        for (int y = 0; y < a.height(); ++y)
            if (std::memcmp(a.scanLine(y), b.scanLine(y), static_cast<std::size_t>(a.width())) != 0)
                return false;
        return true;
    };
    const std::vector<Dib> own = reduce(std::nullopt);
    const std::vector<Dib> settled = reduce(Settling{kTolerance, {}});
    const std::vector<Dib> restarted = reduce(Settling{kTolerance, {2}});
    EXPECT_TRUE(equal(settled[0], own[0]));
    EXPECT_FALSE(equal(settled[1], own[1]));
    EXPECT_TRUE(equal(restarted[1], settled[1]));
    EXPECT_TRUE(equal(restarted[2], own[2]));
    EXPECT_FALSE(equal(settled[2], own[2]));
}

} // namespace
} // namespace fw::gif
