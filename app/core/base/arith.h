#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

// The program's arithmetic: rounding of extended-precision values with halves to even,
// truncating integer division, and single-precision values where a computation says so.
namespace fw {

// Nearest integer, halves to the even neighbour, on an 80-bit value. llrintl follows the
// current rounding mode, which is round-to-nearest-even unless someone changed it.
inline std::int64_t roundHalfEven(long double v)
{
    return static_cast<std::int64_t>(std::llrintl(v));
}

// Integer division truncating toward zero; an empty result stands for the division error
// that a zero divisor raises.
inline std::optional<std::int64_t> divTrunc(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        return std::nullopt;
    if (b == -1)
        return -a; // avoid the INT64_MIN / -1 trap
    return a / b;
}

inline std::optional<std::int32_t> divTrunc32(std::int32_t a, std::int32_t b)
{
    if (b == 0)
        return std::nullopt;
    if (b == -1)
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(a));
    return a / b;
}

} // namespace fw
