/*
 * Clamps a rectangle into a screen area, size before position, then lowers it below a reserved
 * strip where their columns overlap.
 */
#include "app/mainwindow/WindowPlacement.h"

#include <algorithm>

namespace zentor
{

ScreenRect placeInside(ScreenRect wanted, const ScreenRect& area, int keepClearLeft, int keepClearRight,
                       int keepClearTop)
{
    if (area.width <= 0 || area.height <= 0)
        return wanted;
    wanted.width = std::clamp(wanted.width, 1, area.width);
    wanted.height = std::clamp(wanted.height, 1, area.height);
    wanted.x = std::clamp(wanted.x, area.x, area.x + area.width - wanted.width);
    wanted.y = std::clamp(wanted.y, area.y, area.y + area.height - wanted.height);
    const bool across = wanted.x < keepClearRight && wanted.x + wanted.width > keepClearLeft;
    if (across && wanted.y < keepClearTop)
    {
        const int bottom = area.y + area.height;
        // In an area 600 high from 0, with keepClearTop 50, a window of height 600 moves to 50 and
        // shrinks to 550.
        wanted.y = std::min(keepClearTop, bottom - 1);
        wanted.height = std::max(1, std::min(wanted.height, bottom - wanted.y));
    }
    return wanted;
}

} // namespace zentor
