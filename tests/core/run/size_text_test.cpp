// Sizes as the size limit list, the estimate label and `convert --max-size` read and write them.
#include "core/run/size_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fw::run {
namespace {

TEST(SizeText, EstimatesShowOneDecimalInKilobytesOrMegabytes)
{
    const std::vector<std::pair<std::uint64_t, const char*>> cases{
        {0, "0.0 KB"},
        {51, "0.0 KB"},
        {52, "0.1 KB"},                     // 0.0508 KB
        {1024, "1.0 KB"},
        {831795, "812.3 KB"},
        {1048575, "1.0 MB"},                // 1023.999 KB would show as 1024.0 KB
        {1048524, "1023.9 KB"},             // 1023.949 KB
        {1048525, "1.0 MB"},                // 1023.950 KB rounds to 1024.0: said in megabytes
        {4404019, "4.2 MB"},
        {4456448, "4.3 MB"},                // 4.25 MB exactly: the half goes up
        {26214400, "25.0 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ApproximateSizeText(bytes), text) << bytes;
}

TEST(SizeText, LimitsReadAsTypedWithKilobytesOf1024Bytes)
{
    const std::vector<std::pair<const char*, std::optional<std::uint64_t>>> cases{
        {"8M", 8 * kMegabyte},
        {"8 MB", 8 * kMegabyte},
        {"8mib", 8 * kMegabyte},
        {"256K", 256 * kKilobyte},
        {"256 kb", 256 * kKilobyte},
        {" 256KiB ", 256 * kKilobyte},
        {"2.5M", 2621440},
        {"0.1 MB", 104858}, // 104857.6, to the nearest byte
        {"300000", 300000},
        {"300000 bytes", 300000},
        {"1 B", 1},
        {"0", std::nullopt},
        {"0.0001", std::nullopt}, // less than a byte
        {"", std::nullopt},
        {"M", std::nullopt},
        {"8 GB", std::nullopt},
        {"8MM", std::nullopt},
        {"-8M", std::nullopt},
        {"8.5.1M", std::nullopt},
        {".", std::nullopt},
        {"1e3", std::nullopt},
        {"2000 MB", 2000 * kMegabyte},
        {"1048577 MB", std::nullopt}, // past 1 TB
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(ParseSizeLimit(text), bytes) << '"' << text << '"';
}

TEST(SizeText, LimitTextsAreShortAndReadBackExactly)
{
    const std::vector<std::pair<std::uint64_t, const char*>> cases{
        {256 * kKilobyte, "256 KB"}, {kMegabyte, "1 MB"},       {5 * kMegabyte, "5 MB"},
        {8 * kMegabyte, "8 MB"},     {10 * kMegabyte, "10 MB"}, {25 * kMegabyte, "25 MB"},
        {2621440, "2.5 MB"},         {104858, "102.4 KB"},
        {1000, "1000 bytes"},        {1, "1 byte"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SizeLimitText(bytes), text) << bytes;
    for (std::uint64_t bytes : {std::uint64_t{1}, std::uint64_t{1023}, std::uint64_t{1025}, std::uint64_t{123456789},
                                std::uint64_t{3000000}, 7 * kMegabyte + 1, std::uint64_t{1} << 40})
        EXPECT_EQ(ParseSizeLimit(SizeLimitText(bytes)), bytes) << SizeLimitText(bytes);
    // The list's items are the texts of its limits.
    for (std::uint64_t limit : kSizeLimitChoices)
        EXPECT_EQ(ParseSizeLimit(SizeLimitText(limit)), limit);
}

} // namespace
} // namespace fw::run
