#pragma once
// A rectangle on the patch canvas or on the screen.

namespace zentor
{

struct Geometry
{
    float x = -1.0f;
    float y = -1.0f;
    float w = 0.0f;
    float h = 0.0f;

    // {-1, -1, 0, 0}: no position yet.
    static Geometry unset() { return Geometry(); }
    bool operator==(const Geometry& other) const
    {
        return x == other.x && y == other.y && w == other.w && h == other.h;
    }
    bool operator!=(const Geometry& other) const { return !(*this == other); }
};

} // namespace zentor
