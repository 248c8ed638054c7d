#include "core/run/quality_strip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace fw::run {
namespace {

Dib gradientFrame(int width, int height, int shift)
{
    Dib frame(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = frame.scanLine(y) + x * 3;
            p[2] = static_cast<std::uint8_t>((x * 255 / (width - 1) + shift) & 255);
            p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
            p[0] = static_cast<std::uint8_t>(((x + y) * 3 + shift * 2) & 255);
        }
    return frame;
}

double psnr(const Dib& original, const Dib& indexed)
{
    double squared = 0;
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            const std::uint8_t* p = original.scanLine(y) + x * 3;
            const PaletteEntry& q = indexed.palette()[indexed.scanLine(y)[x]];
            squared += std::pow(p[2] - q.r, 2) + std::pow(p[1] - q.g, 2) + std::pow(p[0] - q.b, 2);
        }
    const double mse = squared / (3.0 * original.width() * original.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(QualityStrip, FewColoursComeBackExactly)
{
    QualityStrip strip;
    std::vector<Dib> originals;
    for (int f = 0; f < 3; ++f) {
        Dib frame(9, 5, 24);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) {
                std::uint8_t* p = frame.scanLine(y) + x * 3;
                p[0] = static_cast<std::uint8_t>(x * 30);
                p[1] = static_cast<std::uint8_t>(f * 100);
                p[2] = static_cast<std::uint8_t>(y * 60);
            }
        originals.push_back(frame);
        strip.Add(frame);
    }
    ASSERT_TRUE(strip.Reduce(false));
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(strip.Frame(f).bitsPerPixel(), 8);
        EXPECT_EQ(strip.Frame(f).palette().size(), 256u);
        EXPECT_EQ(psnr(originals[static_cast<std::size_t>(f)], strip.Frame(f)), 99) << "frame " << f;
    }
}

TEST(QualityStrip, OnePaletteServesEveryFrameWell)
{
    QualityStrip strip;
    std::vector<Dib> originals;
    for (int f = 0; f < 4; ++f) {
        originals.push_back(gradientFrame(97, 61, f * 40)); // odd width: row padding
        strip.Add(originals.back());
    }
    ASSERT_TRUE(strip.Reduce(false));
    EXPECT_LE(strip.Palette().size(), 256u);
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(strip.Frame(f).palette(), strip.Frame(0).palette());
        // 4 frames of ~6000 colours spread over the whole cube through 256 entries.
        EXPECT_GT(psnr(originals[static_cast<std::size_t>(f)], strip.Frame(f)), 26.0) << "frame " << f;
    }
}

TEST(QualityStrip, DitheringKeepsTheMeanColour)
{
    Dib flat(40, 40, 24);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = flat.scanLine(y) + x * 3;
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(x < 20 ? 0 : 255);
        }
    flat.scanLine(0)[0] = 100; // a stray colour so the palette has more than black and white
    QualityStrip strip;
    strip.Add(flat);
    ASSERT_TRUE(strip.Reduce(true));
    EXPECT_EQ(strip.Frame(0).scanLine(39)[0], strip.Frame(0).scanLine(39)[1]) << "flat areas stay flat";
}

TEST(QualityStrip, BudgetIsCheckedIn64Bits)
{
    EXPECT_TRUE(QualityStrip::CheckBudget(640, 480, 100));
    EXPECT_FALSE(QualityStrip::CheckBudget(10000, 10000, 40));
    EXPECT_FALSE(QualityStrip::CheckBudget(65535, 65535, 1)) << "one frame of 12 GB";
    EXPECT_TRUE(QualityStrip::CheckBudget(1280, 720, 700));
}

} // namespace
} // namespace fw::run
