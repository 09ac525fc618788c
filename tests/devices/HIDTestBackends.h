#pragma once
// HID backends for tests: scripted devices installed as the manager's
// backend while the object lives; the manager goes with it.

#include "devices/HIDManager.h"
#include "foundation/Singleton.h"
#include "platform/hid/FakeHIDBackend.h"

#include <vector>

namespace zentor::test
{

class ScriptedHIDDevices : public HIDBackendSource
{
public:
    explicit ScriptedHIDDevices(
        std::vector<platform::hid::DeviceInfo> devices = platform::hid::standardFakeDevices())
        : devices(std::move(devices))
    {
        setHIDBackendSource(this);
    }
    ~ScriptedHIDDevices() override
    {
        Singleton<ZHIDManager>::destroy();
        setHIDBackendSource(nullptr);
    }
    std::unique_ptr<platform::hid::HIDBackend> makeBackend() override
    {
        auto backend = std::make_unique<platform::hid::FakeHIDBackend>();
        for (const auto& device : devices)
            backend->addDevice(device);
        fake = backend.get();
        return backend;
    }

    std::vector<platform::hid::DeviceInfo> devices;
    // The manager's backend, once it made one.
    platform::hid::FakeHIDBackend* fake = nullptr;
};

} // namespace zentor::test
