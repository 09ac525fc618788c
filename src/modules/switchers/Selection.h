#pragma once
// Reading a selection value that counts from 1: its integer part k picks
// input or output k, its fraction f blends towards k + 1.

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace zentor
{

struct Selection
{
    // 1..N selects; anything else selects nothing.
    int32_t index = -1;
    float fraction = 0.0f;
};

// k is v truncated toward zero; f = v - k, worked out in v's own precision.
// NaN and values beyond the 32-bit range select nothing; a negative k has no
// fraction (every use of it multiplies silence).
template <typename Real> inline Selection readSelection(Real v)
{
    static_assert(std::is_floating_point_v<Real>, "a selection is read from a float or a double");
    Selection selection;
    if (!(v > Real(-2147483648.0) && v < Real(2147483648.0)))
        return selection;
    selection.index = int32_t(v);
    if (selection.index >= 0)
        selection.fraction = float(v - Real(selection.index));
    return selection;
}

// 1 <= k <= count.
inline bool selects(int32_t index, uint32_t count)
{
    return uint32_t(index) - 1u < count;
}

// pi / 2 as 2 atan(1).
inline double halfPi()
{
    static const double value = 2.0 * std::atan(1.0);
    return value;
}

} // namespace zentor
