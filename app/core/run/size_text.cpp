/*
 * Turns byte counts into text and typed text back into byte counts. Parsing trims blanks, splits
 * the leading number from its unit and scales by powers of 1024. The exact form is found by trial:
 * a candidate text goes back through the parser and is kept if it gives the same count, so
 * changing the accepted units or the rounding also changes what is printed. The approximate form
 * works separately, in integers.
 */
#include "core/run/size_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace fw::run {

namespace {

constexpr std::uint64_t kMaxLimit = std::uint64_t{1} << 40;

std::string withDecimals(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // Without this test, "10" printed with no decimals would lose its zero and become "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

bool sameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

std::string ApproximateSizeText(std::uint64_t bytes)
{
    // Tenths of a kilobyte, halves up, in integers so that no figure lands on the wrong side.
    const std::uint64_t tenthsKb = (bytes * 10 + kKilobyte / 2) / kKilobyte;
    auto tenths = [](std::uint64_t t, const char* unit) {
        return std::to_string(t / 10) + "." + std::to_string(t % 10) + " " + unit;
    };
    // 1048525 bytes round to 10240 tenths, so they go on to the megabyte branch and print as "1.0
    // MB".
    if (tenthsKb < 10240)
        return tenths(tenthsKb, "KB");
    return tenths((bytes * 10 + kMegabyte / 2) / kMegabyte, "MB");
}

std::optional<std::uint64_t> ParseSizeLimit(std::string_view text)
{
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    std::size_t digits = 0;
    // Signs and exponents stop the scan: "1e3" splits into "1" and the unit "e3", which is refused
    // below.
    while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.'))
        ++digits;
    const std::string_view number = text.substr(0, digits);
    std::string_view unit = text.substr(digits);
    while (!unit.empty() && blank(unit.front()))
        unit.remove_prefix(1);
    if (number.empty() || number.find('.') != number.rfind('.') || number == ".")
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    std::uint64_t scale = 1;
    if (unit.empty() || sameWord(unit, "B") || sameWord(unit, "byte") || sameWord(unit, "bytes"))
        scale = 1;
    else if (sameWord(unit, "K") || sameWord(unit, "KB") || sameWord(unit, "KiB"))
        scale = kKilobyte;
    else if (sameWord(unit, "M") || sameWord(unit, "MB") || sameWord(unit, "MiB"))
        scale = kMegabyte;
    else
        return std::nullopt;
    const double bytes = std::round(value * static_cast<double>(scale));
    // Checked while still a double, because casting an out-of-range value to an integer is
    // undefined. "0.4" rounds to 0 and is refused here.
    if (!(bytes >= 1) || bytes > static_cast<double>(kMaxLimit))
        return std::nullopt;
    return static_cast<std::uint64_t>(bytes);
}

std::string SizeLimitText(std::uint64_t bytes)
{
    for (const auto& [scale, unit] : {std::pair{kMegabyte, " MB"}, std::pair{kKilobyte, " KB"}}) {
        if (bytes < scale)
            continue;
        // Fewest decimals first: 2621440 bytes fail as "2 MB" and match as "2.5 MB". 1048577 fail
        // in megabytes at all four precisions, then match as "1024.001 KB".
        for (int decimals = 0; decimals <= 3; ++decimals) {
            const std::string text =
                withDecimals(static_cast<double>(bytes) / static_cast<double>(scale), decimals) + unit;
            // A count above kMaxLimit parses to nothing, so it falls through to plain bytes.
            if (ParseSizeLimit(text) == bytes)
                return text;
        }
    }
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace fw::run
