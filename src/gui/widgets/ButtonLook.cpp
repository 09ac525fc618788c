/*
 * Works out which rectangles of the button image to copy where.
 */
#include "gui/widgets/ButtonLook.h"

#include <algorithm>

namespace zentor
{

std::vector<SliceCopy> buttonSliceCopies(int width, int height, int sourceWidth, int sourceHeight)
{
    const int corner = 5;
    std::vector<SliceCopy> copies = {
        {0, 0, corner, corner, 0, 0},
        {width - corner, 0, corner, corner, sourceWidth - corner, 0},
        {0, height - corner, corner, corner, 0, sourceHeight - corner},
        {width - corner, height - corner, corner, corner, sourceWidth - corner, sourceHeight - corner},
    };
    // The last piece is cut to fit: at width 20 the top edge runs from 5 to 15, in pieces of 4, 4
    // and 2. Up to width 10 no piece is added. The side edges do the same in steps of 7.
    for (int x = corner; x < width - corner; x += 4)
    {
        const int piece = std::min(4, width - corner - x);
        copies.push_back({x, 0, piece, corner, 3, 0});
        copies.push_back({x, height - corner, piece, corner, 3, sourceHeight - corner});
    }
    for (int y = corner; y < height - corner; y += 7)
    {
        const int piece = std::min(7, height - corner - y);
        copies.push_back({0, y, corner, piece, 0, 6});
        copies.push_back({width - corner, y, corner, piece, sourceWidth - corner, 6});
    }
    return copies;
}

} // namespace zentor
