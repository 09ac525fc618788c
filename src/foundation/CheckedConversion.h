#pragma once
// Floating-point values made integers without undefined behaviour: a value
// beyond the integer type's range (1e308, infinity, a parameter's "largest
// float" bound) becomes the nearest end of the range, NaN a given value,
// anything else is truncated towards zero as a cast would. The sanitizer of
// our compiler does not check such casts, so every conversion of an outside
// or extreme value goes through here. Any thread; no allocation.

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace zentor
{

template <class Int, class Float> constexpr Int saturatingCast(Float value, Int whenNaN = 0)
{
    static_assert(std::is_integral_v<Int> && std::is_floating_point_v<Float>, "float to integer only");
    if (value != value)
        return whenNaN;
    // 2^digits is exact in any floating type; the largest integer may not be.
    constexpr long double upperBound =
        static_cast<long double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0L; // max + 1
    constexpr long double lowest = static_cast<long double>(std::numeric_limits<Int>::lowest());
    const long double wide = static_cast<long double>(value);
    if (wide >= upperBound)
        return std::numeric_limits<Int>::max();
    if (wide <= lowest - 1.0L)
        return std::numeric_limits<Int>::lowest();
    return static_cast<Int>(value);
}

// The sum of two integers, held at the type's ends instead of overflowing.
template <class Int> constexpr Int saturatingAdd(Int a, Int b)
{
    Int sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<Int>::max() : std::numeric_limits<Int>::lowest();
}

} // namespace zentor
