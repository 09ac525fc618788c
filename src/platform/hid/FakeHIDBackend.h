#pragma once
// A HID backend of scripted devices, for tests and for the program under
// test (chosen there by an environment variable). Each device's stream is a
// pipe of ElementChange records: the test writes changes with send, and
// unplug ends the stream, which the port reads as a device gone.

#include "platform/hid/HIDBackend.h"

#include <string>
#include <vector>

namespace zentor::platform::hid
{

class FakeHIDBackend : public HIDBackend
{
public:
    FakeHIDBackend() = default;
    // The devices read from named pipes "<folder>/0", "<folder>/1", ...,
    // made here; anything may write records into them.
    explicit FakeHIDBackend(std::string folder);
    ~FakeHIDBackend() override;
    FakeHIDBackend(const FakeHIDBackend&) = delete;
    FakeHIDBackend& operator=(const FakeHIDBackend&) = delete;

    void addDevice(const DeviceInfo& device);
    // False when the device is unknown or unplugged, or the pipe is full.
    bool send(size_t device, uint32_t offset, int32_t value, uint32_t timeMs = 0);
    void unplug(size_t device);

    std::vector<DeviceInfo> enumerate() override { return devices; }
    std::unique_ptr<DevicePort> open(size_t index, std::string& problem) override;

private:
    struct Stream
    {
        int readEnd = -1;
        int writeEnd = -1;
    };
    std::string folder;
    std::vector<DeviceInfo> devices;
    std::vector<Stream> streams;
};

// A joystick of X 0..65535, a hat and two buttons, and a mouse of relative
// X and Y and two buttons.
std::vector<DeviceInfo> standardFakeDevices();

} // namespace zentor::platform::hid
