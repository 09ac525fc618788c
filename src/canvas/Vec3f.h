#pragma once
// A position on the patch canvas, in scene units.

namespace zentor
{

struct Vec3f
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3f() = default;
    Vec3f(float x, float y, float z) : x(x), y(y), z(z) {}

    // Stores the three values; returns the record.
    Vec3f& set(float newX, float newY, float newZ)
    {
        x = newX;
        y = newY;
        z = newZ;
        return *this;
    }

    Vec3f operator+(const Vec3f& other) const { return {x + other.x, y + other.y, z + other.z}; }
    Vec3f operator-(const Vec3f& other) const { return {x - other.x, y - other.y, z - other.z}; }
    Vec3f operator-() const { return {-x, -y, -z}; }
    bool operator==(const Vec3f& other) const { return x == other.x && y == other.y && z == other.z; }
    bool operator!=(const Vec3f& other) const { return !(*this == other); }
};

} // namespace zentor
