#pragma once
// Keyboard input synthesis: presses and releases keys, named by their
// Windows virtual-key codes, as if typed on the keyboard of the desktop.

#include <cstdint>

namespace zentor::platform
{

class KeySynth
{
public:
    virtual ~KeySynth() = default;
    // Presses (down) or releases one key. GUI thread. A code without an X
    // keysym, or no display to send to, sends nothing.
    virtual void send(int virtualKey, bool down) = 0;
};

// The X keysym of a virtual-key code: letters as lower case, digits, arrows,
// editing keys, the keypad, F1 to F13 and the left modifiers; 0 for any
// other code.
uint32_t keysymOfVirtualKey(int virtualKey);

} // namespace zentor::platform
