#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace fw::video {

// A video's frame rate as the stream gives it, a fraction of frames per second (30000/1001 for
// NTSC), so that everything that counts frames counts them at the rate the pictures come.
struct FrameRate {
    std::int64_t num = 0;
    std::int64_t den = 1;

    constexpr FrameRate() = default;
    // A whole number of frames per second.
    constexpr FrameRate(std::int64_t perSecond) : num(perSecond) {} // NOLINT: a rate of 25 is 25/1
    constexpr FrameRate(std::int64_t numerator, std::int64_t denominator) : num(numerator), den(denominator) {}

    // Frames per second, 0 when the fraction has no denominator.
    long double perSecond() const
    {
        return den == 0 ? 0.0L : static_cast<long double>(num) / static_cast<long double>(den);
    }

    friend bool operator==(const FrameRate& a, const FrameRate& b) { return a.num * b.den == b.num * a.den; }
};

// "29.97", "59.94", "60", "0.5": at most two decimals, no trailing zeros.
std::string FormatRate(FrameRate rate);
// Any number so: rounded to hundredths, no trailing zeros.
std::string FormatHundredths(long double value);

std::ostream& operator<<(std::ostream& out, const FrameRate& rate);

} // namespace fw::video
