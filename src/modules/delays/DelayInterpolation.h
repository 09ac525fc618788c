#pragma once
// The six reads of a delay memory at a fractional length D = b + x shared by
// the delay line and the multi-tap delay. y(k) is the sample written b + k
// frames before the newest one (y(0) b frames old, y(-1) one frame younger,
// y(1) one older), for k from -2 to 3. Linear is computed in single
// precision, the splines and the hermite in double from the float samples.

#include <cstdint>

namespace zentor
{

enum DelayInterpolation : int32_t
{
    DelayTruncation = 0,
    DelayRounding = 1,
    DelayLinear = 2,
    DelaySpline4 = 3,
    DelayHermite4 = 4,
    DelaySpline6 = 5
};

// The interpolations' names, in value order.
inline const char* const kDelayInterpolationNames[] = {
    "Truncation", "Rounding", "2-point linear", "4-point spline4", "4-point hermite", "6-point spline"};

// The samples an interpolation reads beyond y(0): b + g must be in the ring.
constexpr int32_t delayInterpolationReach(int32_t interpolation)
{
    switch (interpolation)
    {
    case DelayLinear:
        return 1;
    case DelaySpline4:
    case DelayHermite4:
        return 2;
    case DelaySpline6:
        return 3;
    default:
        return 0;
    }
}

template <class Read> float interpolateDelay(int32_t interpolation, float x, Read y)
{
    switch (interpolation)
    {
    case DelayLinear:
        return (1.0f - x) * y(0) + x * y(1);
    case DelaySpline4:
    {
        const double ym1 = y(-1), y0 = y(0), y1 = y(1), y2 = y(2);
        const double t = x;
        const double a0 = y1 - ym1;
        const double a1 = y1 - 2.0 * y0 + ym1;
        const double a2 = 9.0 * (y1 - y0) + 3.0 * (ym1 - y2);
        const double a3 = 15.0 * (y0 - y1) + 5.0 * (y2 - ym1);
        const double a4 = 6.0 * (y1 - y0) + 2.0 * (ym1 - y2);
        return static_cast<float>(y0 + (t / 2.0) * (a0 + t * (a1 + t * (a2 + t * (a3 + t * a4)))));
    }
    case DelayHermite4:
    {
        const double ym1 = y(-1), y0 = y(0), y1 = y(1), y2 = y(2);
        const double t = x;
        const double c1 = (y1 - ym1) / 2.0;
        const double c2 = ym1 - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
        const double c3 = 1.5 * (y0 - y1) + 0.5 * (y2 - ym1);
        return static_cast<float>(y0 + t * (c1 + t * (c2 + t * c3)));
    }
    case DelaySpline6:
    {
        const double ym2 = y(-2), ym1 = y(-1), y0 = y(0), y1 = y(1), y2 = y(2), y3 = y(3);
        const double t = x;
        const double q = static_cast<double>(1.0f / 24.0f);
        const double q0 = 2.0 * (ym2 - y2) + 16.0 * (y1 - ym1);
        const double q1 = 16.0 * (y1 + ym1) - ym2 - 30.0 * y0 - y2;
        const double q2 = 66.0 * y1 - 70.0 * y0 - 33.0 * y2 + 39.0 * ym1 + 7.0 * y3 - 9.0 * ym2;
        const double q3 = 126.0 * y0 - 124.0 * y1 + 61.0 * y2 - 64.0 * ym1 - 12.0 * y3 + 13.0 * ym2;
        const double q4 = 50.0 * (y1 - y0) + 25.0 * (ym1 - y2) + 5.0 * (y3 - ym2);
        return static_cast<float>(y0 + t * q * (q0 + t * (q1 + t * (q2 + t * (q3 + t * q4)))));
    }
    default:
        return y(0);
    }
}

} // namespace zentor
