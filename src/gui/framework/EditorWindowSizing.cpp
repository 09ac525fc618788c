/*
 * Pure arithmetic for an editor window's first panel size and its cascaded position, with no
 * state.
 */
#include "gui/framework/EditorWindowSizing.h"

#include <algorithm>

namespace zentor::editor_sizing
{

Extent firstPanelArea(Extent best, Extent cap, int scrollBarWidth)
{
    Extent area{std::max(best.width, 0), std::max(best.height, 0)};
    // Both overflows are noted before clamping hides them. Best 300x800, cap 600x500 and a bar of
    // 15 give 315x500.
    const bool scrollsDown = area.height > cap.height;
    const bool scrollsAcross = area.width > cap.width;
    area.width = std::min(area.width, cap.width);
    area.height = std::min(area.height, cap.height);
    if (scrollsDown)
        area.width = std::min(area.width + scrollBarWidth, cap.width);
    if (scrollsAcross)
        area.height = std::min(area.height + scrollBarWidth, cap.height);
    return area;
}

Point cascade(Point previous, Extent size, const DisplayArea& area)
{
    const Point next{previous.x + kCascadeStep, previous.y + kCascadeStep};
    // Touching the far edge still counts as inside. In a 1920x1080 area at 0,0, a 400 wide window
    // after x 1600 would end at 2024, so it opens at 24,24.
    const bool inside = next.x >= area.x && next.y >= area.y && next.x + size.width <= area.x + area.width &&
                        next.y + size.height <= area.y + area.height;
    if (inside)
        return next;
    return Point{area.x + kCascadeStep, area.y + kCascadeStep};
}

} // namespace zentor::editor_sizing
