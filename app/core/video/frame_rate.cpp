/*
 * Turns frame rates into text, either as a decimal trimmed to at most two places or, when
 * streamed, as the plain fraction.
 */
#include "core/video/frame_rate.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace fw::video {

std::string FormatRate(FrameRate rate)
{
    return FormatHundredths(rate.perSecond());
}

std::string FormatHundredths(long double value)
{
    const long double hundredths = std::roundl(value * 100.0L);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2Lf", hundredths / 100.0L);
    std::string text = buf;
    // The two fixed decimals guarantee a point that stops this loop: "60.00" shrinks to "60.", not
    // to "6".
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::ostream& operator<<(std::ostream& out, const FrameRate& rate) { return out << rate.num << "/" << rate.den; }

} // namespace fw::video
