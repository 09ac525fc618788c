/*
 * Chooses between the real input devices and scripted ones by an environment variable, looked at
 * on each call.
 */
#include "app/startup/HIDBackends.h"

#include "foundation/Log.h"
#include "platform/hid/EvdevBackend.h"
#include "platform/hid/FakeHIDBackend.h"

#include <cstdlib>

namespace zentor
{

std::unique_ptr<platform::hid::HIDBackend> ProgramHIDBackends::makeBackend()
{
    // A variable that is set but empty counts as not set.
    if (const char* folder = std::getenv("TRUNEL_HID_FAKE"); folder && *folder)
    {
        logInfoLine() << "HID devices: the scripted ones of " << folder;
        return std::make_unique<platform::hid::FakeHIDBackend>(folder);
    }
    return std::make_unique<platform::hid::EvdevBackend>();
}

} // namespace zentor
