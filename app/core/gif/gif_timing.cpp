#include "core/gif/gif_timing.h"

#include "core/base/arith.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace fw::gif {

std::optional<long double> ParseDecimalSeconds(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only digits, the point and an exponent: from_chars alone would also take "inf" and "nan".
    // It is locale-independent, so the point is the separator whatever the user's locale.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
            return std::nullopt;
    long double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return negative ? -value : value;
}

std::string ShortestDelayText(std::string_view text)
{
    const std::optional<long double> seconds = ParseDecimalSeconds(text);
    if (!seconds)
        return "0.1";
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(*seconds),
                                         std::chars_format::fixed);
    if (ec != std::errc())
        return std::string(text);
    return std::string(buffer, end);
}

int PreviewIntervalMs(std::string_view text)
{
    long double seconds = ParseDecimalSeconds(text).value_or(0.05L);
    // A timer takes whole milliseconds up to about 24 days.
    if (!std::isfinite(seconds) || seconds < 0 || seconds * 1000 > INT_MAX)
        seconds = 0.05L;
    return static_cast<int>(roundHalfEven(seconds * 1000));
}

std::uint16_t DelayFromText(std::string_view text)
{
    constexpr std::uint16_t kDefault = 10; // 0.1 s
    const std::optional<long double> seconds = ParseDecimalSeconds(text);
    if (!seconds)
        return kDefault;
    const long double hundredths = *seconds * 100;
    // Beyond 64-bit integers the rounding has no defined result; such a text is no delay.
    if (!std::isfinite(hundredths) || std::fabs(hundredths) >= 9.2e18L)
        return kDefault;
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(roundHalfEven(hundredths)) & 0xFFFF);
}

std::optional<std::uint16_t> LoopCountFor(CycleChoice choice)
{
    switch (choice) {
    case CycleChoice::AlwaysCycling:
        return 0;
    case CycleChoice::FiveTimes:
        return 4;
    case CycleChoice::TwoTimes:
        return 1;
    case CycleChoice::OneTime:
        break;
    }
    return std::nullopt;
}

} // namespace fw::gif
