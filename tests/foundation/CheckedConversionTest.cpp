// Floats made integers at and past the ends of the integer types: each case
// with the value a sane conversion gives (no undefined behaviour to hide it).

#include "foundation/CheckedConversion.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zentor
{
namespace
{

TEST(CheckedConversion, FloatsBecomeTheNearestIntegerOfTheRange)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double value;
        int32_t expected;
    };
    const Case cases[] = {
        {0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {1e308, INT32_MAX},
        {-1e308, INT32_MIN},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {nan, -7},
        {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},
        {2147483648.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN},
        {double(FLT_MAX), INT32_MAX},
        {-double(FLT_MAX), INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saturatingCast<int32_t>(c.value, int32_t(-7)), c.expected) << c.value;

    // The parameter bound a Clip declares: the largest float, as a float.
    EXPECT_EQ(saturatingCast<int32_t>(FLT_MAX), INT32_MAX);
    EXPECT_EQ(saturatingCast<int32_t>(-FLT_MAX), INT32_MIN);
    EXPECT_EQ(saturatingCast<int64_t>(9.3e18), INT64_MAX);
    EXPECT_EQ(saturatingCast<int64_t>(-9.3e18), INT64_MIN);
    EXPECT_EQ(saturatingCast<uint8_t>(300.0), 255);
    EXPECT_EQ(saturatingCast<uint8_t>(-1.0), 0);
    EXPECT_EQ(saturatingCast<uint32_t>(4294967295.5), UINT32_MAX);
}

TEST(CheckedConversion, SumsStopAtTheEnds)
{
    EXPECT_EQ(saturatingAdd<int32_t>(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(saturatingAdd<int32_t>(INT32_MIN, -1), INT32_MIN);
    EXPECT_EQ(saturatingAdd<int32_t>(40, 2), 42);
}

} // namespace
} // namespace zentor
