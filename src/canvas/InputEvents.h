#pragma once
// The plain records the scene's input handlers take: a mouse event with its
// window position, buttons and modifier keys, and a key event with its key
// code (the toolkit's WXK_* codes) and Ctrl. The patch window fills them from
// the toolkit's events; tests script them. GUI thread only.

#include <cstdint>

namespace zentor::canvas
{

struct MouseEvent
{
    enum Type : int32_t
    {
        LeftDown,
        LeftUp,
        LeftDouble,
        MiddleDown,
        MiddleUp,
        MiddleDouble,
        RightDown,
        Motion
    };

    Type type = Motion;
    // Window pixels, y down from the top.
    double x = 0.0;
    double y = 0.0;
    bool left = false;
    bool middle = false;
    bool right = false;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

struct KeyEvent
{
    int keyCode = 0;
    bool ctrl = false;
};

} // namespace zentor::canvas
