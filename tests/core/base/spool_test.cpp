// Pictures set aside come back byte for byte, held or from the temporary file, and the file's
// space is shared: what one spool gives back, the next item of any spool writes over.
#include "core/base/spool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Every picture goes to the file (budget 0) or stays in memory, for one test.
class Budget {
public:
    // The old budget is read before the new one is set, as the initializer list runs before the
    // body; the destructor puts it back for the next test.
    explicit Budget(std::uint64_t bytes) : m_before(fw::HeldPictureBudget()) { fw::SetHeldPictureBudget(bytes); }
    ~Budget() { fw::SetHeldPictureBudget(m_before); }

private:
    std::uint64_t m_before;
};

// Byte i is i * 7 + seed * 31 modulo 256, so pictures of seeds 0, 1 and 2 differ in every byte and
// a mix-up cannot go unseen.
fw::Dib numbered(int width, int height, int seed)
{
    fw::Dib dib(width, height, 24);
    for (std::size_t i = 0; i < dib.sizeBytes(); ++i)
        dib.bits()[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed) * 31);
    return dib;
}

std::vector<std::uint8_t> bytesOf(std::size_t size, int seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(seed));
    return bytes;
}

class SpoolBothWays : public testing::TestWithParam<std::uint64_t> {};

TEST_P(SpoolBothWays, PicturesComeBackAsPutAndLeaveWhenTaken)
{
    const Budget budget(GetParam());
    fw::Spool<fw::Dib> spool;
    for (int k = 0; k < 3; ++k) {
        fw::Dib picture = numbered(7, 5, k); // 7 × 3 bytes: rows padded
        ASSERT_TRUE(spool.Put(picture));
    }
    ASSERT_EQ(spool.Count(), 3u);

    fw::Dib buffer;
    const fw::Dib* seen = nullptr;
    // Look hands the picture back through seen, so the test reads that pointer and does not assume
    // that buffer was filled.
    ASSERT_TRUE(spool.Look(1, buffer, seen));
    EXPECT_EQ(*seen, numbered(7, 5, 1));
    ASSERT_TRUE(spool.Look(1, buffer, seen)) << "a look leaves the picture in the spool";
    EXPECT_EQ(*seen, numbered(7, 5, 1));

    // Taken out of order to show that a number keeps naming its picture when others have left.
    for (int k : {2, 0, 1}) {
        fw::Dib taken = numbered(2, 2, 9); // a buffer of another size is reshaped
        ASSERT_TRUE(spool.Take(static_cast<std::size_t>(k), taken));
        EXPECT_EQ(taken, numbered(7, 5, k));
        EXPECT_FALSE(spool.Has(static_cast<std::size_t>(k)));
    }
    fw::Dib again;
    const fw::Status missing = spool.Take(0, again);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "A picture that was set aside is missing.");
}

// A budget of 1 GiB holds the three small pictures in memory, while 0 sends each to the file.
INSTANTIATE_TEST_SUITE_P(HeldOrSpilled, SpoolBothWays, testing::Values(std::uint64_t{1} << 30, std::uint64_t{0}));

TEST(SpillFileSpace, WhatOneSpoolGivesBackTheNextWritesOver)
{
    const Budget budget(0);
    fw::Spool<fw::Dib> prepared;
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(prepared.Put(numbered(40, 30, k)));
    const std::uint64_t size = fw::SpillFile::Shared()->Size();
    ASSERT_GE(size, 4u * 40 * 30 * 3);

    // As a Best Quality run does: each prepared picture taken, then set aside in the strip.
    fw::Spool<fw::Dib> strip;
    fw::Dib picture;
    for (int k = 0; k < 4; ++k) {
        // Each Take frees the room of one picture just before a Put of the same size, so the file
        // need not grow.
        ASSERT_TRUE(prepared.Take(static_cast<std::size_t>(k), picture));
        ASSERT_TRUE(strip.Put(picture));
    }
    EXPECT_EQ(fw::SpillFile::Shared()->Size(), size);
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(strip.Take(static_cast<std::size_t>(k), picture));
        EXPECT_EQ(picture, numbered(40, 30, k));
    }
}

TEST(SpillFileSpace, SmallerItemsShareTheSpaceOfALargerOne)
{
    const Budget budget(0);
    fw::Spool<std::vector<std::uint8_t>> large;
    fw::Spool<std::vector<std::uint8_t>> small;
    ASSERT_TRUE(large.Put(bytesOf(3000, 1)));
    ASSERT_TRUE(large.Put(bytesOf(500, 2)));
    const std::uint64_t size = fw::SpillFile::Shared()->Size();
    // 3000 + 500 bytes exactly, which also needs a file that starts empty: no spool of an earlier
    // test may still be alive.
    EXPECT_EQ(size, 3500u);

    // Dropping the 3000 bytes leaves room for just three items of 1000; one more byte must go at
    // the end, at 3500.
    large.Drop(0);
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(small.Put(bytesOf(1000, 10 + k)));
    EXPECT_EQ(fw::SpillFile::Shared()->Size(), size) << "three items in the room of the one dropped";
    ASSERT_TRUE(small.Put(bytesOf(1, 20)));
    EXPECT_EQ(fw::SpillFile::Shared()->Size(), size + 1) << "no room left: the file grows";

    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(small.Take(static_cast<std::size_t>(k), bytes));
        EXPECT_EQ(bytes, bytesOf(1000, 10 + k));
    }
    ASSERT_TRUE(small.Take(3, bytes));
    EXPECT_EQ(bytes, bytesOf(1, 20));
    ASSERT_TRUE(large.Take(1, bytes));
    EXPECT_EQ(bytes, bytesOf(500, 2)) << "the item beside the space reused is untouched";
}

TEST(SpillFileSpace, ANewFileOnceNoSpoolUsesTheOld)
{
    const Budget budget(0);
    {
        fw::Spool<std::vector<std::uint8_t>> spool;
        ASSERT_TRUE(spool.Put(bytesOf(100, 1)));
        EXPECT_EQ(fw::SpillFile::Shared()->Size(), 100u);
    }
    // The first spool is gone, and its file with it. Were the old file still in use, the size
    // would stay at 100 and not be 10.
    fw::Spool<std::vector<std::uint8_t>> spool;
    ASSERT_TRUE(spool.Put(bytesOf(10, 1)));
    EXPECT_EQ(fw::SpillFile::Shared()->Size(), 10u);
}

TEST(SpillFileSpace, AMissingTemporaryFolderIsReportedOnEveryPut)
{
    const Budget budget(0);
    const char* before = std::getenv("TMPDIR");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    const std::string kept = before ? before : "";
    ::setenv("TMPDIR", "/nonexistent-framewick-folder", 1);
    fw::Spool<fw::Dib> spool;
    // The second round shows that a failed attempt is not kept as if a file had been made.
    for (int k = 0; k < 2; ++k) {
        const fw::Status put = spool.Put(numbered(4, 4, k));
        ASSERT_FALSE(put);
        EXPECT_NE(put.error().find("Cannot make a temporary file in \"/nonexistent-framewick-folder\""),
                  std::string::npos)
            << put.error();
    }
    // An unset variable is not the same as an empty one, so it is removed again and not set to an
    // empty string.
    if (before)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

} // namespace
