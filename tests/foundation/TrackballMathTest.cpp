#include "foundation/TrackballMath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zentor
{
namespace
{

const float identity[4] = {0, 0, 0, 1};

void expectQuaternion(const float got[4], const float want[4], float tolerance = 0.0f)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

TEST(TrackballMath, EqualPointsGiveTheIdentity)
{
    for (float x : {0.0f, 0.3f, -0.9f})
    {
        float q[4] = {9, 9, 9, 9};
        trackballRotation(q, x, 0.25f, x, 0.25f);
        expectQuaternion(q, identity);
    }
    float m[16];
    quaternionToMatrix(identity, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
}

TEST(TrackballMath, DragsRotateAboutThePerpendicularAxis)
{
    struct Case
    {
        float x1, y1, x2, y2;
        int axis; // the one nonzero vector component
        float sign;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.5f, 0.0f, 1, -1.0f}, // sideways: about the vertical axis
        {0.0f, 0.0f, -0.5f, 0.0f, 1, 1.0f},
        {0.0f, 0.0f, 0.0f, 0.5f, 0, 1.0f},   // upwards: about the horizontal axis
        {0.0f, 0.9f, 0.0f, -0.9f, 0, -1.0f}, // across the hyperbolic sheet
    };
    for (const Case& c : cases)
    {
        float q[4];
        trackballRotation(q, c.x1, c.y1, c.x2, c.y2);
        for (int i = 0; i < 3; ++i)
        {
            if (i == c.axis)
                EXPECT_GT(q[i] * c.sign, 0.0f) << c.x2 << "," << c.y2;
            else
                EXPECT_NEAR(q[i], 0.0f, 1e-7) << c.x2 << "," << c.y2 << " component " << i;
        }
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-6);
    }

    // The angle: t = |p1 - p2| / 1.6 with the lifted points (0, 0, 0.8) and
    // (0.5, 0, sqrt(0.39)); the vector part has length sin(asin t) = t.
    float q[4];
    trackballRotation(q, 0.0f, 0.0f, 0.5f, 0.0f);
    const double dz = 0.8 - std::sqrt(0.39);
    const double t = std::sqrt(0.25 + dz * dz) / 1.6;
    EXPECT_NEAR(q[1], -t, 1e-6);
    EXPECT_NEAR(q[3], std::sqrt(1 - t * t), 1e-6);

    // Points far apart are limited to half a turn.
    trackballRotation(q, -50.0f, 0.0f, 50.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(q[3]));
}

TEST(TrackballMath, ComposingWithTheIdentityKeepsTheRotation)
{
    float drag[4];
    trackballRotation(drag, 0.1f, 0.2f, 0.4f, -0.3f);

    float out[4];
    composeRotations(drag, identity, out);
    expectQuaternion(out, drag, 1e-6f);
    composeRotations(identity, drag, out);
    expectQuaternion(out, drag, 1e-6f);

    // out may be the second input: two quarter turns about z make a half turn.
    const float s = std::sqrt(0.5f);
    const float quarter[4] = {0, 0, s, s};
    float orientation[4] = {0, 0, s, s};
    composeRotations(quarter, orientation, orientation);
    const float half[4] = {0, 0, 1, 0};
    expectQuaternion(orientation, half, 1e-6f);
}

TEST(TrackballMath, EveryNinetyEighthCompositionDividesBySquaredLength)
{
    // A quaternion of squared length 4 composed with the identity comes back
    // unchanged, except on the renormalising call, which divides it by 4.
    const float doubled[4] = {0.0f, 0.0f, 0.0f, 2.0f};
    const float quartered[4] = {0.0f, 0.0f, 0.0f, 0.5f};
    int first = -1, second = -1;
    for (int call = 0; call < 200 && second < 0; ++call)
    {
        float out[4];
        composeRotations(doubled, identity, out);
        if (out[3] == quartered[3])
            (first < 0 ? first : second) = call;
        else
            ASSERT_EQ(out[3], 2.0f) << call;
    }
    ASSERT_GE(first, 0);
    ASSERT_LT(first, 98);
    EXPECT_EQ(second - first, 98);
}

TEST(TrackballMath, MatrixIsTheRotationInColumnMajorOrder)
{
    // A quarter turn about z, in memory order: the first four floats are
    // 1 - 2(y² + z²), 2(xy - zw), 2(zx + yw), 0.
    const float s = std::sqrt(0.5f);
    const float quarter[4] = {0, 0, s, s};
    float m[16];
    quaternionToMatrix(quarter, m);
    const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6) << i;

    // A drag gives an orthonormal matrix.
    float q[4];
    trackballRotation(q, -0.2f, 0.1f, 0.3f, 0.4f);
    quaternionToMatrix(q, m);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
        {
            float product = 0;
            for (int k = 0; k < 3; ++k)
                product += m[4 * a + k] * m[4 * b + k];
            EXPECT_NEAR(product, a == b ? 1.0f : 0.0f, 1e-5) << a << "," << b;
        }
}

} // namespace
} // namespace zentor
