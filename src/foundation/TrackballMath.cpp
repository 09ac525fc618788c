/*
 * Turns a drag between two points into a quaternion, chains such rotations and writes them as a
 * 4x4 matrix. trackballRotation lifts both points onto the trackball surface to find axis and
 * angle, composeRotations merges two rotations, and quaternionToMatrix converts one. Quaternions
 * are stored x, y, z, w.
 */
#include "foundation/TrackballMath.h"

#include <atomic>
#include <cmath>

namespace zentor
{

namespace
{

// z of (x, y) on the trackball of radius 0.8: the sphere near the centre, a
// hyperbolic sheet beyond 0.8 / sqrt(2), where the two meet smoothly.
float projectToSphere(float x, float y)
{
    const float d = std::sqrt(x * x + y * y);
    if (d < 0.56568545f)
        return std::sqrt(0.64f - d * d);
    // Here d is at least 0.5657, so the division can't meet zero; at that limit both branches give
    // 0.5657.
    return 0.32f / d;
}

void cross(const float a[3], const float b[3], float out[3])
{
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

float dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::atomic<int> composeCount{0};
constexpr int renormaliseEvery = 98;

} // namespace

void trackballRotation(float rotation[4], float x1, float y1, float x2, float y2)
{
    if (x1 == x2 && y1 == y2)
    {
        rotation[0] = rotation[1] = rotation[2] = 0.0f;
        rotation[3] = 1.0f;
        return;
    }

    const float first[3] = {x1, y1, projectToSphere(x1, y1)};
    const float second[3] = {x2, y2, projectToSphere(x2, y2)};

    float axis[3];
    cross(second, first, axis);

    const float difference[3] = {first[0] - second[0], first[1] - second[1], first[2] - second[2]};
    // Half the chord over the radius is the sine of half the angle: a chord as long as
    // trackballSize gives 0.5, hence 60 degrees. The clamp keeps asin in its domain for points far
    // out on the sheet.
    float t = std::sqrt(dot(difference, difference)) / (2.0f * trackballSize);
    if (t > 1.0f)
        t = 1.0f;
    if (t < -1.0f)
        t = -1.0f;
    const float angle = 2.0f * std::asin(t);

    const float length = std::sqrt(dot(axis, axis));
    // Parallel vectors have no axis; the test avoids 0 / 0.
    const float scale = length > 0.0f ? std::sin(angle / 2.0f) / length : 0.0f;
    rotation[0] = axis[0] * scale;
    rotation[1] = axis[1] * scale;
    rotation[2] = axis[2] * scale;
    rotation[3] = std::cos(angle / 2.0f);
}

void composeRotations(const float first[4], const float second[4], float out[4])
{
    float across[3];
    cross(second, first, across);
    // Built apart from out, so that out may be the same array as first or second.
    float result[4];
    for (int i = 0; i < 3; ++i)
        result[i] = first[i] * second[3] + second[i] * first[3] + across[i];
    result[3] = first[3] * second[3] - dot(first, second);

    if (composeCount.fetch_add(1) + 1 >= renormaliseEvery)
    {
        composeCount.store(0);
        const float squaredLength =
            result[0] * result[0] + result[1] * result[1] + result[2] * result[2] + result[3] * result[3];
        for (float& component : result)
            component /= squaredLength;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = result[i];
}

// Expects a unit quaternion, as nothing here divides by its length. A quarter turn about z (z = w
// = 0.7071) gives m[1] = -1 and m[4] = 1; reading the array by columns instead of rows yields the
// inverse rotation.
void quaternionToMatrix(const float q[4], float m[16])
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    m[0] = 1.0f - 2.0f * (y * y + z * z);
    m[1] = 2.0f * (x * y - z * w);
    m[2] = 2.0f * (z * x + y * w);
    m[3] = 0.0f;
    m[4] = 2.0f * (x * y + z * w);
    m[5] = 1.0f - 2.0f * (z * z + x * x);
    m[6] = 2.0f * (y * z - x * w);
    m[7] = 0.0f;
    m[8] = 2.0f * (z * x - y * w);
    m[9] = 2.0f * (y * z + x * w);
    m[10] = 1.0f - 2.0f * (y * y + x * x);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

} // namespace zentor
