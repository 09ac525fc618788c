// The six reads over a small array whose guard samples repeat its start.
// Expected values come from interpolation_reference.py (numpy, same formulas).

#include "modules/audiofile/SampleInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zentor
{
namespace
{

// Compares interpolateSample() with fixed reference values for each kind, then checks what should
// hold beyond the table: exact samples at whole positions, rounding in the precision of the
// position's type, and a fallback for unknown kinds. Every test reads the array from sineRamp(),
// whose first kCount values are the signal and whose tail lets reads near the end run on into its
// start.
constexpr int kCount = 8;

// s[k] = k + sin(k) for k < 8, then the first 7 samples again.
std::vector<float> sineRamp()
{
    // Indices 8 to 14 repeat 0 to 6, so position 7.5 finds s[0] after s[7]: the linear read gives
    // (7.657 + 0) / 2 = 3.828.
    std::vector<float> s(kCount + 7);
    for (int k = 0; k < kCount; ++k)
        s[k] = static_cast<float>(k + std::sin(static_cast<double>(k)));
    for (int k = 0; k < 7; ++k)
        s[kCount + k] = s[k];
    return s;
}

struct Read
{
    int kind;
    // Being a float, it makes the table use the single-precision read, which is why kind 1 at
    // 0.49999997 expects s[1].
    float position;
    float expected;
};

// Positions 0, 0.5, 1.25, 3.7, n - 0.5 (the guard wrap) and the float just
// below 0.5 (single-precision rounding goes up).
const Read kReads[] = {
    {0, 0.0f, 0.0f},         {0, 0.5f, 0.0f},
    {0, 1.25f, 1.84147096f}, {0, 3.70000005f, 3.14111996f},
    {0, 7.5f, 7.65698671f},  {0, 0.49999997f, 0.0f},
    {1, 0.0f, 0.0f},         {1, 0.5f, 1.84147096f},
    {1, 1.25f, 1.84147096f}, {1, 3.70000005f, 3.24319744f},
    {1, 7.5f, 0.0f},         {1, 0.49999997f, 1.84147096f},
    {2, 0.0f, 0.0f},         {2, 0.5f, 0.920735478f},
    {2, 1.25f, 2.10842752f}, {2, 3.70000005f, 3.21257424f},
    {2, 7.5f, 3.82849336f},  {2, 0.49999997f, 0.920735419f},
    {3, 0.0f, 1.84147096f},  {3, 0.5f, 1.84147096f},
    {3, 1.25f, 2.18187022f}, {3, 3.70000005f, 3.15823841f},
    {3, 7.5f, 3.83442664f},  {3, 0.49999997f, 1.84147096f},
    {4, 0.0f, 1.84147096f},  {4, 0.5f, 1.84147096f},
    {4, 1.25f, 2.18241835f}, {4, 3.70000005f, 3.16551971f},
    {4, 7.5f, 3.83442664f},  {4, 0.49999997f, 1.84147096f},
    {5, 0.0f, 2.90929747f},  {5, 0.5f, 2.90929747f},
    {5, 1.25f, 2.90929747f}, {5, 3.70000005f, 3.16799426f},
    {5, 7.5f, 3.82948327f},  {5, 0.49999997f, 2.90929747f},
};

TEST(SampleInterpolation, EveryKindMatchesTheReferenceAtEveryPosition)
{
    const std::vector<float> s = sineRamp();
    for (const Read& r : kReads)
    {
        SCOPED_TRACE("kind " + std::to_string(r.kind) + " at " + std::to_string(r.position));
        EXPECT_NEAR(interpolateSample(s.data(), r.position, r.kind), r.expected, 2e-6f);
    }
}

// Starts at 2 because lower positions don't return their own sample for every kind: at 0, the
// table has s[1] for kinds 3 and 4 and s[2] for kind 5. The last position, 8, lands on the
// repeated s[0].
TEST(SampleInterpolation, PolynomialsHitTheSamplesAtWholePositions)
{
    const std::vector<float> s = sineRamp();
    for (int kind = 0; kind < kSampleInterpolationCount; ++kind)
        for (int i = 2; i <= kCount; ++i)
        {
            SCOPED_TRACE("kind " + std::to_string(kind) + " at " + std::to_string(i));
            EXPECT_NEAR(interpolateSample(s.data(), static_cast<double>(i), kind), s[i], 1e-5f);
        }
}

TEST(SampleInterpolation, RoundingPrecisionFollowsThePositionType)
{
    const std::vector<float> s = sineRamp();
    // 0.49999997f + 0.5f rounds to 1 in single precision, not in double.
    EXPECT_EQ(interpolateSample(s.data(), 0.49999997f, InterpolationRounding), s[1]);
    // In double precision the sum stays just below 1, so the index is 0.
    EXPECT_EQ(interpolateSample(s.data(), static_cast<double>(0.49999997f), InterpolationRounding), s[0]);
}

// Numbers on both sides of the valid range, 6 and -1, act like truncation: 3.9 reads s[3] and not
// s[4].
TEST(SampleInterpolation, UnknownKindTruncatesAndNamesAreInOrder)
{
    const std::vector<float> s = sineRamp();
    EXPECT_EQ(interpolateSample(s.data(), 3.9, 6), s[3]);
    EXPECT_EQ(interpolateSample(s.data(), 3.9, -1), s[3]);
    EXPECT_STREQ(kSampleInterpolationNames[InterpolationTruncation], "Truncation");
    EXPECT_STREQ(kSampleInterpolationNames[InterpolationSpline4], "4-point spline4");
    EXPECT_STREQ(kSampleInterpolationNames[InterpolationSpline6], "6-point spline");
}

} // namespace
} // namespace zentor
