// The picture buttons' blend table and the splash window's fade, without a window.
#include "core/fade/blend_table.h"
#include "core/fade/splash_fade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

using fw::fade::BlendTable;
using fw::fade::SplashFade;

TEST(BlendTable, EveryEntryIsTheFloorOfTheProduct)
{
    const BlendTable table;
    for (int level = 0; level < BlendTable::kLevels; ++level) {
        for (int d = -255; d <= 255; ++d) {
            const int expected = static_cast<int>(std::floor(level * d / 256.0));
            ASSERT_EQ(table.at(level, d), expected) << "level " << level << " d " << d;
        }
    }
}

TEST(BlendTable, BlendTowardsStaysInBytesAndNeverOvershoots)
{
    const BlendTable table;
    for (int level : {0, 1, 10, 127, 128, 250, 255}) {
        for (int n = 0; n < 256; n += 5) {
            for (int h = 0; h < 256; h += 3) {
                std::uint8_t normal = static_cast<std::uint8_t>(n);
                const std::uint8_t hover = static_cast<std::uint8_t>(h);
                fw::fade::BlendTowards(&normal, &hover, 1, table, level);
                ASSERT_EQ(int(normal), n + table.at(level, h - n)) << level << " " << n << " " << h;
                // Moves towards the hover byte and never past it.
                ASSERT_LE(std::abs(h - int(normal)), std::abs(h - n));
            }
        }
    }
}

// Runs the fade as the two timers would, applying clicks at given points, and records every
// opacity applied. 'H' = Timer2 fires, 'C' = click, '*' = tick until Timer1 stops.
struct SplashRun {
    std::vector<int> opacities;
    bool closed = false;
    int holds = 0;
};

SplashRun runScript(const char* script)
{
    SplashFade f;
    f.FormShow();
    SplashRun r;
    for (const char* c = script; *c && !r.closed; ++c) {
        switch (*c) {
        case 'C':
            if (auto o = f.Image1Mouse())
                r.opacities.push_back(*o);
            break;
        case 'H':
            if (f.timer2On) {
                f.Timer2Timer();
                ++r.holds;
            }
            break;
        case '*':
            while (f.timer1On && !r.closed) {
                const SplashFade::Tick t = f.Timer1Timer();
                if (t.opacity)
                    r.opacities.push_back(*t.opacity);
                r.closed = t.close;
            }
            break;
        default:
            break;
        }
    }
    return r;
}

std::vector<int> range(int from, int to, int step)
{
    std::vector<int> v;
    for (int x = from; step > 0 ? x <= to : x >= to; x += step)
        v.push_back(x);
    return v;
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

TEST(SplashFade, UntouchedSplashHoldsTwice)
{
    const SplashRun r = runScript("*H*H*");
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.holds, 2);
    // Fade in 0..255 by 15, the clamp tick at 255, the clamp after the first hold at 255,
    // then 245..5 by 10.
    EXPECT_EQ(r.opacities, concat({range(0, 255, 15), {255}, {255}, range(245, 5, -10)}));
}

TEST(SplashFade, ClickDuringFadeInShortensToOneHold)
{
    SplashFade f;
    f.FormShow();
    for (int i = 0; i < 3; ++i)
        f.Timer1Timer();
    EXPECT_EQ(f.Image1Mouse(), std::optional<int>(255));
    EXPECT_FALSE(f.timer1On);
    EXPECT_TRUE(f.timer2On);
    EXPECT_EQ(f.SplashAlpha, 255);
    f.Timer2Timer();
    std::vector<int> seen;
    bool closed = false;
    while (f.timer1On && !closed) {
        const auto t = f.Timer1Timer();
        seen.push_back(*t.opacity);
        closed = t.close;
    }
    EXPECT_TRUE(closed); // no second hold
    EXPECT_EQ(seen, range(255, 5, -10));
}

TEST(SplashFade, ClickDuringSecondHoldStartsFadeOut)
{
    const SplashRun r = runScript("*H*C*");
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(r.holds, 1);
    EXPECT_EQ(r.opacities.back(), 5);
}

TEST(SplashFade, ClickDuringFirstHoldStillClampsOnce)
{
    // A click in the first hold starts the fade-out, whose first tick finds 270 and holds again.
    SplashFade f;
    f.FormShow();
    while (f.timer1On)
        f.Timer1Timer();
    EXPECT_EQ(f.SplashAlpha, 270);
    EXPECT_FALSE(f.Image1Mouse());
    EXPECT_TRUE(f.SplashClosing);
    EXPECT_TRUE(f.timer1On && !f.timer2On);
    const auto t = f.Timer1Timer();
    EXPECT_EQ(*t.opacity, 255);
    EXPECT_TRUE(f.timer2On && !f.timer1On);
}

} // namespace
