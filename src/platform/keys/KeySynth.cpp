#include "platform/keys/KeySynth.h"

#include <X11/keysym.h>

namespace zentor::platform
{

uint32_t keysymOfVirtualKey(int virtualKey)
{
    if (virtualKey >= 65 && virtualKey <= 90)
        return uint32_t(XK_a + (virtualKey - 65));
    if (virtualKey >= 48 && virtualKey <= 57)
        return uint32_t(XK_0 + (virtualKey - 48));
    if (virtualKey >= 96 && virtualKey <= 105)
        return uint32_t(XK_KP_0 + (virtualKey - 96));
    if (virtualKey >= 112 && virtualKey <= 124)
        return uint32_t(XK_F1 + (virtualKey - 112));
    switch (virtualKey)
    {
    case 8:
        return XK_BackSpace;
    case 9:
        return XK_Tab;
    case 13:
        return XK_Return;
    case 16:
        return XK_Shift_L;
    case 17:
        return XK_Control_L;
    case 18:
        return XK_Alt_L;
    case 27:
        return XK_Escape;
    case 32:
        return XK_space;
    case 33:
        return XK_Prior;
    case 34:
        return XK_Next;
    case 35:
        return XK_End;
    case 36:
        return XK_Home;
    case 37:
        return XK_Left;
    case 38:
        return XK_Up;
    case 39:
        return XK_Right;
    case 40:
        return XK_Down;
    case 45:
        return XK_Insert;
    case 46:
        return XK_Delete;
    case 106:
        return XK_KP_Multiply;
    case 107:
        return XK_KP_Add;
    case 109:
        return XK_KP_Subtract;
    case 111:
        return XK_KP_Divide;
    default:
        return 0;
    }
}

} // namespace zentor::platform
