#pragma once
// Where a restored window may stand: wholly inside the usable area of a
// screen (the display's work area) and, for the tool windows, with its top
// no higher than the main window's menu bar's bottom where the two overlap
// across, so that the menus stay reachable. No toolkit: the rule alone.

namespace zentor
{

struct ScreenRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// wanted moved (and shrunk where it is larger) into area; then, where its
// columns meet [keepClearLeft, keepClearRight), pushed down to keepClearTop
// at least, as far as area allows.
ScreenRect placeInside(ScreenRect wanted, const ScreenRect& area, int keepClearLeft = 0,
                       int keepClearRight = 0, int keepClearTop = 0);

} // namespace zentor
