#pragma once
// How a button's look is cut from the skin's button image: the four 5 x 5
// corners, the edges tiled from a strip near each corner, the inside left to
// the fill colour. Plain arithmetic, so that it can be checked without a
// display.

#include <vector>

namespace zentor
{

struct SliceCopy
{
    int destinationX;
    int destinationY;
    int width;
    int height;
    int sourceX;
    int sourceY;

    bool operator==(const SliceCopy& other) const
    {
        return destinationX == other.destinationX && destinationY == other.destinationY &&
               width == other.width && height == other.height && sourceX == other.sourceX &&
               sourceY == other.sourceY;
    }
};

// The copies, in drawing order, from an image of sourceWidth x sourceHeight
// onto a button of width x height: corners, top and bottom edges, left and
// right edges.
std::vector<SliceCopy> buttonSliceCopies(int width, int height, int sourceWidth, int sourceHeight);

} // namespace zentor
