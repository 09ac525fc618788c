#pragma once
// The integer conversions of the control modules, written out so that no
// float-to-integer cast is ever undefined: truncation toward zero into a
// 32-bit signed integer, where NaN and magnitudes of 2^31 or more give
// -2147483648, and the floor built on it.

#include <cmath>
#include <cstdint>
#include <limits>

namespace zentor
{

constexpr int32_t kIntegerOutOfRange = std::numeric_limits<int32_t>::min();

// trunc(value), or -2147483648 for NaN and |value| >= 2^31.
inline int32_t truncateOrLowest(float value)
{
    // 2^31: the first magnitude beyond the range.
    if (!(std::fabs(value) < 2147483648.0f))
        return kIntegerOutOfRange;
    return static_cast<int32_t>(value);
}

// The floor through truncateOrLowest: a value out of range or NaN gives
// -2147483648.0.
inline float floorOrLowest(float value)
{
    int32_t i = truncateOrLowest(value);
    if (i != kIntegerOutOfRange && static_cast<float>(i) != value && value < 0.0f)
        i -= 1;
    return static_cast<float>(i);
}

// Less than or greater than zero: NaN is not.
inline bool isNonZero(float value)
{
    return value < 0.0f || value > 0.0f;
}

} // namespace zentor
