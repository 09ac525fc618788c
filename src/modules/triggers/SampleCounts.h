#pragma once
// Lengths and periods in samples read from audio inputs: truncated toward
// zero, not a number counting as 0 and values beyond the count's range
// held at its ends, so no float-to-integer conversion is ever undefined.

#include <cmath>
#include <cstdint>
#include <limits>

namespace zentor
{

// trunc(|value|) as a 64-bit count.
inline int64_t magnitudeCount(float value)
{
    const double magnitude = std::fabs(double(value));
    if (std::isnan(magnitude))
        return 0;
    // 2^63: the first double beyond the count's range.
    if (magnitude >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

// trunc(value) as a 32-bit signed count.
inline int32_t signedCount(float value)
{
    const double v = double(value);
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

} // namespace zentor
