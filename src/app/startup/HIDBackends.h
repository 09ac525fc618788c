#pragma once
// The program's HID backend: evdev over /dev/input, or, when the variable
// TRUNEL_HID_FAKE names a folder, the scripted joystick and mouse whose
// streams are the named pipes "0" and "1" made in that folder (for the
// program's own tests). GUI thread.

#include "devices/HIDManager.h"

namespace zentor
{

class ProgramHIDBackends : public HIDBackendSource
{
public:
    std::unique_ptr<platform::hid::HIDBackend> makeBackend() override;
};

} // namespace zentor
