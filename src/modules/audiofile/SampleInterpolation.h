#pragma once
// The six reads of a float sample array at a fractional position, shared by
// the buffer, player and looper modules. Arithmetic is in double precision on
// the float samples; the result is a float. The wider kinds read up to three
// samples after the position's index, so the array keeps guard samples after
// its data (repeating its start for looped material); they read before the
// index too, which is why the 4-point kinds raise the position to at least 1
// and the 6-point kind to at least 2. Positions are expected to be >= 0.

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace zentor
{

enum SampleInterpolation : int32_t
{
    InterpolationTruncation = 0,
    InterpolationRounding = 1,
    InterpolationLinear = 2,
    InterpolationSpline4 = 3,
    InterpolationHermite4 = 4,
    InterpolationSpline6 = 5
};

constexpr int32_t kSampleInterpolationCount = 6;

// The kinds' names, in value order.
inline const char* const kSampleInterpolationNames[kSampleInterpolationCount] = {
    "Truncation", "Rounding", "2-point linear", "4-point spline4", "4-point hermite", "6-point spline"};

// The names as the choices of an "Interpolation" parameter.
inline std::vector<std::string> sampleInterpolationChoices()
{
    return std::vector<std::string>(std::begin(kSampleInterpolationNames),
                                    std::end(kSampleInterpolationNames));
}

// Samples read after the index of the last position below the data's end
// (the guard samples an array needs), for every kind.
constexpr int32_t kSampleInterpolationReachAfter = 3;

inline float interpolateTruncation(const float* s, double p)
{
    return s[static_cast<int64_t>(p)];
}

// Rounding with the half added in double precision.
inline float interpolateRounding(const float* s, double p)
{
    return s[static_cast<int64_t>(std::floor(p + 0.5))];
}

// Rounding with the half added in single precision, for float positions.
inline float interpolateRounding(const float* s, float p)
{
    return s[static_cast<int64_t>(std::floor(p + 0.5f))];
}

inline float interpolateLinear(const float* s, double p)
{
    const int64_t i = static_cast<int64_t>(p);
    const double f = p - static_cast<double>(i);
    const double b = s[i];
    return static_cast<float>((static_cast<double>(s[i + 1]) - b) * f + b);
}

inline float interpolateSpline4(const float* s, double p)
{
    const double q = p < 1.0 ? 1.0 : p;
    const int64_t i = static_cast<int64_t>(q);
    const double t = q - static_cast<double>(i);
    const double a = s[i - 1], b = s[i], c = s[i + 1], d = s[i + 2];
    return static_cast<float>(
        b + 0.5 * t *
                ((c - a) + t * ((a - 2.0 * b + c) + t * (9.0 * (c - b) + 3.0 * (a - d) +
                                                         t * (15.0 * (b - c) + 5.0 * (d - a) +
                                                              t * (6.0 * (c - b) + 2.0 * (a - d)))))));
}

inline float interpolateHermite4(const float* s, double p)
{
    const double q = p < 1.0 ? 1.0 : p;
    const int64_t i = static_cast<int64_t>(q);
    const double t = q - static_cast<double>(i);
    const double a = s[i - 1], b = s[i], c = s[i + 1], d = s[i + 2];
    const double c1 = 0.5 * (c - a);
    const double c2 = a - 2.5 * b + 2.0 * c - 0.5 * d;
    const double c3 = 1.5 * (b - c) + 0.5 * (d - a);
    return static_cast<float>(((c3 * t + c2) * t + c1) * t + b);
}

inline float interpolateSpline6(const float* s, double p)
{
    // 1/24 rounded to single precision.
    constexpr double K = 0.0416666679084301;
    const double q = p < 2.0 ? 2.0 : p;
    const int64_t i = static_cast<int64_t>(q);
    const double t = q - static_cast<double>(i);
    const double m2 = s[i - 2], m1 = s[i - 1], z = s[i], p1 = s[i + 1], p2 = s[i + 2], p3 = s[i + 3];
    const double a1 = 16.0 * (p1 - m1) + 2.0 * (m2 - p2);
    const double a2 = 16.0 * (p1 + m1) - 30.0 * z - m2 - p2;
    const double a3 = 66.0 * p1 - 70.0 * z - 33.0 * p2 + 39.0 * m1 + 7.0 * p3 - 9.0 * m2;
    const double a4 = 126.0 * z - 124.0 * p1 + 61.0 * p2 - 64.0 * m1 - 12.0 * p3 + 13.0 * m2;
    const double a5 = 50.0 * (p1 - z) + 25.0 * (m1 - p2) + 5.0 * (p3 - m2);
    return static_cast<float>(z + (t * K) * (a1 + t * (a2 + t * (a3 + t * (a4 + t * a5)))));
}

// The read of kind `kind` at p; "Rounding" adds the half in double precision.
// An unknown kind reads as truncation.
inline float interpolateSample(const float* s, double p, int32_t kind)
{
    switch (kind)
    {
    case InterpolationRounding:
        return interpolateRounding(s, p);
    case InterpolationLinear:
        return interpolateLinear(s, p);
    case InterpolationSpline4:
        return interpolateSpline4(s, p);
    case InterpolationHermite4:
        return interpolateHermite4(s, p);
    case InterpolationSpline6:
        return interpolateSpline6(s, p);
    default:
        return interpolateTruncation(s, p);
    }
}

// The same for a single-precision position: "Rounding" adds the half in single
// precision, the other kinds widen p to double.
inline float interpolateSample(const float* s, float p, int32_t kind)
{
    if (kind == InterpolationRounding)
        return interpolateRounding(s, p);
    return interpolateSample(s, static_cast<double>(p), kind);
}

} // namespace zentor
