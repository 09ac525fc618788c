#pragma once
// The editor window's sizing and placing rules, apart from the window: the
// first size of the panel's area (its best size within the caps, scrolling
// beyond them) and where a window without a saved place opens (a step right
// of and below the last editor opened, back to the area's corner when that
// would leave the display). Plain arithmetic; GUIContainer applies it.

#include "gui/framework/DisplayLayout.h"

namespace zentor::editor_sizing
{

// The panel's area opens at most this high; beyond it the panel scrolls.
constexpr int kFirstPanelHeight = 500;
// The offset of each new editor from the last one.
constexpr int kCascadeStep = 24;

struct Extent
{
    int width = 0;
    int height = 0;
};

struct Point
{
    int x = 0;
    int y = 0;
};

// The first size of the panel's area: the best size held to the caps; an
// axis that the cap cuts scrolls, and the other axis gains the room of that
// scroll bar (within its own cap).
Extent firstPanelArea(Extent best, Extent cap, int scrollBarWidth);

// The place of a new window of that size: the previous place moved by one
// step when the window then lies wholly in the area, else the area's top
// left corner moved by one step.
Point cascade(Point previous, Extent size, const DisplayArea& area);

} // namespace zentor::editor_sizing
